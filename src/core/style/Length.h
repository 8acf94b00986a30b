// A computed CSS length: a number with a unit kind, or a calc expression.
// Percentages hold the fraction (50% is 0.5); viewport units keep the CSS
// number (50vw is 50).
#pragma once

#include <cstdint>
#include <cstring>

namespace Quendril {

class CalcSum;
class LayoutUnit;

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
    bool isFixed() const { return m_type == Fixed; }
    bool isPercent() const { return m_type == Percent; }

    // Pixels: a percentage of the base (layout units; null reads as 0),
    // font-relative and viewport units from the context (null: 0), calc
    // through its expression. Auto, Number and FitContent give their number.
    float toPixelValue(const LayoutUnit* percentageBase, const LengthResolutionContext*) const;

private:
    uint64_t m_payload { 0 };
    int32_t m_type { Auto };
};

} // namespace Quendril
