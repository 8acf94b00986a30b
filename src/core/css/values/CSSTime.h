// A declared time: the number (double) and its unit, seconds or milliseconds.
// In a pair the unit sits in the first payload word and the number fills the
// second.
#pragma once

#include <cstdint>
#include <string>

namespace Quendril {

class String;

class CSSTime {
public:
    enum Unit : uint32_t {
        S = 0,
        Ms = 1,
    };

    CSSTime() = default;
    CSSTime(Unit unit, double number)
        : m_unit(unit)
        , m_number(number)
    {
    }
    // "" and "s" give S, "ms" gives Ms, any other text S.
    CSSTime(const std::string& unitText, double number);

    Unit unit() const { return m_unit; }
    double number() const { return m_number; }

    // Milliseconds.
    double toTimeValue() const;
    String* toString() const;

    uint64_t unitPayload() const { return m_unit; }
    uint64_t numberPayload() const;
    static CSSTime fromPayload(uint64_t unitWord, uint64_t numberWord);

private:
    Unit m_unit { S };
    double m_number { 0 };
};

} // namespace Quendril
