// The character-class record of the regular-expression engine: the set of code
// points (and, under the v flag, strings) that one class matches. Code points
// below U+0080 and from U+0080 on are kept in separate lists, and a table
// answers for every unit below U+0100, so that testing a Latin-1 character
// never searches the lists.
#pragma once

#include <cstdint>
#include <initializer_list>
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
    // latin1 holds 1 for each member below U+0100 and 0 for the other
    // units there, so that a test of such a character reads one byte (and a
    // run of them is scanned with no branch but the test). Set by
    // fillLatin1Table once the class's lists are final; until then the lists
    // answer.
    bool hasLatin1Table : 1;
    uint8_t latin1[0x100] = {};

    GrexCharacterClass()
        : matchesAll(false)
        , stringsFlag(false)
        , hasLatin1Table(false)
    {
    }

    void fillLatin1Table()
    {
        for (uint8_t& entry : latin1)
            entry = matchesAll;
        for (const std::vector<uint32_t>* singles : { &asciiSingles, &nonAsciiSingles }) {
            for (uint32_t c : *singles) {
                if (c < 0x100)
                    latin1[c] = 1;
            }
        }
        for (const std::vector<ClassRange>* ranges : { &asciiRanges, &nonAsciiRanges }) {
            for (const ClassRange& range : *ranges) {
                for (uint32_t c = range.first; c <= range.last && c < 0x100; c++)
                    latin1[c] = 1;
            }
        }
        hasLatin1Table = true;
    }
};

} // namespace Grex
} // namespace RUZ
