// A declared length: the number and unit as the author wrote them, kept so
// that the value can be written back as written and converted later.
#pragma once

#include "core/style/Length.h"

#include <cstdint>
#include <string>

namespace Quendril {

class String;

class CSSLength {
public:
    enum Unit : uint32_t {
        Px = 0,
        Em = 1,
        Ex = 2,
        In = 3,
        Cm = 4,
        Mm = 5,
        Pt = 6,
        Pc = 7,
        Vw = 8,
        Vh = 9,
        Vmin = 10,
        Vmax = 11,
        Rem = 12,
        Ch = 13,
        // "%" maps here in the unit lookup; no length is ever built with it.
        PercentUnit = 14,
    };

    CSSLength() = default;
    CSSLength(Unit unit, float number)
        : m_unit(unit)
        , m_number(number)
    {
    }
    // The unit text is mapped by unitFromText; the number is kept unchanged.
    CSSLength(const std::string& unitText, float number);
    CSSLength(const String* unitText, float number);

    // Exact, case-sensitive; any text outside the table gives Px.
    static Unit unitFromText(const char* bytes, size_t length);

    Unit unit() const { return m_unit; }
    float number() const { return m_number; }

    // Absolute units become fixed pixels, the relative ones keep their number.
    Length toLength() const;
    // The number as "%g" writes it, followed by the unit text.
    String* toString() const;

    // The payload word of a kLength pair: the unit in the low half, the
    // number's bits in the high half.
    uint64_t toPayload() const;
    static CSSLength fromPayload(uint64_t payload);

    bool operator==(const CSSLength& other) const { return m_unit == other.m_unit && m_number == other.m_number; }

private:
    Unit m_unit { Px };
    float m_number { 0 };
};

} // namespace Quendril
