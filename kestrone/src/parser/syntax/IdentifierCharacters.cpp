// Non-ASCII identifier characters: sorted, inclusive code-point ranges made by
// the build from IdentifierCharacters.ranges, searched by bisection.
#include "parser/syntax/Lexer.h"

namespace Kestrone {

namespace {

struct BMPRange {
    uint16_t first;
    uint16_t last;
};

struct SupplementaryRange {
    uint32_t first;
    uint32_t last;
};

#include "parser/syntax/IdentifierCharacterTables.h"

template<typename Range, size_t count>
bool inRanges(const Range (&ranges)[count], char32_t codePoint)
{
    // The last range whose first code point is not above `codePoint`.
    size_t low = 0;
    size_t high = count;
    while (low < high) {
        size_t middle = (low + high) / 2;
        if (ranges[middle].first <= codePoint)
            low = middle + 1;
        else
            high = middle;
    }
    return low > 0 && codePoint <= ranges[low - 1].last;
}

} // namespace

bool KestroneLexer::isIdentifierStartBMP(char32_t codePoint)
{
    return codePoint <= 0xFFFF && inRanges(identifierStartBMP, codePoint);
}

bool KestroneLexer::isIdentifierStartSupplementary(char32_t codePoint)
{
    return codePoint > 0xFFFF && inRanges(identifierStartSupplementary, codePoint);
}

bool KestroneLexer::isIdentifierPartBMP(char32_t codePoint)
{
    return codePoint <= 0xFFFF && inRanges(identifierPartBMP, codePoint);
}

bool KestroneLexer::isIdentifierPartSupplementary(char32_t codePoint)
{
    return codePoint > 0xFFFF && inRanges(identifierPartSupplementary, codePoint);
}

} // namespace Kestrone
