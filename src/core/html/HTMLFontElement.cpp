/*
 * Turns the color and size attributes into style declarations. attributeChanged keeps one presence
 * flag per attribute and asks for a style recalculation; collectPresentationalStyle reads those
 * flags to decide which attributes to fetch. The flags record presence alone and the text is read
 * afresh at collection, so nothing parsed is cached that could go stale.
 */
#include "core/html/HTMLFontElement.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/html/PresentationalStyle.h"
#include "platform/text/String.h"

namespace Quendril {

String* HTMLFontElement::color() const { return getAttributeOrEmptyString(plainName("color")); }

void HTMLFontElement::setColor(String* value) { setAttribute(plainName("color"), value); }

String* HTMLFontElement::size() const { return getAttributeOrEmptyString(plainName("size")); }

void HTMLFontElement::setSize(String* value) { setAttribute(plainName("size"), value); }

// The attribute is not written back from here: a second write would show
// mutation observers a second record for one change.
void HTMLFontElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    // An attribute with a prefix or namespace is not the plain one, so it leaves the flags and the
    // style alone.
    if (name.prefix() || name.namespaceURI())
        return;
    bool* flag = PresentationalStyle::isAttribute(name, "color") ? &m_hasColorAttr
        : PresentationalStyle::isAttribute(name, "size")         ? &m_hasSizeAttr
                                                                 : nullptr;
    if (!flag)
        return;
    // A changed value is neither added nor removed: the flag stays as it is, yet the recalculation
    // below still runs so that the new text takes effect.
    if (attributeAdded)
        *flag = true;
    else if (attributeRemoved)
        *flag = false;
    setNeedsStyleRecalc(0);
}

int32_t HTMLFontElement::parseLegacyFontSize(String* text)
{
    if (!text)
        return 0;
    size_t length = text->length();
    size_t i = 0;
    auto isSpace = [](uint16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (i < length && isSpace(text->charAt(i)))
        ++i;
    if (i == length)
        return 0;
    int sign = 0;
    if (text->charAt(i) == '+') {
        sign = 1;
        ++i;
    } else if (text->charAt(i) == '-') {
        sign = -1;
        ++i;
    }
    size_t digits = i;
    int64_t value = 0;
    for (; i < length && text->charAt(i) >= '0' && text->charAt(i) <= '9'; ++i) {
        // Any number of digits past 7 clamps to the same step.
        if (value < 1000)
            value = value * 10 + (text->charAt(i) - '0');
    }
    // No digit was read, as for "+" or "abc".
    if (i == digits)
        return 0;
    // "+2" gives 3 + 2 = 5; "-4" gives -1, raised to 1; "12" drops to 7. A plain "0" also becomes
    // 1, so a result of 0 can only mean that there is no size.
    int64_t step = sign > 0 ? 3 + value : sign < 0 ? 3 - value : value;
    return static_cast<int32_t>(step < 1 ? 1 : step > 7 ? 7 : step);
}

void HTMLFontElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    using KeyKind = CSSStyleValuePair::KeyKind;
    HTMLElement::collectPresentationalStyle(declaration);
    if (m_hasColorAttr)
        PresentationalStyle::declareColor(declaration, KeyKind::Color, PresentationalStyle::text(getAttribute("color")));
    if (!m_hasSizeAttr)
        return;
    int32_t step = parseLegacyFontSize(getAttribute("size"));
    // Unreadable text declares nothing, so it does not replace a font size already in the
    // declaration.
    if (!step)
        return;
    // Steps 1 to 6 are x-small to xx-large; 7 is the size keyword after
    // xx-large, which has no text of its own.
    CSSStyleValuePair pair;
    pair.setKey(KeyKind::FontSize);
    pair.valueKind = CSSStyleValuePair::kFontSize;
    pair.setKeywordValue(static_cast<uint32_t>(step));
    addOrReplacePair(&declaration, pair);
}

} // namespace Quendril
