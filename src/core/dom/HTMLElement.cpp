/*
 * Supplies what HTML elements share: the namespace, the reported node name and shallow cloning,
 * with the div element as a small subclass.
 */
#include "core/dom/HTMLElement.h"

#include "core/dom/Document.h"
#include "core/dom/Namespaces.h"
#include "core/util/AtomicString.h"
#include "core/util/String.h"

namespace Quendril {

HTMLElement::HTMLElement(Document* document, String* localName)
    : Element(document,
        QualifiedName(nullptr, htmlNamespaceURI(), AtomicString::createAtomicString(localName)))
{
}

HTMLElement::HTMLElement(Document* document, const QualifiedName& name)
    : Element(document, name)
{
}

String* HTMLElement::nodeName() const
{
    String* name = Element::nodeName();
    // The document is asked on each call, so the case follows its type: "div" is reported as "DIV"
    // in an HTML document.
    if (document() && document()->isHTMLDocument())
        return name->toUpperCaseASCII();
    return name;
}

Node* HTMLElement::cloneNodeShallow() const
{
    // Passing the whole qualified name keeps the prefix. A subclass that does not override this
    // gets plain HTMLElement clones.
    return withAttributesOf(new HTMLElement(document(), tagQName()));
}

bool HTMLElement::hasLocalName(const char* name) const { return localName()->equals(name); }

HTMLDivElement::HTMLDivElement(Document* document)
    : HTMLElement(document, String::fromASCII("div"))
{
}

Node* HTMLDivElement::cloneNodeShallow() const
{
    return withAttributesOf(new HTMLDivElement(document()));
}

} // namespace Quendril
