/*
 * Carries the geometry attributes of the SVG shapes into style and keeps the animated values that
 * scripts hold in step with the attribute text. An attribute change goes to the base class first,
 * then to the length slots and, for circle and rect, to the transform list; invalidateGeometry
 * covers the names that the base does not invalidate itself. When style is collected, the shape's
 * own rows follow those of the base. In the other direction, a script's change to an animated
 * value arrives in synchronizeAttribute, which writes it back as attribute text.
 */
#include "core/svg/SVGShapeElements.h"

#include "core/css/values/CSSStyleValuePair.h"
#include "core/dom/Document.h"
#include "core/svg/SVGAnimatedValues.h"
#include "core/svg/SVGNames.h"
#include "core/svg/SVGTransformList.h"

namespace Quendril {

namespace {

using KeyKind = CSSStyleValuePair::KeyKind;

// The position of a name here is its slot number, and the getters in the header use that number
// directly: r() asks for slot 2, so "r" must stay third. A reordered table would hand out the
// wrong length.
const char* const circleLengths[] = { "cx", "cy", "r" };
const char* const ellipseLengths[] = { "cx", "cy", "rx", "ry" };
const char* const lineLengths[] = { "x1", "y1", "x2", "y2" };
const char* const rectLengths[] = { "x", "y", "width", "height", "rx", "ry" };

// Pairs an attribute with the CSS property that its value is declared as.
struct ShapeLengthRow {
    const char* attribute;
    KeyKind property;
};

// The geometry rows of a shape, after the base rows.
template<typename Collect, size_t N> void collectShapeRows(Collect collect, const ShapeLengthRow (&rows)[N])
{
    for (const ShapeLengthRow& row : rows)
        collect(row.attribute, static_cast<uint32_t>(row.property));
}

// These rows are looked up by attribute name, so unlike the slot tables above their order need not
// match the getters.
const ShapeLengthRow circleRows[] = { { "r", KeyKind::R }, { "cx", KeyKind::Cx }, { "cy", KeyKind::Cy } };
const ShapeLengthRow ellipseRows[]
    = { { "cx", KeyKind::Cx }, { "cy", KeyKind::Cy }, { "rx", KeyKind::Rx }, { "ry", KeyKind::Ry } };
// Only the radii are listed, because the base rows already cover the rect's position and size,
// which it asks for through mapsPositionAttributes and mapsSizeAttributes.
const ShapeLengthRow rectRows[] = { { "rx", KeyKind::Rx }, { "ry", KeyKind::Ry } };

// A geometry attribute whose property the frame reads changed.
void invalidateGeometry(SVGElement* element)
{
    // Both requests are needed: the recalculation brings the attribute's new value into the
    // computed style, and the frame update makes the frame read that style again.
    element->setNeedsStyleRecalc(0);
    element->setNeedsFrameUpdate();
}

} // namespace

// ---- what the shapes share ---------------------------------------------------------

SVGAnimatedTransformList* SVGShapeElement::transformList()
{
    if (!m_transform)
        m_transform = SVGAnimatedTransformList::create(this, plainAttributeName("transform"));
    return m_transform;
}

bool SVGShapeElement::transformAttributeChanged(const QualifiedName& name, String* newValue)
{
    if (!isPlainAttribute(name, "transform"))
        return false;
    // Without a list there is nothing to update, since a list made later starts from the attribute
    // as it then stands. The result is still true, so the caller knows that the name was
    // transform.
    if (m_transform)
        m_transform->attributeChanged(newValue);
    return true;
}

bool SVGShapeElement::synchronizeTransform(const QualifiedName& name)
{
    if (!isPlainAttribute(name, "transform"))
        return false;
    // Goes through transformList() and not m_transform, so a list exists here even if no script
    // has asked for one yet.
    transformList()->baseVal()->synchronizeToAttribute();
    return true;
}

// ---- circle ----------------------------------------------------------------------

SVGCircleElement::SVGCircleElement(Document* document, const QualifiedName& name)
    : SVGShapeElement(document, name)
    , m_lengths(circleLengths)
{
}

void SVGCircleElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    SVGShapeElement::attributeChanged(name, oldValue, newValue, added, removed);
    // A removed attribute is passed as null, whatever newValue holds. The second call runs only
    // when the slots do not claim the name, which loses nothing because transform is not among the
    // circle's lengths.
    if (m_lengths.attributeChanged(name, removed ? nullptr : newValue)
        || transformAttributeChanged(name, removed ? nullptr : newValue))
        invalidateGeometry(this);
}

void SVGCircleElement::collectPresentationAttributeStyle(
    CSSStyleDeclaration& declaration, const CustomPropertyScope& scope)
{
    SVGShapeElement::collectPresentationAttributeStyle(declaration, scope);
    collectShapeRows([&](const char* attribute, uint32_t property) {
        collectPresentationAttribute(declaration, scope, attribute, property, PresentationParse::Length);
    }, circleRows);
}

void SVGCircleElement::synchronizeAttribute(const QualifiedName& name)
{
    // The slots are asked only for names other than transform, as synchronizeTransform reports
    // whether it has dealt with the name.
    if (!synchronizeTransform(name))
        m_lengths.synchronize(this, name);
}

// ---- ellipse ---------------------------------------------------------------------

SVGEllipseElement::SVGEllipseElement(Document* document, const QualifiedName& name)
    : SVGShapeElement(document, name)
    , m_lengths(ellipseLengths)
{
}

void SVGEllipseElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    SVGShapeElement::attributeChanged(name, oldValue, newValue, added, removed);
    // There is no transform step here, because the ellipse hands out no transform list.
    if (m_lengths.attributeChanged(name, removed ? nullptr : newValue))
        invalidateGeometry(this);
}

void SVGEllipseElement::collectPresentationAttributeStyle(
    CSSStyleDeclaration& declaration, const CustomPropertyScope& scope)
{
    SVGShapeElement::collectPresentationAttributeStyle(declaration, scope);
    collectShapeRows([&](const char* attribute, uint32_t property) {
        collectPresentationAttribute(declaration, scope, attribute, property, PresentationParse::Length);
    }, ellipseRows);
}

void SVGEllipseElement::synchronizeAttribute(const QualifiedName& name)
{
    m_lengths.synchronize(this, name);
}

// ---- line ------------------------------------------------------------------------

SVGLineElement::SVGLineElement(Document* document, const QualifiedName& name)
    : SVGShapeElement(document, name)
    , m_lengths(lineLengths)
{
}

void SVGLineElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    // The base invalidates x1 to y2 as position attributes.
    SVGShapeElement::attributeChanged(name, oldValue, newValue, added, removed);
    // The result is not needed, as the base has done the invalidating; the call only brings the
    // animated lengths up to date.
    m_lengths.attributeChanged(name, removed ? nullptr : newValue);
}

void SVGLineElement::synchronizeAttribute(const QualifiedName& name)
{
    m_lengths.synchronize(this, name);
}

// ---- rect ------------------------------------------------------------------------

SVGRectElement::SVGRectElement(Document* document, const QualifiedName& name)
    : SVGShapeElement(document, name)
    , m_lengths(rectLengths)
{
}

void SVGRectElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    // The base invalidates x, y, width and height.
    SVGShapeElement::attributeChanged(name, oldValue, newValue, added, removed);
    // The slot update must stay on the left of the &&. It has to run for x, y, width and height
    // too, and with the name tests first those four would keep stale lengths. For width="20" the
    // slot changes but this branch asks for nothing; for rx="5" it also invalidates.
    if (m_lengths.attributeChanged(name, removed ? nullptr : newValue)
        && (isPlainAttribute(name, "rx") || isPlainAttribute(name, "ry")))
        invalidateGeometry(this);
    // The base invalidates transform too.
    transformAttributeChanged(name, removed ? nullptr : newValue);
}

void SVGRectElement::collectPresentationAttributeStyle(
    CSSStyleDeclaration& declaration, const CustomPropertyScope& scope)
{
    SVGShapeElement::collectPresentationAttributeStyle(declaration, scope);
    collectShapeRows([&](const char* attribute, uint32_t property) {
        collectPresentationAttribute(declaration, scope, attribute, property, PresentationParse::Length);
    }, rectRows);
}

void SVGRectElement::synchronizeAttribute(const QualifiedName& name)
{
    if (!synchronizeTransform(name))
        m_lengths.synchronize(this, name);
}

// ---- polygon and polyline ----------------------------------------------------------

void SVGPolyElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    SVGShapeElement::attributeChanged(name, oldValue, newValue, added, removed);
    // Only a frame update is asked for, with no style recalculation, because the points never
    // become a declaration.
    if (isPlainAttribute(name, "points"))
        setNeedsFrameUpdate();
}

} // namespace Quendril
