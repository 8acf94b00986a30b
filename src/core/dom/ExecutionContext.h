// What the scripts and loads of one document share: the document and its
// window, the document URL and base URL, the security origin, the time
// origin and the bookkeeping of the document's resource requests. Every
// Document creates one.
#pragma once

#include "core/util/Collected.h"
#include "core/util/GCVector.h"

#include <cstdint>

namespace Quendril {

class Document;
class ResourceRequest;
class ResourceURL;
class SecurityOrigin;
class String;
class WebView;
class Window;

class ExecutionContext : public Collected {
public:
    ExecutionContext(Window* globalScope, ResourceURL* url, String* characterSet, Document*);

    Window* globalScope() const { return m_globalScope; }
    Document* document() const { return m_document; }
    bool isDocument() const { return m_kind == 1; }
    WebView* webView() const;
    // The owner under which the loop tasks, idle callbacks and timers of
    // this context's loads are filed, so that they go together.
    void* taskOwner() const { return m_globalScope; }

    ResourceURL* url() const { return m_url; }
    void setURL(ResourceURL*);
    // The base URL, or a new about:blank URL on every call when none is set.
    ResourceURL* baseURL() const;
    void setBaseURL(ResourceURL* url) { m_baseURL = url; }
    String* characterSet() const { return m_characterSet; }
    SecurityOrigin* securityOrigin() const { return m_securityOrigin; }
    // Wall-clock microseconds since the epoch when the context was made.
    uint64_t timeOrigin() const { return m_timeOrigin; }

    // Requests between their load start and load end, in start order.
    void addInFlightResourceRequest(ResourceRequest*);
    void removeInFlightResourceRequest(ResourceRequest*);
    uint64_t inFlightResourceRequestCount() const { return m_resourceRequests.size(); }
    // Aborts the in-flight requests, last first, until none is left.
    void abortActiveResourceRequests();

    // Requests that were sent and have not yet been settled, with how many
    // sends each still counts.
    void addActiveResourceRequest(ResourceRequest*);
    void removeActiveResourceRequest(ResourceRequest*);
    uint32_t activeResourceRequestCount(ResourceRequest*) const;

private:
    struct ActiveEntry {
        ResourceRequest* request;
        uint32_t count;
        bool operator==(const ActiveEntry& other) const { return request == other.request; }
    };

    Window* m_globalScope;
    Document* m_document;
    int32_t m_kind { 1 };
    uint64_t m_timeOrigin;
    ResourceURL* m_url;
    ResourceURL* m_baseURL { nullptr };
    GCVector<ResourceRequest*> m_resourceRequests;
    GCVector<ActiveEntry> m_activeResourceRequests;
    String* m_characterSet;
    SecurityOrigin* m_securityOrigin;
};

} // namespace Quendril
