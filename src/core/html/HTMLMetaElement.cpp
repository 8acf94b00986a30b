/*
 * Keeps copies of a meta element's name, content and http-equiv and turns certain pairs of them
 * into document settings. Attribute changes and the setters update a copy and then run steps that
 * depend on it, such as those for the content language or the referrer policy. The security policy
 * is read from the attributes themselves when the element connects. The transparent background
 * request is a count held in the document, so m_requestedIn records where it was raised until it
 * is given back.
 */
#include "core/html/HTMLMetaElement.h"

#include "core/dom/ContentSecurityPolicy.h"
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

namespace {

bool isMetaAttribute(const QualifiedName& name, const char* localName)
{
    return !name.prefix() && !name.namespaceURI() && name.localName()->equals(localName);
}

} // namespace

HTMLMetaElement::HTMLMetaElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
    , m_name(String::emptyString)
    , m_content(String::emptyString)
    , m_httpEquiv(String::emptyString)
{
}

void HTMLMetaElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    // A removed or null value becomes the empty string, so the three fields can be compared
    // without a null check.
    String* value = newValue && !attributeRemoved ? newValue : String::emptyString;
    if (isMetaAttribute(name, "name")) {
        m_name = value;
        updateTransparentBackground();
    } else if (isMetaAttribute(name, "content")) {
        m_content = value;
        updateTransparentBackground();
    } else if (isMetaAttribute(name, "http-equiv")) {
        m_httpEquiv = value;
    }
    // Run after each attribute, because name, http-equiv and content arrive one at a time and
    // whichever comes last completes the pair.
    applyContentLanguage();
    applyReferrerPolicy();
}

void HTMLMetaElement::setName(String* name)
{
    m_name = name ? name : String::emptyString;
    updateTransparentBackground();
    applyReferrerPolicy();
}

void HTMLMetaElement::setContent(String* content)
{
    m_content = content ? content : String::emptyString;
    updateTransparentBackground();
    applyContentLanguage();
}

void HTMLMetaElement::setHttpEquiv(String* httpEquiv)
{
    m_httpEquiv = httpEquiv ? httpEquiv : String::emptyString;
    applyContentLanguage();
}

void HTMLMetaElement::didConnect()
{
    HTMLElement::didConnect();
    updateTransparentBackground();
    // A policy given in the page applies from here on.
    String* equiv = getAttribute("http-equiv");
    String* content = getAttribute("content");
    Document* document = ownerDocument();
    // Evaluated only on connection; attributeChanged and the setters don't add a policy.
    if (document && isConnected() && equiv && content && equiv->equalsWithoutCase("Content-Security-Policy"))
        document->executionContext()->contentSecurityPolicy()->didReceiveHeader(content, 1);
}

void HTMLMetaElement::willBeRemovedFromDocument()
{
    HTMLElement::willBeRemovedFromDocument();
    // A request ends with its element's place in the page.
    endTransparentBackgroundRequest();
}

void HTMLMetaElement::applyContentLanguage()
{
    if (!m_httpEquiv->isEmpty() && !m_content->isEmpty() && m_httpEquiv->equalsWithoutCase("content-language")) {
        if (Document* document = ownerDocument())
            document->setContentLanguage(m_content);
    }
}

void HTMLMetaElement::applyReferrerPolicy()
{
    if (!m_name->equalsWithoutCase("referrer"))
        return;
    if (Document* document = ownerDocument())
        document->setReferrerPolicy(parseReferrerPolicy(m_content));
}

void HTMLMetaElement::updateTransparentBackground()
{
    Document* document = ownerDocument();
    if (!document || !isConnected() || !isInRenderedDocument())
        return;
    bool requests = (m_name->equalsWithoutCase("corra-transparent-background")
                        || m_name->equalsWithoutCase("corra-widget-transparent-background"))
        && m_content->equalsWithoutCase("yes");
    if (!requests) {
        endTransparentBackgroundRequest();
        return;
    }
    // The request is already counted. Without this test each later attribute change would raise
    // the count again, while the end lowers it only once.
    if (m_requestedIn)
        return;
    // The document is remembered so that the decrease reaches the one that was increased.
    m_requestedIn = document;
    document->increaseTransparentBackgroundRequestCount();
}

void HTMLMetaElement::endTransparentBackgroundRequest()
{
    // Without a request held this does nothing, so callers needn't check first and an element that
    // never raised the count can't lower it.
    if (!m_requestedIn)
        return;
    m_requestedIn->decreaseTransparentBackgroundRequestCount();
    m_requestedIn = nullptr;
}

} // namespace Quendril
