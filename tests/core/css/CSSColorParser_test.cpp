/*
 * Checks colour text in both directions, and the property setters that build on it. The parse
 * helper runs parseCSSColor on a string and decodes the stored payload into a Color, which the
 * tests of accepted and refused text examine. The printing test starts from Color objects and
 * sends their text back through the same helper to show that alpha survives. The last test moves
 * up to property values, where a name such as orange stays a keyword number while transparent
 * becomes a real colour.
 */
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSColorParser.h"
#include "core/css/values/NamedColors.h"
#include "platform/canvas/Color.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quendril;

namespace {

struct Parsed {
    bool ok;
    Color color;
};

// The payload is decoded even when the text is refused, so color means something only while ok is
// true.
Parsed parse(const std::string& text)
{
    CSSStyleValuePair pair;
    bool ok = parseCSSColor(text, pair);
    if (ok) {
        // This has to be a non-fatal check: gtest's ASSERT macros return without a value, which a
        // function returning Parsed does not allow.
        EXPECT_EQ(pair.valueKind, CSSStyleValuePair::kColor) << text;
    }
    return { ok, Color::fromPayload(pair.value) };
}

class CSSColorParser : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

} // namespace

TEST_F(CSSColorParser, AcceptedForms)
{
    struct Case {
        const char* text;
        // Short hex digits are doubled, so the 8 in #f0a8 becomes 0x88 = 136. Channels are clamped
        // (300 to 255, -20 to 0), and so is alpha (2 to 255). A fractional alpha is cut, not
        // rounded: 0.5 * 255 = 127.5 gives 127.
        Color expected;
    } cases[] = {
        { "#F0a", Color(255, 0, 170, 255) },
        { "#f0a8", Color(255, 0, 170, 136) },
        { "#01abff", Color(1, 171, 255, 255) },
        { "#01abff80", Color(1, 171, 255, 128) },
        { "transparent", Color(0, 0, 0, 0) },
        { "RGB(255, 0, 0)", Color(255, 0, 0) },
        { "rgb(255,0,0)", Color(255, 0, 0) },
        { "rgb( 255 , 0 , 0 )", Color(255, 0, 0) },
        { "rgb(100%, 0%, 0%)", Color(255, 0, 0) },
        { "rgb(300, -20, 0)", Color(255, 0, 0) },
        { "rgb(1e2, 0, 0)", Color(100, 0, 0) },
        { "rgb(255, 0, 0, 0.5)", Color(255, 0, 0, 127) },
        { "rgba(0, 0, 0, 50%)", Color(0, 0, 0, 127) },
        { "rgba(0, 0, 0, 2)", Color(0, 0, 0, 255) },
        { "rgb(0 128 255 / 0.5)", Color(0, 128, 255, 127) },
        { "hsl(120, 100%, 50%)", Color(0, 255, 0, 255, 1) },
        { "hsl(0.5turn, 100%, 50%)", Color(0, 255, 255, 255, 1) },
        { "hsl(-120, 100%, 50%)", Color(0, 0, 255, 255, 1) },
        { "hsl(240, 100%, 50%)", Color(0, 0, 255, 255, 1) },
        // Hues of any size keep their place on the circle (1e19 = 312 mod 360
        // as a float); an infinite one counts as 0.
        { "hsl(1e19, 100%, 50%)", Color(255, 0, 204, 255, 1) },
        { "hsl(-1e19, 100%, 50%)", Color(255, 204, 0, 255, 1) },
        { "hsl(1e39, 100%, 50%)", Color(255, 0, 0, 255, 1) },
        { "hsla(0, 0%, 50%, 0.5)", Color(128, 128, 128, 127, 1) },
        { "Hsla(0, 150%, -5%, 1)", Color(0, 0, 0, 255, 1) },
    };
    for (const Case& c : cases) {
        Parsed parsed = parse(c.text);
        EXPECT_TRUE(parsed.ok) << c.text;
        EXPECT_EQ(parsed.color.rgba(), c.expected.rgba()) << c.text;
        // hslForm selects the printed form, so an hsl() input that lost it would have the right
        // channels but print as rgb().
        EXPECT_EQ(parsed.color.hslForm, c.expected.hslForm) << c.text;
    }
}

TEST_F(CSSColorParser, RefusedForms)
{
    // The function name may be in capitals but transparent may not. Commas and blanks cannot be
    // mixed as separators, nor percentages and plain numbers as channels; red fails because names
    // are resolved by updateValueColor instead.
    for (const char* text : { "#12", "#12345", "#abcdefa", "#ggg", "#", "Transparent", "TRANSPARENT",
             "rgb(255, 0, 0", "rgb(255, 0, 0) ", "rgb(100%, 0, 0)", "rgba(255, 0, 0)", "rgb(0 128 255)",
             "rgb(0  128 255 / 1)", "rgb(1.5, 2, 3)", "hsl(120, 100, 50%)", "hsl(120DEG, 100%, 50%)",
             "hsl(120 , 50%, 50%)", "rgb(1, 2, 3, 4, 5)", "rgb()", "red", "", "rgb (1, 2, 3)", "rgb(1, 2, 3px)" })
        EXPECT_FALSE(parse(text).ok) << text;
}

TEST_F(CSSColorParser, TextForms)
{
    struct Case {
        Color color;
        // Alpha gets a third decimal only where two would read back as another byte: 0.05 * 255 =
        // 12.75 is cut to 12, so byte 13 needs 0.051, which gives 13.005.
        const char* expected;
    } cases[] = {
        { Color(1, 2, 3), "rgb(1, 2, 3)" },
        // The shortest alpha that reads back as the same byte.
        { Color(1, 2, 3, 0), "rgba(1, 2, 3, 0)" },
        { Color(1, 2, 3, 12), "rgba(1, 2, 3, 0.05)" },
        { Color(1, 2, 3, 13), "rgba(1, 2, 3, 0.051)" },
        { Color(1, 2, 3, 63), "rgba(1, 2, 3, 0.25)" },
        { Color(1, 2, 3, 127), "rgba(1, 2, 3, 0.5)" },
        { Color(1, 2, 3, 128), "rgba(1, 2, 3, 0.502)" },
        { Color(1, 2, 3, 254), "rgba(1, 2, 3, 0.997)" },
        { Color(0, 255, 0, 255, 1), "hsl(120, 100%, 50%)" },
        { Color(128, 128, 128, 128, 1), "hsla(0, 0%, 50%, 0.502)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.color.toString()->toUTF8String(), c.expected);
    // Every alpha byte reads back from its text.
    for (int alpha = 0; alpha < 255; ++alpha) {
        // The loop stops short of 255 because an opaque colour is printed without an alpha.
        std::string text = Color(1, 2, 3, static_cast<uint8_t>(alpha)).toString()->toUTF8String();
        Parsed back = parse(text);
        ASSERT_TRUE(back.ok) << text;
        EXPECT_EQ(back.color.alpha, alpha) << text;
    }
    EXPECT_EQ(parse("hsl(120, 100%, 50%)").color.toString()->toUTF8String(), "hsl(120, 100%, 50%)");
    // The hex form drops both the alpha of 0 and the hsl flag.
    EXPECT_EQ(Color(1, 171, 255, 0, 1).toHexString()->toUTF8String(), "#01abff");
}

TEST_F(CSSColorParser, ColorPropertyValue)
{
    CSSStyleValuePair pair;
    EXPECT_TRUE(updateValueColor(pair, "currentcolor"));
    EXPECT_EQ(pair.valueKind, CSSStyleValuePair::kNamedColor);
    EXPECT_EQ(pair.keywordValue(), kNamedColorCurrentColor);
    EXPECT_TRUE(updateValueColor(pair, "orange"));
    EXPECT_EQ(pair.keywordValue(), 16u);
    EXPECT_TRUE(updateValueColor(pair, "transparent"));
    EXPECT_EQ(pair.valueKind, CSSStyleValuePair::kColor);
    EXPECT_FALSE(updateValueColor(pair, "bluish"));

    CSSValueTokenList words;
    // Exactly one word is accepted: the empty list and the list of two both fail.
    EXPECT_FALSE(updateValueSingleColor(pair, words));
    words.append("red", 3);
    EXPECT_TRUE(updateValueSingleColor(pair, words));
    EXPECT_EQ(pair.keywordValue(), 5u);
    words.append("blue", 4);
    EXPECT_FALSE(updateValueSingleColor(pair, words));
}
