/*
 * Turns typed host callbacks into functions of one void pointer. Each adapter casts the payload to
 * the record its event uses, so registering an adapter for a different event would misread memory.
 * Collected records are only read, while process-heap records are taken over and freed, so those
 * adapters must run once per payload.
 */
#include "public/delegate/HostHandlerAdapters.h"

#include "platform/text/String.h"
#include "public/delegate/HostHandlerPayloads.h"
#include "public/delegate/ResourceError.h"
#include "public/delegate/ResourceErrorImpl.h"

#include <memory>

namespace VexaDelegate {

HandlerAdapter adaptUrlHandler(WebContainer* container, const UrlHandler& host)
{
    // The captures copy the host function but only the container's address, so the container must
    // outlive the adapter. A null URL reaches the host as an empty string.
    return [container, host](void* payload) {
        Quendril::String* url = static_cast<PageEventInfo*>(payload)->url;
        host(container, url ? url->toUTF8String() : std::string());
    };
}

HandlerAdapter adaptReceivedErrorHandler(
    WebContainer* container, const std::function<void(WebContainer*, ResourceError*)>& host)
{
    return [container, host](void* payload) {
        auto* info = static_cast<ReceivedErrorInfo*>(payload);
        // The description is derived from the code, so a code outside 1 to 15 aborts before the
        // host is called. The host must not keep the error pointer, which dies with this scope.
        std::unique_ptr<ResourceError> error(ResourceError::Create(info->errorCode,
            convertErrorDescriton(info->errorCode),
            info->url ? info->url->toUTF8String() : std::string()));
        host(container, error.get());
    };
}

HandlerAdapter adaptProgressHandler(
    WebContainer* container, const std::function<void(WebContainer*, int)>& host)
{
    return [container, host](void* payload) {
        host(container, static_cast<ProgressInfo*>(payload)->progress);
    };
}

HandlerAdapter adaptDownloadStartHandler(WebContainer* container,
    const std::function<void(WebContainer*, const std::string&, const std::string&,
        const std::string&, const std::string&, long)>& host)
{
    return [container, host](void* payload) {
        // Taking ownership before the call frees the record even if the host function throws.
        std::unique_ptr<DownloadStartInfo> info(static_cast<DownloadStartInfo*>(payload));
        host(container, info->url, info->userAgent, info->contentDisposition, info->mimeType,
            info->contentLength);
    };
}

HandlerAdapter adaptIdleHandler(
    WebContainer* container, const std::function<void(WebContainer*)>& host)
{
    return [container, host](void*) { host(container); };
}

HandlerAdapter adaptDebuggerHandler(const std::function<void(const std::string&, int, bool&)>& host)
{
    return [host](void* payload) {
        auto* info = static_cast<DebuggerHandlerInfo*>(payload);
        // The host receives a reference to the bool behind answer and writes its reply straight
        // into the raiser's storage, so answer must be non-null and valid during the call.
        host(info->text, info->value, *info->answer);
    };
}

HandlerAdapter adaptDropdownMenuHandler(WebContainer* container,
    const std::function<void(WebContainer*, const std::vector<std::string>*, int)>& host)
{
    return [container, host](void* payload) {
        std::unique_ptr<DropdownMenuInfo> info(static_cast<DropdownMenuInfo*>(payload));
        // The vector has its own owner because the record holds it as a raw pointer. Being
        // declared second, it is destroyed first; the host must copy any items it wants to keep.
        std::unique_ptr<std::vector<std::string>> items(info->items);
        host(container, items.get(), info->selectedIndex);
    };
}

HandlerAdapter adaptAlertHandler(WebContainer* container,
    const std::function<void(WebContainer*, const std::string&, const std::string&)>& host)
{
    return [container, host](void* payload) {
        std::unique_ptr<AlertInfo> info(static_cast<AlertInfo*>(payload));
        host(container, info->origin, info->message);
    };
}

} // namespace VexaDelegate
