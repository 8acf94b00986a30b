/*
 * Feeds CSS value text to the value readers and checks both the verdict, accepted or refused, and
 * what an accepted value became. Most checks are tables of rows: a row is parsed into a
 * CSSStyleValuePair and the text written from that pair is compared with the expected one. The
 * same values enter by different routes: straight into a reader, through a CSSStyleDeclaration,
 * through the longhand dispatcher, or through entry points that take a token list. Where the text
 * cannot tell two stored forms apart, the tests look at the kind and number inside the pair.
 */
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/QuietUnsupportedPropertyWarnings.h"
#include "core/css/values/StyleValueParsers.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Quendril;

namespace {

class StyleValueParsersTest : public ::testing::Test {
protected:
    // Runs before each test body, since the bodies create strings, lists and declarations that
    // live on the collected heap.
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// Compares values by what they write. Call it only for an accepted pair; the result of toString is
// used without a null check.
std::string text(const CSSStyleValuePair& pair)
{
    return CSSStyleValuePair::toString(pair)->toUTF8String();
}

// The stored text of one property after setting value, or "refused".
std::string setAndRead(const char* property, const char* value)
{
    // A new declaration for every call means that a value set by an earlier row can never be read
    // back by a later one.
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    auto key = CSSStyleDeclaration::lookupKeyKind(property, std::strlen(property));
    if (!declaration->setPropertyInternal(key, value, std::strlen(value), false))
        return "refused";
    // Reads the text from what was stored, not from the input, so normalisation shows: caret-color
    // set to auto comes back as currentColor.
    return declaration->getPropertyValueInternal(key)->toUTF8String();
}

} // namespace

TEST_F(StyleValueParsersTest, LengthReader)
{
    // The flags decide which forms a word may take: "-1px" is refused with 0 and accepted with
    // kAllowNegative. A zero needs no unit, while 5 does, and 12 with kAllowUnitless becomes 12px.
    // The whole word must be used up, so "10px%" fails even when percentages are allowed. 1e39px
    // is refused because 1e39 exceeds the largest float, about 3.4e38.
    struct Case {
        const char* word;
        uint32_t flags;
        const char* expected; // null: refused
    } cases[] = {
        { "0", 0, "0px" },
        { "5", 0, nullptr },
        { "-1px", 0, nullptr },
        { "-1px", kAllowNegative, "-1px" },
        { "1e2px", 0, "100px" },
        { "10%", 0, nullptr },
        { "10PX", 0, nullptr },
        { "10px5", 0, nullptr },
        { "10px%", kAllowPercentage, nullptr },
        { "50%", kAllowPercentage, "50%" },
        { "50%x", kAllowPercentage, nullptr },
        { "12", kAllowUnitless, "12px" },
        { "auto", kAllowAuto, "auto" },
        { "auto", 0, nullptr },
        { "none", kAllowNone, "none" },
        { "1.5em", 0, "1.5em" },
        { "2vmin", 0, "2vmin" },
        { "3q", 0, nullptr },
        { ".5rem", 0, "0.5rem" },
        { "1e39px", 0, nullptr },
        { "1e400px", 0, nullptr },
        { "px", 0, nullptr },
        { "", 0, nullptr },
        { "calc(1px + 2%)", kAllowPercentage, "calc(1px + 2%)" },
        { "calc(auto)", kAllowAuto, nullptr },
    };
    for (const Case& c : cases) {
        CSSStyleValuePair pair;
        bool accepted = updateValueLength(pair, c.word, c.flags);
        // An assertion, not an expectation: a wrong verdict ends the test here, before the pair or
        // the expected text is used.
        ASSERT_EQ(accepted, c.expected != nullptr) << c.word;
        // Refused rows have a null expected text, which must not be compared with a std::string.
        if (accepted) {
            EXPECT_EQ(text(pair), c.expected) << c.word;
        }
    }
    CSSStyleValuePair half;
    ASSERT_TRUE(updateValueLength(half, "50%", kAllowPercentage));
    EXPECT_EQ(half.valueKind, CSSStyleValuePair::kPercentage);
    // Percentages are stored as fractions, so 50% is kept as 0.5. The text "50%" alone would not
    // show this.
    EXPECT_FLOAT_EQ(half.floatValue(), 0.5f);
}

TEST_F(StyleValueParsersTest, LonghandValues)
{
    // Integers and floats treat overflow differently: z-index clamps a huge number to 2147483647
    // or -2147483648, but opacity refuses 1e39. Some accepted words come back as another one, for
    // instance -moz-center as -webkit-center and outline-style auto as solid. The same input may
    // pass for one property and fail for another: "-1px" suits letter-spacing but not padding-top.
    struct Case {
        const char* property;
        const char* value;
        const char* expected;
    } cases[] = {
        { "white-space", "pre-wrap", "pre-wrap" },
        { "white-space", "break-spaces", "refused" },
        { "display", "inline-flex", "inline-flex" },
        { "display", "none", "none" },
        { "display", "contents", "refused" },
        { "display", "-webkit-box", "refused" },
        { "display", "block block", "refused" },
        { "text-decoration-style", "solid", "solid" },
        { "text-decoration-style", "dashed", "refused" },
        { "word-break", "keep-all", "keep-all" },
        { "word-break", "break-word", "refused" },
        { "resize", "both", "refused" },
        { "text-align", "-webkit-center", "-webkit-center" },
        { "text-align", "-moz-center", "-webkit-center" },
        { "text-align", "justify", "refused" },
        { "text-align", "CENTER", "center" },
        { "opacity", "1.5", "1.5" },
        { "opacity", "-1", "-1" },
        { "opacity", "1e-1", "0.1" },
        { "opacity", "50%", "refused" },
        // Numbers beyond the float range are refused, not read as infinity.
        { "opacity", "1e39", "refused" },
        { "opacity", "-1e39", "refused" },
        { "flex-grow", "1e400", "refused" },
        { "opacity", "3e38", "3e+38" },
        { "width", "1e39px", "refused" },
        { "width", "calc(1e39 * 1px)", "refused" },
        { "width", "calc(1px / 1e39)", "refused" },
        { "width", "calc(2 * 1px)", "calc(2 * 1px)" },
        { "flex-grow", "-1", "refused" },
        { "z-index", "-12", "-12" },
        { "z-index", "+7", "7" },
        { "z-index", "1.5", "refused" },
        { "z-index", "3px", "refused" },
        { "z-index", "-", "refused" },
        { "z-index", "auto", "auto" },
        { "z-index", "99999999999999999999999", "2147483647" },
        { "z-index", "-99999999999999999999999", "-2147483648" },
        { "order", "-3", "-3" },
        { "order", "auto", "refused" },
        { "vertical-align", "-2px", "-2px" },
        { "vertical-align", "middle", "middle" },
        { "hyphens", "manual", "refused" },
        { "hyphens", "auto", "auto" },
        { "user-select", "none", "none" },
        { "letter-spacing", "normal", "normal" },
        { "letter-spacing", "-1px", "-1px" },
        { "column-gap", "normal", "normal" },
        { "padding-top", "-1px", "refused" },
        { "padding-top", "10%", "10%" },
        { "margin-left", "auto", "auto" },
        { "margin-left", "-5%", "-5%" },
        { "caret-color", "auto", "currentColor" },
        { "caret-color", "transparent", "rgba(0, 0, 0, 0)" },
        { "caret-color", "red blue", "refused" },
        { "color", "currentcolor", "currentColor" },
        { "color", "#ff0000", "rgb(255, 0, 0)" },
        { "color", "bogus", "refused" },
        { "outline-style", "auto", "solid" },
        { "border-top-style", "groove", "groove" },
        { "border-top-width", "thick", "thick" },
        { "border-top-width", "10%", "refused" },
        { "border-top-width", "calc(1px + 2px)", "refused" },
        { "border-top-width", "0", "0px" },
        { "border-top-left-radius", "10px 20%", "10px 20%" },
        { "border-top-left-radius", "1px 2px 3px", "refused" },
        { "border-top-left-radius", "-5px", "refused" },
        { "border-top-left-radius", "inherit 3px", "inherit 3px" },
        { "outline-offset", "-2px", "-2px" },
        { "text-indent", "5%", "5%" },
        { "stroke-width", "3", "3px" },
        { "width", "calc(100% - 10px)", "calc(100% - 10px)" },
        { "width", "fit-content", "fit-content" },
        { "width", "none", "refused" },
        { "max-width", "none", "none" },
        { "color", "inherit", "inherit" },
        { "color", "unset", "unset" },
        { "all", "red", "refused" },
        { "all", "initial", "initial" },
    };
    // An expectation lets the remaining rows run after a mismatch, and the message names the
    // property and value that failed.
    for (const Case& c : cases)
        EXPECT_EQ(setAndRead(c.property, c.value), c.expected) << c.property << ": " << c.value;
}

TEST_F(StyleValueParsersTest, RadiusListAndStoredKinds)
{
    CSSValueTokenList words;
    // The 8 is the byte length of "10px 20%", and the 1 is the length of the "," text. White space
    // splits the value into two words.
    tokenizeCSSValue(words, "10px 20%", 8, ",", 1, false, false);
    CSSStyleValuePair pair;
    ASSERT_TRUE(updateValueBorderRadius(pair, words));
    // The kind must be settled first, because it decides whether the number in the pair may be
    // read as a list address.
    ASSERT_EQ(pair.valueKind, CSSStyleValuePair::kValueList);
    auto* list = reinterpret_cast<CSSStyleValueList*>(static_cast<uintptr_t>(pair.value));
    // Guards the indexed reads that follow, which need two members.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->at(0).valueKind, CSSStyleValuePair::kLength);
    // The second radius, 20%, is held as the fraction 0.2, just like a percentage outside a list.
    EXPECT_FLOAT_EQ(list->at(1).floatValue(), 0.2f);

    CSSStyleValuePair style;
    ASSERT_TRUE(updateValueBorderStyle(style, "auto"));
    EXPECT_EQ(style.valueKind, CSSStyleValuePair::kBorderStyle);
    // The keyword is kept as a number within the list of its own kind. The number 2 stands for
    // auto here and for thick in the border width below, so it means nothing without valueKind.
    EXPECT_EQ(style.keywordValue(), 2u);
    CSSStyleValuePair width;
    ASSERT_TRUE(updateValueBorderWidth(width, "thick"));
    EXPECT_EQ(width.keywordValue(), 2u);
    CSSStyleValuePair white;
    ASSERT_TRUE(updateValueKeyword(white, CSSStyleValuePair::kWhiteSpace, "normal"));
    EXPECT_EQ(white.keywordValue(), 5u);
}

TEST_F(StyleValueParsersTest, DispatcherMessages)
{
    // Must exist before the calls whose log lines are checked.
    VexaTest::LogCapture log;
    CSSValueTokenList words;
    words.append("pointer", 7);
    CSSStyleValuePair pair;
    // The word is accepted although the property is reported as unsupported; the return value and
    // the warning are independent.
    EXPECT_TRUE(updateValueForAttributeBasic(pair, nullptr, CSSStyleValuePair::KeyKind::Cursor, words));
    auto cursor = log.linesContaining("Unsupported css property: cursor");
    // Exactly one warning is wanted, and the index below needs at least one.
    ASSERT_EQ(cursor.size(), 1u);
    // The file field names the source file that warns.
    EXPECT_NE(cursor[0].message.find("StyleValueParsers.cpp: updateValueCursor("), std::string::npos) << cursor[0].message;
    // The built-in sheet parses under a quiet scope: no warning there.
    log.clear();
    {
        // The braces limit the life of this object, and with it the silence, to the one call
        // below. The return value must stay true while the warning is held back.
        Quendril::QuietUnsupportedPropertyWarnings quiet;
        EXPECT_TRUE(updateValueForAttributeBasic(pair, nullptr, CSSStyleValuePair::KeyKind::Cursor, words));
    }
    EXPECT_TRUE(log.linesContaining("Unsupported css property").empty());
    // Border has no parser row of its own in this dispatcher, so the call is refused whatever the
    // words are, and it logs a different message.
    EXPECT_FALSE(updateValueForAttributeBasic(pair, nullptr, CSSStyleValuePair::KeyKind::Border, words));
    auto lines = log.linesContaining("keykind is not attribute basic.");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, 5);
    EXPECT_NE(lines[0].message.find("Style: updateValueForAttributeBasic("), std::string::npos);
}

TEST_F(StyleValueParsersTest, UrlReader)
{
    // An empty address is a valid result, distinct from a refusal, which is why the table uses ""
    // and null separately. Without quotes, leading white space is dropped and trailing white space
    // kept: "url( a )" gives "a ". With quotes, space after the closing quote is tolerated. Text
    // after the bracket, or a space before it, refuses the word.
    struct Case {
        const char* word;
        const char* address; // null: refused
    } cases[] = {
        { "url(a.png)", "a.png" },
        { "url(\"a b\")", "a b" },
        { "url('x')", "x" },
        { "url( a )", "a " },
        { "url()", "" },
        { "url(\"\")", "" },
        { "url('a\\')", "a" },
        { "url(\"a\" )", "a" },
        { "url(a)b", nullptr },
        { "url (a)", nullptr },
        { "uri(a)", nullptr },
        { "url(a", nullptr },
    };
    for (const Case& c : cases) {
        CSSStyleValuePair pair;
        bool accepted = updateValueURL(c.word, pair);
        ASSERT_EQ(accepted, c.address != nullptr) << c.word;
        if (accepted) {
            // Compares the stored string itself; the written text would add url() and quotes
            // around it.
            EXPECT_EQ(reinterpret_cast<String*>(static_cast<uintptr_t>(pair.value))->toUTF8String(), c.address) << c.word;
        }
    }
}

TEST_F(StyleValueParsersTest, PresentationalEntryPointsTakeOneWord)
{
    using EntryPoint = bool (*)(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
    struct Case {
        // The entry points share one signature, so a single loop can drive them. They differ in
        // what they let through: -0.5 passes updateValueNumberFromTokens but not
        // updateValueNumberFromTokens2, and -1px passes the margin one but not the padding one.
        EntryPoint entry;
        const char* words;
        const char* expected; // null: refused
    } cases[] = {
        { updateValueColorFromTokens, "red", "red" },
        { updateValueColorFromTokens, "red blue", nullptr },
        { updateValueBorderStyleFromTokens, "dotted", "dotted" },
        { updateValueBorderWidthFromTokens, "2px", "2px" },
        { updateValueMarginFromTokens, "auto", "auto" },
        { updateValueMarginFromTokens, "-1px", "-1px" },
        { updateValuePaddingFromTokens, "-1px", nullptr },
        { updateValueSingleTime, "2s", "2s" },
        { updateValueStrokeWidthFromTokens, "2", "2px" },
        { updateValueDisplayFromTokens, "table-cell", "table-cell" },
        { updateValueLengthFromWord, "5%", "5%" },
        { updateValueClipPathFromTokens, "url(#clip)", "url(\"#clip\")" },
        { updateValueFillRuleFromTokens, "evenodd", "evenodd" },
        { updateValueLineCapFromTokens, "square", "square" },
        { updateValueLineJoinFromTokens, "bevel", "bevel" },
        { updateValueNumberFromTokens, "-0.5", "-0.5" },
        { updateValueNumberFromTokens2, "-0.5", nullptr },
        { updateValueNumberFromTokens16, "4", "4" },
    };
    for (const Case& c : cases) {
        CSSValueTokenList words;
        // Splitting happens here, so "red blue" reaches the entry point as two words and is
        // refused for that reason.
        tokenizeCSSValue(words, c.words, std::strlen(c.words), ",", 1, false, false);
        CSSStyleValuePair pair;
        bool accepted = c.entry(pair, nullptr, words);
        ASSERT_EQ(accepted, c.expected != nullptr) << c.words;
        if (accepted) {
            EXPECT_EQ(text(pair), c.expected) << c.words;
        }
    }
}
