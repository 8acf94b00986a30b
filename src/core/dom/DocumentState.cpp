// The document state scripts read and set: origin, domain, referrer,
// cookies, ready and visibility states, design mode, and the events
// document.createEvent makes.
#include "core/dom/CustomEvent.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityOrigin.h"
#include "core/page/Window.h"
#include "platform/logging/Logging.h"
#include "platform/network/curl/NetworkSharedResourceManager.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <cstring>

namespace Quendril {

namespace {

// The cookie jar is closed to a document whose origin is opaque, except
// for a file URL's document.
void checkCookieAccess(const Document* document)
{
    ResourceURL* url = document->url();
    SecurityOrigin* origin = document->securityOrigin();
    if ((!url || url->kind() != ResourceURL::File) && (!origin || origin->isOpaque()))
        throw new DOMException(document->executionContext(), DOMException::SecurityError,
            "Access is denied for this document, origin is opaque");
}

} // namespace

String* Document::origin() const
{
    SecurityOrigin* origin = securityOrigin();
    return origin ? origin->toString() : String::fromASCII("null");
}

String* Document::domain() const
{
    SecurityOrigin* origin = securityOrigin();
    if (!m_window || !browsingContext() || !origin || origin->isOpaque() || !origin->url())
        return String::emptyString;
    // The origin's own host: never a shortened name (an address such as
    // 192.168.1.10 stays whole).
    String* host = origin->url()->host();
    return host ? host : String::emptyString;
}

void Document::setDomain(String*)
{
    QUENDRIL_LOG_WARN("Unsupported Unsupported method %s", "setDomain");
}

String* Document::referrer() const
{
    return m_executionContext->referrer();
}

String* Document::cookie() const
{
    checkCookieAccess(this);
    if (!m_url)
        return String::emptyString;
    String* cookies = NetworkSharedResourceManager::instance()->getCookies(m_url);
    return cookies ? cookies : String::emptyString;
}

void Document::setCookie(String* text)
{
    checkCookieAccess(this);
    if (m_url && text)
        NetworkSharedResourceManager::instance()->setCookie(m_url, text);
}

String* Document::readyStateText() const
{
    // The field has room for a fourth value, which no path stores; it reads
    // as the last state rather than past the table.
    static const char* const names[] = { "loading", "interactive", "complete", "complete" };
    return String::fromASCII(names[static_cast<uint32_t>(m_readyState) & 3]);
}

String* Document::visibilityStateText() const
{
    static const char* const names[] = { "hidden", "visible", "prerender", "unloaded" };
    return String::fromASCII(names[visibilityState() & 3]);
}

String* Document::designMode() const
{
    return String::fromASCII((m_documentFlags & DesignMode) ? "on" : "off");
}

void Document::setDesignMode(String* value)
{
    if (!value)
        return;
    if (value->equals("on")) {
        bool wasOff = !(m_documentFlags & DesignMode);
        m_documentFlags |= DesignMode;
        if (wasOff)
            m_focusedElement = nullptr;
    } else if (value->equals("off")) {
        m_documentFlags &= ~static_cast<uint32_t>(DesignMode);
    }
}

} // namespace Quendril
