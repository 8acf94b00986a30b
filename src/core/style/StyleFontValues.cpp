#include "core/style/StyleFontValues.h"

#include <cmath>

namespace Quendril {

namespace {

constexpr uint32_t kFirstTableRow = 9;
constexpr uint32_t kLastTableRow = 16;
constexpr uint32_t kKeywordCount = 7;

// Rows by default size 9 to 16; columns xx-small to xx-large.
constexpr uint8_t kKeywordSizes[kLastTableRow - kFirstTableRow + 1][kKeywordCount] = {
    { 9, 9, 9, 9, 11, 14, 18 },
    { 9, 9, 9, 10, 12, 15, 20 },
    { 9, 9, 10, 11, 13, 17, 22 },
    { 9, 9, 10, 12, 14, 18, 24 },
    { 9, 10, 12, 13, 16, 20, 26 },
    { 9, 10, 12, 14, 17, 21, 28 },
    { 9, 10, 13, 15, 18, 23, 30 },
    { 9, 10, 13, 16, 18, 24, 32 },
};

// Stored weight to stored weight, indexed by the stored value 0 to 12
// (2, 3, 7 and 10 are never stored; they map to themselves).
constexpr uint8_t kLighter[13] = { 4, 0, 2, 3, 4, 4, 4, 7, 4, 0, 10, 1, 1 };
constexpr uint8_t kBolder[13] = { 1, 12, 2, 3, 0, 0, 0, 7, 1, 12, 10, 12, 12 };

} // namespace

float keywordFontSize(uint32_t defaultFontSize, FontSizeKeyword keyword)
{
    uint32_t column = static_cast<uint32_t>(keyword);
    if (column >= kKeywordCount)
        column = static_cast<uint32_t>(FontSizeKeyword::Medium);
    if (defaultFontSize >= kFirstTableRow && defaultFontSize <= kLastTableRow)
        return kKeywordSizes[defaultFontSize - kFirstTableRow][column];
    float base = kKeywordSizes[kLastTableRow - kFirstTableRow][column];
    return std::round(base * static_cast<float>(defaultFontSize) / static_cast<float>(kLastTableRow));
}

uint32_t lighterWeight(uint32_t storedWeight)
{
    return storedWeight < 13 ? kLighter[storedWeight] : storedWeight;
}

uint32_t bolderWeight(uint32_t storedWeight)
{
    return storedWeight < 13 ? kBolder[storedWeight] : storedWeight;
}

} // namespace Quendril
