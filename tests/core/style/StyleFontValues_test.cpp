// Keyword font sizes by default size, and the bolder and lighter steps.
#include "core/style/StyleFontValues.h"

#include <gtest/gtest.h>

using namespace Quendril;

namespace {

TEST(StyleFontValuesTest, KeywordSizesFollowTheDefaultSize)
{
    struct Case {
        uint32_t defaultSize;
        FontSizeKeyword keyword;
        float px;
    };
    const Case cases[] = {
        { 16, FontSizeKeyword::Medium, 16 },
        { 16, FontSizeKeyword::Small, 13 },
        { 16, FontSizeKeyword::XXLarge, 32 },
        { 16, FontSizeKeyword::XXSmall, 9 },
        { 9, FontSizeKeyword::Medium, 9 },
        { 9, FontSizeKeyword::XXLarge, 18 },
        { 13, FontSizeKeyword::Large, 16 },
        // Outside 9 to 16 the 16 px row is scaled: medium stays the default.
        { 20, FontSizeKeyword::Medium, 20 },
        { 20, FontSizeKeyword::XXLarge, 40 },
        { 20, FontSizeKeyword::XXSmall, 11 }, // 11.25
        { 72, FontSizeKeyword::Small, 59 }, // 58.5 rounds up
        { 8, FontSizeKeyword::Medium, 8 },
        { 8, FontSizeKeyword::XSmall, 5 },
        { 1, FontSizeKeyword::XXSmall, 1 }, // 0.5625
    };
    // Each expected size is a whole number of pixels, and at least 1. At a default of 20 the 16px
    // row is multiplied by 20/16, so xx-small goes from 9 to 11.25 and is rounded to 11.
    for (const Case& c : cases) {
        EXPECT_EQ(keywordFontSize(c.defaultSize, c.keyword), c.px)
            << "default " << c.defaultSize << " keyword " << static_cast<uint32_t>(c.keyword);
    }
}

TEST(StyleFontValuesTest, BolderAndLighterSteps)
{
    // Stored weights: 0 normal (400), 1 bold (700), 4..12 are 100..900.
    struct Case {
        uint32_t weight;
        uint32_t lighter;
        uint32_t bolder;
    };
    // Stored numbers are not in order of weight: 0, which is 400, belongs between 6 and 8, so a
    // step cannot be found by comparing them directly. 7 and 10 are absent because 400 and 700 are
    // listed as 0 and 1. Both ends hold: 4 gets no lighter and 12 no bolder.
    const Case cases[] = {
        { 4, 4, 0 }, // 100
        { 5, 4, 0 }, // 200
        { 6, 4, 0 }, // 300
        { 0, 4, 1 }, // 400
        { 8, 4, 1 }, // 500
        { 9, 0, 12 }, // 600
        { 1, 0, 12 }, // 700
        { 11, 1, 12 }, // 800
        { 12, 1, 12 }, // 900
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lighterWeight(c.weight), c.lighter) << c.weight;
        EXPECT_EQ(bolderWeight(c.weight), c.bolder) << c.weight;
    }
}

} // namespace
