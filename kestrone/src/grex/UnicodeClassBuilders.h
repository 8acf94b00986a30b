// The builders that every generated Unicode class creator calls. They copy
// their lists, in the order given, into a new class and hand it over; they sort,
// merge and check nothing, so the creators pass lists in final form: split at
// U+0080, maximal runs of two or more code points as ranges and lone members as
// singles, each list ascending, and the exact width byte (ClassWidths).
//
// Running out of memory raises std::bad_alloc; nothing half-built is left
// behind.
#pragma once

#include "grex/GrexCharacterClass.h"

#include <cstddef>
#include <memory>

namespace RUZ {
namespace Grex {

// A read-only view of a list that the caller owns.
template<typename T>
struct ListView {
    const T* data;
    size_t size;
};

// A list whose count is 0 is not read; its pointer may be null.
std::unique_ptr<GrexCharacterClass> createUnicodeCharacterClass(const uint32_t* asciiSingles, size_t asciiSingleCount,
    const ClassRange* asciiRanges, size_t asciiRangeCount, const uint32_t* nonAsciiSingles, size_t nonAsciiSingleCount,
    const ClassRange* nonAsciiRanges, size_t nonAsciiRangeCount, uint8_t widths);

// The builder of the classes of strings: copies the strings (the caller keeps
// its own), then the four lists as above; stores bit 0 of `flags` as the
// class's stringsFlag.
std::unique_ptr<GrexCharacterClass> createUnicodeCharacterClassWithStrings(const ListView<CodePointString>& strings,
    const ListView<uint32_t>& asciiSingles, const ListView<ClassRange>& asciiRanges,
    const ListView<uint32_t>& nonAsciiSingles, const ListView<ClassRange>& nonAsciiRanges, const uint8_t& widths,
    const uint8_t& flags);

// The same from one flat list of code points: the strings stand one after
// another in `codePoints`, and `lengths` gives the number of code points of
// each, in order. The generated creators hand their strings over this way, as
// constants, without making a string of their own first.
std::unique_ptr<GrexCharacterClass> createUnicodeCharacterClassWithStrings(const ListView<uint32_t>& codePoints,
    const ListView<uint8_t>& lengths, const ListView<uint32_t>& asciiSingles, const ListView<ClassRange>& asciiRanges,
    const ListView<uint32_t>& nonAsciiSingles, const ListView<ClassRange>& nonAsciiRanges, const uint8_t& widths,
    const uint8_t& flags);

// A new string holding `count` code points copied from `codePoints`.
CodePointString createCodePointString(const uint32_t* codePoints, size_t count);

} // namespace Grex
} // namespace RUZ
