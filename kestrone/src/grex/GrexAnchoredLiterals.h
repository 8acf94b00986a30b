// The literals of a pattern of the form ^(?:lit|lit|...)$, ^lit$,
// (?:lit|lit|...)$ or lit$ (no m flag, no capture groups, each literal a run
// of characters taken once or a fixed number of times). With ^ a match is
// the whole subject, equal to one of the literals; without it a match ends
// the subject and begins where the longest literal the subject ends with
// begins (the first start position that has one). Comparing the subject's
// units with the literals of the right lengths (either case form under the
// i flag) answers such a pattern without the interpreter. jQuery tests
// every attribute name against one of these and every node's namespace
// against another.
#pragma once

#include <cstdint>
#include <vector>

namespace RUZ {
namespace Grex {

struct CompiledDisjunction;

class AnchoredLiterals {
public:
    // Finds the literals in the compiled body; present() tells whether the
    // body has one of the forms.
    void build(const CompiledDisjunction& body, uint16_t flags);

    bool present() const { return m_present; }
    // The start of the match at or after `start` (at it under the y flag),
    // or -1 when there is none.
    int64_t find(const uint8_t* characters, uint32_t length, uint32_t start) const;
    int64_t find(const char16_t* characters, uint32_t length, uint32_t start) const;

private:
    template<typename CharType>
    int64_t findIn(const CharType* characters, uint32_t length, uint32_t start) const;
    // Whether the `count` units at `at` equal a literal of that length.
    template<typename CharType>
    bool equalsLiteral(const CharType* at, uint32_t count) const;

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
    // ^ begins the pattern: the match is the whole subject.
    bool m_wholeSubject = false;
    bool m_sticky = false;
};

} // namespace Grex
} // namespace RUZ
