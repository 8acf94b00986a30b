/*
 * Pins the numbers and texts that the CSS name tables hand out, by looking names up and comparing
 * the answers with literals. Where a table has both directions, the tests go from name to number
 * and back, so a row that is moved, added or renamed shows up as a mismatch. The tests share no
 * state and can run in any order. The two that ask for String objects start the collector first.
 */
#include "core/css/media/CSSMediaFeatureNames.h"
#include "core/css/selectors/CSSPseudoNames.h"
#include "core/css/tokenizer/CSSUnits.h"
#include "core/css/values/CSSKeywords.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/NamedColors.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Quendril;
using KeyKind = CSSStyleValuePair::KeyKind;

namespace {

// The length travels separately from the characters, so an empty string reaches the lookup as
// length 0. The cast lets a table of cases hold plain integers.
uint32_t fromCSSName(const std::string& name)
{
    return static_cast<uint32_t>(keyKindFromPropertyName(name.data(), static_cast<uint32_t>(name.size())));
}

uint32_t fromCamelCase(const std::string& name)
{
    return static_cast<uint32_t>(keyKindFromCamelCaseName(name.data(), static_cast<uint32_t>(name.size())));
}

} // namespace

// 0 means that no property matched. The match is exact and case-sensitive: "Color", the shortened
// "colo" and the lengthened "colors" all give 0, while "color" gives 1. A leading "--" is enough
// for 249, even with nothing after it, but a single "-" is not.
TEST(CSSNameTables, PropertyNameLookup)
{
    struct Case {
        const char* name;
        uint32_t expected;
    } cases[] = {
        { "color", 1 }, { "Color", 0 }, { "mask", 246 }, { "grid-row-gap", 15 }, { "grid-column-gap", 14 },
        { "line-clamp", 0 }, { "box-orient", 0 }, { "fx", 0 }, { "mask-position-Y", 0 }, { "mask-position-y", 0 },
        { "mask-repeat-x", 0 }, { "--", 249 }, { "--main-color", 249 }, { "-", 0 }, { "", 0 }, { "d", 196 },
        { "r", 128 }, { "mask-repeat", 248 }, { "animation-fill-mode", 210 }, { "border-inline-start-color", 68 },
        { "colors", 0 }, { "colo", 0 }, { "x9", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(fromCSSName(c.name), c.expected) << c.name;
    // A name is never read beyond its length.
    EXPECT_EQ(static_cast<uint32_t>(keyKindFromPropertyName("colorful", 5)), 1u);
}

TEST(CSSNameTables, EveryAcceptedNameRoundTrips)
{
    // The range stops at 248 because 249 stands for every "--" name and has no text of its own to
    // look up.
    for (uint32_t kind = 1; kind <= 248; ++kind) {
        const char* name = CSSStyleValuePair::keyKindName(kind);
        // An empty text would look up as 0 and blur the comparison below, so a kind without a name
        // ends the test here.
        ASSERT_GT(std::strlen(name), 0u) << kind;
        uint32_t found = fromCSSName(name);
        // These nine kinds have a text, but the lookup refuses it and answers 0. For example, 158
        // prints as "mask-position-x", yet that name is not accepted. A kind that becomes
        // accepted, or stops being so, must be changed here too.
        bool hidden = kind == 88 || kind == 133 || kind == 134 || kind == 135 || (kind >= 158 && kind <= 161)
            || kind == 195;
        EXPECT_EQ(found, hidden ? 0u : kind) << name;
    }
}

// This lookup knows only camel-case spellings: "backgroundColor" gives 3, but "background-color",
// "BackgroundColor" and "--x" give 0. Two spellings may share a kind, as "cssFloat" and "float" do
// with 55. An accepted longer name says nothing about its beginning: "paddingBlockEnd" is 25 and
// "paddingBlock" is 0.
TEST(CSSNameTables, CamelCaseLookup)
{
    struct Case {
        const char* name;
        uint32_t expected;
    } cases[] = {
        { "borderInlineStart", 223 }, { "cssFloat", 55 }, { "float", 55 }, { "cursor", 0 }, { "inset", 0 },
        { "background-color", 0 }, { "backgroundColor", 3 }, { "--x", 0 }, { "gridColumnGap", 14 },
        { "gridRowGap", 15 }, { "paddingInlineEnd", 0 }, { "paddingBlock", 0 }, { "paddingBlockEnd", 25 },
        { "x1", 124 }, { "BackgroundColor", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(fromCamelCase(c.name), c.expected) << c.name;
}

TEST(CSSNameTables, KeyKindNames)
{
    VexaTest::initializeCollectorForTests();
    EXPECT_STREQ(CSSStyleValuePair::keyKindName(159), "mask-position-Y");
    EXPECT_STREQ(CSSStyleValuePair::keyKindName(158), "mask-position-x");
    EXPECT_STREQ(CSSStyleValuePair::keyKindName(0u), "");
    // Kinds without a fixed text, and numbers past the table, give an empty string and not null,
    // so the result can be used as a C string unchecked.
    EXPECT_STREQ(CSSStyleValuePair::keyKindName(249), "");
    EXPECT_STREQ(CSSStyleValuePair::keyKindName(250), "");
    EXPECT_STREQ(CSSStyleValuePair::keyKindName(KeyKind::Flex), "flex");
    EXPECT_EQ(static_cast<uint32_t>(KeyKind::MaskPositionY), 159u);
    EXPECT_TRUE(CSSStyleValuePair::keyKindToString(KeyKind::BackgroundColor)->equals("background-color"));
    EXPECT_TRUE(CSSStyleValuePair::keyKindToString(KeyKind::Custom)->isEmpty());
}

TEST(CSSNameTables, AnimatableProperties)
{
    // The counter is wider than a byte, so the loop can pass 255 and end. Each true adds 1, and
    // because values beyond the named kinds are counted as well, a stray true among them would
    // also change the total.
    int count = 0;
    for (uint32_t kind = 0; kind <= 255; ++kind)
        count += isAnimatableProperty(static_cast<KeyKind>(kind));
    EXPECT_EQ(count, 86);
    EXPECT_TRUE(isAnimatableProperty(KeyKind::All));
    EXPECT_TRUE(isAnimatableProperty(KeyKind::D));
    EXPECT_TRUE(isAnimatableProperty(KeyKind::Flex));
    EXPECT_FALSE(isAnimatableProperty(KeyKind::Direction));
    EXPECT_FALSE(isAnimatableProperty(KeyKind::TransitionProperty));
    EXPECT_FALSE(isAnimatableProperty(KeyKind::Custom));
    EXPECT_FALSE(isAnimatableProperty(KeyKind::None));
}

// Unit names match in lower case only: "khz" is found, "KHZ" and "Hz" are not. "%" is one-way:
// Percentage prints as "%", but looking "%" up gives None.
TEST(CSSNameTables, Units)
{
    struct Case {
        const char* text;
        CSSUnit expected;
    } cases[] = {
        { "khz", CSSUnit::Khz }, { "s", CSSUnit::S }, { "fr", CSSUnit::Fr }, { "vmin", CSSUnit::Vmin },
        { "px", CSSUnit::Px }, { "dpcm", CSSUnit::Dpcm }, { "KHZ", CSSUnit::None }, { "%", CSSUnit::None },
        { "vmax2", CSSUnit::None }, { "PX", CSSUnit::None }, { "Hz", CSSUnit::None }, { "q", CSSUnit::None },
        { "x", CSSUnit::None }, { "", CSSUnit::None },
    };
    for (const Case& c : cases)
        EXPECT_EQ(cssUnitFromName(c.text, static_cast<uint32_t>(std::strlen(c.text))), c.expected) << c.text;
    EXPECT_STREQ(cssUnitName(CSSUnit::Percentage), "%");
    EXPECT_STREQ(cssUnitName(CSSUnit::Em), "em");
    EXPECT_STREQ(cssUnitName(CSSUnit::Fr), "fr");
    EXPECT_STREQ(cssUnitName(CSSUnit::Unused), "");
    EXPECT_STREQ(cssUnitName(CSSUnit::None), "");
    EXPECT_STREQ(cssUnitName(30), "");
    // Every unit with a text finds its way back.
    for (uint32_t unit = 3; unit <= 29; ++unit) {
        const char* text = cssUnitName(unit);
        // A unit without a text would look up as None and fail the comparison, so it is passed
        // over.
        if (*text) {
            EXPECT_EQ(static_cast<uint32_t>(cssUnitFromName(text, static_cast<uint32_t>(std::strlen(text)))), unit);
        }
    }
}

TEST(CSSNameTables, PairLayoutAndPayloads)
{
    CSSStyleValuePair pair;
    EXPECT_EQ(pair.keyKind, 0);
    EXPECT_EQ(pair.valueKind, CSSStyleValuePair::kNone);
    EXPECT_EQ(pair.secondaryValueKind, CSSStyleValuePair::kNone);
    EXPECT_EQ(pair.important, 0);
    EXPECT_EQ(pair.value, 0u);
    pair.valueKind = CSSStyleValuePair::kPercentage;
    pair.setFloatValue(0.5f);
    EXPECT_FLOAT_EQ(pair.floatValue(), 0.5f);
    // The payload is wider than 32 bits, and storing a float must leave the upper half zero.
    EXPECT_EQ(pair.value >> 32, 0u);
    // The integer replaces the float in the same field, and its sign has to survive the trip
    // through the unsigned payload.
    pair.setIntValue(-12);
    EXPECT_EQ(pair.intValue(), -12);
    // An enumerator inserted ahead of either of these shifts its number and fails here.
    EXPECT_EQ(CSSStyleValuePair::kStrokeLineJoin, 95);
    EXPECT_EQ(CSSStyleValuePair::kVariableReference, 89);
    EXPECT_TRUE(CSSStyleValuePair::valueKindHoldsObject(CSSStyleValuePair::kValueList));
    EXPECT_FALSE(CSSStyleValuePair::valueKindHoldsObject(CSSStyleValuePair::kIdentifier));
}

TEST(CSSNameTables, Keywords)
{
    auto find = [](CSSStyleValuePair::ValueKind kind, const char* word) {
        return findCSSKeyword(kind, word, std::strlen(word));
    };
    // The search returns a pointer that is null for an unknown word, so this stops the test before
    // the next line follows it.
    ASSERT_TRUE(find(CSSStyleValuePair::kWhiteSpace, "pre-wrap"));
    EXPECT_EQ(find(CSSStyleValuePair::kWhiteSpace, "pre-wrap")->value, 6u);
    EXPECT_FALSE(find(CSSStyleValuePair::kWhiteSpace, "break-spaces"));
    EXPECT_EQ(find(CSSStyleValuePair::kDisplay, "none")->value, 21u);
    EXPECT_EQ(find(CSSStyleValuePair::kTextAlign, "-moz-center")->value, 5u);
    // A word can be found and still be marked as refused, so a caller has to look at the flag as
    // well as at the pointer.
    EXPECT_TRUE(find(CSSStyleValuePair::kWordBreak, "break-word")->refused);
    EXPECT_FALSE(find(CSSStyleValuePair::kWordBreak, "keep-all")->refused);
    EXPECT_FALSE(find(CSSStyleValuePair::kTextAlign, "CENTER"));
    EXPECT_EQ(find(CSSStyleValuePair::kFontWeight, "900")->value, 12u);
    EXPECT_FALSE(find(CSSStyleValuePair::kLength, "auto"));
    // Several spellings can share one value: "-moz-center" is read as 5, and 5 is written as
    // "-webkit-center". Reading and writing a keyword therefore need not give back the same text.
    EXPECT_STREQ(cssKeywordName(CSSStyleValuePair::kTextAlign, 5), "-webkit-center");
    EXPECT_STREQ(cssKeywordName(CSSStyleValuePair::kBorderStyle, 9), "ridge");
    // Past the last keyword the answer is null, unlike cssUnitName, which gives an empty string.
    EXPECT_EQ(cssKeywordName(CSSStyleValuePair::kBorderStyle, 10), nullptr);
}

TEST(CSSNameTables, NamedColors)
{
    VexaTest::initializeCollectorForTests();
    struct Case {
        const char* name;
        uint32_t index;
    } cases[] = {
        { "black", 0 }, { "red", 5 }, { "orange", 16 }, { "aliceblue", 17 }, { "gray", 2 }, { "grey", 67 },
        { "aqua", 15 }, { "cyan", 34 }, { "fuchsia", 7 }, { "magenta", 95 }, { "yellowgreen", 146 },
        { "rebeccapurple", 147 }, { "transparent", 148 },
    };
    for (const Case& c : cases) {
        // 999 matches no expected index, so a lookup that reports success without writing the
        // index is caught.
        uint32_t index = 999;
        EXPECT_TRUE(namedColorFromName(c.name, std::strlen(c.name), index)) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
        // Aliases have an index each, so "grey" (67) comes back as "grey" and not as "gray" (2),
        // although both give the same colour.
        EXPECT_STREQ(namedColorName(c.index), c.name);
    }
    // A failed lookup must leave the caller's variable alone; one variable serves all five
    // failures, so a single write would show.
    uint32_t untouched = 999;
    for (const char* name : { "Red", "currentcolor", "", "reds", "rebeccapurplex" })
        EXPECT_FALSE(namedColorFromName(name, std::strlen(name), untouched)) << name;
    EXPECT_EQ(untouched, 999u);
    EXPECT_EQ(namedColorToColor(2), namedColorToColor(67));
    EXPECT_EQ(namedColorToColor(15), namedColorToColor(34));
    EXPECT_EQ(namedColorToColor(16), Color(255, 165, 0, 255));
    EXPECT_EQ(namedColorToColor(147), Color(102, 51, 153, 255));
    // The packed form keeps alpha in the top byte: transparent is 0, while opaque black is
    // 0xff000000.
    EXPECT_EQ(namedColorToColor(148).rgba(), 0u);
    EXPECT_EQ(namedColorToColor(0).rgba(), 0xff000000u);
    EXPECT_TRUE(namedColorToString(149)->equals("currentColor"));
    EXPECT_TRUE(namedColorToString(5)->equals("red"));
    // Index 149 has the text "currentColor" but no fixed colour, so callers must deal with it
    // before they convert.
    EXPECT_DEATH(namedColorToColor(149), "");
}

TEST(CSSNameTables, MediaFeaturesAndPseudoNames)
{
    EXPECT_EQ(cssMediaFeatureFromName("min-width", 9), 13u);
    // Media feature names ignore case, unlike the property and unit names above.
    EXPECT_EQ(cssMediaFeatureFromName("MIN-Width", 9), 13u);
    EXPECT_EQ(cssMediaFeatureFromName("update", 6), 42u);
    EXPECT_EQ(cssMediaFeatureFromName("widths", 6), 0u);
    EXPECT_EQ(cssMediaFeature(7).value, CSSMediaFeatureValue::Keyword);
    EXPECT_STREQ(cssMediaFeature(7).keywords[1], "landscape");
    // The keyword list ends with a null pointer, which is how a reader finds its length.
    EXPECT_EQ(cssMediaFeature(7).keywords[2], nullptr);
    EXPECT_FALSE(cssMediaFeature(2).acceptsNoValue);
    EXPECT_EQ(cssMediaFeature(32).value, CSSMediaFeatureValue::ZeroOrOne);
    EXPECT_STREQ(cssMediaFeature(99).name, "");

    EXPECT_EQ(cssPseudoIdFromName("hover", 5), 25u);
    // A functional pseudo-class is looked up with its opening parenthesis, counted in the length.
    // Without it, "nth-child" is unknown and gives 0.
    EXPECT_EQ(cssPseudoIdFromName("nth-child(", 10), 35u);
    EXPECT_EQ(cssPseudoIdFromName("nth-child", 9), 0u);
    EXPECT_EQ(cssPseudoIdFromName("fullscreen", 10), 64u);
    EXPECT_EQ(cssPseudoName(52).kind, CSSPseudoName::Element);
    EXPECT_FALSE(cssPseudoName(52).alsoAfterOneColon);
    EXPECT_TRUE(cssPseudoName(4).alsoAfterOneColon);
    EXPECT_EQ(cssPseudoName(1).kind, CSSPseudoName::Class);
}
