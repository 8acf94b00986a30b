/*
 * Moves gradient attributes both ways between the DOM and the animated values that scripts use. An
 * attribute change passes through attributeChanged from the base down: the generic element, then
 * the units, spread and transform both gradients share, then the length slots. A script change
 * travels back through synchronizeAttribute, which tries the slots first and falls back to the
 * base. An enumeration that wrote its own attribute carries a reflecting flag, so the change
 * coming back is dropped. The keyword and length tables are positional, so their order must agree
 * with the enums and accessors of the classes.
 */
#include "core/svg/SVGGradientElements.h"

#include "core/css/values/CSSStyleValuePair.h"
#include "core/dom/Document.h"
#include "core/svg/SVGAnimatedValues.h"
#include "core/svg/SVGLength.h"
#include "core/svg/SVGNames.h"
#include "core/svg/SVGStopElement.h"
#include "core/svg/SVGTransformList.h"
#include "core/util/AtomicString.h"

namespace Quendril {

namespace {

using KeyKind = CSSStyleValuePair::KeyKind;

// The position is the slot number: x1() takes slot 0 and x2() slot 2, and the x2 default in
// attributeChanged tests for index 2.
const char* const linearLengths[] = { "x1", "y1", "x2", "y2" };
const char* const radialLengths[] = { "cx", "cy", "r", "fx", "fy", "fr" };
// Runs parallel to radialLengths: collectPresentationAttributeStyle pairs the two by index, so
// entry 2 maps "r" to KeyKind::R. Reordering one table alone would style the wrong property.
const KeyKind radialProperties[] = { KeyKind::Cx, KeyKind::Cy, KeyKind::R, KeyKind::Fx, KeyKind::Fy, KeyKind::Fr };

QualifiedName gradientAttributeName(SVGAttribute attribute)
{
    return QualifiedName(nullptr, nullptr, AtomicString::createAtomicString(svgAttributeName(attribute)));
}

// The value of a keyword, 0 for none.
uint16_t keywordValue(String* text, const char* const* keywords, size_t count)
{
    for (size_t i = 0; text && i < count; ++i) {
        // Values count from 1 in table order: "reflect" is entry 1 of spreadKeywords and gives 2,
        // which is Reflect. That leaves 0 free to mean no match.
        if (text->equals(keywords[i]))
            return static_cast<uint16_t>(i + 1);
    }
    return 0;
}

const char* const unitKeywords[] = { "userSpaceOnUse", "objectBoundingBox" };
const char* const spreadKeywords[] = { "pad", "reflect", "repeat" };

// An enumeration after its attribute changed: a change it wrote itself is
// not read back; an unknown keyword keeps the value.
void readEnumeration(SVGAnimatedEnumeration* enumeration, String* text, const char* const* keywords, size_t count)
{
    if (enumeration->isReflecting()) {
        // The flag covers one change, so it is lowered here to let the next one be read.
        enumeration->clearReflecting();
        return;
    }
    if (uint16_t value = keywordValue(text, keywords, count))
        enumeration->setValueFromAttribute(value);
}

String* hundredPercent() { return String::fromASCII("100%"); }

} // namespace

// ---- the gradient base --------------------------------------------------------------

SVGAnimatedEnumeration* SVGGradientElement::gradientUnits()
{
    // The object starts at its default, not at the attribute's text. attributeChanged calls this
    // getter too, so the object exists as soon as the attribute changes.
    if (!m_gradientUnits)
        m_gradientUnits = new SVGAnimatedEnumeration(
            this, gradientAttributeName(SVGAttribute::GradientUnits), ObjectBoundingBox, ObjectBoundingBox, 2);
    return m_gradientUnits;
}

SVGAnimatedTransformList* SVGGradientElement::gradientTransform()
{
    if (!m_gradientTransform)
        m_gradientTransform
            = SVGAnimatedTransformList::create(this, gradientAttributeName(SVGAttribute::GradientTransform));
    return m_gradientTransform;
}

SVGAnimatedEnumeration* SVGGradientElement::spreadMethod()
{
    if (!m_spreadMethod)
        m_spreadMethod = new SVGAnimatedEnumeration(this, gradientAttributeName(SVGAttribute::SpreadMethod), Pad, Pad, 3);
    return m_spreadMethod;
}

void SVGGradientElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    SVGElement::attributeChanged(name, oldValue, newValue, added, removed);
    bool units = isSVGAttribute(name, SVGAttribute::GradientUnits);
    bool spread = isSVGAttribute(name, SVGAttribute::SpreadMethod);
    if (!units && !spread && !isSVGAttribute(name, SVGAttribute::GradientTransform))
        return;
    // Both marks are set before the text is read, so an unknown keyword or a change the value
    // wrote itself sets them too.
    setNeedsStyleRecalc(0);
    setNeedsFrameUpdate();
    String* text = removed ? nullptr : newValue;
    if (units)
        readEnumeration(gradientUnits(), text, unitKeywords, 2);
    else if (spread)
        readEnumeration(spreadMethod(), text, spreadKeywords, 3);
    else
        gradientTransform()->attributeChanged(text);
}

// A name that matches none of the three does nothing, so subclasses can pass on whatever their
// slots did not claim.
void SVGGradientElement::synchronizeAttribute(const QualifiedName& name)
{
    if (isSVGAttribute(name, SVGAttribute::GradientUnits))
        gradientUnits()->reflectToAttribute();
    else if (isSVGAttribute(name, SVGAttribute::SpreadMethod))
        spreadMethod()->reflectToAttribute();
    else if (isSVGAttribute(name, SVGAttribute::GradientTransform))
        gradientTransform()->baseVal()->synchronizeToAttribute();
}

GCVector<SVGGradientStop*> SVGGradientElement::collectGradientStops() const
{
    GCVector<SVGGradientStop*> stops;
    // Walks direct children only, so a stop nested in another element is left out. The vector is
    // built anew on each call and is empty for a gradient without stops.
    for (Node* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isSVGStopElement())
            stops.append(static_cast<SVGStopElement*>(child)->gradientStop());
    }
    return stops;
}

// ---- linear -------------------------------------------------------------------------

SVGLinearGradientElement::SVGLinearGradientElement(Document* document, const QualifiedName& name)
    : SVGGradientElement(document, name)
    , m_lengths(linearLengths)
{
    // Set without writing the attribute: a new gradient has no attributes.
    x2()->baseVal()->readFromAttribute(hundredPercent());
}

void SVGLinearGradientElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    SVGGradientElement::attributeChanged(name, oldValue, newValue, added, removed);
    // A length made later reads the attribute then; without its attribute
    // x2 goes back to its default.
    bool x2 = m_lengths.indexOf(name) == 2;
    // Three cases: removing x2 passes "100%", removing another attribute passes null, and a set
    // attribute passes its new text. Names the base class already handled, such as gradientUnits,
    // are passed on here too.
    m_lengths.attributeChanged(name, removed && x2 ? hundredPercent() : removed ? nullptr : newValue);
}

void SVGLinearGradientElement::synchronizeAttribute(const QualifiedName& name)
{
    if (!m_lengths.synchronize(this, name))
        SVGGradientElement::synchronizeAttribute(name);
}

// ---- radial -------------------------------------------------------------------------

SVGRadialGradientElement::SVGRadialGradientElement(Document* document, const QualifiedName& name)
    : SVGGradientElement(document, name)
    , m_lengths(radialLengths)
{
}

void SVGRadialGradientElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    SVGGradientElement::attributeChanged(name, oldValue, newValue, added, removed);
    m_lengths.attributeChanged(name, removed ? nullptr : newValue);
}

void SVGRadialGradientElement::collectPresentationAttributeStyle(
    CSSStyleDeclaration& declaration, const CustomPropertyScope& scope)
{
    SVGGradientElement::collectPresentationAttributeStyle(declaration, scope);
    // The bound is the entry count of both radial tables and has to change with them.
    for (size_t i = 0; i < 6; ++i)
        collectPresentationAttribute(declaration, scope, radialLengths[i], static_cast<uint32_t>(radialProperties[i]),
            PresentationParse::Length);
}

void SVGRadialGradientElement::synchronizeAttribute(const QualifiedName& name)
{
    if (!m_lengths.synchronize(this, name))
        SVGGradientElement::synchronizeAttribute(name);
}

} // namespace Quendril
