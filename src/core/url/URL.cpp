/*
 * Carries script property access over to the parser: getters read parts out of the current parsed
 * URL, while component setters hand that URL to URLParser::setComponent and keep whatever comes
 * back. The search parameter object is built on demand and mirrors the query, so code that changes
 * the query from outside must let it parse the new text afterwards. The two static functions
 * register a Blob with the context's WebView under a textual URL and take that registration away
 * again.
 */
#include "core/url/URL.h"

#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityOrigin.h"
#include "core/fileapi/Blob.h"
#include "core/page/WebBase.h"
#include "core/page/WebView.h"
#include "core/url/URLParser.h"
#include "core/url/URLSearchParams.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

URL::URL(ExecutionContext* context, String* url)
    : ScriptWrappable()
    , m_context(context)
    , m_url(URLParser::parse(url, static_cast<const ResourceURL*>(nullptr)))
{
}

URL::URL(ExecutionContext* context, String* url, String* base)
    : ScriptWrappable()
    , m_context(context)
    , m_url(URLParser::parse(url, base))
{
}

ScriptBindingInstance* URL::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

namespace {

// Gives the empty string when parsing left no URL, so the getters below need no null test of their
// own.
String* read(ResourceURL* url, String* (ResourceURL::*getter)() const)
{
    return url ? (url->*getter)() : String::emptyString;
}

// The same null rule for parts that URLParser works out in a static function; the kind of pointer
// passed picks the overload.
String* read(ResourceURL* url, String* (*getter)(const ResourceURL*))
{
    return url ? getter(url) : String::emptyString;
}

} // namespace

void URL::set(URLParser::Component component, String* value)
{
    // An object without a URL ignores component setters; setHref can still give it one.
    if (m_url)
        m_url = URLParser::setComponent(m_url, component, value);
}

String* URL::href() const { return read(m_url, &ResourceURL::urlString); }

void URL::setHref(String* value)
{
    // Parsed into a local first, so that the throw below happens before m_url is touched.
    ResourceURL* url = URLParser::parse(value, static_cast<const ResourceURL*>(nullptr));
    if (!url)
        throw new DOMException(m_context, DOMException::ScriptTypeErrorAlternate, "Invalid URL");
    m_url = url;
    // search() reads m_url, so this must come after the assignment above.
    if (m_searchParams)
        m_searchParams->parse(search());
}

String* URL::origin() const { return read(m_url, &URLParser::origin); }
String* URL::protocol() const { return read(m_url, &ResourceURL::protocol); }
void URL::setProtocol(String* value) { set(URLParser::Component::Protocol, value); }
String* URL::username() const { return read(m_url, &ResourceURL::username); }
void URL::setUsername(String* value) { set(URLParser::Component::Username, value); }
String* URL::password() const { return read(m_url, &ResourceURL::password); }
void URL::setPassword(String* value) { set(URLParser::Component::Password, value); }
String* URL::host() const { return read(m_url, &ResourceURL::host); }
void URL::setHost(String* value) { set(URLParser::Component::Host, value); }
String* URL::hostname() const { return read(m_url, &ResourceURL::hostname); }
void URL::setHostname(String* value) { set(URLParser::Component::Hostname, value); }
String* URL::port() const { return read(m_url, &ResourceURL::port); }
void URL::setPort(String* value) { set(URLParser::Component::Port, value); }
String* URL::pathname() const { return read(m_url, &URLParser::pathname); }
void URL::setPathname(String* value) { set(URLParser::Component::Pathname, value); }
String* URL::search() const { return read(m_url, &URLParser::search); }
String* URL::hash() const { return read(m_url, &URLParser::hash); }
void URL::setHash(String* value) { set(URLParser::Component::Hash, value); }

void URL::setSearch(String* value, bool updateSearchParams)
{
    set(URLParser::Component::Search, value);
    // The list is parsed from search(), not from value, so it sees the query as the parser encoded
    // it.
    if (updateSearchParams && m_searchParams)
        m_searchParams->parse(search());
}

URLSearchParams* URL::searchParams()
{
    if (!m_searchParams)
        m_searchParams = new URLSearchParams(m_context, this);
    return m_searchParams;
}

String* URL::createObjectURL(ExecutionContext* context, Blob* blob)
{
    WebView* view = context ? context->webView() : nullptr;
    // Nothing is registered without a context, a view or a blob; the caller gets an empty string
    // instead of an exception.
    if (!view || !blob)
        return String::emptyString;
    BlobURLEntry entry = view->registerBlobURL(blob);
    SecurityOrigin* origin = context->securityOrigin();
    return createBlobURL(entry.address, entry.token, origin ? origin->toString() : nullptr);
}

void URL::revokeObjectURL(ExecutionContext* context, String* url)
{
    WebView* view = context ? context->webView() : nullptr;
    uintptr_t address = 0;
    uint64_t token = 0;
    // The order matters: address and token hold zeros until the text parses, and the address goes
    // on to revokeBlobURL after the view has accepted it together with its token.
    if (!view || !parseBlobURLUUID(url, &address, &token) || !view->isBlobURLValid(address, token))
        return;
    view->revokeBlobURL(address);
}

} // namespace Quendril
