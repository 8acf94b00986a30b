// The literals a pattern of the form ^(?:lit|lit|...)$ or ^lit$ (no m flag,
// no capture groups, each literal a run of characters taken once or a fixed
// number of times) is made of. Such a pattern matches from offset 0 only,
// and only a subject that equals one of its literals, unit for unit (either
// case form under the i flag), so one comparison per literal of the
// subject's length answers it without the interpreter. jQuery tests every
// attribute name against one of these.
#pragma once

#include <cstdint>
#include <vector>

namespace RUZ {
namespace Grex {

struct CompiledDisjunction;

class WholeSubjectLiterals {
public:
    // Finds the literals in the compiled body; present() tells whether the
    // body has the form.
    void build(const CompiledDisjunction& body, uint16_t flags);

    bool present() const { return m_present; }
    // Whether the units of a subject equal one of the literals.
    bool matches(const uint8_t* characters, uint32_t length) const;
    bool matches(const char16_t* characters, uint32_t length) const;

private:
    template<typename CharType>
    bool matchUnits(const CharType* characters, uint32_t length) const;

    // Every literal's units, one after another, each as its two accepted
    // forms (equal without the i flag).
    struct Unit {
        char16_t first;
        char16_t second;
    };
    struct Literal {
        uint32_t begin;
        uint32_t length;
    };
    std::vector<Unit> m_units;
    // In order of length; those of length n are entries firstOfLength[n]
    // to firstOfLength[n + 1] - 1.
    std::vector<Literal> m_literals;
    std::vector<uint32_t> m_firstOfLength;
    bool m_present = false;
};

} // namespace Grex
} // namespace RUZ
