// Wrap host callbacks into the engine's handler form, a function of one
// untyped payload pointer. Each adapter holds a copy of the host function and
// the container it was registered on, converts the payload into the host's
// arguments and, for process-heap payloads, deletes the payload after the host
// returns. Adapters run on the engine thread.
#pragma once

#include "public/delegate/WebContainer.h"

#include <functional>
#include <string>

namespace VexaDelegate {

using HandlerAdapter = std::function<void(void*)>;
using UrlHandler = std::function<void(WebContainer*, const std::string&)>;

// Page started, loaded, parsed, load resource (`PageEventInfo`).
HandlerAdapter adaptUrlHandler(WebContainer*, const UrlHandler&);
// `ReceivedErrorInfo`: a ResourceError that lives only during the call.
HandlerAdapter adaptReceivedErrorHandler(
    WebContainer*, const std::function<void(WebContainer*, ResourceError*)>&);
// `ProgressInfo`.
HandlerAdapter adaptProgressHandler(WebContainer*, const std::function<void(WebContainer*, int)>&);
// `DownloadStartInfo`, deleted afterwards.
HandlerAdapter adaptDownloadStartHandler(WebContainer*,
    const std::function<void(WebContainer*, const std::string&, const std::string&,
        const std::string&, const std::string&, long)>&);
// Idle: the payload is ignored.
HandlerAdapter adaptIdleHandler(WebContainer*, const std::function<void(WebContainer*)>&);
// `DebuggerHandlerInfo`; these host functions take no container.
HandlerAdapter adaptDebuggerHandler(const std::function<void(const std::string&, int, bool&)>&);
// `DropdownMenuInfo`, deleted afterwards with its vector.
HandlerAdapter adaptDropdownMenuHandler(
    WebContainer*, const std::function<void(WebContainer*, const std::vector<std::string>*, int)>&);
// `AlertInfo`, deleted afterwards.
HandlerAdapter adaptAlertHandler(WebContainer*,
    const std::function<void(WebContainer*, const std::string&, const std::string&)>&);

// The painted rectangle as the host sees it: layout units (1/64 px) divided
// by 64, truncated toward zero.
inline long layoutUnitsToPixels(int32_t layoutUnits) { return layoutUnits / 64; }

} // namespace VexaDelegate
