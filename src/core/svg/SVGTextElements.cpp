/*
 * Keeps the state of an SVG text element in step with its attributes. Each attribute it handles
 * takes its own road: the anchor and baseline become stored keywords, x and y feed length lists
 * that scripts can change, and the font attributes become declarations when style is collected.
 * Changes made through the lists come back as attribute text in synchronizeAttribute.
 */
#include "core/svg/SVGTextElements.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/svg/SVGAnimatedValues.h"
#include "core/svg/SVGLengthList.h"
#include "core/svg/SVGNames.h"
#include "core/util/AtomicString.h"

#include <string>

namespace Quendril {

SVGTextElement::SVGTextElement(Document* document, const QualifiedName& name)
    : SVGElement(document, name)
{
}

SVGAnimatedLengthList* SVGTextElement::x()
{
    if (!m_x)
        m_x = SVGAnimatedLengthList::create(this, plainAttributeName("x"));
    return m_x;
}

SVGAnimatedLengthList* SVGTextElement::y()
{
    if (!m_y)
        m_y = SVGAnimatedLengthList::create(this, plainAttributeName("y"));
    return m_y;
}

void SVGTextElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    SVGElement::attributeChanged(name, oldValue, newValue, added, removed);
    // An absent value counts as "", which matches no keyword, so removing text-anchor or
    // alignment-baseline brings back the default 0.
    String* text = removed || !newValue ? String::emptyString : newValue;
    if (isPlainAttribute(name, "font-size") || isPlainAttribute(name, "font-family")) {
        setNeedsStyleRecalc(0);
    } else if (isPlainAttribute(name, "text-anchor")) {
        // The comparison is exact: "Middle" gives AnchorStart. No style recalculation is asked
        // for, as the keyword is kept in a member and not in style.
        m_textAnchor = text->equals("middle") ? AnchorMiddle : text->equals("end") ? AnchorEnd : AnchorStart;
    } else if (isPlainAttribute(name, "alignment-baseline")) {
        m_alignmentBaseline = text->equals("middle") ? 1 : 0;
    } else if (isPlainAttribute(name, "x") || isPlainAttribute(name, "y")) {
        bool isX = isPlainAttribute(name, "x");
        // A list that exists is told to read the attribute again; a missing one is made here, even
        // if no script has asked for it.
        SVGAnimatedLengthList* list = isX ? m_x : m_y;
        if (!list) {
            // Made now, the lists read the new text already.
            if (isX)
                x();
            else
                y();
        } else {
            list->attributeChanged();
        }
        setNeedsStyleRecalc(0);
    } else {
        // Other names leave early, so that they do not cause the frame update below.
        return;
    }
    setNeedsFrameUpdate();
}

void SVGTextElement::synchronizeAttribute(const QualifiedName& name)
{
    // The getters make a missing list first, so baseVal() has a list to be called on.
    if (isPlainAttribute(name, "x"))
        x()->baseVal()->reflectToAttribute();
    else if (isPlainAttribute(name, "y"))
        y()->baseVal()->reflectToAttribute();
}

void SVGTextElement::collectPresentationAttributeStyle(
    CSSStyleDeclaration& declaration, const CustomPropertyScope& scope)
{
    SVGElement::collectPresentationAttributeStyle(declaration, scope);
    long index = findAttributeIndex(plainAttributeName("font-family"));
    if (index >= 0) {
        // Variable references are replaced before parsing; if the result is empty, no font-family
        // is declared.
        String* text
            = getAttributeWithVariables(attributeAt(static_cast<size_t>(index)).name(), scope);
        if (!text->isEmpty()) {
            // The full syntax of the property, as in a style sheet.
            std::string bytes = text->toUTF8String();
            // The text is parsed into a scratch declaration, so that only what came out as
            // FontFamily pairs is carried over. Text that yields no such pair leaves the collected
            // style untouched.
            CSSStyleDeclaration* scratch = CSSStyleDeclaration::create(this);
            scratch->setPropertyInternal(CSSStyleValuePair::KeyKind::FontFamily, bytes.data(), bytes.size(), false);
            for (uint32_t i = 0; i < scratch->length(); ++i) {
                if (scratch->pairAt(i).key() == CSSStyleValuePair::KeyKind::FontFamily)
                    declaration.addOrReplacePair(scratch->pairAt(i));
            }
        }
    }
    collectPresentationAttribute(declaration, scope, "font-size",
        static_cast<uint32_t>(CSSStyleValuePair::KeyKind::FontSize), PresentationParse::Length);
}

} // namespace Quendril
