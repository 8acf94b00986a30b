// The case-fold tables of case-insensitive matching. Each table is a sorted
// list of runs that covers its whole range (U+0000-U+FFFF in legacy mode,
// U+0000-U+10FFFF in unicode mode); a run's kind tells which code points are
// the same letter in another case. The tables are generated from the Unicode
// data at build time (scripts/gen_grex_unicode_tables.py):
// - Legacy (neither u nor v): the canonical form of c is its full upper-case
//   mapping of Unicode 11.0 when that is one code point and does not take a
//   code point from U+0080 on below U+0080, else c itself.
// - Unicode (u or v): simple case folding of Unicode 15.1.
// Two code points are equivalent when their canonical forms are equal.
//
// The users apply the ASCII rule of legacy mode themselves, before the table:
// when either code point is below U+0080 only the letters a-z and A-Z fold.
#pragma once

#include <cstddef>
#include <cstdint>

namespace RUZ {
namespace Grex {

enum class CaseFoldMode : uint8_t {
    Legacy,
    Unicode,
};

enum class CaseFoldKind : uint32_t {
    Unique = 0, // c only
    Set = 1, // every member of set number `value`
    AddDelta = 2, // c and c + value
    SubtractDelta = 3, // c and c - value
    AlternatingEven = 4, // c and c ^ 1 (pairs start at even code points)
    AlternatingOdd = 5, // c and ((c - 1) ^ 1) + 1 (pairs start at odd code points)
};

struct CaseFoldRange {
    uint32_t first;
    uint32_t last; // inclusive
    int32_t value;
    CaseFoldKind kind;
};

// A set lists three or four code points in ascending order, then 0.
constexpr size_t caseFoldSetSize = 5;

extern const CaseFoldRange legacyCaseFoldRanges[];
extern const size_t legacyCaseFoldRangeCount;
extern const uint32_t legacyCaseFoldSets[][caseFoldSetSize];
extern const size_t legacyCaseFoldSetCount;
extern const CaseFoldRange unicodeCaseFoldRanges[];
extern const size_t unicodeCaseFoldRangeCount;
extern const uint32_t unicodeCaseFoldSets[][caseFoldSetSize];
extern const size_t unicodeCaseFoldSetCount;

// The run that holds `codePoint`, which must lie within the mode's range.
const CaseFoldRange& caseFoldRangeFor(uint32_t codePoint, CaseFoldMode);

// Whether b is a case form of a (or a itself).
bool areCaseFoldEquivalent(uint32_t a, uint32_t b, CaseFoldMode);

// The case forms of c: for a Set run all members of the set, c among them;
// otherwise the one other form, or none. Returns their number (at most 4).
size_t caseFoldPartners(uint32_t c, CaseFoldMode, uint32_t partners[4]);

} // namespace Grex
} // namespace RUZ
