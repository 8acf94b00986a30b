// A unit that every match must read near its start, found from the leading
// terms of every top-level alternative: a set of units and the range of
// offsets from the match's start where one of them must stand. Before it
// tries a start position, the interpreter skips the positions that leave no
// such unit in reach, in a tight loop instead of one failed attempt per
// position.
//
// The set is exact below U+0100 (a bit per unit, tested the way its term
// tests its character) and coarse above: every unit from U+0100 on is in it,
// or none is. The leading terms looked at are characters, case pairs and
// classes, taken once or (without the u and v flags) a bounded number of
// times, inside groups taken once and past assertions. With one alternative
// the most selective of its terms is used; with several, the union of each
// one's first. A pattern with an alternative that starts otherwise has no
// filter.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace RUZ {
namespace Grex {

struct CompiledDisjunction;
struct CompiledTerm;

class StartFilter {
public:
    // Analyses the pattern's body; `flags` are its RegExpObject::Option bits.
    void build(const CompiledDisjunction& body, uint16_t flags, bool restSeesStart);

    // A pattern of one alternative that begins with an unbounded repetition
    // of one character or class (/a*(?=b)/, /\s+$/): when a start fails,
    // the repetition took every length of the run of its characters there,
    // and a later start inside the run (or at its end) would only try the
    // rest of the pattern at positions already tried. The next start is past
    // the run. `restSeesStart` (a back reference may see where the
    // repetition began, or a term reads the match's start) forbids this.
    // The index of the repetition's term, or -1.
    int32_t leadingRunTerm() const { return m_leadingRun; }

    // A pattern whose one alternative of later start positions reads only
    // units of a set, up to an end anchor (/\s*$/, /\.\w+$/, without the m
    // flag): a match from such a start covers a run of those units that
    // ends the subject, so no later start before that run can match.
    bool hasTrailingRun() const { return m_hasTrailing; }
    // Where the run of admitted units that ends the subject begins.
    template<typename CharType>
    uint32_t trailingRunStart(const CharType* characters, uint32_t length) const
    {
        uint32_t index = length;
        while (index) {
            uint32_t unit = characters[index - 1];
            if (!(unit < 0x100 ? (m_trailingUnits[unit >> 6] >> (unit & 63)) & 1 : m_trailingHighUnits))
                break;
            index--;
        }
        return index;
    }

    // Whether positions after the first may be skipped.
    bool skipsLaterStarts() const { return m_laterStarts; }
    // Whether the first start position may be skipped too (no alternative
    // runs only there).
    bool skipsFirstStart() const { return m_firstStart; }

    bool admits(uint32_t unit) const
    {
        return unit < 0x100 ? (m_units[unit >> 6] >> (unit & 63)) & 1 : m_highUnits;
    }
    // The offsets from a match's start where an admitted unit must stand.
    uint32_t lowOffset() const { return m_lowOffset; }
    uint32_t highOffset() const { return m_highOffset; }

    // The first position from `position` on that leaves an admitted unit
    // in reach, or `length`.
    // With a leading row (below), a position where a unit of the row
    // differs is passed over too.
    template<typename CharType>
    uint32_t skip(const CharType* characters, uint32_t position, uint32_t length) const
    {
        for (;;) {
            uint64_t from = uint64_t(position) + m_lowOffset;
            if (from >= length)
                return length;
            uint32_t found = find(characters, uint32_t(from), length);
            if (found == length)
                return length;
            position = found - position > m_highOffset ? found - m_highOffset : position;
            if (!m_rowLength || rowMatches(characters, position, length))
                return position;
            position++;
        }
    }

    // A unit that every match must read somewhere at or after a least
    // offset from its start, however far (/a*b/ needs a b after its start).
    // A subject without one from the start on matches nowhere, so a failing
    // scan is not tried at every position.
    bool hasRequiredUnit() const { return m_hasRequired; }
    uint32_t requiredLowOffset() const { return m_requiredLowOffset; }
    // The first position from `position` + the least offset that holds a
    // required unit, or `length`.
    template<typename CharType>
    uint32_t findRequired(const CharType* characters, uint32_t position, uint32_t length) const
    {
        uint64_t from = uint64_t(position) + m_requiredLowOffset;
        if (from >= length)
            return length;
        if (sizeof(CharType) == 1 && m_requiredSingle >= 0) {
            const void* found = memchr(characters + from, m_requiredSingle, length - from);
            return found ? uint32_t(static_cast<const CharType*>(found) - characters) : length;
        }
        for (uint32_t index = uint32_t(from); index < length; index++) {
            uint32_t unit = characters[index];
            if (unit < 0x100 ? (m_requiredUnits[unit >> 6] >> (unit & 63)) & 1 : m_requiredHighUnits)
                return index;
        }
        return length;
    }

private:
    // The leading row of a pattern of one alternative: characters (or case
    // pairs) every match reads at fixed offsets from its start, before any
    // other term. Without u or v each is one unit, and a start where one of
    // them differs fails on its first terms.
    struct RowUnit {
        uint32_t offset;
        char16_t lower;
        char16_t upper;
    };
    static constexpr uint32_t longestRow = 8;
    template<typename CharType>
    bool rowMatches(const CharType* characters, uint32_t position, uint32_t length) const
    {
        if (uint64_t(position) + m_rowReach > length)
            return false;
        for (uint32_t k = 0; k < m_rowLength; k++) {
            const RowUnit& unit = m_row[k];
            char16_t c = characters[position + unit.offset];
            if (c != unit.lower && c != unit.upper)
                return false;
        }
        return true;
    }
    void buildRow(const CompiledTerm* terms, size_t count);

    void buildRequiredUnits(const CompiledTerm* terms, size_t count, bool unicode);
    void buildTrailingRun(const CompiledTerm* terms, size_t count, uint16_t flags);
    uint32_t find(const uint8_t* characters, uint32_t from, uint32_t length) const
    {
        if (m_single >= 0) {
            const void* found = memchr(characters + from, m_single, length - from);
            return found ? uint32_t(static_cast<const uint8_t*>(found) - characters) : length;
        }
#if defined(__SSE2__)
        if (m_fewCount) {
            // Each block of 16 units compared with every admitted unit.
            const __m128i first = _mm_set1_epi8(char(m_few[0]));
            const __m128i second = _mm_set1_epi8(char(m_few[1]));
            const __m128i third = _mm_set1_epi8(char(m_few[2]));
            const __m128i fourth = _mm_set1_epi8(char(m_few[3]));
            for (; uint64_t(from) + sizeof(__m128i) <= length; from += sizeof(__m128i)) {
                __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters + from));
                __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, first), _mm_cmpeq_epi8(block, second)),
                    _mm_or_si128(_mm_cmpeq_epi8(block, third), _mm_cmpeq_epi8(block, fourth)));
                if (unsigned mask = unsigned(_mm_movemask_epi8(hits)))
                    return from + uint32_t(__builtin_ctz(mask));
            }
        }
#endif
        while (from < length && !admits(characters[from]))
            from++;
        return from;
    }
    uint32_t find(const char16_t* characters, uint32_t from, uint32_t length) const
    {
        while (from < length && !admits(characters[from]))
            from++;
        return from;
    }

    uint64_t m_units[4] = { 0, 0, 0, 0 };
    // The one unit admitted, when there is exactly one (and none from U+0100
    // on); -1 otherwise.
    int32_t m_single = -1;
    // Two to four units admitted (none from U+0100 on), the first repeated
    // in the places left; m_fewCount is 0 for other sets.
    uint8_t m_few[4] = {};
    uint32_t m_fewCount = 0;
    uint32_t m_lowOffset = 0;
    uint32_t m_highOffset = 0;
    bool m_highUnits = false;
    uint64_t m_requiredUnits[4] = { 0, 0, 0, 0 };
    // The one required unit, as m_single is for the admitted ones.
    int32_t m_requiredSingle = -1;
    uint32_t m_requiredLowOffset = 0;
    bool m_requiredHighUnits = false;
    int32_t m_leadingRun = -1;
    uint64_t m_trailingUnits[4] = { 0, 0, 0, 0 };
    bool m_trailingHighUnits = false;
    bool m_hasTrailing = false;
    bool m_hasRequired = false;
    bool m_laterStarts = false;
    bool m_firstStart = false;
    RowUnit m_row[longestRow] = {};
    uint32_t m_rowLength = 0;
    // One past the farthest offset of the row.
    uint32_t m_rowReach = 0;
};

} // namespace Grex
} // namespace RUZ
