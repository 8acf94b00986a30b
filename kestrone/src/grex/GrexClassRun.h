// A pattern that is one class repeated without an upper bound and nothing
// else (/[^\x20\t\r\n\f]+/, /\s+/, /\d{2,}/, /[a-z]*/), found in its byte
// code: the first match from a start is the first run of the class's units
// at least the least count long, taken whole, so a scan of the units finds
// it without the matcher's steps. Word boundaries around a run of word units
// (/\b\w+\b/, /\b\w+/, /\w{2,}\b/) are of the form too: the run taken whole
// ends at a boundary, and one begins where no word unit precedes it. The test of a unit is the matcher's
// (the class's Latin-1 table, its lists above U+00FF, the class's inversion).
// Under u or v a 16-bit subject may hold pairs the matcher reads as one code
// point: those subjects go to the matcher.
#pragma once

#include "grex/GrexCharacterClass.h"

#include <cstdint>

namespace RUZ {
namespace Grex {

struct CompiledDisjunction;

class ClassRun {
public:
    // Looks at the body's terms; `flags` are its RegExpObject::Option bits.
    // `wordClass` is the class the pattern's word boundaries test.
    void build(const CompiledDisjunction& body, uint16_t flags, const GrexCharacterClass* wordClass);

    bool present() const { return m_class; }
    // Whether a subject of this width is answered by find.
    template<typename CharType>
    bool answers() const
    {
        return m_class && (sizeof(CharType) == 1 || !m_codePoints);
    }

    // The first match at or after `start` (at `start` alone when sticky)
    // into output[0] and output[1]: its start, or `noMatch`.
    template<typename CharType>
    uint32_t find(const CharType* characters, uint32_t length, uint32_t start, bool sticky, uint32_t* output,
        uint32_t noMatch) const
    {
        uint32_t position = start;
        if (m_leadingBoundary && position && position < length && admits(characters[position - 1])
            && admits(characters[position])) {
            // Inside a run of word units no start has a boundary before it.
            if (sticky)
                return noMatch;
            while (position < length && admits(characters[position]))
                position++;
        }
        while (position <= length) {
            uint32_t begin = position;
            while (position < length && admits(characters[position]))
                position++;
            if (position - begin >= m_minCount) {
                output[0] = begin;
                output[1] = position;
                return begin;
            }
            if (sticky || position == length)
                return noMatch;
            // A unit outside the class ends every run before it.
            position++;
            while (position < length && !admits(characters[position]))
                position++;
        }
        return noMatch;
    }

private:
    bool admits(uint8_t unit) const { return m_class->latin1[unit] != m_inverted; }
    bool admits(char16_t unit) const;

    const GrexCharacterClass* m_class = nullptr;
    uint32_t m_minCount = 0;
    bool m_inverted = false;
    bool m_codePoints = false;
    // A word boundary must stand before the match.
    bool m_leadingBoundary = false;
};

} // namespace Grex
} // namespace RUZ
