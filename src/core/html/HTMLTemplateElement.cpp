/*
 * Holds a template's children in a separate fragment that is made in the constructor and stays the
 * same object for the element's life. Markup access, cloning and document moves work on that
 * fragment instead of the element's own child list. When parsing ends, a declarative shadow root
 * may take over the fragment's children.
 */
#include "core/html/HTMLTemplateElement.h"

#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/ShadowRoot.h"
#include "core/html/parser/HTMLParser.h"
#include "core/html/parser/MarkupSerializer.h"
#include "platform/text/String.h"

namespace Quendril {

HTMLTemplateElement::HTMLTemplateElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
    , m_content(document->createDocumentFragment())
{
}

String* HTMLTemplateElement::innerHTML() const { return serializeMarkup(m_content, false); }

void HTMLTemplateElement::setInnerHTML(String* markup)
{
    // Each removal makes the next child the first one, so the loop ends when the fragment is
    // empty.
    while (Node* child = m_content->firstChild())
        m_content->removeChild(child);
    DocumentFragment* fragment = parseHTMLFragment(ownerDocument(), markup, this);
    m_content->appendChild(fragment);
}

Node* HTMLTemplateElement::templateContent() const { return m_content; }

void HTMLTemplateElement::cloneExtraContentInto(Node* copy) const
{
    if (!copy || !copy->isHTMLTemplateElement() || !m_content->firstChild())
        return;
    // The clone is itself a fragment, and appending a fragment moves its children, so no extra
    // node lands in the copy.
    static_cast<HTMLTemplateElement*>(copy)->m_content->appendChild(m_content->cloneNode(true));
}

void HTMLTemplateElement::didMoveToNewDocument(Document* oldDocument)
{
    HTMLElement::didMoveToNewDocument(oldDocument);
    // Content already in the right document is not adopted again.
    if (Document* owner = document(); owner && owner != m_content->document())
        owner->adoptNode(m_content);
}

void HTMLTemplateElement::finishParsingChildren()
{
    HTMLElement::finishParsingChildren();
    // The attribute by its parsed (lower-case) text, compared exactly.
    String* mode = getAttribute("shadowrootmode");
    bool open = mode && mode->equals("open");
    if (!open && !(mode && mode->equals("closed")))
        return;
    Node* parent = parentNode();
    if (!parent || !parent->isElement())
        return;
    auto* host = static_cast<Element*>(parent);
    if (host->shadowRoot())
        return;
    ShadowRootInit init;
    init.mode = open ? 0 : 1;
    ShadowRoot* root;
    try {
        root = host->attachShadow(init);
    } catch (DOMException*) {
        return;
    }
    root->setRootFlag(ShadowRoot::Declarative, true);
    parent->parserRemoveChild(this);
    // Appending moves the children out, so m_content stays behind as an empty fragment.
    root->appendChild(m_content);
}

} // namespace Quendril
