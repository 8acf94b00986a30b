#include "core/util/SegmentedTextInput.h"

#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace Quendril;

namespace {

class SegmentedTextInputTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

String* ascii(const char* text)
{
    return String::fromASCII(text);
}

// Reads everything left, advancing with line counting.
std::u32string readAll(SegmentedTextInput& input)
{
    std::u32string out;
    while (!input.isEmpty()) {
        out.push_back(input.currentChar());
        input.advanceCountingLines();
    }
    return out;
}

TEST_F(SegmentedTextInputTest, ReadsAStringAndBecomesExhausted)
{
    SegmentedTextInput input(ascii("ab"));
    EXPECT_EQ(input.currentChar(), U'a');
    EXPECT_EQ(input.length(), 2u);
    EXPECT_EQ(input.fastPath(), SegmentedTextInput::FastPath8BitCountingLines);
    input.advance();
    EXPECT_EQ(input.currentChar(), U'b');
    EXPECT_EQ(input.length(), 1u);
    EXPECT_EQ(input.fastPath(), SegmentedTextInput::FastPathNone);
    EXPECT_TRUE(input.advanceHandler() == &SegmentedTextInput::advanceSlowCase);
    input.advance();
    EXPECT_EQ(input.currentChar(), 0u);
    EXPECT_EQ(input.length(), 0u);
    EXPECT_TRUE(input.isEmpty());
    EXPECT_TRUE(input.advanceHandler() == &SegmentedTextInput::advanceEmpty);
    input.advance();
    EXPECT_EQ(input.currentChar(), 0u);

    input.append(ascii("cd"));
    EXPECT_FALSE(input.isEmpty());
    EXPECT_EQ(input.currentChar(), U'c');
    EXPECT_EQ(readAll(input), U"cd");
    EXPECT_EQ(input.consumedCount(), 4);
}

TEST_F(SegmentedTextInputTest, EmptyAndOneCharacterStrings)
{
    SegmentedTextInput empty(String::emptyString);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.currentChar(), 0u);
    SegmentedTextInput one(ascii("x"));
    EXPECT_FALSE(one.isEmpty());
    EXPECT_EQ(one.fastPath(), SegmentedTextInput::FastPathNone);
    EXPECT_EQ(readAll(one), U"x");
}

TEST_F(SegmentedTextInputTest, PushedBackCharactersComeFirstInOrder)
{
    SegmentedTextInput input(ascii("yz"));
    input.pushBack('x');
    EXPECT_EQ(input.currentChar(), U'x');
    EXPECT_EQ(input.length(), 3u);
    EXPECT_EQ(readAll(input), U"xyz");

    SegmentedTextInput two(ascii("yz"));
    two.pushBack('x');
    two.pushBack('w');
    EXPECT_EQ(readAll(two), U"xwyz");
}

TEST_F(SegmentedTextInputTest, UnreadGivesCharactersBackInOrderAcrossSegments)
{
    // Each count uses a different path: one or two push-back slots, or a
    // prepended segment; the last row starts with a character pushed back.
    for (const char* consumed : { "a", "ab", "abc", "abcdef" }) {
        for (bool pushedBefore : { false, true }) {
            SegmentedTextInput input(ascii("12"));
            input.append(ascii("34"));
            input.append(ascii("5"));
            if (pushedBefore)
                input.pushBack('0');
            UTF32String text;
            for (const char* p = consumed; *p; ++p)
                text.append(static_cast<char32_t>(*p));
            input.unread(text);
            std::u32string expected(consumed, consumed + std::char_traits<char>::length(consumed));
            expected += pushedBefore ? U"012345" : U"12345";
            EXPECT_EQ(readAll(input), expected) << consumed << " " << pushedBefore;
        }
    }
    // Characters consumed across a segment boundary go back before the rest.
    SegmentedTextInput input(ascii("ab"));
    input.append(ascii("cd"));
    UTF32String taken;
    for (int i = 0; i < 3; ++i) {
        taken.append(input.currentChar());
        input.advance();
    }
    EXPECT_EQ(input.currentChar(), U'd');
    input.unread(taken);
    EXPECT_EQ(readAll(input), U"abcd");
}

TEST_F(SegmentedTextInputTest, PrependPutsTextBeforeTheRestAndLowersTheCount)
{
    SegmentedTextInput input(ascii("xyz"));
    input.advance();
    input.advance();
    EXPECT_EQ(input.consumedCount(), 2);
    input.prepend(ascii("pq"));
    EXPECT_EQ(input.currentChar(), U'p');
    EXPECT_EQ(input.consumedCount(), 0);
    EXPECT_EQ(readAll(input), U"pqz");
    EXPECT_EQ(input.consumedCount(), 3);
}

TEST_F(SegmentedTextInputTest, CountsLinesAndColumns)
{
    SegmentedTextInput input(ascii("ab\nk"));
    for (int i = 0; i < 3; ++i)
        input.advanceCountingLines();
    EXPECT_EQ(input.currentChar(), U'k');
    EXPECT_EQ(input.currentLine(), 1);
    EXPECT_EQ(input.currentColumn(), 0);

    // A line feed at the end of a segment, in a wide segment, and after the
    // input ran dry and was refilled.
    SegmentedTextInput segments(ascii("a\n"));
    segments.append(String::fromUTF32StdStringAsBMP(U"\u00E9\nb"));
    EXPECT_EQ(readAll(segments), U"a\n\u00E9\nb");
    EXPECT_EQ(segments.currentLine(), 2);
    EXPECT_EQ(segments.currentColumn(), 1);
    segments.append(ascii("\ncd"));
    segments.advanceCountingLines();
    segments.advanceCountingLines();
    EXPECT_EQ(segments.currentLine(), 3);
    EXPECT_EQ(segments.currentColumn(), 1);

    // Plain advancing does not count.
    SegmentedTextInput plain(ascii("\n\nx"));
    plain.advance();
    plain.advance();
    EXPECT_EQ(plain.currentLine(), 0);
}

// Consuming 8-bit runs a stretch at a time leaves the input as consuming
// them a character at a time does: the same current character, line and
// column, short runs and long ones (looked through another way), line
// feeds first, last and in a row, and the switch off the inline step one
// character before the segment's end.
TEST_F(SegmentedTextInputTest, RunsCountLinesAsSingleSteps)
{
    std::string longLine(70, 'x');
    const std::string texts[] = { "ab\ncd\n\nef", "\nabc", "abc\n", "a" + longLine + "\n" + longLine + "\nz",
        longLine + longLine, "\n\n\n\n" };
    for (const std::string& text : texts) {
        for (size_t step : { 1, 2, 5, 40, 1000 }) {
            SegmentedTextInput byRuns(ascii(text.c_str()));
            SegmentedTextInput bySteps(ascii(text.c_str()));
            size_t available = 0;
            while (const LChar* run = byRuns.eightBitRun(available)) {
                ASSERT_EQ(static_cast<char32_t>(*run), byRuns.currentChar());
                size_t count = std::min(step, available);
                byRuns.advance8BitRun(count);
                for (size_t i = 0; i < count; ++i)
                    bySteps.advanceCountingLines();
                ASSERT_EQ(byRuns.currentChar(), bySteps.currentChar()) << text << " step " << step;
                ASSERT_EQ(byRuns.currentLine(), bySteps.currentLine()) << text << " step " << step;
                ASSERT_EQ(byRuns.currentColumn(), bySteps.currentColumn()) << text << " step " << step;
                ASSERT_EQ(byRuns.fastPath(), bySteps.fastPath()) << text << " step " << step;
            }
            // The last character is left to the ordinary step.
            EXPECT_EQ(byRuns.length(), 1u) << text;
            EXPECT_EQ(readAll(byRuns), readAll(bySteps));
            EXPECT_EQ(byRuns.currentLine(), bySteps.currentLine()) << text;
        }
    }
    // Wide text, and 8-bit text with a character pushed back, have no run.
    size_t available = 7;
    SegmentedTextInput wide(String::fromUTF32StdStringAsBMP(U"\u00E9ab"));
    EXPECT_EQ(wide.eightBitRun(available), nullptr);
    EXPECT_EQ(available, 0u);
    SegmentedTextInput pushed(ascii("abc"));
    pushed.pushBack('x');
    EXPECT_EQ(pushed.eightBitRun(available), nullptr);
}

// A look-ahead across a segment end gives its characters back; a line feed
// among them is counted when it is read again.
TEST_F(SegmentedTextInputTest, LookAheadKeepsTheLineCount)
{
    SegmentedTextInput whole(ascii("-\nx\ny"));
    SegmentedTextInput split(ascii("-"));
    split.append(ascii("\nx\ny"));
    for (SegmentedTextInput* input : { &whole, &split }) {
        EXPECT_EQ(input->lookAhead("--", 2, true), SegmentedTextInput::LookAheadNoMatch);
        EXPECT_EQ(readAll(*input), U"-\nx\ny");
        EXPECT_EQ(input->currentLine(), 2);
    }
}

TEST_F(SegmentedTextInputTest, FastPathFollowsTheSegmentWidth)
{
    SegmentedTextInput wide(String::fromUTF32StdStringAsBMP(U"\u00E9\u00E9\u00E9"));
    EXPECT_EQ(wide.fastPath(), SegmentedTextInput::FastPathNone);
    EXPECT_TRUE(wide.advanceHandler() == &SegmentedTextInput::advanceWide);
    EXPECT_TRUE(wide.advanceCountingLinesHandler() == &SegmentedTextInput::advanceWideCountingLines);

    SegmentedTextInput narrow(ascii("abc"));
    EXPECT_EQ(narrow.fastPath(), SegmentedTextInput::FastPath8BitCountingLines);
    SegmentedTextInput::Segment quiet(ascii("abc"));
    quiet.countsLines = false;
    SegmentedTextInput other;
    other.appendSegment(quiet);
    EXPECT_EQ(other.fastPath(), SegmentedTextInput::FastPath8Bit);
    other.pushBack('z');
    EXPECT_EQ(other.fastPath(), SegmentedTextInput::FastPathNone);
}

TEST_F(SegmentedTextInputTest, ReadStoresCharactersThenZero)
{
    SegmentedTextInput input(ascii("ab"));
    int32_t out[3] = { -1, -1, -1 };
    input.read(3, out);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 'b');
    EXPECT_EQ(out[2], 0);
}

TEST_F(SegmentedTextInputTest, LookAheadInPlaceAcrossSegmentsAndAtTheEnd)
{
    SegmentedTextInput inPlace(ascii("DocType x"));
    EXPECT_EQ(inPlace.lookAhead("doctype", 7, false), SegmentedTextInput::LookAheadMatch);
    EXPECT_EQ(inPlace.lookAhead("doctype", 7, true), SegmentedTextInput::LookAheadNoMatch);
    EXPECT_EQ(inPlace.currentChar(), U'D');

    SegmentedTextInput split(ascii("Do"));
    split.append(ascii("cT"));
    split.append(ascii("ype"));
    EXPECT_EQ(split.lookAhead("doctype", 7, false), SegmentedTextInput::LookAheadMatch);
    EXPECT_EQ(split.lookAhead("doctypf", 7, false), SegmentedTextInput::LookAheadNoMatch);
    EXPECT_EQ(readAll(split), U"DocType");

    SegmentedTextInput shortInput(ascii("doc"));
    EXPECT_EQ(shortInput.lookAhead("doctype", 7, false), SegmentedTextInput::LookAheadNeedMoreInput);
    shortInput.close();
    EXPECT_EQ(shortInput.lookAhead("doctype", 7, false), SegmentedTextInput::LookAheadNoMatch);
    EXPECT_EQ(readAll(shortInput), U"doc");
}

// Only what is left is counted: the consumed part of a segment, pushed-back
// characters first, later segments of either width, up to the limit.
TEST_F(SegmentedTextInputTest, CountsACharacterInWhatIsLeftUpToALimit)
{
    SegmentedTextInput input(ascii("<a><b>"));
    input.append(String::fromUTF8("\xc3\xa9<\xc3\xa9<"));
    input.append(ascii("<<"));
    EXPECT_EQ(input.countOf('<'), 6u);
    EXPECT_EQ(input.countOf(U'\u00e9'), 2u);
    EXPECT_EQ(input.countOf(U'\u0100'), 0u);
    input.advance();
    input.advance();
    EXPECT_EQ(input.countOf('<'), 5u);
    input.pushBack('<');
    EXPECT_EQ(input.countOf('<'), 6u);
    // "<" pushed back, "><b>", "é<é<", "<<".
    const size_t limits[][2] = { { 0, 0 }, { 1, 1 }, { 3, 2 }, { 5, 2 }, { 7, 3 }, { 9, 4 }, { 10, 5 }, { 99, 6 } };
    for (const auto& limit : limits)
        EXPECT_EQ(input.countOf('<', limit[0]), limit[1]) << "limit " << limit[0];
}

// A long 8-bit segment is counted a word at a time: every start and limit,
// with look-alike bytes beside the character (its neighbours, '|' and
// '\x1c' one bit away, 0x01 and 0x7f) and the character in runs.
TEST_F(SegmentedTextInputTest, CountsACharacterInLongEightBitText)
{
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += "<;=<<\x7f" "a\x01<|x\x1c<" + std::string(static_cast<size_t>(i), '<');
    String* string = String::fromASCII(text.c_str());
    for (size_t start = 0; start < 10; ++start) {
        SegmentedTextInput input(string);
        for (size_t i = 0; i < start; ++i)
            input.advance();
        for (size_t limit = 0; limit <= text.size() + 1; ++limit) {
            size_t end = std::min(text.size(), start + limit);
            auto expected = static_cast<size_t>(std::count(text.begin() + static_cast<long>(start),
                text.begin() + static_cast<long>(end), '<'));
            ASSERT_EQ(input.countOf('<', limit), expected) << "start " << start << " limit " << limit;
        }
    }
}

// Text made of the character alone: every byte matches, for longer than a
// byte-wide tally of matches could hold without being summed.
TEST_F(SegmentedTextInputTest, CountsACharacterInLongRunsOfIt)
{
    for (size_t length : { 63, 64, 4095, 4096, 4097, 20000 }) {
        std::string text = std::string(length, '<') + "a<b";
        SegmentedTextInput input(String::fromASCII(text.c_str()));
        EXPECT_EQ(input.countOf('<'), length + 1) << "length " << length;
        EXPECT_EQ(input.countOf('<', length), length) << "length " << length;
        input.advance();
        EXPECT_EQ(input.countOf('<'), length) << "length " << length;
    }
}

// Wider text is counted eight units at a time: every start and limit, with
// units that share a byte with the character beside it, in 16-bit and
// 32-bit storage, and runs longer than a 16-bit tally could hold.
TEST_F(SegmentedTextInputTest, CountsACharacterInLongWideText)
{
    std::u32string text;
    for (int i = 0; i < 4; ++i)
        text += U"<\u013c\u3c00<<\uff1c" + std::u32string(static_cast<size_t>(i), U'<') + U"a\u0100";
    for (String* string : { String::fromUTF32StdStringAsBMP(text), String::fromUTF32Units(text + U"\U00010400") }) {
        size_t length = string->length();
        for (size_t start = 0; start < 10; ++start) {
            SegmentedTextInput input(string);
            for (size_t i = 0; i < start; ++i)
                input.advance();
            for (size_t limit = 0; limit <= length + 1; ++limit) {
                size_t end = std::min(text.size(), start + limit);
                auto expected = static_cast<size_t>(std::count(text.begin() + static_cast<long>(start),
                    text.begin() + static_cast<long>(end), U'<'));
                ASSERT_EQ(input.countOf('<', limit), expected) << "start " << start << " limit " << limit;
            }
        }
    }
    EXPECT_EQ(String::fromUTF32StdStringAsBMP(text)->bufferAccessData().charKind, CharKind16);
    for (size_t run : { size_t(8 * 65535), size_t(8 * 65535 + 9) }) {
        SegmentedTextInput input(String::fromUTF32StdStringAsBMP(std::u32string(run, U'<') + U"\u0100<"));
        EXPECT_EQ(input.countOf('<'), run + 1) << "run " << run;
    }
}

} // namespace
