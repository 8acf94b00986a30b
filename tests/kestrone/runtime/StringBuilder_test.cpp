/*
 * Checks how StringBuilder collects appended text and turns it into one string. Appends either
 * become pieces that refer to their source or are copied into runs, and finalize joins them in
 * order, picks the narrowest width and the string class, and resets the builder. The tests
 * therefore use one builder for several results. They compare against text built in parallel with
 * the standard library, and end with the length limit, which is reported by a thrown error.
 */
#include "RuntimeTestSupport.h"

#include "runtime/ErrorObject.h"
#include "runtime/RopeString.h"
#include "runtime/StringBuilder.h"
#include "runtime/StringKinds.h"

#include <gc.h>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

TEST_F(RuntimeTest, BuilderKeepsPieceOrderPastTheInlinePieces)
{
    // Units past 8 bits are pieces of their own.
    StringBuilder builder;
    std::u16string expected;
    for (int i = 0; i < 30; i++) {
        char16_t unit = static_cast<char16_t>(0x100 + i % 26);
        builder.appendChar(unit);
        expected.push_back(unit);
    }
    // 30 pieces less the 6 that overflow leaves 24 held inline, so the loop covers both stores and
    // the step between them.
    EXPECT_EQ(builder.overflowCount(), 6u);
    String* result = builder.finalize(nullptr);
    EXPECT_EQ(units(result), expected);
    EXPECT_EQ(builder.length(), 0u) << "finalize resets the builder";
    EXPECT_EQ(builder.pieceCount(), 0u);
}

TEST_F(RuntimeTest, BuilderCopiesShortNarrowAppendsIntoRuns)
{
    // A join of many short strings: runs of copied units, not a piece each,
    // interleaved in order with the long ranges that stay pieces.
    StringBuilder builder;
    std::string expected;
    String* longText = ascii(std::string(100, 'L'));
    for (int i = 0; i < 100000; i++) {
        std::string item = std::to_string(i);
        builder.appendString(ascii(item));
        builder.appendChar(',');
        expected += item + ",";
        // True for i = 0, 20000, 40000, 60000 and 80000, which places five long ranges among the
        // short ones.
        if (i % 20000 == 0) {
            builder.appendString(longText);
            expected += std::string(100, 'L');
        }
    }
    // There are 200005 appends here, so a limit of 40 fails at once if short ones stop being
    // merged into runs.
    EXPECT_LT(builder.pieceCount(), 40u);
    EXPECT_EQ(builder.length(), expected.size());
    EXPECT_EQ(builder.finalize(nullptr)->toUTF8StdString(), expected);
}

TEST_F(RuntimeTest, BuilderRunsCrossFromItsOwnChunkToAllocatedOnes)
{
    // Copied runs fill the builder's own first chunk, then allocated ones;
    // a builder used again after finalize starts over in its own chunk.
    // A collection between the appends must not lose the allocated chunks.
    StringBuilder builder;
    for (size_t pieceLength : { size_t(1), size_t(7), size_t(30), size_t(32) }) {
        // The second round reuses the finalized builder with the letters shifted by one, so units
        // left over from the first round would show up as wrong text.
        for (int round = 0; round < 2; round++) {
            std::string expected;
            // Stops at the first total of at least 1200 units, for example 172 pieces of 7 units
            // (1204) or 38 pieces of 32 (1216).
            for (int i = 0; expected.size() < 1200; i++) {
                std::string piece(pieceLength, char('a' + (i + round) % 26));
                builder.appendString(ascii(piece));
                expected += piece;
                // By now 21 pieces are in, from 21 units at length 1 to 672 at length 32, so the
                // collection meets builders filled to different degrees.
                if (i == 20)
                    GC_gcollect();
            }
            EXPECT_EQ(builder.finalize(nullptr)->toUTF8StdString(), expected) << pieceLength << " " << round;
        }
    }
}

TEST_F(RuntimeTest, BuilderPicksTheNarrowestWidth)
{
    StringBuilder builder;
    // Only units 0 to 3 are taken; the range ends just after the accented letter, whose value 0xE9
    // still fits in 8 bits.
    builder.appendString(utf16(u"caf\u00E9 au lait"), 0, 4);
    builder.appendBytes(" noir");
    String* narrow = builder.finalize(nullptr);
    EXPECT_TRUE(narrow->has8BitContent()) << "16-bit source whose units all fit in 8 bits";
    EXPECT_EQ(narrow->toUTF8StdString(), "caf\xC3\xA9 noir");

    builder.appendBytes("bytes ");
    // 0x100 is the first unit that 8 bits cannot hold, and this one unit makes the whole result
    // 16-bit, including the narrow text around it.
    builder.appendChar(0x100);
    builder.appendString(ascii("latin"));
    String* wide = builder.finalize(nullptr);
    EXPECT_FALSE(wide->has8BitContent());
    EXPECT_EQ(units(wide), u"bytes \u0100latin");
    EXPECT_EQ(wide->utf16Data()[wide->length()], 0) << "NUL after the last unit";
}

TEST_F(RuntimeTest, BuilderResultKinds)
{
    StringBuilder builder;
    builder.appendString(ascii(std::string(24, 'f')));
    // 24 units still get the class with a fixed length; the 25 units built below (20 + 4 + 1) get
    // a Latin1String.
    EXPECT_NE(dynamic_cast<FixedLengthLatin1String<24>*>(builder.finalize(nullptr)), nullptr);

    builder.appendString(ascii(std::string(20, 'l')));
    builder.appendString(RopeString::createRopeString(ascii("ro"), ascii("pe")));
    builder.appendBytes("!");
    String* latin1 = builder.finalize(nullptr);
    ASSERT_NE(dynamic_cast<Latin1String*>(latin1), nullptr);
    EXPECT_EQ(latin1->length(), 25u);
    EXPECT_EQ(static_cast<const char*>(latin1->bufferWord())[25], '\0');
}

TEST_F(RuntimeTest, BuilderLengthLimitNeedsAState)
{
    String* big = ascii(std::string(32, 'q'));
    // Joining the string to itself doubles its length each time, so half the limit is reached in
    // few steps.
    while (big->length() < String::maximumLength / 2)
        big = RopeString::createRopeString(big, big);
    StringBuilder builder;
    builder.appendString(big);
    builder.appendString(big);
    // The two halves add up to exactly the maximum, and this unit goes one past it. Appending does
    // not raise the error; finalize does.
    builder.appendChar('!');
    EXPECT_EQ(builder.length(), String::maximumLength + 1);
    try {
        builder.finalize(&state);
        FAIL() << "no error";
    } catch (const Value& thrown) {
        const KestroneTest::ThrownError error = describeThrown(thrown);
        EXPECT_EQ(error.code, ErrorCode::RangeError);
        EXPECT_EQ(error.message, "Invalid string length");
    }
    EXPECT_EQ(builder.length(), 0u) << "the builder is reset on the error path too";
}

} // namespace
