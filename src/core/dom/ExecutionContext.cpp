#include "core/dom/ExecutionContext.h"

#include "core/dom/ContentSecurityPolicy.h"

#include "core/dom/Document.h"
#include "core/dom/SecurityOrigin.h"
#include "core/loader/ResourceRequest.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "platform/text/String.h"
#include "platform/time/CurrentTime.h"
#include "platform/url/ResourceURL.h"

#include <gc/gc_typed.h>

#include <cstddef>
#include <new>

namespace Quendril {

struct ExecutionContextLayout {
    static GC_descr descriptor()
    {
        static_assert(std::is_standard_layout<ExecutionContext>::value, "offsets of the traced fields");
        static const size_t pointerOffsets[] = {
            offsetof(ExecutionContext, m_globalScope),
            offsetof(ExecutionContext, m_document),
            offsetof(ExecutionContext, m_scriptBindingInstance),
            offsetof(ExecutionContext, m_url),
            offsetof(ExecutionContext, m_referrer),
            offsetof(ExecutionContext, m_baseURL),
            // The first word of each array is its collected block.
            offsetof(ExecutionContext, m_resourceRequests),
            offsetof(ExecutionContext, m_activeResourceRequests),
            offsetof(ExecutionContext, m_characterSet),
            offsetof(ExecutionContext, m_securityOrigin),
            offsetof(ExecutionContext, m_contentSecurityPolicy),
        };
        GC_word bitmap[GC_BITMAP_SIZE(ExecutionContext)] = { 0 };
        for (size_t offset : pointerOffsets)
            GC_set_bit(bitmap, offset / sizeof(GC_word));
        return GC_make_descriptor(bitmap, GC_WORD_LEN(ExecutionContext));
    }
};

void* ExecutionContext::operator new(size_t size)
{
    static const GC_descr descriptor = ExecutionContextLayout::descriptor();
    void* block = GC_malloc_explicitly_typed(size, descriptor);
    if (!block)
        throw std::bad_alloc();
    return block;
}

ExecutionContext::ExecutionContext(Window* globalScope, ScriptBindingInstance* instance,
    ResourceURL* url, String* characterSet, Document* document, int32_t kind)
    : m_globalScope(globalScope)
    , m_document(document)
    , m_kind(kind)
    , m_scriptBindingInstance(instance)
    , m_timeOrigin(currentTimeInMicroseconds())
    , m_url(url)
    , m_characterSet(characterSet)
    , m_securityOrigin(SecurityOrigin::create(url))
    , m_contentSecurityPolicy(new ContentSecurityPolicy(this))
{
}

void ExecutionContext::copyContentSecurityPolicyFrom(const ExecutionContext& other)
{
    if (other.m_contentSecurityPolicy)
        m_contentSecurityPolicy->copyPoliciesFrom(*other.m_contentSecurityPolicy);
}

WebView* ExecutionContext::webView() const
{
    if (!m_globalScope || !m_globalScope->browsingContext())
        return nullptr;
    return m_globalScope->browsingContext()->webView();
}

Quendril* ExecutionContext::quendril() const
{
    WebView* view = webView();
    return view ? view->engine() : nullptr;
}

String* ExecutionContext::urlString() const
{
    return m_url ? m_url->urlString() : String::emptyString;
}

String* ExecutionContext::referrer() const
{
    return m_referrer ? m_referrer->urlString() : String::emptyString;
}

ResourceURL* ExecutionContext::baseURL() const
{
    if (m_baseURL)
        return m_baseURL;
    return ResourceURL::create(String::fromASCII("about:blank"));
}

String* ExecutionContext::resolve(ExecutionContext* context, String* url)
{
    if (!context || !url)
        return url;
    return ResourceURL::resolve(context->baseURL()->baseURL(), url);
}

void ExecutionContext::setURL(ResourceURL* url) { m_url = url; }

void ExecutionContext::enqueueViolationEvent(Event* event) { m_document->enqueueEvent(event); }

void ExecutionContext::addResourceRequest(ResourceRequest* request)
{
    m_resourceRequests.append(request);
}

void ExecutionContext::removeResourceRequest(ResourceRequest* request)
{
    long index = m_resourceRequests.find(request);
    if (index >= 0)
        m_resourceRequests.removeAt(static_cast<size_t>(index));
}

void ExecutionContext::abortAllResourceRequests()
{
    while (!m_resourceRequests.isEmpty()) {
        size_t before = m_resourceRequests.size();
        ResourceRequest* last = m_resourceRequests.last();
        last->abort(true);
        // An abort ends the request, which takes it off the list; one that
        // stays is dropped so that the loop ends.
        if (m_resourceRequests.size() == before && m_resourceRequests.last() == last)
            m_resourceRequests.removeAt(before - 1);
    }
}

long ExecutionContext::findActive(ResourceRequest* request) const
{
    for (size_t i = 0; i < m_activeResourceRequests.size(); ++i) {
        if (m_activeResourceRequests[i].request == request)
            return static_cast<long>(i);
    }
    return -1;
}

void ExecutionContext::addActiveResourceRequest(ResourceRequest* request)
{
    long index = findActive(request);
    if (index >= 0)
        ++m_activeResourceRequests[static_cast<size_t>(index)].count;
    else
        m_activeResourceRequests.append({ request, 1 });
}

void ExecutionContext::removeActiveResourceRequest(ResourceRequest* request)
{
    long index = findActive(request);
    if (index < 0)
        return;
    if (!--m_activeResourceRequests[static_cast<size_t>(index)].count)
        m_activeResourceRequests.removeAt(static_cast<size_t>(index));
}

uint32_t ExecutionContext::activeSendCount(ResourceRequest* request) const
{
    long index = findActive(request);
    return index >= 0 ? m_activeResourceRequests[static_cast<size_t>(index)].count : 0;
}

void ExecutionContext::clearActiveResourceRequests() { m_activeResourceRequests.clear(); }

} // namespace Quendril
