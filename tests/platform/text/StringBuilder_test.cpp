/*
 * Exercises StringBuilder, which gathers strings, ranges and code points as pieces and joins them
 * when finalized. The tests look at the character width of the result, at where pieces are kept as
 * their number grows, and at when a view can share its source in place of a copy. The fixture
 * initialises the collector before a test body creates strings.
 */
#include "platform/text/StringBuilder.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quendril;

namespace {

class StringBuilderTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// Reads the units through charAt, so strings of different storage width can be compared by value.
std::u32string unitsOf(const String* string)
{
    std::u32string units;
    for (size_t i = 0; i < string->length(); ++i)
        units.push_back(string->charAt(i));
    return units;
}

TEST_F(StringBuilderTest, EmptyBuilderGivesTheSharedEmptyString)
{
    StringBuilder builder;
    builder.appendString("", 0);
    // A range that ends where it starts adds no piece, just like the empty text above.
    builder.appendSubString(String::fromASCII("abc"), 2, 2);
    EXPECT_EQ(builder.pieceCount(), 0u);
    EXPECT_EQ(builder.finalize(), String::emptyString);
}

TEST_F(StringBuilderTest, ResultWidthFollowsThePieces)
{
    String* bmp = String::fromUTF32StdStringAsBMP(U"x\u00E9");
    String* del = String::fromASCII("\x7F", 1);
    struct Case {
        const char* name;
        void (*fill)(StringBuilder&, String* bmp, String* del);
        int charKind;
        std::u32string units;
    };
    // The pieces decide the width: 0xE9 after ASCII gives 16 bits, 0x1F600 gives 32. U+007F
    // depends on its route: a range holding it gives 16 bits, while the same value as a code point
    // stays at 8. A range counts by its own characters, so the "x" of a 16-bit string gives 8.
    const Case cases[] = {
        { "bytes and a code point", [](StringBuilder& b, String*, String*) {
             b.appendString("ab");
             b.appendChar(0xE9);
         },
            CharKind16, U"ab\u00E9" },
        { "range holding U+007F", [](StringBuilder& b, String*, String* del) { b.appendString(del); }, CharKind16, U"\x7F" },
        { "code point U+007F", [](StringBuilder& b, String*, String*) { b.appendChar(0x7F); }, CharKind8, U"\x7F" },
        { "astral then 16-bit range", [](StringBuilder& b, String* bmp, String*) {
             b.appendChar(0x1F600);
             b.appendString(bmp);
         },
            CharKind32, U"\U0001F600x\u00E9" },
        { "ASCII range of a 16-bit string", [](StringBuilder& b, String* bmp, String*) { b.appendSubString(bmp, 0, 1); }, CharKind8, U"x" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        StringBuilder builder;
        test.fill(builder, bmp, del);
        String* result = builder.finalize();
        EXPECT_EQ(result->bufferAccessData().charKind, test.charKind);
        EXPECT_EQ(unitsOf(result), test.units);
        EXPECT_TRUE(result->bufferAccessData().hasNullTerminatedBuffer);
        // Finalizing does not reset the builder.
        EXPECT_TRUE(builder.finalize()->equals(result));
    }
}

TEST_F(StringBuilderTest, PiecesBeyondTheInlineArrayGoToAGrowingOverflowArray)
{
    StringBuilder builder;
    std::string expected;
    // These 64 pieces just fill the inline array, so no overflow array exists yet.
    for (int i = 0; i < 64; ++i) {
        builder.appendChar('a' + i % 26);
        expected.push_back('a' + i % 26);
    }
    EXPECT_EQ(builder.overflowCapacity(), 0u);
    builder.appendChar('X');
    EXPECT_EQ(builder.overflowCapacity(), 2u);
    builder.appendChar('Y');
    EXPECT_EQ(builder.overflowCapacity(), 2u);
    // The third overflow piece finds the capacity of 2 used up and doubles it to 4.
    builder.appendChar('Z');
    EXPECT_EQ(builder.overflowCapacity(), 4u);
    expected += "XYZ";
    for (int i = 0; i < 200; ++i) {
        builder.appendString("-");
        expected.push_back('-');
    }
    // 64 + 3 + 200 = 267 pieces, 203 of them in the overflow array; doubling from 4 passes 128 and
    // stops at 256.
    EXPECT_EQ(builder.pieceCount(), 267u);
    EXPECT_EQ(builder.overflowCapacity(), 256u);
    EXPECT_EQ(builder.finalize()->toUTF8String(), expected);
}

TEST_F(StringBuilderTest, FinalizeToViewSharesASingleRange)
{
    String* source = String::fromASCII("hello world");
    StringBuilder single;
    single.appendSubString(source, 6, 11);
    StringView view = single.finalizeToView();
    EXPECT_EQ(view.source(), source);
    // The view points into the source's own bytes at offset 6, so nothing was copied.
    EXPECT_EQ(view.bufferAccessData().buffer, source->bufferAccessData().bytes() + 6);
    EXPECT_TRUE(view.equals("world"));

    StringBuilder two;
    two.appendSubString(source, 0, 5);
    two.appendChar('!');
    StringView joined = two.finalizeToView();
    // Two pieces have no common range to share, so a new string is built and the view covers it
    // from 0 to 5 + 1 = 6.
    EXPECT_NE(joined.source(), source);
    EXPECT_TRUE(joined.equals("hello!"));
    EXPECT_EQ(joined.start(), 0u);
    EXPECT_EQ(joined.end(), 6u);
}

} // namespace
