/*
 * Fills a new character class from arrays the caller owns. The builders differ in how strings
 * arrive: not at all, as finished strings, or as one flat list cut up by a list of lengths. Code
 * point lists and the contents of strings alike go through copyList, and the finished class leaves
 * as a unique_ptr.
 */
#include "grex/UnicodeClassBuilders.h"

#include "runtime/KestroneAssert.h"

namespace RUZ {
namespace Grex {

namespace {

// Reserves exactly `count` elements, then appends them in order: one
// allocation per non-empty list.
template<typename T>
void copyList(std::vector<T>& list, const T* elements, size_t count)
{
    if (!count)
        return;
    // Enough only because the builders pass vectors that are still empty: on a filled one, the old
    // elements would have to be added to the count.
    list.reserve(count);
    list.insert(list.end(), elements, elements + count);
}

} // namespace

// The ASCII and non-ASCII parameters have the same types, so the compiler does not notice a
// swapped pair; the order of the arguments alone decides which list they fill.
std::unique_ptr<GrexCharacterClass> createUnicodeCharacterClass(const uint32_t* asciiSingles, size_t asciiSingleCount,
    const ClassRange* asciiRanges, size_t asciiRangeCount, const uint32_t* nonAsciiSingles, size_t nonAsciiSingleCount,
    const ClassRange* nonAsciiRanges, size_t nonAsciiRangeCount, uint8_t widths)
{
    auto characterClass = std::make_unique<GrexCharacterClass>();
    copyList(characterClass->asciiSingles, asciiSingles, asciiSingleCount);
    copyList(characterClass->asciiRanges, asciiRanges, asciiRangeCount);
    copyList(characterClass->nonAsciiSingles, nonAsciiSingles, nonAsciiSingleCount);
    copyList(characterClass->nonAsciiRanges, nonAsciiRanges, nonAsciiRangeCount);
    characterClass->widths = widths;
    // Set without looking at the lists, so it stays false even when the ranges cover every code
    // point.
    characterClass->matchesAll = false;
    return characterClass;
}

std::unique_ptr<GrexCharacterClass> createUnicodeCharacterClassWithStrings(const ListView<CodePointString>& strings,
    const ListView<uint32_t>& asciiSingles, const ListView<ClassRange>& asciiRanges,
    const ListView<uint32_t>& nonAsciiSingles, const ListView<ClassRange>& nonAsciiRanges, const uint8_t& widths,
    const uint8_t& flags)
{
    // Owned from the start, so an allocation that throws further down frees the class together
    // with the strings already copied into it.
    auto characterClass = std::make_unique<GrexCharacterClass>();
    characterClass->strings.reserve(strings.size);
    for (size_t i = 0; i < strings.size; i++)
        characterClass->strings.push_back(createCodePointString(strings.data[i].data(), strings.data[i].size()));
    copyList(characterClass->asciiSingles, asciiSingles.data, asciiSingles.size);
    copyList(characterClass->asciiRanges, asciiRanges.data, asciiRanges.size);
    copyList(characterClass->nonAsciiSingles, nonAsciiSingles.data, nonAsciiSingles.size);
    copyList(characterClass->nonAsciiRanges, nonAsciiRanges.data, nonAsciiRanges.size);
    characterClass->widths = widths;
    characterClass->matchesAll = false;
    // Only bit 0 counts: flags of 3 store 1, flags of 2 store 0.
    characterClass->stringsFlag = flags & 1;
    return characterClass;
}

std::unique_ptr<GrexCharacterClass> createUnicodeCharacterClassWithStrings(const ListView<uint32_t>& codePoints,
    const ListView<uint8_t>& lengths, const ListView<uint32_t>& asciiSingles, const ListView<ClassRange>& asciiRanges,
    const ListView<uint32_t>& nonAsciiSingles, const ListView<ClassRange>& nonAsciiRanges, const uint8_t& widths,
    const uint8_t& flags)
{
    auto characterClass = std::make_unique<GrexCharacterClass>();
    characterClass->strings.reserve(lengths.size);
    // Where the next string begins in the flat list. Lengths 2 and 3 over five code points give
    // strings at 0 and 2, and offset ends at 5.
    size_t offset = 0;
    for (size_t i = 0; i < lengths.size; i++) {
        // Written as a subtraction that cannot wrap while the earlier passes held, as they keep
        // offset at or below the size. With offset 2 of 5, a length of 3 still fits and 4 does
        // not.
        KESTRONE_ASSERT(lengths.data[i] <= codePoints.size - offset);
        characterClass->strings.push_back(createCodePointString(codePoints.data + offset, lengths.data[i]));
        offset += lengths.data[i];
    }
    // The generator writes both lists from one list of strings, so the lengths
    // add up to the flat list.
    KESTRONE_ASSERT(offset == codePoints.size);
    copyList(characterClass->asciiSingles, asciiSingles.data, asciiSingles.size);
    copyList(characterClass->asciiRanges, asciiRanges.data, asciiRanges.size);
    copyList(characterClass->nonAsciiSingles, nonAsciiSingles.data, nonAsciiSingles.size);
    copyList(characterClass->nonAsciiRanges, nonAsciiRanges.data, nonAsciiRanges.size);
    characterClass->widths = widths;
    characterClass->matchesAll = false;
    characterClass->stringsFlag = flags & 1;
    return characterClass;
}

// A count of 0 gives an empty string without an allocation.
CodePointString createCodePointString(const uint32_t* codePoints, size_t count)
{
    CodePointString string;
    copyList(string, codePoints, count);
    return string;
}

} // namespace Grex
} // namespace RUZ
