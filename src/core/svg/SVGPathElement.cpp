/*
 * Carries the d attribute into the element's style as a path value and rebuilds one Path object
 * from the styled text. A change of d parses nothing by itself: attributeChanged only marks style,
 * paint and frame as out of date. The parse happens in computeStyle, so a d that comes from a
 * style rule takes the same way as one from the attribute.
 */
#include "core/svg/SVGPathElement.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/style/ComputedStyle.h"
#include "core/svg/SVGNames.h"
#include "core/svg/SVGPathParser.h"
#include "platform/canvas/Path.h"

namespace Quendril {

SVGPathElement::SVGPathElement(Document* document, const QualifiedName& name)
    : SVGElement(document, name)
    , m_path(Path::create())
{
}

void SVGPathElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    SVGElement::attributeChanged(name, oldValue, newValue, added, removed);
    if (!isPlainAttribute(name, "d"))
        return;
    setNeedsStyleRecalc(0);
    setNeedsRepaint();
    setNeedsFrameUpdate();
}

void SVGPathElement::collectPresentationAttributeStyle(
    CSSStyleDeclaration& declaration, const CustomPropertyScope& scope)
{
    SVGElement::collectPresentationAttributeStyle(declaration, scope);
    long index = findAttributeIndex(plainAttributeName("d"));
    if (index < 0)
        return;
    String* text = getAttributeWithVariables(attributeAt(static_cast<size_t>(index)).name(), scope);
    if (text->isEmpty())
        return;
    CSSStyleValuePair pair;
    pair.setKey(CSSStyleValuePair::KeyKind::D);
    pair.valueKind = CSSStyleValuePair::kPath;
    pair.value = reinterpret_cast<uint64_t>(text);
    pair.important = 0;
    declaration.addOrReplacePair(pair);
}

void SVGPathElement::computeStyle(ComputedStyle* oldStyle, ComputedStyle* newStyle, void* context)
{
    // No pseudo elements for a path: only the node's own bookkeeping.
    Node::computeStyle(oldStyle, newStyle, context);
    startWaitingAnimations(oldStyle, newStyle);
    // parsePath appends and does nothing for null or empty data, so the old commands must go
    // first, even when there is no new style.
    m_path->clear();
    if (!newStyle)
        return;
    parsePath(newStyle->pathData(), m_path);
}

} // namespace Quendril
