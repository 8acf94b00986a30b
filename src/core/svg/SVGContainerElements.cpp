/*
 * Keeps the script-visible values of the clip path, mask and marker elements in step with their
 * attributes. Each change runs through the base class first. The mask then passes it to its length
 * slots; in the other two, a change that a member wrote itself only has its reflecting flag
 * cleared, and other text is parsed. The marker's orient attribute feeds two members, a type and
 * an angle, each with its own flag, so both are tested before the text is read.
 */
#include "core/svg/SVGContainerElements.h"

#include "core/dom/Document.h"
#include "core/svg/SVGAnimatedValues.h"
#include "core/svg/SVGLength.h"
#include "core/svg/SVGNames.h"
#include "core/util/AtomicString.h"

namespace Quendril {

namespace {

// The position is the index that length() takes: 0 is x1, 3 is y2. The count must match the four
// slots of m_lengths.
const char* const maskLengths[] = { "x1", "y1", "x2", "y2" };

} // namespace

// ---- clip path ------------------------------------------------------------------------

SVGClipPathElement::SVGClipPathElement(Document* document, const QualifiedName& name)
    : SVGElement(document, name)
    , m_clipPathUnits(new SVGAnimatedEnumeration(this, plainAttributeName(svgAttributeName(SVGAttribute::ClipPathUnits)), 1, 1, 2))
{
}

void SVGClipPathElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    SVGElement::attributeChanged(name, oldValue, newValue, added, removed);
    if (!isSVGAttribute(name, SVGAttribute::ClipPathUnits))
        return;
    // Marked before the flag test, so a value written by script also brings a restyle and a frame
    // update.
    setNeedsStyleRecalc(0);
    setNeedsFrameUpdate();
    if (m_clipPathUnits->isReflecting()) {
        m_clipPathUnits->clearReflecting();
        return;
    }
    String* text = removed ? nullptr : newValue;
    if (text && text->equals("userSpaceOnUse"))
        m_clipPathUnits->setValueFromAttribute(1);
    else if (text && text->equals("objectBoundingBox"))
        m_clipPathUnits->setValueFromAttribute(2);
}

void SVGClipPathElement::synchronizeAttribute(const QualifiedName& name)
{
    if (isSVGAttribute(name, SVGAttribute::ClipPathUnits))
        m_clipPathUnits->reflectToAttribute();
}

// ---- mask -------------------------------------------------------------------------------

SVGMaskElement::SVGMaskElement(Document* document, const QualifiedName& name)
    : SVGElement(document, name)
    , m_lengths(maskLengths)
{
}

void SVGMaskElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    SVGElement::attributeChanged(name, oldValue, newValue, added, removed);
    // Removal is passed on as null, whatever newValue holds.
    m_lengths.attributeChanged(name, removed ? nullptr : newValue);
}

void SVGMaskElement::synchronizeAttribute(const QualifiedName& name)
{
    m_lengths.synchronize(this, name);
}

// ---- marker -----------------------------------------------------------------------------

SVGMarkerElement::SVGMarkerElement(Document* document, const QualifiedName& name)
    : SVGElement(document, name)
    , m_markerUnits(new SVGAnimatedEnumeration(this, plainAttributeName(svgAttributeName(SVGAttribute::MarkerUnits)),
          SVG_MARKERUNITS_STROKEWIDTH, SVG_MARKERUNITS_STROKEWIDTH, 2))
    , m_orientAngle(new SVGAnimatedAngle(document, new SVGAngle(this, plainAttributeName("orient"))))
    , m_orientType(new SVGAnimatedEnumeration(
          this, plainAttributeName("orient"), SVG_MARKER_ORIENT_ANGLE, SVG_MARKER_ORIENT_ANGLE, 2))
{
}

void SVGMarkerElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    SVGElement::attributeChanged(name, oldValue, newValue, added, removed);
    // Removed and null text become one non-null string, so the comparisons below need no null
    // test.
    String* text = removed || !newValue ? String::emptyString : newValue;
    if (isPlainAttribute(name, "orient")) {
        setNeedsStyleRecalc(0);
        setNeedsFrameUpdate();
        SVGAngle* angle = m_orientAngle->baseVal();
        // The attribute was written from the type, "auto" for 1 or "0" for 2; the angle goes to 0
        // to match and the text is not parsed.
        if (m_orientType->isReflecting()) {
            // setOrientToAuto or a script write of orientType.
            angle->setValueAndUnitType(SVGAngle::SVG_ANGLETYPE_UNSPECIFIED, 0);
            m_orientType->clearReflecting();
            return;
        }
        if (angle->isReflecting()) {
            angle->clearReflecting();
            return;
        }
        if (text->equals("auto")) {
            m_orientType->setValueFromAttribute(SVG_MARKER_ORIENT_AUTO);
            return;
        }
        // For "45deg" the type becomes angle (2) and the text goes to the angle object; empty text
        // changes the type alone.
        m_orientType->setValueFromAttribute(SVG_MARKER_ORIENT_ANGLE);
        if (!text->isEmpty())
            angle->setValueAsString(text, false);
        return;
    }
    if (isSVGAttribute(name, SVGAttribute::MarkerUnits)) {
        setNeedsStyleRecalc(0);
        setNeedsFrameUpdate();
        if (m_markerUnits->isReflecting()) {
            m_markerUnits->clearReflecting();
            return;
        }
        // Any other text, and removal, gives strokeWidth, which is also the starting value.
        m_markerUnits->setValueFromAttribute(
            text->equals("userSpaceOnUse") ? SVG_MARKERUNITS_USERSPACEONUSE : SVG_MARKERUNITS_STROKEWIDTH);
    }
}

// setBaseVal stores 1 and writes "auto" with the type's flag set; attributeChanged then sees the
// flag, sets the angle to 0 and clears the flag.
void SVGMarkerElement::setOrientToAuto()
{
    m_orientType->setBaseVal(SVG_MARKER_ORIENT_AUTO);
}

// The type is set without writing the attribute, since setBaseVal would put "0" there ahead of the
// angle's own text. With a null angle only the type changes.
void SVGMarkerElement::setOrientToAngle(SVGAngle* angle)
{
    m_orientType->setValueFromAttribute(SVG_MARKER_ORIENT_ANGLE);
    if (angle)
        m_orientAngle->baseVal()->newValueSpecifiedUnits(angle->unitType(), angle->valueInSpecifiedUnits());
}

} // namespace Quendril
