#include "core/url/URL.h"

#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityOrigin.h"
#include "core/fileapi/Blob.h"
#include "core/page/WebBase.h"
#include "core/page/WebView.h"
#include "core/url/URLSearchParams.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

URL::URL(ExecutionContext* context, String* url)
    : ScriptWrappable()
    , m_context(context)
    , m_url(new ResourceURL(url))
{
}

URL::URL(ExecutionContext* context, String* url, String* base)
    : ScriptWrappable()
    , m_context(context)
    , m_url(new ResourceURL(url, base))
{
}

ScriptBindingInstance* URL::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

String* URL::href() const { return m_url->urlString(); }
void URL::setHref(String* value) { m_url = new ResourceURL(value); }
String* URL::origin() const { return m_url->origin(); }
String* URL::protocol() const { return m_url->protocol(); }
void URL::setProtocol(String* value) { m_url = m_url->createWithProtocol(value); }
String* URL::username() const { return m_url->username(); }
void URL::setUsername(String* value) { m_url = m_url->createWithUsername(value); }
String* URL::password() const { return m_url->password(); }
void URL::setPassword(String* value) { m_url = m_url->createWithPassword(value); }
String* URL::host() const { return m_url->host(); }
void URL::setHost(String* value) { m_url = m_url->createWithHost(value); }
String* URL::hostname() const { return m_url->hostname(); }
void URL::setHostname(String* value) { m_url = m_url->createWithHostname(value); }
String* URL::port() const { return m_url->port(); }
void URL::setPort(String* value) { m_url = m_url->createWithPort(value); }
String* URL::pathname() const { return m_url->pathname(); }
void URL::setPathname(String* value) { m_url = m_url->createWithPathname(value, true); }
String* URL::search() const { return m_url->search(); }
String* URL::hash() const { return m_url->hash(); }
void URL::setHash(String* value) { m_url = m_url->createWithHash(value); }

void URL::setSearch(String* value, bool updateSearchParams)
{
    m_url = m_url->createWithSearch(value);
    if (updateSearchParams && m_searchParams)
        m_searchParams->parse(value);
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
    if (!view || !parseBlobURLUUID(url, &address, &token) || !view->isBlobURLValid(address, token))
        return;
    view->revokeBlobURL(address);
}

} // namespace Quendril
