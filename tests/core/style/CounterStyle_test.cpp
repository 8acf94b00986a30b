/*
 * Checks how counter values become text and how counter styles are found and compared. A name is
 * looked up to get a CounterStyle, which turns a number into its counter text, passing values
 * outside its range to a fallback, and adds a suffix for marker text. The last test goes through
 * ListStyleData, which holds a predefined style or one made from a string, and through
 * ContentCounterData.
 */
#include "core/style/CounterStyle.h"
#include "core/style/ListStyleData.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace Quendril;

namespace {

class CounterStyleTest : public ::testing::Test {
protected:
    // The tests allocate strings and styles, so the collector is set up before each one.
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

std::string utf8(String* text)
{
    return text->toUTF8String();
}

CounterStyle* style(const char* name)
{
    // An unknown name gives null, so callers that dereference the result have to check it first.
    return CounterStyle::named(String::fromASCII(name));
}

} // namespace

TEST_F(CounterStyleTest, CounterTexts)
{
    // Alphabetic styles have no zero digit, so 1 is subtracted before each division by 26: 27
    // gives 26, remainder 0 is "a", quotient 1 gives 0 and another "a". Hence 702 is "zz" and 703
    // the first text of three letters. Roman numerals end at 3999, Armenian at 9999 and Georgian
    // at 19999; the next value is written in decimal. Armenian 1234 uses one letter each for 1000,
    // 200, 30 and 4.
    struct Case {
        const char* style;
        int32_t value;
        const char* text;
    } cases[] = {
        { "decimal", 0, "0" },
        { "decimal", 123, "123" },
        { "decimal", -5, "-5" },
        // The magnitude of the smallest int does not fit in 32 bits.
        { "decimal", INT_MIN, "-2147483648" },
        { "decimal", INT_MAX, "2147483647" },
        { "decimal-leading-zero", 7, "07" },
        { "decimal-leading-zero", 123, "123" },
        { "decimal-leading-zero", -7, "-07" },
        { "lower-alpha", 1, "a" },
        { "lower-alpha", 26, "z" },
        { "lower-alpha", 27, "aa" },
        { "lower-alpha", 28, "ab" },
        { "lower-alpha", 702, "zz" },
        { "lower-alpha", 703, "aaa" },
        { "lower-alpha", INT_MAX, "fxshrxw" },
        { "lower-alpha", 0, "0" },
        // Out of range: decimal, with the alphabetic style's sign.
        { "lower-alpha", -1, "-1" },
        { "upper-alpha", 28, "AB" },
        // An extends style is never out of range: the letter of 1, signed.
        { "lower-latin", -1, "-a" },
        { "lower-latin", 0, "0" },
        { "lower-latin", INT_MIN, "-fxshrxx" },
        { "upper-latin", 3, "C" },
        { "lower-roman", 1999, "mcmxcix" },
        { "lower-roman", 3999, "mmmcmxcix" },
        { "lower-roman", 4000, "4000" },
        { "lower-roman", 0, "0" },
        { "lower-roman", INT_MIN, "-2147483648" },
        { "upper-roman", 1994, "MCMXCIV" },
        { "disc", -3, "\u2022" },
        { "circle", 2, "\u25E6" },
        { "square", INT_MIN, "\u25AA" },
        { "lower-greek", 1, "\u03B1" },
        { "lower-greek", 24, "\u03C9" },
        { "lower-greek", 25, "\u03B1\u03B1" },
        { "armenian", 1, "\u0531" },
        { "armenian", 1234, "\u054C\u0544\u053C\u0534" },
        { "armenian", 9999, "\u0554\u054B\u0542\u0539" },
        { "armenian", 10000, "10000" },
        { "georgian", 10000, "\u10F5" },
        { "georgian", 19999, "\u10F5\u10F0\u10E8\u10DF\u10D7" },
        { "georgian", 2024, "\u10EA\u10D9\u10D3" },
        { "georgian", 20000, "20000" },
        { "none", 5, "" },
    };
    for (const Case& c : cases) {
        CounterStyle* counterStyle = style(c.style);
        // Stops at a missing style and names it, because the next line dereferences the pointer.
        ASSERT_NE(counterStyle, nullptr) << c.style;
        EXPECT_EQ(utf8(counterStyle->counterText(c.value)), c.text) << c.style << " " << c.value;
    }
}

TEST_F(CounterStyleTest, MarkerTextsAndLookup)
{
    // Marker text is the counter text plus a suffix: a space after a symbol, a full stop and a
    // space after numbers and letters. The bullet ignores the value, sign included.
    EXPECT_EQ(utf8(CounterStyle::disc()->markerText(-4)), "\u2022 ");
    EXPECT_EQ(utf8(CounterStyle::decimal()->markerText(3)), "3. ");
    EXPECT_EQ(utf8(CounterStyle::lowerRoman()->markerText(4)), "iv. ");
    EXPECT_EQ(utf8(CounterStyle::none()->representation(7)), "");
    // This style has an empty representation but still carries the suffix, so its marker text is
    // not empty.
    EXPECT_EQ(utf8(CounterStyle::none()->markerText(7)), ". ");

    // A predefined name is matched without regard to case and returns the shared instance, so
    // pointers can be compared. "none" is the exception: it is found only in lower case.
    EXPECT_EQ(style("LOWER-ROMAN"), CounterStyle::lowerRoman());
    EXPECT_EQ(style("none"), CounterStyle::none());
    EXPECT_EQ(style("NONE"), nullptr);
    EXPECT_EQ(style("hebrew"), nullptr);
    EXPECT_EQ(CounterStyle::named(nullptr), nullptr);
}

TEST_F(CounterStyleTest, FallbackLoopsEndInDecimal)
{
    // Copies are used because the next lines change their fallback, and the predefined instances
    // are shared with the other tests.
    CounterStyle* first = new CounterStyle(*CounterStyle::lowerAlpha());
    CounterStyle* second = new CounterStyle(*CounterStyle::upperAlpha());
    first->fallback = second;
    second->fallback = first;
    // Neither alphabetic style can write 0, so each passes it to the other. The loop has to be
    // noticed and ended with decimal; following the pointers blindly would never finish. The value
    // 2 is in range and needs no fallback.
    EXPECT_EQ(utf8(first->counterText(0)), "0");
    EXPECT_EQ(utf8(first->counterText(-2)), "-2");
    EXPECT_EQ(utf8(first->counterText(2)), "b");
}

TEST_F(CounterStyleTest, StringStylesAndEquality)
{
    ListStyleData first;
    ListStyleData second;
    EXPECT_EQ(first.counterStyle(), CounterStyle::disc());
    first.setStringCounterStyle(String::fromASCII("->"));
    second.setStringCounterStyle(String::fromASCII("->"));
    // The type text puts the string in quotes, while the marker uses it bare with a trailing space
    // and ignores the value -12.
    EXPECT_EQ(utf8(first.listStyleTypeText()), "\"->\"");
    EXPECT_EQ(utf8(first.counterStyle()->markerText(-12)), "-> ");
    // Each string makes a style object of its own, so equal strings give different pointers. Code
    // that compares such styles needs equals(), not the address.
    EXPECT_NE(first.counterStyle(), second.counterStyle());
    EXPECT_TRUE(CounterStyle::equals(first.counterStyle(), second.counterStyle()));
    EXPECT_FALSE(CounterStyle::equals(first.counterStyle(), CounterStyle::disc()));
    // Names matter as well as letters: these two agree on positive values but treat -1
    // differently, "-1" against "-a" in the table above.
    EXPECT_FALSE(CounterStyle::equals(CounterStyle::lowerAlpha(), CounterStyle::lowerLatin()));
    EXPECT_FALSE(CounterStyle::equals(CounterStyle::lowerAlpha(), nullptr));

    first.setCounterStyle(CounterStyle::none());
    EXPECT_EQ(utf8(first.listStyleTypeText()), "none");
    first.setCounterStyle(CounterStyle::upperRoman());
    EXPECT_EQ(utf8(first.listStyleTypeText()), "upper-roman");

    String* name = String::fromASCII("item");
    ContentCounterData a { name, nullptr, CounterStyle::decimal() };
    ContentCounterData b { name, nullptr, CounterStyle::decimal() };
    EXPECT_TRUE(a == b);
    // A null separator and "." make the counters unequal until both sides have one; a different
    // style alone is enough to separate them again.
    b.separator = String::fromASCII(".");
    EXPECT_FALSE(a == b);
    a.separator = String::fromASCII(".");
    EXPECT_TRUE(a == b);
    a.style = CounterStyle::lowerRoman();
    EXPECT_FALSE(a == b);
}
