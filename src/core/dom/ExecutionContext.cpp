#include "core/dom/ExecutionContext.h"

#include "core/dom/SecurityOrigin.h"
#include "core/modules/profiling/CurrentTime.h"
#include "core/modules/resource_request/ResourceRequest.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "core/util/String.h"
#include "platform/loader/ResourceURL.h"

namespace Quendril {

ExecutionContext::ExecutionContext(Window* globalScope, ResourceURL* url, String* characterSet, Document* document)
    : m_globalScope(globalScope)
    , m_document(document)
    , m_timeOrigin(currentTimeInMicroseconds())
    , m_url(url)
    , m_characterSet(characterSet ? characterSet : String::fromASCII("UTF-8"))
    , m_securityOrigin(SecurityOrigin::create(url))
{
}

WebView* ExecutionContext::webView() const
{
    if (!m_globalScope || !m_globalScope->browsingContext())
        return nullptr;
    return m_globalScope->browsingContext()->webView();
}

void ExecutionContext::setURL(ResourceURL* url)
{
    m_url = url;
    m_securityOrigin = SecurityOrigin::create(url);
}

ResourceURL* ExecutionContext::baseURL() const
{
    if (m_baseURL)
        return m_baseURL;
    return ResourceURL::create(String::fromASCII("about:blank"));
}

void ExecutionContext::addInFlightResourceRequest(ResourceRequest* request) { m_resourceRequests.append(request); }

void ExecutionContext::removeInFlightResourceRequest(ResourceRequest* request) { m_resourceRequests.removeFirst(request); }

void ExecutionContext::abortActiveResourceRequests()
{
    while (!m_resourceRequests.isEmpty()) {
        uint64_t before = m_resourceRequests.size();
        ResourceRequest* last = m_resourceRequests.last();
        last->abort(true);
        // An abort ends with LoadEnd, which takes the request off the list;
        // a request that somehow stays is dropped so the loop ends.
        if (m_resourceRequests.size() == before && m_resourceRequests.last() == last)
            m_resourceRequests.removeAt(before - 1);
    }
}

void ExecutionContext::addActiveResourceRequest(ResourceRequest* request)
{
    int64_t index = m_activeResourceRequests.find(ActiveEntry { request, 0 });
    if (index >= 0)
        ++m_activeResourceRequests[static_cast<uint64_t>(index)].count;
    else
        m_activeResourceRequests.append(ActiveEntry { request, 1 });
}

void ExecutionContext::removeActiveResourceRequest(ResourceRequest* request)
{
    int64_t index = m_activeResourceRequests.find(ActiveEntry { request, 0 });
    if (index < 0)
        return;
    if (--m_activeResourceRequests[static_cast<uint64_t>(index)].count == 0)
        m_activeResourceRequests.removeAt(static_cast<uint64_t>(index));
}

uint32_t ExecutionContext::activeResourceRequestCount(ResourceRequest* request) const
{
    int64_t index = m_activeResourceRequests.find(ActiveEntry { request, 0 });
    return index < 0 ? 0 : m_activeResourceRequests[static_cast<uint64_t>(index)].count;
}

} // namespace Quendril
