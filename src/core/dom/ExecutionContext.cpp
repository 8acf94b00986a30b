/*
 * Keeps the state that a document's scripts and loads share, in a block whose descriptor tells the
 * garbage collector which words hold pointers. URL text goes through encodeQuery, which rewrites
 * the query for the page's encoding, and then through ResourceURL::resolve. Requests are tracked
 * twice: in a plain list that abortAllResourceRequests drains from its end, and in a list of
 * counted entries that stay until their count falls to zero. The view and the engine are looked up
 * through the window on each call rather than stored.
 */
#include "core/dom/ExecutionContext.h"

#include "core/dom/ContentSecurityPolicy.h"

#include "core/dom/Document.h"
#include "core/dom/SecurityOrigin.h"
#include "core/loader/ResourceRequest.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "platform/text/CharsetEncoder.h"
#include "platform/text/String.h"
#include "platform/text/TextEncodingLabels.h"
#include "platform/time/CurrentTime.h"
#include "platform/url/ResourceURL.h"

#include <gc/gc_typed.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

namespace Quendril {

// A friend of ExecutionContext, so that offsetof can name its private fields.
struct ExecutionContextLayout {
    static GC_descr descriptor()
    {
        // offsetof is only guaranteed for standard-layout types; adding a virtual function to the
        // class, for example, stops the build here.
        static_assert(std::is_standard_layout<ExecutionContext>::value, "offsets of the traced fields");
        // A new pointer field has to be listed here too: the collector does not trace unlisted
        // words, so an object reachable only through one could be freed while still in use.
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
        // The bitmap has one bit per word, not per byte: with 8-byte words, a field at offset 16
        // sets bit 2.
        for (size_t offset : pointerOffsets)
            GC_set_bit(bitmap, offset / sizeof(GC_word));
        return GC_make_descriptor(bitmap, GC_WORD_LEN(ExecutionContext));
    }
};

void* ExecutionContext::operator new(size_t size)
{
    // Built once, on the first allocation, and shared by all later ones.
    static const GC_descr descriptor = ExecutionContextLayout::descriptor();
    void* block = GC_malloc_explicitly_typed(size, descriptor);
    // The collector reports exhaustion with null, but this form of operator new must throw
    // instead, or the constructor would run on a null block.
    if (!block)
        throw std::bad_alloc();
    return block;
}

// The policy receives this context while it is still being built. It is the last member declared,
// so the other fields, the security origin among them, are already set at that point.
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
    // The query is encoded before resolving, so its non-ASCII characters are already
    // percent-encoded when the URL model deals with the rest.
    return ResourceURL::resolve(context->baseURL()->baseURL(), encodeQuery(context, url));
}

// Finds the query's bounds, encodes only that part and joins the pieces again. In a windows-1252
// page, "a?q=é#x" has query = 1 and end = 5; "q=é" becomes "q=%E9" and the result is "a?q=%E9#x".
String* ExecutionContext::encodeQuery(const ExecutionContext* context, String* url)
{
    if (!context || !url || !context->characterSet())
        return url;
    const TextEncoding* encoding = textEncodingForLabel(context->characterSet()->toUTF8String());
    if (encodesAsUTF8(encoding))
        return url;
    size_t length = url->length();
    size_t query = 0;
    while (query < length && url->charAt(query) != '?')
        ++query;
    if (query == length)
        return url;
    size_t end = query + 1;
    bool wide = false;
    while (end < length && url->charAt(end) != '#') {
        // Only characters inside the query count: non-ASCII text in the path or the fragment does
        // not cause a rewrite.
        wide = wide || url->charAt(end) >= 0x80;
        ++end;
    }
    if (!wide)
        return url;
    // A non-special URL's query is UTF-8 whatever the page.
    size_t colon = 0;
    // A "/" met before any ":" means that the text has no scheme, so "img/a:b?é" counts as
    // relative and is encoded, while "mailto:a?é" is returned unchanged.
    while (colon < query && url->charAt(colon) != ':' && url->charAt(colon) != '/')
        ++colon;
    if (colon < query && url->charAt(colon) == ':') {
        std::string name = url->substring(0, colon)->toUTF8String();
        // The cast to unsigned char matters: std::tolower is undefined for negative values, which
        // bytes of non-ASCII text can be where char is signed.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != "http" && name != "https" && name != "file" && name != "ftp")
            return url;
    }
    std::string bytes = encodeText(encoding, url->substring(query + 1, end - query - 1), TextReferences::Percent);
    static const char hex[] = "0123456789ABCDEF";
    std::string text = url->substring(0, query + 1)->toUTF8String();
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        // An encoder's bytes below 0x80 may be "#" (ISO-2022-JP's), which
        // would start the fragment.
        if (byte >= 0x80 || byte == '#') {
            text += '%';
            text += hex[byte >> 4];
            text += hex[byte & 15];
        } else {
            text += c;
        }
    }
    // The fragment is carried over unencoded; without one, end equals length and nothing is added.
    text += url->substring(end, length - end)->toUTF8String();
    return String::fromUTF8(text);
}

void ExecutionContext::setURL(ResourceURL* url) { m_url = url; }

void ExecutionContext::enqueueViolationEvent(Event* event) { m_document->enqueueEvent(event); }

void ExecutionContext::addResourceRequest(ResourceRequest* request)
{
    m_resourceRequests.append(request);
}

void ExecutionContext::removeResourceRequest(ResourceRequest* request)
{
    // A request that is not listed gives a negative index and is ignored, so removing it again
    // after an abort does no harm.
    long index = m_resourceRequests.find(request);
    if (index >= 0)
        m_resourceRequests.removeAt(static_cast<size_t>(index));
}

void ExecutionContext::abortAllResourceRequests()
{
    while (!m_resourceRequests.isEmpty()) {
        // The list is read afresh on each pass because abort may change it. With three entries,
        // before is 3: if the abort leaves two, nothing more is done; if there are still three
        // with the same last one, index 2 is removed.
        size_t before = m_resourceRequests.size();
        ResourceRequest* last = m_resourceRequests.last();
        last->abort(true);
        // An abort ends the request, which takes it off the list; one that
        // stays is dropped so that the loop ends.
        if (m_resourceRequests.size() == before && m_resourceRequests.last() == last)
            m_resourceRequests.removeAt(before - 1);
    }
}

// The index is valid only until the list next changes; -1 means that the request has no active
// send.
long ExecutionContext::findActive(ResourceRequest* request) const
{
    for (size_t i = 0; i < m_activeResourceRequests.size(); ++i) {
        if (m_activeResourceRequests[i].request == request)
            return static_cast<long>(i);
    }
    return -1;
}

// Keeps one entry per request: a second add raises its count to 2, and two removals are then
// needed before the entry goes.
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
    // An entry leaves as soon as its count reaches 0, so a listed count is at least 1 and the
    // unsigned decrement cannot wrap.
    if (!--m_activeResourceRequests[static_cast<size_t>(index)].count)
        m_activeResourceRequests.removeAt(static_cast<size_t>(index));
}

uint32_t ExecutionContext::activeSendCount(ResourceRequest* request) const
{
    long index = findActive(request);
    return index >= 0 ? m_activeResourceRequests[static_cast<size_t>(index)].count : 0;
}

// Drops the entries whatever their counts; a later removal for one of these requests finds nothing
// and returns.
void ExecutionContext::clearActiveResourceRequests() { m_activeResourceRequests.clear(); }

} // namespace Quendril
