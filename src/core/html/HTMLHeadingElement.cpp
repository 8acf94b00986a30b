/*
 * Maps the align attribute of a heading to a text-align declaration: a change of the attribute
 * asks for a style recalculation, and collectPresentationalStyle then reads the attribute and adds
 * the declaration.
 */
#include "core/html/HTMLHeadingElement.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/html/PresentationalStyle.h"
#include "platform/text/String.h"

namespace Quendril {

String* HTMLHeadingElement::align() const { return getAttributeOrEmptyString(plainName("align")); }

void HTMLHeadingElement::setAlign(String* value) { setAttribute(plainName("align"), value); }

void HTMLHeadingElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (!name.prefix() && !name.namespaceURI() && PresentationalStyle::isAttribute(name, "align"))
        setNeedsStyleRecalc(0);
}

void HTMLHeadingElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    HTMLElement::collectPresentationalStyle(declaration);
    // Without a value nothing is declared, so the alignment is left to other style rules.
    String* align = getAttribute("align");
    if (!align || align->isEmpty())
        return;
    // Stays in place when no word matches: "CENTER" gives "center", but "justify" gives "start".
    const char* keyword = "start";
    for (const char* word : { "end", "left", "center", "right" }) {
        if (align->equalsWithoutCase(word))
            keyword = word;
    }
    PresentationalStyle::declare(declaration, CSSStyleValuePair::KeyKind::TextAlign, keyword);
}

} // namespace Quendril
