// A computed CSS length: a number with a unit kind, or a calc expression.
// Percentages hold the fraction (50% is 0.5); viewport units keep the CSS
// number (50vw is 50).
#pragma once

#include "platform/geometry/LayoutUnit.h"

#include <cstdint>
#include <cstring>

namespace Quendril {

class CalcSum;
class Element;
class Frame;
class Node;
class String;
struct FontRelativeConversion;

// What resolving relative lengths needs: the element's fonts and the view.
struct LengthResolutionContext {
    float fontSize { 16 };
    float rootFontSize { 16 };
    // The x-height and the advance of "0"; half the font size when unknown.
    float exSize { 8 };
    float chSize { 8 };
    float viewportWidth { 0 };
    float viewportHeight { 0 };
};

class Length {
public:
    enum Type : int32_t {
        Auto = 0,
        Percent = 1,
        Fixed = 2,
        Ex = 3,
        Em = 4,
        Rem = 5,
        Ch = 6,
        Vw = 7,
        Vh = 8,
        Vmin = 9,
        Vmax = 10,
        Number = 11,
        Calc = 12,
        FitContent = 13,
    };

    Length() = default;
    Length(float value, Type type)
        : m_type(type)
    {
        std::memcpy(&m_payload, &value, sizeof(value));
    }
    explicit Length(CalcSum* calc)
        : m_payload(reinterpret_cast<uintptr_t>(calc))
        , m_type(Calc)
    {
    }

    Type type() const { return static_cast<Type>(m_type); }
    // The number of every type but Calc (0 for Auto and FitContent).
    float value() const
    {
        float number;
        uint32_t bits = static_cast<uint32_t>(m_payload);
        std::memcpy(&number, &bits, sizeof(number));
        return number;
    }
    CalcSum* calc() const { return m_type == Calc ? reinterpret_cast<CalcSum*>(m_payload) : nullptr; }

    bool isAuto() const { return m_type == Auto; }
    bool isCalc() const { return m_type == Calc; }
    bool isFixed() const { return m_type == Fixed; }
    bool isPercent() const { return m_type == Percent; }

    // Pixels: a percentage of the base (layout units; null reads as 0),
    // font-relative and viewport units from the context (null: 0), calc
    // through its expression. Auto, Number and FitContent give their number.
    float toPixelValue(const LayoutUnit* percentageBase, const LengthResolutionContext*) const;
    // Fixed lengths at once, anything else through toPixelValue: how the
    // style data resolves the lengths of the frame being painted.
    float toPixelValue(LayoutUnit percentageBase, const LengthResolutionContext* context) const
    {
        return isFixed() ? value() : toPixelValue(&percentageBase, context);
    }

    // Resolution for a node of the tree (own font sizes, the viewport of
    // its window; null: no context) and for the frame a length belongs to
    // (the nearest frame up the tree that has a node). Fixed lengths need
    // no lookup; auto and number lengths give 0.
    float toPixelValueForNode(LayoutUnit percentageBase, const Node*) const;
    float toPixelValueForFrame(LayoutUnit percentageBase, const Frame*) const;
    // A font-size length of the node: percentages and font-relative units
    // of the parent element's font (the document's style at the root).
    float toPixelValueForFontSize(const Node*) const;

    // The raw value word: the float's bits or the expression pointer.
    uint64_t payloadWord() const { return m_payload; }
    void setPayloadWord(uint64_t word) { m_payload = word; }

    // A calc length whose expression has no percentage (it resolves without
    // a meaningful base).
    bool isPercentFreeCalc() const;
    // A percentage, or a calc with a percentage term in a top-level product.
    bool hasPercentage() const;
    // Same type and the same number, or equal calc expressions.
    bool equals(const Length& other) const
    {
        if (m_type != other.m_type)
            return false;
        return m_type == Calc ? calcEquals(other) : value() == other.value();
    }
    bool operator==(const Length& other) const { return equals(other); }
    bool operator!=(const Length& other) const { return !equals(other); }

    // "auto", "50.0%", "12.0px", "2.0em" ... "3.0(num)", or the calc text.
    String* toString() const;

    // Auto stays auto; numbers are scaled; a calc gets a scaled copy of its
    // expression (every product multiplied by the factor).
    Length multipliedBy(float factor) const;
    Length dividedBy(float divisor) const { return multipliedBy(1.0f / divisor); }

    // Rewrites font-relative lengths (when their font size is fixed) and
    // viewport lengths as fixed pixels, and the font-relative length terms
    // of a calc expression in place.
    void convertFontRelativeToFixed(const FontRelativeConversion&);

private:
    uint64_t m_payload { 0 };
    bool calcEquals(const Length& other) const;
    int32_t m_type { Auto };
};

// What converting font- and viewport-relative lengths needs from the style
// being computed: its font size and the root's (only fixed ones count), the
// metrics of its font, the viewport, and the style's uses-viewport-units
// flag, which is set whenever a viewport unit is converted.
struct FontRelativeConversion {
    Length fontSize;
    Length rootFontSize;
    // The x-height over the units per em of the font's primary face.
    float xHeightRatio { 0.5f };
    // The advance of the digit zero in the font.
    LayoutUnit zeroAdvance;
    LayoutUnit viewportWidth;
    LayoutUnit viewportHeight;
    bool* usesViewportUnits { nullptr };
};

// A width and a height (background and mask sizes).
struct LengthSize {
    Length width;
    Length height;

    void convertFontRelativeToFixed(const FontRelativeConversion& conversion)
    {
        width.convertFontRelativeToFixed(conversion);
        height.convertFontRelativeToFixed(conversion);
    }
    bool operator==(const LengthSize& other) const { return width == other.width && height == other.height; }
};

} // namespace Quendril
