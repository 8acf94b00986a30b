/*
 * Checks the text form of the layout tree against exact strings. Rectangles are set by hand with
 * place, so the expected numbers follow from the offsets in the test and not from layout. A box is
 * placed relative to its parent, while the dump adds the offsets up on the way down, so moving one
 * box changes the printed position of everything inside it.
 */
#include "FrameTreeTestSupport.h"

#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineLayoutBoxes.h"

using namespace FrameTreeTest;

namespace {

using LayoutTreeDumpTest = FrameTreeFixture;

TEST_F(LayoutTreeDumpTest, LengthsArePrintedExactly)
{
    // A unit is 1/64 px, so six decimals are enough to print any value exactly: 100 / 64 = 1.5625.
    // The rows for -32 and -1 check that the minus sign survives when the whole part is 0.
    const struct {
        int32_t raw;
        const char* text;
    } cases[] = {
        { 0, "0" },
        { 64, "1" },
        { 1, "0.015625" },
        { 100, "1.5625" },
        { -32, "-0.5" },
        { -1, "-0.015625" },
        { LayoutUnit::kMax, "33554431.984375" },
        { LayoutUnit::kMin, "-33554432" },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(layoutUnitText(LayoutUnit::fromRaw(entry.raw)), entry.text) << entry.raw;
}

TEST_F(LayoutTreeDumpTest, BoxesEndInTheirRectangleFromTheRootsParent)
{
    // The root's own offset counts: c prints x as 8 - 4 + 1 = 5 and y as 8 + 20 + 1 = 29.
    load("<div id=t><p id=a></p><div id=b><p id=c></p></div></div>");
    place(byId("t")->frame(), 8, 8, 784, 60);
    place(byId("a")->frame(), 0, 10.5, 784, 0);
    place(byId("b")->frame(), -4, 20, 33554431.984375, 40);
    place(byId("c")->frame(), 1, 1, 10, 10);
    EXPECT_EQ(dumpLayoutTree(byId("t")->frame()),
        "FrameBlockBox div#t 8 8 784 60\n"
        "  FrameBlockBox p#a 8 18.5 784 0\n"
        "  FrameBlockBox div#b 4 28 33554431.984375 40\n"
        "    FrameBlockBox p#c 5 29 10 10\n");
    // Sums saturate instead of wrapping.
    place(byId("b")->frame(), 33554431, 0, 1, 1);
    // 8 + 33554431 already passes the largest length, so x stays at 33554431.984375 when 100 more
    // is added.
    place(byId("c")->frame(), 100, 0, 1, 1);
    EXPECT_NE(dumpLayoutTree(byId("t")->frame()).find("p#c 33554431.984375 8 1 1\n"),
        std::string::npos);
}

TEST_F(LayoutTreeDumpTest, LinesStandInForInlineFramesOnceLaidOut)
{
    load("<div id=t>ab<span id=s>cd</span><div id=f style='float: left'></div></div>");
    auto* block = static_cast<FrameBlockBox*>(byId("t")->frame());
    // Drops the lines that load laid out, so the first dump sees the inline frames themselves.
    block->discardLineBoxes();
    place(block, 8, 8, 784, 40);
    place(byId("f")->frame(), 0, 0, 5, 5);
    // Before inline layout the inline frames show, without rectangles.
    EXPECT_EQ(dumpLayoutTree(block),
        "FrameBlockBox div#t 8 8 784 40\n"
        "  FrameText #text \"ab\"\n"
        "  FrameInline span#s\n"
        "    FrameText #text \"cd\"\n"
        "  FrameBlockBox div#f establishesBlockFormattingContext 8 8 5 5\n");

    // One line: the text, then the span's fragment holding part of its
    // text; the float, on no line, follows the lines.
    Frame* text = block->firstChild();
    Frame* span = text->nextSibling();
    auto* spanText = static_cast<FrameText*>(span->firstChild());
    auto* line = new LineBox(*block);
    place(line, 0, 0, 784, 20);
    auto* run = new InlineTextBox(*text, static_cast<FrameText*>(text)->text(), 0, 2, false);
    place(run, 0, 2, 16, 16);
    auto* fragment = new InlineNonReplacedBox(*span);
    place(fragment, 16, 0, 16.5, 20);
    // Covers only the second character, so the dump must print "d" and not the whole "cd". Its x
    // is 8 + 0 + 16 + 0 = 24, through the line and the fragment.
    auto* inner = new InlineTextBox(*spanText, spanText->text(), 1, 2, false);
    place(inner, 0, 2, 8, 16);
    line->appendChild(run);
    line->appendChild(fragment);
    fragment->appendChild(inner);
    block->appendLineBox(line);
    EXPECT_EQ(dumpLayoutTree(block),
        "FrameBlockBox div#t 8 8 784 40\n"
        "  LineBox 8 8 784 20\n"
        "    InlineTextBox #text \"ab\" 8 10 16 16\n"
        "    InlineNonReplacedBox span#s 24 8 16.5 20\n"
        "      InlineTextBox #text \"d\" 24 10 8 16\n"
        "  FrameBlockBox div#f establishesBlockFormattingContext 8 8 5 5\n");
    // Takes the hand-built line off the block again.
    block->discardLineBoxes();
}

} // namespace
