/*
 * Checks how inline text is cut and measured, using a font that gives every character 10 px, so
 * expected widths follow from counting characters. Segments are first cut into pieces and the
 * pieces measured; then come the rules for breaking after a piece, for splitting a range and for
 * the room left on a line. Those parts meet in cutting a prefix to a given width, which one test
 * repeats until a word is used up, as filling successive lines would. Most tests walk a table of
 * cases, and the fixture supplies the font they share.
 */
#include "core/layout/inline/TextRun.h"

#include "platform/text/String.h"

#include "BoxFontTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

// Text measured with the box font at 10 px: every character is 10 px wide.
class TextRunTest : public BoxFontTest {
protected:
    static String* text(const std::u32string& characters)
    {
        return String::fromUTF32Units(characters);
    }
};

LayoutUnit px(float pixels) { return LayoutUnit::fromFloat(pixels); }

// Each U+00A0 becomes a piece of its own, even beside another: "ab", two of them and "cd" give
// 0-2, 2-3, 3-4, 4-6. With breakAll set, every character is a piece.
TEST_F(TextRunTest, SubSegmentsSetNoBreakSpacesApart)
{
    struct Case {
        std::u32string text;
        bool breakAll;
        const char* expected;
    };
    const Case cases[] = {
        { U"abc", false, "0-3 " },
        { U"a\u00A0b", false, "0-1 1-2 2-3 " },
        { U"ab\u00A0\u00A0cd", false, "0-2 2-3 3-4 4-6 " },
        { U"\u00A0", false, "0-1 " },
        { U"abc", true, "0-1 1-2 2-3 " },
    };
    for (const Case& c : cases) {
        String* string = text(c.text);
        TextSegment segment;
        segment.start = 0;
        segment.end = string->length();
        segment.kind = Word;
        segment.isFirstLine = true;
        // No piece here is 99 px wide, so a width merely passed on from the segment would fail the
        // check of 10 px per character below.
        segment.width = px(99);
        std::vector<TextSegment> pieces;
        TextRun::cutIntoSubSegments(segment, *string, c.breakAll, pieces);
        std::string got;
        for (const TextSegment& piece : pieces) {
            got += std::to_string(piece.start) + "-" + std::to_string(piece.end) + " ";
            // Pieces inherit the kind and the first-line flag of the segment they were cut from.
            EXPECT_EQ(piece.kind, Word);
            EXPECT_TRUE(piece.isFirstLine);
            EXPECT_EQ(TextRun::subSegmentWidth(box, piece, string).toFloat(),
                10.0f * (piece.end - piece.start));
        }
        EXPECT_EQ(got, c.expected) << c.text.size();
    }
}

// The same range of three spaces is measured under each kind, so the kind alone makes the
// difference: collapsed it counts as one space (10), preserved as three (30), and a newline takes
// no width.
TEST_F(TextRunTest, WidthsOfTheOtherKinds)
{
    String* spaces = text(U"a   b");
    struct Case {
        int kind;
        float width;
    };
    for (Case c : { Case { CollapsibleSpace, 10 }, Case { PreservedSpaces, 30 },
             Case { PreservedNewline, 0 } }) {
        TextSegment piece;
        piece.start = 1;
        piece.end = 4;
        piece.kind = c.kind;
        EXPECT_EQ(TextRun::subSegmentWidth(box, piece, spaces).toFloat(), c.width) << c.kind;
    }
}

// The answer depends on the last character together with the word-break value. Keep-all removes
// the opportunity after U+4E2D but not after the hyphen U+2010, and break-all adds one after a
// plain letter. A soft hyphen sets both hyphen flags, a visible hyphen only the first.
TEST_F(TextRunTest, BreakOpportunitiesAfterAPiece)
{
    struct Case {
        char32_t last;
        uint32_t wordBreak;
        bool opportunity;
        bool hyphen;
        bool softHyphen;
    };
    const Case cases[] = {
        { U'a', TextRun::WordBreakNormal, false, false, false },
        { U'/', TextRun::WordBreakNormal, false, false, false },
        { U'-', TextRun::WordBreakNormal, true, true, false },
        { U'\u2010', TextRun::WordBreakKeepAll, true, true, false },
        { U'\u00AD', TextRun::WordBreakNormal, true, true, true },
        { U'\u4E2D', TextRun::WordBreakNormal, true, false, false },
        { U'\u4E2D', TextRun::WordBreakKeepAll, false, false, false },
        { U'\u0E01', TextRun::WordBreakBreakWord, true, false, false },
        { U'\u3042', TextRun::WordBreakNormal, true, false, false },
        { U'\u0627', TextRun::WordBreakNormal, false, false, false },
        { U'a', TextRun::WordBreakBreakAll, true, false, false },
    };
    for (const Case& c : cases) {
        TextRun::BreakAfter after = TextRun::breakAfter(c.last, c.wordBreak);
        EXPECT_EQ(after.opportunity, c.opportunity) << uint32_t(c.last) << " " << c.wordBreak;
        EXPECT_EQ(after.hyphen, c.hyphen) << uint32_t(c.last);
        EXPECT_EQ(after.softHyphen, c.softHyphen) << uint32_t(c.last);
    }
}

// A range splits only if it has two characters or more, is not white space throughout, and words
// need not stay whole. One letter beside a space is enough.
TEST_F(TextRunTest, WhatCanBeSplit)
{
    struct Case {
        std::u32string text;
        bool keepWordsWhole;
        bool splits;
    };
    const Case cases[] = {
        { U"ab", false, true },
        { U"ab", true, false },
        { U"a", false, false },
        { U"  ", false, false },
        { U" \n", false, false },
        { U" a", false, true },
    };
    for (const Case& c : cases) {
        String* string = text(c.text);
        EXPECT_EQ(TextRun::canSplit(*string, 0, string->length(), c.keepWordsWhole), c.splits)
            << c.text.size() << " " << c.keepWordsWhole;
    }
}

TEST_F(TextRunTest, FreeSpaceSaturates)
{
    EXPECT_EQ(TextRun::freeSpace(px(100), px(30), px(5), px(10)).toFloat(), 55);
    EXPECT_EQ(TextRun::freeSpace(px(10), px(30), px(0), px(0)).toFloat(), -20);
    // Subtracting from the smallest value must stay there; wrapping around would turn an overfull
    // line into one with a huge amount of room.
    LayoutUnit lowest = LayoutUnit::fromRaw(LayoutUnit::kMin);
    EXPECT_EQ(TextRun::freeSpace(lowest, px(1), px(1), px(1)).raw(), LayoutUnit::kMin);
}

// The head is the longest prefix whose width is at most the free space: an
// exact fit is taken whole, and the head keeps one character at least.
TEST_F(TextRunTest, CutsToFit)
{
    struct Case {
        std::u32string text;
        float free;
        // An index into the string, which equals the head's length here because each cut starts at
        // 0.
        uint64_t cut;
        float head;
        float tail;
    };
    // 39.984375 is 40 less 1/64, the smallest step of a layout unit, so the fourth character no
    // longer fits and the head drops to 30 px. Head and tail add up to the width of the whole
    // text.
    const Case cases[] = {
        { U"abcdefghij", 40, 4, 40, 60 },
        { U"abcdefghij", 45, 4, 40, 60 },
        { U"abcdefghij", 39.984375f, 3, 30, 70 },
        { U"abcdefghij", 5, 1, 10, 90 },
        { U"abcdefghij", 0, 1, 10, 90 },
        { U"abcdefghij", -20, 1, 10, 90 },
        { U"abcdefghij", 100, 10, 100, 0 },
        // Right-to-left letters are shaped: the cut is bisected.
        { U"\u05D0\u05D1\u05D2\u05D3\u05D4", 30, 3, 30, 20 },
        { U"ab\u05D0\u05D1\u05D2", 40, 4, 40, 10 },
    };
    for (const Case& c : cases) {
        String* string = text(c.text);
        TextRun::Cut cut = TextRun::cutToFit(box, string, 0, string->length(), px(c.free));
        EXPECT_EQ(cut.cut, c.cut) << c.free << " " << c.text.size();
        EXPECT_EQ(cut.headWidth.toFloat(), c.head) << c.free;
        EXPECT_EQ(cut.tailWidth.toFloat(), c.tail) << c.free;
    }
}

// break-word on ten letters of 10 px in 40 px: abcd, efgh, ij.
TEST_F(TextRunTest, RepeatedCutsFillEachLine)
{
    String* word = text(U"abcdefghij");
    std::vector<std::string> lines;
    uint64_t start = 0;
    uint64_t end = word->length();
    // Measured once for the whole word; later rounds reuse the tail width of the previous cut. It
    // goes 100, 60, 20, and 20 fits in 40, so "ij" is taken uncut.
    LayoutUnit width = box->textWidth(*word);
    while (start < end) {
        // Without a split the line takes all that remains, which also ends the loop. A split keeps
        // at least one character in the head, so start moves forward each round.
        uint64_t cut = end;
        if (width > px(40) && TextRun::canSplit(*word, start, end, false)) {
            TextRun::Cut split = TextRun::cutToFit(box, word, start, end, px(40));
            cut = split.cut;
            width = split.tailWidth;
        }
        lines.push_back(word->substring(start, cut - start)->toUTF8String());
        start = cut;
    }
    EXPECT_EQ(lines, (std::vector<std::string> { "abcd", "efgh", "ij" }));
}

// The running widths of simple text answer what bisecting textWidth would.
TEST_F(TextRunTest, RunningWidthsAgreeWithBisection)
{
    for (const std::u32string& characters :
        { std::u32string(U"abcdefghij"), std::u32string(U"a\u00E9\u00A0b\u2010c") }) {
        String* string = text(characters);
        // Covers no room at all, exact fits after one and three characters (10 and 30), a width
        // that ends inside a character (25) and more room than either text needs.
        for (float free : { -1.0f, 0.0f, 10.0f, 25.0f, 30.0f, 1000.0f }) {
            LayoutUnit running;
            LayoutUnit bisected;
            size_t a = box->fittingPrefixLength(*string, px(free), running);
            // The qualified name calls Font's own version even where the class of box overrides
            // it, so both methods measure with the same font.
            size_t b = box->Font::fittingPrefixLength(*string, px(free), bisected);
            EXPECT_EQ(a, b) << free;
            EXPECT_EQ(running, bisected) << free;
        }
    }
}

} // namespace
