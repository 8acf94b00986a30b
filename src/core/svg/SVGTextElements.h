// The text and tspan elements. The text element keeps its anchor and
// baseline keywords for the text frame, hands out its x and y positions as
// length lists, and adds font-family and font-size to its presentation
// style; the tspan element adds nothing of its own.
#pragma once

#include "core/svg/SVGElement.h"

namespace Quendril {

class SVGAnimatedLengthList;

class SVGTextElement final : public SVGElement {
public:
    enum TextAnchor : int32_t { AnchorStart = 0, AnchorMiddle = 1, AnchorEnd = 2 };

    SVGTextElement(Document*, const QualifiedName&);
    QUENDRIL_WRAPPER_OF(SVGTextElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    // The base rows, then font-family (with the CSS syntax of the property)
    // and font-size (one SVG length).
    void collectPresentationAttributeStyle(CSSStyleDeclaration&, const CustomPropertyScope&) override;
    // x and y: the base list writes its text after one of its lengths
    // changed.
    void synchronizeAttribute(const QualifiedName&) override;
    bool mapsPositionAttributes() const override { return true; }
    bool isGraphicsElement() const override { return true; }

    // "middle" 1, "end" 2, anything else 0 (exact words).
    int32_t textAnchor() const { return m_textAnchor; }
    // 1 for "middle", else 0.
    int32_t alignmentBaseline() const { return m_alignmentBaseline; }
    // The positions, made on first use and read from the attribute.
    SVGAnimatedLengthList* x();
    SVGAnimatedLengthList* y();

private:
    int32_t m_textAnchor { AnchorStart };
    int32_t m_alignmentBaseline { 0 };
    SVGAnimatedLengthList* m_x { nullptr };
    SVGAnimatedLengthList* m_y { nullptr };
};

class SVGTSpanElement final : public SVGElement {
public:
    SVGTSpanElement(Document* document, const QualifiedName& name)
        : SVGElement(document, name)
    {
    }
    QUENDRIL_WRAPPER_OF(SVGTSpanElement)

    bool mapsPositionAttributes() const override { return true; }
    bool isGraphicsElement() const override { return true; }
};

} // namespace Quendril
