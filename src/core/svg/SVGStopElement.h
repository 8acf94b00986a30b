// The stop element: one colour stop of its parent gradient. Its colour and
// opacity are presentation attributes that become style; its offset is read
// from the attribute each time the gradient asks for its stops.
#pragma once

#include "core/svg/SVGElement.h"
#include "platform/canvas/Color.h"
#include "platform/memory/Collected.h"

namespace Quendril {

// What a stop gives the painting: the colour with the stop's opacity as its
// alpha, the colour's flags and an offset in [0, 1].
struct SVGGradientStop : public Collected {
    Color color;
    uint8_t colorFlags { 0 };
    float offset { 0 };
};

class SVGStopElement final : public SVGElement {
public:
    SVGStopElement(Document* document, const QualifiedName& name)
        : SVGElement(document, name)
    {
    }
    QUENDRIL_WRAPPER_OF(SVGStopElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    // The base rows, then stop-color and stop-opacity.
    void collectPresentationAttributeStyle(CSSStyleDeclaration&, const CustomPropertyScope&) override;
    bool mapsOpacityAttribute() const override { return false; }
    bool acceptsClipPath() const override { return false; }

    // A new record: the offset attribute (a number, or a percentage, not
    // negative, at most 1; anything else 0) and the computed colour (black
    // without style) with alpha = the computed stop-opacity x 255.
    SVGGradientStop* gradientStop() const;
    // The offset as the attribute gives it.
    static float parseOffset(String*);
};

} // namespace Quendril
