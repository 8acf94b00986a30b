// The gradient paint servers' DOM side: the linear and radial gradient
// elements over their shared base, with their attributes as animated values
// that scripts read and change, the write-back of script changes, and the
// list of colour stops the painting frames build the canvas gradient from.
// A gradient uses only its own stop children.
#pragma once

#include "core/svg/SVGElement.h"
#include "core/svg/SVGLengthSlots.h"
#include "platform/memory/GCVector.h"

namespace Quendril {

class SVGAnimatedEnumeration;
class SVGAnimatedLength;
class SVGAnimatedTransformList;
struct SVGGradientStop;

class SVGGradientElement : public SVGElement {
public:
    QUENDRIL_WRAPPER_OF(SVGGradientElement)

    enum Units : uint16_t { UserSpaceOnUse = 1, ObjectBoundingBox = 2 };
    enum Spread : uint16_t { Pad = 1, Reflect = 2, Repeat = 3 };

    // gradientUnits, gradientTransform and spreadMethod read their keyword
    // (an unknown one keeps the value); a change written by the value itself
    // is not read back.
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void synchronizeAttribute(const QualifiedName&) override;

    bool mapsPositionAttributes() const override { return true; }
    bool mapsOpacityAttribute() const override { return false; }
    bool acceptsClipPath() const override { return false; }

    // Made on first use: objectBoundingBox, pad; the transform lists stay
    // empty until transform lists are parsed.
    SVGAnimatedEnumeration* gradientUnits();
    SVGAnimatedTransformList* gradientTransform();
    SVGAnimatedEnumeration* spreadMethod();

    // The stop records of the direct stop children, in order.
    GCVector<SVGGradientStop*> collectGradientStops() const;

protected:
    using SVGElement::SVGElement;

private:
    SVGAnimatedEnumeration* m_gradientUnits { nullptr };
    SVGAnimatedTransformList* m_gradientTransform { nullptr };
    SVGAnimatedEnumeration* m_spreadMethod { nullptr };
};

class SVGLinearGradientElement final : public SVGGradientElement {
public:
    // x2 starts at 100%.
    SVGLinearGradientElement(Document*, const QualifiedName&);
    QUENDRIL_WRAPPER_OF(SVGLinearGradientElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void synchronizeAttribute(const QualifiedName&) override;

    SVGAnimatedLength* x1() { return m_lengths.get(this, 0); }
    SVGAnimatedLength* y1() { return m_lengths.get(this, 1); }
    SVGAnimatedLength* x2() { return m_lengths.get(this, 2); }
    SVGAnimatedLength* y2() { return m_lengths.get(this, 3); }

private:
    SVGLengthSlots<4> m_lengths;
};

class SVGRadialGradientElement final : public SVGGradientElement {
public:
    SVGRadialGradientElement(Document*, const QualifiedName&);
    QUENDRIL_WRAPPER_OF(SVGRadialGradientElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    // The base rows, then cx, cy, r, fx, fy and fr as lengths.
    void collectPresentationAttributeStyle(CSSStyleDeclaration&, const CustomPropertyScope&) override;
    void synchronizeAttribute(const QualifiedName&) override;

    SVGAnimatedLength* cx() { return m_lengths.get(this, 0); }
    SVGAnimatedLength* cy() { return m_lengths.get(this, 1); }
    SVGAnimatedLength* r() { return m_lengths.get(this, 2); }
    SVGAnimatedLength* fx() { return m_lengths.get(this, 3); }
    SVGAnimatedLength* fy() { return m_lengths.get(this, 4); }
    SVGAnimatedLength* fr() { return m_lengths.get(this, 5); }

private:
    SVGLengthSlots<6> m_lengths;
};

} // namespace Quendril
