// The offset members of HTML elements over a frame tree whose geometry the
// tests set by hand.
#include "FrameTreeTestSupport.h"

#include "core/html/HTMLElement.h"
#include "core/layout/OffsetGeometry.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "support/LogCapture.h"

using namespace FrameTreeTest;

namespace {

using OffsetGeometryTest = FrameTreeFixture;

// Small documents are loaded and their elements asked for offsetParent, offsetLeft, offsetTop,
// offsetWidth and offsetHeight. The first test depends only on markup and style. The others
// overwrite frame positions, sizes and borders after the load, so the expected numbers follow from
// the values placed and not from layout. The last test also builds line boxes by hand, to give one
// inline element two fragments.
TEST_F(OffsetGeometryTest, OffsetParentIsTheNearestPositionedAncestorBodyOrTablePart)
{
    // Each case asks the element with id t, and the expected parent carries id p or is the body. A
    // table cell counts only for a static target: once t itself is relative or absolute, the
    // search goes on past the cell to a positioned ancestor or the body.
    const struct {
        const char* what;
        const char* markup;
        const char* expected; // the id of the offset parent, or "null"
    } cases[] = {
        { "in a relative div", "<div id=p style='position: relative'><div><p id=t></p></div></div>",
            "p" },
        { "an inline in a relative div",
            "<div id=p style='position: relative'><p><span id=t>x</span></p></div>", "p" },
        { "in a static td", "<table><tr><td id=p><div id=t></div></td></tr></table>", "p" },
        { "in a static th", "<table><tr><th id=p><div id=t></div></th></tr></table>", "p" },
        { "an absolute box passes over the table parts",
            "<div id=p style='position: relative'><table id=table><tr><td>"
            "<div id=t style='position: absolute'></div></td></tr></table></div>",
            "p" },
        { "a relative box does too",
            "<body id=p><table><tr><td><div id=t style='position: relative'></div></td></tr></table>",
            "p" },
        { "in the body", "<body id=p><div><div id=t></div></div>", "p" },
        { "a fixed box", "<div style='position: relative'><div id=t style='position: fixed'>", "null" },
        { "the body", "<body id=t><div></div>", "null" },
        { "the root element", "<html id=t><body></body></html>", "null" },
        { "no box", "<div style='position: relative'><div id=t style='display: none'>", "null" },
        { "inside a box that makes none", "<div style='display: none'><div id=t></div></div>",
            "null" },
    };
    for (const auto& entry : cases) {
        load(entry.markup);
        auto* target = static_cast<HTMLElement*>(byId("t"));
        ASSERT_NE(target, nullptr) << entry.what;
        Element* parent = target->offsetParent();
        std::string found = parent ? parent->getAttribute("id")->toUTF8String() : "null";
        EXPECT_EQ(found, entry.expected) << entry.what;
    }
}

TEST_F(OffsetGeometryTest, PositionsAreMeasuredFromThePaddingEdgeAndRoundedHalfUp)
{
    // A position is taken less the parent's border and then rounded, with halves going towards
    // positive infinity: 12.5 - 2 = 10.5 gives 11, -10.5 gives -10 and -0.5 gives 0. -0.515625 is
    // one step of 1/64 px beyond the half and gives -1. The last row is the largest value the
    // layout unit holds, where adding a half before rounding down must not wrap round to a
    // negative number.
    const struct {
        double x, y;
        double borderLeft, borderTop;
        int32_t left, top;
    } cases[] = {
        { 10.5, -0.5, 0, 0, 11, 0 },
        { -10.5, 0.49, 0, 0, -10, 0 },
        { -0.515625, 1.5, 0, 0, -1, 2 },
        { 12.5, 20, 2, 5, 11, 15 },
        { 33554431.984375, 0, 0, 0, 33554431, 0 },
    };
    for (const auto& entry : cases) {
        load("<div id=p style='position: relative'><div id=t></div></div>");
        auto* parent = static_cast<FrameBox*>(byId("p")->frame());
        // The parent's own position of 8, 8 must not show in the results: an x of 10.5 gives 11,
        // not 19.
        place(parent, 8, 8, 784, 100);
        // The top border comes first in this list and the left border last; the two between them
        // stay 0.
        parent->setBorder({ px(entry.borderTop), LayoutUnit(), LayoutUnit(), px(entry.borderLeft) });
        place(byId("t")->frame(), entry.x, entry.y, 10, 10);
        auto* target = static_cast<HTMLElement*>(byId("t"));
        EXPECT_EQ(target->offsetLeft(), entry.left) << entry.x;
        EXPECT_EQ(target->offsetTop(), entry.top) << entry.y;
    }
}

TEST_F(OffsetGeometryTest, SizesAndBoxesWithoutExtent)
{
    load("<div id=t></div><div id=e></div><span id=gone style='display: none'></span><br id=br>");
    Frame* body = document()->body()->frame();
    place(body, 8, 8, 784, 100);
    place(byId("t")->frame(), 5, 6, 10.5, 0.5);
    // With no height but a width of 784 this box still has an extent, so its place counts: 8 from
    // the body and 20 of its own make 28.
    place(byId("e")->frame(), 0, 20, 784, 0);
    auto* target = static_cast<HTMLElement*>(byId("t"));
    // Sizes round half up as well: 10.5 gives 11 and 0.5 gives 1.
    EXPECT_EQ(target->offsetWidth(), 11);
    EXPECT_EQ(target->offsetHeight(), 1);
    // Under the body a position counts from the body's parent.
    EXPECT_EQ(target->offsetLeft(), 13);
    // Both numbers include the body's 8: 8 + 5 = 13 across and 8 + 6 = 14 down.
    EXPECT_EQ(target->offsetTop(), 14);
    // An empty block keeps its place.
    EXPECT_EQ(static_cast<HTMLElement*>(byId("e"))->offsetTop(), 28);
    // A box of no extent at all stands at the offset parent's origin: the
    // body's own position.
    place(byId("t")->frame(), 5, 6, 0, 0);
    EXPECT_EQ(target->offsetLeft(), 8);
    EXPECT_EQ(target->offsetTop(), 8);
    // The body has no offset parent and answers 0, although its frame was placed at 8.
    EXPECT_EQ(static_cast<HTMLElement*>(document()->body())->offsetTop(), 0);

    // With display none all four members answer 0.
    auto* gone = static_cast<HTMLElement*>(byId("gone"));
    EXPECT_EQ(gone->offsetLeft(), 0);
    EXPECT_EQ(gone->offsetTop(), 0);
    EXPECT_EQ(gone->offsetWidth(), 0);
    EXPECT_EQ(gone->offsetHeight(), 0);

    // A line break has no geometry of its own.
    VexaTest::LogCapture log;
    EXPECT_EQ(static_cast<HTMLElement*>(byId("br"))->offsetWidth(), 0);
    EXPECT_EQ(log.linesContaining("offsetRect").size(), 1u);
    EXPECT_EQ(log.linesContaining("UNIMPLEMENTED! ").size(), 1u);
}

TEST_F(OffsetGeometryTest, AnInlineAnswersWithItsFragmentsOnTheLines)
{
    load("<div id=p style='position: relative'>ab<span id=s>cd</span></div>");
    Frame* block = byId("p")->frame();
    // Clears the block's lines so that the first checks see a span with no fragment.
    static_cast<FrameBlockBox*>(block)->discardLineBoxes();
    place(block, 0, 0, 800, 40);
    Frame* span = byId("s")->frame();
    auto* spanText = static_cast<FrameText*>(span->firstChild());
    auto* target = static_cast<HTMLElement*>(byId("s"));
    // Before inline layout: no fragment, so the block's position and no
    // size.
    EXPECT_EQ(target->offsetLeft(), 0);
    EXPECT_EQ(target->offsetWidth(), 0);

    // The span split over two lines: 700 to 792 on the first, 0 to 40.5 on
    // the second.
    auto* block2 = static_cast<FrameBlockBox*>(block);
    auto* first = new LineBox(*block);
    auto* second = new LineBox(*block);
    place(first, 0, 0, 800, 20);
    place(second, 0, 20, 800, 20);
    // Both boxes are made for the same span, which is what makes them two fragments of one
    // element.
    auto* head = new InlineNonReplacedBox(*span);
    auto* tail = new InlineNonReplacedBox(*span);
    place(head, 700, 0, 92, 20);
    place(tail, 0, 0, 40.5, 20);
    auto* run = new InlineTextBox(*spanText, spanText->text(), 0, 1, false);
    place(run, 3.5, 2, 8, 16);
    head->appendChild(run);
    first->appendChild(head);
    second->appendChild(tail);
    block2->appendLineBox(first);
    block2->appendLineBox(second);
    // The size is that of the rectangle around both fragments: 0 to 792 across, and 0 to 40 down
    // over two 20 px lines.
    EXPECT_EQ(target->offsetWidth(), 792);
    EXPECT_EQ(target->offsetHeight(), 40);
    // Its position is that of the first box in its first fragment.
    EXPECT_EQ(target->offsetLeft(), 704);
    // The text box starts at 700 + 3.5 = 703.5, which rounds to 704, and lies 2 px below the top
    // of the first line.
    EXPECT_EQ(target->offsetTop(), 2);
    // The box chosen for the position is the text box itself, not the fragment that holds it.
    EXPECT_EQ(offsetGeometryBox(*span), run);
    // Takes the hand-built lines off the block again before the fixture ends.
    block2->discardLineBoxes();
}

} // namespace
