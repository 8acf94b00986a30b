/*
 * Checks how style values turn into text and layout lengths, and how small byte-string helpers
 * compare, split and trim. The value tests build a `CSSStyleValuePair` by hand, setting a kind tag
 * and then a payload that must match it, and pass it to a list or a converter. Converters report
 * success through their return value and deliver the result through an out parameter. The fixture
 * prepares the collector before each test body, ahead of the first string or list.
 */
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSTime.h"
#include "core/css/values/StyleTextHelpers.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quendril;

namespace {

class StyleTextHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// The payload is the string's address stored as an integer, so the kind tag is the only thing
// telling a reader to treat it as a `String` pointer.
CSSStyleValuePair plainString(const char* text)
{
    CSSStyleValuePair pair;
    pair.valueKind = CSSStyleValuePair::kPlainString;
    pair.value = reinterpret_cast<uintptr_t>(String::fromASCII(text));
    return pair;
}

} // namespace

TEST_F(StyleTextHelpersTest, ComputedValueListAppends)
{
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
    // Growth is pinned exactly: nothing is reserved at creation, the first append reserves 2
    // slots, and the third outgrows them and moves to 4.
    EXPECT_EQ(list->capacity(), 0u);
    list->appendTime(CSSTime(CSSTime::S, 1.5));
    EXPECT_EQ(list->capacity(), 2u);
    list->appendTime(CSSTime(CSSTime::Ms, 200));
    list->appendTime(CSSTime(CSSTime::S, 0));
    EXPECT_EQ(list->capacity(), 4u);
    // The expected text is built from `CSSTime`'s own output, so this pins the order and the
    // separator but not how a time is spelled.
    EXPECT_EQ(list->toString()->toUTF8String(),
        CSSTime(CSSTime::S, 1.5).toString()->toUTF8String() + ", " + CSSTime(CSSTime::Ms, 200).toString()->toUTF8String()
            + ", " + CSSTime(CSSTime::S, 0).toString()->toUTF8String());
    const CSSStyleValuePair& time = list->at(1);
    EXPECT_EQ(time.valueKind, CSSStyleValuePair::kTime);
    EXPECT_EQ(time.secondaryValueKind, CSSStyleValuePair::kNone);
    EXPECT_EQ(time.important, 0u);
    EXPECT_EQ(time.keyKind, 0u);
    // A list holding only times reports no heap pointers.
    EXPECT_EQ(list->heapPointers().count, 0u);

    CSSStyleValueList* numbers = CSSStyleValueList::create(CSSStyleValueList::Space);
    numbers->appendNumber(2.5f);
    EXPECT_EQ(numbers->at(0).valueKind, CSSStyleValuePair::kNumber);
    EXPECT_EQ(numbers->at(0).floatValue(), 2.5f);
}

TEST_F(StyleTextHelpersTest, ValueListsQuoteMembersWithSpaces)
{
    CSSStyleValueList* families = CSSStyleValueList::create(CSSStyleValueList::CommaSpaceQuoted);
    families->append(plainString("serif"));
    // The tab triggers quoting just as a space does, yet stays a raw tab in the output.
    families->append(plainString("Times New\tRoman"));
    // Names that would not read back as one name unquoted are quoted too,
    // and quotes inside are escaped.
    families->append(plainString("a,b"));
    families->append(plainString("a\"b c"));
    // Hyphens, digits and underscores inside a name do not force quotes.
    families->append(plainString("a-b_1"));
    EXPECT_EQ(families->toString()->toUTF8String(),
        "serif, \"Times New\tRoman\", \"a,b\", \"a\\\"b c\", a-b_1");
    CSSStyleValueList* slashed = CSSStyleValueList::create(CSSStyleValueList::SlashSpace);
    slashed->append(plainString("a"));
    slashed->append(plainString("b"));
    EXPECT_EQ(slashed->toString()->toUTF8String(), "a / b");
}

TEST_F(StyleTextHelpersTest, ClipRectanglesAndValuePairs)
{
    // A default-constructed `Length` prints as `auto`.
    ClipRectValue clip { Length(10, Length::Fixed), Length(), Length(30, Length::Fixed), Length(5, Length::Fixed) };
    EXPECT_EQ(clip.toString()->toUTF8String(), "rect(10px, auto, 30px, 5px)");

    CSSStyleValuePair length;
    length.valueKind = CSSStyleValuePair::kLength;
    // One CSS inch is 96 px, so the converter must resolve absolute units to pixels.
    length.value = CSSLength(CSSLength::In, 1).toPayload();
    EXPECT_EQ(lengthFromValuePair(length), Length(96, Length::Fixed));
    CSSStyleValuePair percentage;
    percentage.valueKind = CSSStyleValuePair::kPercentage;
    // Percentages travel as fractions: 0.25 must arrive as 0.25, not scaled to 25.
    percentage.setFloatValue(0.25f);
    EXPECT_EQ(lengthFromValuePair(percentage), Length(0.25f, Length::Percent));
}

TEST_F(StyleTextHelpersTest, PositionsAndSizes)
{
    // Keywords 1 and 4 map to fraction 0, 2 and 3 to 1, and 5 to 0.5; 9 must be refused.
    struct Case {
        uint32_t keyword;
        bool found;
        float fraction;
    } keywords[] = { { 1, true, 0 }, { 4, true, 0 }, { 2, true, 1 }, { 3, true, 1 }, { 5, true, 0.5f }, { 9, false, 0 } };
    for (const Case& c : keywords) {
        CSSStyleValuePair pair;
        pair.valueKind = CSSStyleValuePair::kPositionKeyword;
        pair.setKeywordValue(c.keyword);
        Length out;
        EXPECT_EQ(positionValueToLength(pair, out), c.found) << c.keyword;
        // The output is compared only on success; a refused keyword promises nothing about it.
        if (c.found) {
            EXPECT_EQ(out, Length(c.fraction, Length::Percent)) << c.keyword;
        }
    }
    CSSStyleValuePair length;
    length.valueKind = CSSStyleValuePair::kLength;
    length.value = CSSLength(CSSLength::Px, 7).toPayload();
    Length position;
    EXPECT_TRUE(positionValueToLength(length, position));
    EXPECT_EQ(position, Length(7, Length::Fixed));
    EXPECT_FALSE(positionValueToLength(plainString("x"), position));

    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    list->append(length);
    CSSStyleValuePair sizes;
    sizes.valueKind = CSSStyleValuePair::kValueList;
    // The pair holds the list's address, not a copy, so the later append to `list` is visible
    // through `sizes`.
    sizes.value = reinterpret_cast<uintptr_t>(list);
    LengthSize size;
    ASSERT_TRUE(sizeValueToLengthSize(sizes, size));
    EXPECT_EQ(size.width, Length(7, Length::Fixed));
    EXPECT_TRUE(size.height.isAuto());
    // An unusable second entry does not fail the conversion: the height is `auto`, as when the
    // entry is absent.
    list->append(plainString("bad"));
    ASSERT_TRUE(sizeValueToLengthSize(sizes, size));
    EXPECT_TRUE(size.height.isAuto());
    // A bare length is refused here, because the size must come wrapped in a value list.
    EXPECT_FALSE(sizeValueToLengthSize(length, size));
}

TEST_F(StyleTextHelpersTest, ByteStrings)
{
    EXPECT_TRUE(equalsASCII("auto", "auto"));
    EXPECT_FALSE(equalsASCII("Auto", "auto"));
    EXPECT_FALSE(equalsASCII("aut", "auto"));
    // The explicit length 5 keeps the trailing NUL in the string, so a comparison that stopped at
    // the NUL would wrongly match.
    EXPECT_FALSE(equalsASCII(std::string("auto\0", 5), "auto"));

    // Pieces always number one more than the separators: "a,,b" has two commas and gives three
    // pieces, and empty text gives one empty piece.
    struct Split {
        const char* text;
        std::vector<std::string> pieces;
    } splits[] = {
        { "a,,b", { "a", "", "b" } },
        { "", { "" } },
        { "abc", { "abc" } },
        { ",", { "", "" } },
    };
    for (const Split& s : splits)
        EXPECT_EQ(splitString(s.text, ','), s.pieces) << s.text;

    // Only the outer ASCII whitespace goes, including vertical tab and form feed. The bytes C2 A0
    // are a UTF-8 no-break space and must survive whole; dropping just one of them would leave
    // malformed text. The hex escapes end correctly because `y` and `z` are not hex digits.
    struct Strip {
        const char* text;
        const char* stripped;
    } strips[] = {
        { "\t  inner text \n", "inner text" },
        { "   ", "" },
        { "", "" },
        { "x", "x" },
        { "\x0b\x0cy\r", "y" },
        { "\xc2\xa0z\xc2\xa0", "\xc2\xa0z\xc2\xa0" },
    };
    for (const Strip& s : strips)
        EXPECT_EQ(stripWhitespace(s.text), s.stripped) << s.text;
}
