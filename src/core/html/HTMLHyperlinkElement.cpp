#include "core/html/HTMLHyperlinkElement.h"

namespace Quendril {

namespace {

bool isHrefName(const QualifiedName& name)
{
    return !name.prefix() && !name.namespaceURI() && name.localName()->equals("href", 4);
}

} // namespace

void HTMLHyperlinkElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, added, removed);
    if (isHrefName(name))
        setPseudoClassState(LinkState, !removed);
}

void HTMLHyperlinkElement::didConnect()
{
    HTMLElement::didConnect();
    if (getAttribute("href"))
        setPseudoClassState(LinkState, true);
}

} // namespace Quendril
