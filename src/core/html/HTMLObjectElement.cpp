/*
 * Swaps in a new placeholder content whenever the object's type attribute changes, then asks for a
 * frame tree rebuild.
 */
#include "core/html/HTMLObjectElement.h"

#include "core/html/HTMLObjectElementContent.h"
#include "platform/text/String.h"

namespace Quendril {

HTMLObjectElement::HTMLObjectElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
}

void HTMLObjectElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    // Only the plain attribute counts: a type with a prefix or a namespace leaves the content as
    // it is.
    if (name.prefix() || name.namespaceURI() || !name.localName()->equals("type"))
        return;
    // Any change of the type, a removal too, makes a new placeholder.
    if (m_content)
        m_content->willBeReplaced();
    m_content = new MockHTMLObjectElementContent(this);
    setNeedsFrameTreeRebuild();
}

} // namespace Quendril
