// The animation elements. SVGAnimationElement is the base with the two
// script operations, which it leaves unimplemented; the animate element
// turns one simple from-to animation of a CSS length property into an
// animation definition for its parent: the property named by
// attributename, single lengths in from and to, a dur time, fill and
// calcmode. Begin times, value lists, repeat counts and key times play no
// part. The definition is built and checked when the element starts (it is
// inserted under its target, or a script calls beginElement) and handed to
// the animation applier, which runs it on the target (once the target has
// a style: parsed markup starts at the first style pass); the element then
// queues "beginEvent". Every failure logs one warning.
#pragma once

#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CSSTime.h"
#include "core/svg/SVGElement.h"
#include "platform/memory/Collected.h"

namespace Quendril {

class TimingFunction;

class SVGAnimationElement : public SVGElement {
public:
    QUENDRIL_WRAPPER_OF(SVGAnimationElement)

    // Unimplemented here: they log a warning.
    void beginElement() override;
    virtual void beginElementAt(float offset);

    bool mapsOpacityAttribute() const override { return false; }
    bool acceptsClipPath() const override { return false; }

protected:
    using SVGElement::SVGElement;
};

// What a checked animate element hands to the animation applier: two
// keyframes, offset 0 with from and offset 1 with to, of one property.
struct SVGAnimationDefinition : public Collected {
    // The fill modes of the definition.
    enum FillMode : uint32_t { FillNone = 0, FillForwards = 1 };

    CSSStyleValuePair::KeyKind property { CSSStyleValuePair::KeyKind::None };
    CSSTime duration;
    CSSTime delay { CSSTime::Ms, 0 };
    float iterationCount { 1 };
    uint32_t direction { 0 };
    uint32_t fillMode { FillNone };
    TimingFunction* timingFunction { nullptr };
    CSSStyleValuePair from;
    CSSStyleValuePair to;
};

class SVGAnimateElement final : public SVGAnimationElement {
public:
    // Logs that the animation engine is not there yet.
    SVGAnimateElement(Document*, const QualifiedName&);
    QUENDRIL_WRAPPER_OF(SVGAnimateElement)

    void beginElement() override { beginElementAt(0); }
    // The offset plays no part.
    void beginElementAt(float offset) override;

    // The definition last built and checked, or null.
    SVGAnimationDefinition* definition() const { return m_definition; }
    // Starts a definition that waited for the target's style.
    void targetStyled(Element* target) override;

    // "freeze" gives forwards; "remove", nothing or anything else (logged)
    // none.
    static uint32_t svgAnimationFillToAnimationFillModeValue(String* fill);
    // "linear" or nothing: the linear curve (0); "discrete", "paced" and
    // "spline" are logged as unimplemented and linear too; anything else is
    // logged as unknown and linear.
    static int svgAnimationCalcModeToCubicBezierEaseType(String* calcMode);

private:
    // Reads from or to as one length of property into pair.
    bool readLengthAttribute(const char* name, CSSStyleValuePair::KeyKind property, CSSStyleValuePair& pair) const;
    // Hands the stored definition to the applier for the target; drops it
    // (logged) when that fails.
    void start(Element* target, ComputedStyle* style);

    SVGAnimationDefinition* m_definition { nullptr };
    // The definition was built before the target had a style.
    bool m_waitsForStyle { false };
};

} // namespace Quendril
