/*
 * Keeps a template's markup in a separate fragment instead of among the element's own children;
 * innerHTML reads and replaces that fragment's content.
 */
#include "core/dom/HTMLTemplateElement.h"

#include "core/dom/Document.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/parser/HTMLParser.h"
#include "core/dom/parser/MarkupSerializer.h"

namespace Quendril {

HTMLTemplateElement::HTMLTemplateElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
    , m_content(document->createDocumentFragment())
{
}

String* HTMLTemplateElement::innerHTML() const { return serializeMarkup(m_content, false); }

void HTMLTemplateElement::setInnerHTML(String* markup)
{
    // The first child is read again after each removal, until the old content is gone.
    while (Node* child = m_content->firstChild())
        m_content->removeChild(child);
    DocumentFragment* fragment = parseHTMLFragment(ownerDocument(), markup, this);
    m_content->appendChild(fragment);
}

} // namespace Quendril
