// The character-class record of the regular-expression engine: the set of code
// points (and, under the v flag, strings) that one class matches. Code points
// below U+0080 and from U+0080 on are kept in separate lists, so that testing
// an ASCII character never searches the large lists.
#pragma once

#include <cstdint>
#include <vector>

namespace RUZ {
namespace Grex {

// An inclusive run of code points.
struct ClassRange {
    uint32_t first;
    uint32_t last;
};

inline bool operator==(const ClassRange& a, const ClassRange& b) { return a.first == b.first && a.last == b.last; }

// A string of a class of strings, matched as a whole.
using CodePointString = std::vector<uint32_t>;

// Bits of GrexCharacterClass::widths.
enum ClassWidths : uint8_t {
    HasBmp = 0x1, // a member at or below U+FFFF (surrogate code points included)
    HasNonBmp = 0x2, // a member above U+FFFF
};

struct GrexCharacterClass {
    // Longest first, strings of equal length by their code points.
    std::vector<CodePointString> strings;
    std::vector<uint32_t> asciiSingles;
    std::vector<ClassRange> asciiRanges;
    std::vector<uint32_t> nonAsciiSingles;
    std::vector<ClassRange> nonAsciiRanges;
    uint8_t widths = 0;
    // The class is exactly U+0000-U+10FFFF: membership needs no list.
    bool matchesAll : 1;
    // Set by the builder of the classes of strings; nothing reads it.
    bool stringsFlag : 1;
    // asciiBits holds the members below U+0080 (bit c % 64 of word c / 64),
    // so that a test of an ASCII character reads one word. Set by
    // fillAsciiBits once the class's lists are final; until then the lists
    // answer.
    bool hasAsciiBits : 1;
    uint64_t asciiBits[2] = { 0, 0 };

    GrexCharacterClass()
        : matchesAll(false)
        , stringsFlag(false)
        , hasAsciiBits(false)
    {
    }

    void fillAsciiBits()
    {
        asciiBits[0] = asciiBits[1] = 0;
        auto set = [&](uint32_t c) { asciiBits[c >> 6] |= uint64_t(1) << (c & 63); };
        for (uint32_t c : asciiSingles)
            set(c);
        for (const ClassRange& range : asciiRanges) {
            for (uint32_t c = range.first; c <= range.last && c < 0x80; c++)
                set(c);
        }
        hasAsciiBits = true;
    }
};

} // namespace Grex
} // namespace RUZ
