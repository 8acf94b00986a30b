// Four SVG elements whose own behaviour is small: the clip path and the
// mask (found by the clip-path and mask references and drawn by their
// frames), the marker with its script-visible units and orientation, and
// the switch, a plain container that selects no child itself.
#pragma once

#include "core/svg/SVGElement.h"
#include "core/svg/SVGLengthSlots.h"

namespace Quendril {

class SVGAngle;
class SVGAnimatedAngle;
class SVGAnimatedEnumeration;
class SVGAnimatedLength;

class SVGClipPathElement final : public SVGElement {
public:
    // userSpaceOnUse until clipPathUnits says otherwise.
    SVGClipPathElement(Document*, const QualifiedName&);
    QUENDRIL_WRAPPER_OF(SVGClipPathElement)

    // clipPathUnits reads its keyword ("userSpaceOnUse" or
    // "objectBoundingBox"; others keep the value) for the clip-path frame.
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void synchronizeAttribute(const QualifiedName&) override;
    bool isGraphicsElement() const override { return true; }

    SVGAnimatedEnumeration* clipPathUnits() const { return m_clipPathUnits; }

private:
    SVGAnimatedEnumeration* m_clipPathUnits;
};

class SVGMaskElement final : public SVGElement {
public:
    SVGMaskElement(Document*, const QualifiedName&);
    QUENDRIL_WRAPPER_OF(SVGMaskElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void synchronizeAttribute(const QualifiedName&) override;
    bool mapsPositionAttributes() const override { return true; }
    bool mapsSizeAttributes() const override { return true; }
    bool isGraphicsElement() const override { return true; }

    // x1, y1, x2, y2 (index 0 to 3), for the mask frame.
    SVGAnimatedLength* length(size_t index) { return m_lengths.get(this, index); }

private:
    SVGLengthSlots<4> m_lengths;
};

class SVGMarkerElement final : public SVGElement {
public:
    enum Units : uint16_t {
        SVG_MARKERUNITS_UNKNOWN = 0,
        SVG_MARKERUNITS_USERSPACEONUSE = 1,
        SVG_MARKERUNITS_STROKEWIDTH = 2,
    };
    enum Orient : uint16_t {
        SVG_MARKER_ORIENT_UNKNOWN = 0,
        SVG_MARKER_ORIENT_AUTO = 1,
        SVG_MARKER_ORIENT_ANGLE = 2,
    };

    SVGMarkerElement(Document*, const QualifiedName&);
    QUENDRIL_WRAPPER_OF(SVGMarkerElement)

    // orient and markerUnits read their text unless the member wrote it.
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;

    SVGAnimatedEnumeration* markerUnits() const { return m_markerUnits; }
    SVGAnimatedEnumeration* orientType() const { return m_orientType; }
    SVGAnimatedAngle* orientAngle() const { return m_orientAngle; }
    // orient becomes "auto".
    void setOrientToAuto();
    // orient becomes the angle's text; the angle keeps its unit.
    void setOrientToAngle(SVGAngle*);

private:
    SVGAnimatedEnumeration* m_markerUnits;
    SVGAnimatedAngle* m_orientAngle;
    SVGAnimatedEnumeration* m_orientType;
};

class SVGSwitchElement final : public SVGElement {
public:
    SVGSwitchElement(Document* document, const QualifiedName& name)
        : SVGElement(document, name)
    {
    }
    QUENDRIL_WRAPPER_OF(SVGSwitchElement)

    bool mapsOpacityAttribute() const override { return false; }
    bool acceptsClipPath() const override { return false; }
};

} // namespace Quendril
