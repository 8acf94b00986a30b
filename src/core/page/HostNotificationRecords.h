// The records the page hands to the host's navigation handlers: the
// embedding layer's adapters read them in this layout.
#pragma once

#include "platform/memory/Collected.h"

#include <cstdint>
#include <string>

namespace Quendril {

class ReferrerURL;
class ResourceURL;

// ShouldOverrideUrlLoading (collected).
struct UrlLoadingRecord : Collected {
    ResourceURL* url;
    ReferrerURL* referrer;
    // 1: the engine could load the target itself and navigates to it when
    // the host does not take it.
    uint8_t navigateIfNotOverridden;
    uint8_t flag;
};

// OnDownloadStart: a navigation answered with a download (process heap,
// made with new; the adapter deletes it once the host has seen it).
struct DownloadStartRecord {
    std::string url;
    std::string userAgent;
    std::string contentDisposition;
    std::string mimeType;
    long contentLength; // -1 without a Content-Length
};

// window.alert: the origin of the document's URL and the message (process
// heap, made with new; the adapter deletes it once the host has seen it).
struct AlertRecord {
    std::string origin;
    std::string message;
};

} // namespace Quendril
