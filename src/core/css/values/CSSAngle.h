// A declared angle: the number and unit as written.
#pragma once

#include <cstdint>
#include <string>

namespace Quendril {

class String;

class CSSAngle {
public:
    enum Unit : uint32_t {
        None = 0, // a bare number taken as degrees; written without a unit
        Deg = 1,
        Grad = 2,
        Rad = 3,
        Turn = 4,
    };

    CSSAngle() = default;
    CSSAngle(Unit unit, float number)
        : m_unit(unit)
        , m_number(number)
    {
    }
    // "" and "deg" give Deg, "grad", "rad" and "turn" their units; any other
    // text also gives Deg (callers pass validated texts).
    CSSAngle(const std::string& unitText, float number);

    Unit unit() const { return m_unit; }
    float number() const { return m_number; }

    float toDegreeValue() const;
    String* toString() const;

    uint64_t toPayload() const;
    static CSSAngle fromPayload(uint64_t payload);

private:
    Unit m_unit { Deg };
    float m_number { 0 };
};

} // namespace Quendril
