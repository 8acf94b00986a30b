/*
 * Creates doctypes owned by the current document, and new documents that share its window and
 * binding instance. Both document builders start from about:blank, assemble the tree through
 * ordinary DOM calls, and copy the security origin from the creating document just before
 * returning. An exception on the way therefore leaves the caller without a document.
 */
#include "core/dom/DOMImplementation.h"

#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/DocumentType.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/Namespaces.h"
#include "core/dom/Text.h"
#include "core/dom/XMLNames.h"
#include "core/html/HTMLElement.h"
#include "core/html/HTMLElementFactory.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

namespace {

ResourceURL* aboutBlank() { return ResourceURL::create(String::fromASCII("about:blank")); }

} // namespace

DOMImplementation::DOMImplementation(Document* document)
    : ScriptWrappable()
    , DocumentHoldable(document)
{
}

ScriptBindingInstance* DOMImplementation::scriptBindingInstance()
{
    return m_document->scriptBindingInstance();
}

DocumentType* DOMImplementation::createDocumentType(
    String* name, String* publicId, String* systemId)
{
    if (!isValidQualifiedXMLName(name))
        throw new DOMException(m_document->executionContext(), DOMException::InvalidCharacterError);
    return new DocumentType(m_document, name, publicId, systemId);
}

XMLDocument* DOMImplementation::createDocument(
    String* namespaceURI, String* qualifiedName, DocumentType* doctype)
{
    auto* document = new XMLDocument(m_document->window(), aboutBlank(),
        m_document->executionContext()->scriptBindingInstance(), String::fromASCII("UTF-8"));
    // The element is made before anything is appended, so a name that createElementNS rejects
    // throws while the caller's doctype is still untouched. A null or empty qualified name gives a
    // document with no root element.
    Element* element = nullptr;
    if (qualifiedName && qualifiedName->length())
        element = document->createElementNS(namespaceURI, qualifiedName);
    if (doctype)
        document->appendChild(doctype);
    if (element)
        document->appendChild(element);
    document->setSecurityOrigin(m_document->securityOrigin());
    // An empty namespace counts as none. The content type follows the namespace argument even when
    // no element was made; any namespace but HTML and SVG keeps the type the document was
    // constructed with.
    String* namespaceAtom = namespaceURI && namespaceURI->length() ? namespaceURI : nullptr;
    if (namespaceAtom && namespaceAtom->equals(htmlNamespaceURI()))
        document->setContentType(String::fromASCII("application/xhtml+xml"));
    else if (namespaceAtom && namespaceAtom->equals(svgNamespaceURI()))
        document->setContentType(String::fromASCII("image/svg+xml"));
    return document;
}

HTMLDocument* DOMImplementation::createHTMLDocument(String* title)
{
    auto* document = new HTMLDocument(m_document->window(), aboutBlank(),
        m_document->executionContext()->scriptBindingInstance(), String::fromASCII("UTF-8"));
    document->appendChild(new DocumentType(
        document, String::fromASCII("html"), String::emptyString, String::emptyString));
    HTMLElement* html = createHTMLElement(document, "html");
    document->appendChild(html);
    HTMLElement* head = createHTMLElement(document, "head");
    html->appendChild(head);
    // Null omits the title element, while an empty string still adds one holding an empty text
    // node.
    if (title) {
        Element* titleElement = document->createElement(String::fromASCII("title"));
        titleElement->appendChild(document->createTextNode(title));
        head->appendChild(titleElement);
    }
    html->appendChild(createHTMLElement(document, "body"));
    document->setSecurityOrigin(m_document->securityOrigin());
    return document;
}

} // namespace Quendril
