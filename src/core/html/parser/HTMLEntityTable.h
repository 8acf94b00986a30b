// The named character references of HTML, sorted by the bytes of their names
// (every name starting with an upper-case letter before every lower-case one),
// with per-letter start tables. The table is generated at build time by
// scripts/gen_html_entities.py from HTMLEntityNames.txt.
#pragma once

#include <cstdint>

namespace Quendril {

struct NamedCharacterReference {
    const char* name; // ASCII letters and digits, most with a final ';'
    uint32_t length; // bytes of name
    uint32_t firstCodePoint;
    uint32_t secondCodePoint; // 0 when the reference stands for one code point
};

extern const unsigned namedCharacterReferenceCount;
extern const NamedCharacterReference namedCharacterReferenceTable[];
// Element i points at the first entry whose name starts with the i-th letter
// ('A' + i or 'a' + i); element 26 points one past the last entry of 'Z' or 'z'.
extern const NamedCharacterReference* const namedReferenceStartsUpper[27];
extern const NamedCharacterReference* const namedReferenceStartsLower[27];

// The first entry whose name starts with the ASCII letter c, null for other
// characters.
const NamedCharacterReference* firstReferenceStartingWith(char32_t c);
// The last entry whose name starts with the ASCII letter c, null for other
// characters.
const NamedCharacterReference* lastReferenceStartingWith(char32_t c);
const NamedCharacterReference* namedCharacterReferenceTableBegin();
const NamedCharacterReference* namedCharacterReferenceTableLast();

} // namespace Quendril
