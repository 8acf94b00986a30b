// The records the engine hands to host-handler adapters. Their layout is the
// contract between the engine code that raises an event and the adapter that
// turns it into the host's arguments: collected records are reclaimed by the
// collector after delivery, process-heap records are deleted by the adapter
// once the host function returns.
#pragma once

#include "core/page/HostNotificationRecords.h"
#include "core/render/DropdownMenuItems.h"
#include "platform/memory/Collected.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quendril {
class String;
class ResourceURL;
class ReferrerURL;
} // namespace Quendril

namespace VexaDelegate {

// Page started, loaded, parsed and load resource: one collected word.
struct PageEventInfo : Quendril::Collected {
    Quendril::String* url;
};

// A request that ended with one of the error codes 1 to 15 (collected).
struct ReceivedErrorInfo : Quendril::Collected {
    int32_t errorCode;
    Quendril::String* url;
};

// Progress changed: one collected int32.
struct ProgressInfo : Quendril::Collected {
    int32_t progress;
};

// A navigation answered with a download (process heap, made with new).
using DownloadStartInfo = Quendril::DownloadStartRecord;

// A URL about to be loaded (collected).
using UrlLoadingInfo = Quendril::UrlLoadingRecord;

struct DebuggerHandlerInfo {
    std::string text;
    int32_t value;
    bool* answer;
};

// A select element's options for a host dropdown (process heap; the adapter
// deletes the vector and the record): the engine's record itself.
using DropdownMenuInfo = ::Quendril::DropdownMenuItems;

// window.alert (process heap): the engine's record itself.
using AlertInfo = ::Quendril::AlertRecord;

} // namespace VexaDelegate
