/*
 * Checks a single CSS length through its life: written as text, resolved against a base, converted
 * from font and viewport units to pixels, and scaled. Plain lengths carry a number and a unit,
 * while calc lengths point to a tree of terms, so most operations are tried on both. The helpers
 * parse calc text into a length and supply one set of font and viewport measures that the expected
 * numbers are derived from.
 */
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CalcData.h"
#include "core/css/values/StyleLengthParsers.h"
#include "core/style/Length.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quendril;

namespace {

class LengthTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// The parser leaves the address of the calc tree in the pair's integer value, and the cast turns
// it back into a pointer. EXPECT is used because ASSERT needs a function that returns void.
Length calcLength(const std::string& word)
{
    CSSStyleValuePair pair;
    EXPECT_TRUE(updateValueCalc(pair, word, CalcParseCategory::Length, kAllowNegative | kAllowPercentage)) << word;
    return Length(reinterpret_cast<CalcSum*>(static_cast<uintptr_t>(pair.value)));
}

std::string text(const Length& length)
{
    return length.toString()->toUTF8String();
}

// The width of 801 is odd so that 50vw comes to 400.5, which would expose rounding to whole
// pixels. The x-height is a ratio of the font size, but the advance for ch is an absolute 7.5px.
FontRelativeConversion conversionWithFont(float fontSize)
{
    FontRelativeConversion conversion;
    conversion.fontSize = Length(fontSize, Length::Fixed);
    conversion.rootFontSize = Length(16, Length::Fixed);
    conversion.zeroAdvance = LayoutUnit::fromFloat(7.5f);
    conversion.xHeightRatio = 0.25f;
    conversion.viewportWidth = LayoutUnit::fromInt(801);
    conversion.viewportHeight = LayoutUnit::fromInt(600);
    return conversion;
}

} // namespace

TEST_F(LengthTest, TextForms)
{
    // Percent values are fractions and are written times 100, so 0.3333 must give 33.33% without
    // float noise.
    struct Case {
        Length length;
        const char* text;
    } cases[] = {
        { Length(), "auto" },
        { Length(0.5f, Length::Percent), "50%" },
        { Length(12, Length::Fixed), "12px" },
        { Length(1.25f, Length::Ex), "1.25ex" },
        // The shortest text that reads back: no rounding, no exponent, and a
        // percentage kept as a fraction writes its own digits.
        { Length(1234567.5f, Length::Fixed), "1234567.5px" },
        { Length(10.55f, Length::Fixed), "10.55px" },
        { Length(1.2f, Length::Percent), "120%" },
        { Length(0.3333f, Length::Percent), "33.33%" },
        { Length(2, Length::Em), "2em" },
        { Length(3, Length::Rem), "3rem" },
        { Length(4, Length::Ch), "4ch" },
        { Length(50, Length::Vw), "50vw" },
        { Length(5, Length::Vh), "5vh" },
        { Length(6, Length::Vmin), "6vmin" },
        { Length(7, Length::Vmax), "7vmax" },
        { Length(8, Length::Number), "8(num)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.length), c.text);
    // A number too wide for the buffer is cut, not overrun.
    EXPECT_LE(text(Length(-3e38f, Length::Fixed)).size(), 99u);
    // The two sides are parsed separately; a calc length has to write exactly what its tree
    // writes.
    EXPECT_EQ(text(calcLength("calc(10px + 50%)")), calcLength("calc(10px + 50%)").calc()->toString()->toUTF8String());
}

TEST_F(LengthTest, ResolutionAgainstABase)
{
    // Layout units count 64ths of a pixel, so raw 6400 is a base of 100px and 50% of it is 50.
    LayoutUnit base = LayoutUnit::fromRaw(6400);
    EXPECT_FLOAT_EQ(Length(0.5f, Length::Percent).toPixelValue(&base, nullptr), 50.0f);
    EXPECT_TRUE(Length(0.5f, Length::Percent).hasPercentage());
    EXPECT_FALSE(Length(5, Length::Fixed).hasPercentage());
    EXPECT_TRUE(calcLength("calc(10px + 5%)").hasPercentage());
    // The two questions are not opposites: a plain fixed length answers no to both, since
    // isPercentFreeCalc also requires a calc.
    EXPECT_FALSE(calcLength("calc(10px + 5%)").isPercentFreeCalc());
    EXPECT_TRUE(calcLength("calc(10px + 5em)").isPercentFreeCalc());
    EXPECT_FALSE(calcLength("calc(10px + 5em)").hasPercentage());
    EXPECT_FALSE(Length(5, Length::Fixed).isPercentFreeCalc());
}

TEST_F(LengthTest, FontAndViewportConversion)
{
    FontRelativeConversion conversion = conversionWithFont(16);
    bool usesViewport = false;
    conversion.usesViewportUnits = &usesViewport;
    // With a 16px font, 2em = 32, 2ex = 2 * 16 * 0.25 = 8 and 2ch = 2 * 7.5 = 15. vmin takes the
    // 600 side and vmax the 801 side. Percentages, auto and plain numbers have nothing to convert
    // and stay as they are.
    struct Case {
        Length length;
        Length converted;
    } cases[] = {
        { Length(2, Length::Em), Length(32, Length::Fixed) },
        { Length(2, Length::Ex), Length(8, Length::Fixed) },
        { Length(1, Length::Rem), Length(16, Length::Fixed) },
        { Length(2, Length::Ch), Length(15, Length::Fixed) },
        { Length(50, Length::Vw), Length(400.5f, Length::Fixed) },
        { Length(50, Length::Vh), Length(300, Length::Fixed) },
        { Length(50, Length::Vmin), Length(300, Length::Fixed) },
        { Length(50, Length::Vmax), Length(400.5f, Length::Fixed) },
        { Length(0.5f, Length::Percent), Length(0.5f, Length::Percent) },
        { Length(), Length() },
        { Length(3, Length::Number), Length(3, Length::Number) },
    };
    for (const Case& c : cases) {
        // Conversion changes the length in place, so it runs on a copy and the original stays
        // available for the failure text.
        Length length = c.length;
        length.convertFontRelativeToFixed(conversion);
        EXPECT_EQ(length, c.converted) << text(c.length) << " gave " << text(length);
    }
    EXPECT_TRUE(usesViewport);

    // Font sizes that are still in em offer no pixel value to multiply by, so em, ex and rem
    // lengths must come back unchanged.
    FontRelativeConversion unresolved = conversion;
    unresolved.fontSize = Length(1.5f, Length::Em);
    unresolved.rootFontSize = Length(1, Length::Em);
    for (Length length : { Length(2, Length::Em), Length(2, Length::Ex), Length(1, Length::Rem) }) {
        Length converted = length;
        converted.convertFontRelativeToFixed(unresolved);
        EXPECT_EQ(converted, length);
    }
    // ch depends on the measured advance alone and therefore converts even while the font size is
    // unresolved.
    Length ch(1, Length::Ch);
    ch.convertFontRelativeToFixed(unresolved);
    EXPECT_EQ(ch, Length(7.5f, Length::Fixed));

    // A font size beyond the layout range saturates before the em rule.
    Length huge(1, Length::Em);
    huge.convertFontRelativeToFixed(conversionWithFont(1e30f));
    EXPECT_EQ(huge, Length(LayoutUnit::fromRaw(LayoutUnit::kMax).toFloat(), Length::Fixed));
}

TEST_F(LengthTest, CalcTermsConvertInPlace)
{
    // The em term becomes 2 * 10 = 20px and the percentage waits for a base. The expected length
    // is a separately parsed tree, so equals has to compare terms.
    Length mixed = calcLength("calc(2em + 10%)");
    mixed.convertFontRelativeToFixed(conversionWithFont(10));
    EXPECT_TRUE(mixed.equals(calcLength("calc(20px + 10%)"))) << text(mixed);
    // Inside a calc the vw term stays, although the conversion knows the viewport width and a
    // plain vw length would be converted.
    Length viewport = calcLength("calc(2em + 1vw)");
    viewport.convertFontRelativeToFixed(conversionWithFont(10));
    EXPECT_TRUE(viewport.equals(calcLength("calc(20px + 1vw)"))) << text(viewport);
}

TEST_F(LengthTest, Scaling)
{
    EXPECT_EQ(Length().multipliedBy(1.2f), Length());
    EXPECT_EQ(Length(10, Length::Fixed).multipliedBy(1.2f), Length(12, Length::Fixed));
    // Scaling changes the number and leaves the unit alone; auto has no number and stays auto.
    EXPECT_EQ(Length(12, Length::Em).dividedBy(1.2f).type(), Length::Em);
    EXPECT_FLOAT_EQ(Length(12, Length::Fixed).dividedBy(1.2f).value(), 10.0f);

    // Scaling a calc builds a new tree, 25px doubled to 50px, and must leave the original at 25px,
    // since other lengths may point to the same tree. Without percentages it can be evaluated with
    // no base.
    Length quarter = calcLength("calc(100px / 4)");
    Length doubled = quarter.multipliedBy(2);
    ASSERT_EQ(doubled.type(), Length::Calc);
    EXPECT_NE(doubled.calc(), quarter.calc());
    EXPECT_EQ(doubled.calc()->evaluate(nullptr).raw(), 50 * 64);
    EXPECT_EQ(quarter.calc()->evaluate(nullptr).raw(), 25 * 64);
    // The factor applies to the whole sum: (10 + 50% of 200) * 2 = 220px.
    LayoutUnit base = LayoutUnit::fromInt(200);
    EXPECT_EQ(calcLength("calc(10px + 50%)").multipliedBy(2).calc()->evaluate(&base).raw(), 220 * 64);
}
