// Font values the cascade computes without a font: the pixel size of the
// absolute size keywords for the view's default font size, and the weights
// that bolder and lighter step to from an inherited weight.
#pragma once

#include <cstdint>

namespace Quendril {

// The absolute size keywords, in the order of the font-size keyword numbers.
enum class FontSizeKeyword : uint32_t {
    XXSmall = 0,
    XSmall = 1,
    Small = 2,
    Medium = 3,
    Large = 4,
    XLarge = 5,
    XXLarge = 6,
};

// Whole pixels of a size keyword. Defaults of 9 to 16 px have a row each;
// any other default scales the 16 px row by default/16, rounded to the
// nearest pixel, so a larger default still makes medium the default itself.
float keywordFontSize(uint32_t defaultFontSize, FontSizeKeyword);

// A stored font weight: 0 normal (400), 1 bold (700), 4 to 12 the weights
// 100 to 900 (400 and 700 never stored as 7 and 10).
uint32_t lighterWeight(uint32_t storedWeight);
uint32_t bolderWeight(uint32_t storedWeight);

} // namespace Quendril
