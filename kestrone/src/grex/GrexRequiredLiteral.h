// A run of code units that every match of a pattern holds, found from the
// pattern tree: the longest run of exact characters in its one top-level
// alternative, with the range of offsets from a match's start where the run
// begins. A subject without the run from the start on matches nowhere, and
// a start position is worth trying only when the run's next occurrence lies
// within that range of it, so the interpreter searches for the run instead
// of failing one attempt per position. When the
// run is the whole pattern (/NQ_VQ/, /,/), a search is the match.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace RUZ {
namespace Grex {

class GrexPattern;

// The width every match has when each top-level alternative ends with an
// end-of-input assertion ($ without the m flag) and consumes a fixed number
// of units: such a match ends at the subject's end, so it can begin only
// that many units before it. noEndAnchoredWidth for any other pattern, for
// a width of 0, and for the u and v flags (a start there must not split a
// surrogate pair).
constexpr uint32_t noEndAnchoredWidth = 0xFFFFFFFF;
uint32_t endAnchoredWidth(const GrexPattern&);

class RequiredLiteral {
public:
    static constexpr uint32_t unboundedOffset = 0xFFFFFFFF;

    void build(const GrexPattern&);

    bool present() const { return !m_units.empty(); }
    // The pattern is the run alone: no groups, assertions or other terms.
    bool isWholePattern() const { return m_whole; }
    uint32_t length() const { return uint32_t(m_units.size()); }
    // Where the run may begin, counted from a match's start; the high
    // offset may be unboundedOffset.
    uint32_t lowOffset() const { return m_lowOffset; }
    uint32_t highOffset() const { return m_highOffset; }

    // The index of the first occurrence at or after `from`, or `length`
    // when there is none.
    uint32_t find(const uint8_t* characters, uint32_t from, uint32_t length) const;
    uint32_t find(const char16_t* characters, uint32_t from, uint32_t length) const;

    // Whether every unit a match reads before the literal belongs to a set
    // known from the pattern (/(^|\s+)name/ reads only white space first):
    // a start is then worth trying only inside the run of such units that
    // ends at the literal's occurrence. Units from U+0100 on are in the set.
    bool hasLeadUnits() const { return m_hasLeadUnits; }
    // The first position from `floor` on where a run of the set's units
    // reaches `at` (`at` itself when the unit before it is outside the set).
    template<typename CharType>
    uint32_t leadRunStart(const CharType* characters, uint32_t floor, uint32_t at) const
    {
        while (at > floor) {
            uint32_t unit = characters[at - 1];
            if (unit < 0x100 && !((m_leadUnits[unit >> 6] >> (unit & 63)) & 1))
                break;
            at--;
        }
        return at;
    }

private:
    std::vector<char16_t> m_units;
    // The run as 8-bit units, empty when a unit lies above U+00FF (such a
    // run never occurs in an 8-bit subject).
    std::vector<uint8_t> m_narrowUnits;
    uint32_t m_lowOffset = 0;
    uint32_t m_highOffset = 0;
    bool m_whole = false;
    bool m_hasLeadUnits = false;
    uint64_t m_leadUnits[4] = {};
};

} // namespace Grex
} // namespace RUZ
