// The item array of a line or inline fragment: items taken off (word boxes
// merged into one text box per line, items moved to the next line) are not
// kept alive by the array they left; a merged line of plain text keeps a
// range of its text node's string, not a copy; a text whose whole text is
// one run on one line stands on the line as its own item.
#include "BoxFontTestSupport.h"
#include "FrameTreeTestSupport.h"
#include "LayoutTestSupport.h"

#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FrameInline.h"
#include "core/dom/DOMRect.h"
#include "core/dom/Range.h"
#include "core/dom/Text.h"
#include "core/layout/ContainingBlock.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/page/Window.h"
#include "core/paint/FrameHitTest.h"

#include <string>

#include <gc.h>

#include <algorithm>
#include <vector>

using namespace FrameTreeTest;

namespace {

using LineItemsTest = FrameTreeFixture;
using TextItemTest = LayoutTest::BoxFontLayoutFixture;

constexpr size_t kItems = 256;

// Fills the line with word boxes and watches each through a link the
// collector clears when it reclaims the box; the boxes' addresses stay in
// this frame only.
__attribute__((noinline)) void fillLine(LineBox* line, Frame* text, std::vector<GC_word>& links)
{
    for (size_t i = 0; i < kItems; ++i) {
        auto* box = new InlineTextBox(*text, static_cast<FrameText*>(text)->text(), 0, 1, false);
        line->appendChild(box);
        links[i] = GC_HIDE_POINTER(box);
        GC_general_register_disappearing_link(reinterpret_cast<void**>(&links[i]), box);
    }
}

TEST_F(LineItemsTest, ItemsTakenOffALineAreNotKeptAliveByIt)
{
    load("<div id=t>a</div>");
    auto* block = static_cast<FrameBlockBox*>(byId("t")->frame());
    Frame* text = block->firstChild();
    ASSERT_TRUE(text && text->isFrameText());
    auto* line = new LineBox(*block);
    std::vector<GC_word> links(kItems);
    fillLine(line, text, links);
    // As merging a line does: all but the first, from the last down; then
    // one from the front as a move to the next line does.
    for (size_t i = kItems; i-- > 2;)
        line->removeItemAt(i);
    line->removeItemAt(0);
    ASSERT_EQ(line->itemCount(), 1u);
    FrameBox* kept = line->itemAt(0);
    GC_gcollect();
    size_t reclaimed = 0;
    for (size_t i = 0; i < kItems; ++i)
        reclaimed += links[i] == 0;
    // The conservative scan of stacks and registers may keep a few.
    EXPECT_GE(reclaimed, kItems * 3 / 4);
    EXPECT_EQ(line->itemCount(), 1u);
    EXPECT_EQ(line->itemAt(0), kept);
    EXPECT_TRUE(kept->isInlineTextBox());
    for (size_t i = 0; i < kItems; ++i)
        GC_unregister_disappearing_link(reinterpret_cast<void**>(&links[i]));
}

// A line's words merge into one text box. Where the line reads as it
// stands in the text (single spaces), the box is a range of the text's own
// string; where white space collapsed, it holds the collapsed copy. Either
// way it reads the same. A box that is the whole of the text gives its
// place to the text frame itself.
TEST_F(LineItemsTest, AMergedLineKeepsARangeOfItsTextWhenItReadsTheSame)
{
    struct Case {
        const char* text;
        bool shared;
        bool frameStands;
    } cases[] = {
        { "one two three", true, true },
        { " one two three ", true, false },
        { "one  two three", false, false },
        { "one\ntwo three", false, false },
        { "one two\tthree", false, false },
    };
    for (const Case& c : cases) {
        load(std::string("<div id=t>") + c.text + "</div>");
        auto* block = static_cast<FrameBlockBox*>(byId("t")->frame());
        auto* text = static_cast<FrameText*>(block->firstChild());
        ASSERT_TRUE(text && text->isFrameText()) << c.text;
        ASSERT_EQ(block->lineBoxCount(), 1u) << c.text;
        LineBox* line = block->lineBoxAt(0);
        ASSERT_EQ(line->itemCount(), 1u) << c.text;
        InlineTextItem* box = InlineItem::asText(line->itemAt(0));
        ASSERT_TRUE(box) << c.text;
        EXPECT_EQ(box == text, c.frameStands) << c.text;
        std::string read;
        for (uint64_t i = box->textStart(); i < box->textEnd(); ++i)
            read += static_cast<char>(box->text()->charAt(i));
        EXPECT_EQ(read, "one two three") << c.text;
        EXPECT_EQ(box->text() == text->text(), c.shared) << c.text;
    }
}

// Where a text frame stands on a line: in the line box or in the fragment
// of its inline element, with that box as its parent and its element's
// frame as its tree parent, at the place and size a text box would have
// had (box font, 10 px a character), hit and measured as one. A text that
// wraps, a cut one and one after collapsed white space keep text boxes.
TEST_F(TextItemTest, ATextFrameWhoseWholeTextIsOneRunStandsOnItsLine)
{
    struct Case {
        const char* markup;
        bool stands;
        bool inFragment;
    } cases[] = {
        { "<div id=t><b>Item 7 </b><a id=l href=/x/7>link</a></div>", true, true },
        { "<div id=t>Item 7 <a id=l href=/x/7>link</a></div>", true, false },
        { "<div id=t style='width: 20px'>one two three</div>", false, false },
        { "<div id=t style='overflow: hidden; text-overflow: ellipsis; width: 30px'>one two three</div>", false,
            false },
        { "<div id=t>  one</div>", false, false },
    };
    for (const Case& c : cases) {
        page(c.markup);
        auto* block = static_cast<FrameBlockBox*>(boxOf("t"));
        ASSERT_TRUE(block && block->lineBoxCount()) << c.markup;
        Frame* first = block->firstChild();
        auto* text = static_cast<FrameText*>(first->isFrameText() ? first : first->firstChild());
        ASSERT_TRUE(text && text->isFrameText()) << c.markup;
        LineBox* line = block->lineBoxAt(0);
        FrameBox* item = line->itemAt(0);
        InlineBoxLayoutParentBox* holder = line;
        if (c.inFragment) {
            ASSERT_TRUE(item->isInlineNonReplacedBox()) << c.markup;
            holder = static_cast<InlineBoxLayoutParentBox*>(item);
            item = holder->itemAt(0);
        }
        EXPECT_EQ(item == text, c.stands) << c.markup;
        EXPECT_EQ(text->parent() == holder, c.stands) << c.markup;
        EXPECT_EQ(text->treeParent(), c.inFragment ? first : static_cast<Frame*>(block)) << c.markup;
        if (!c.stands)
            continue;
        EXPECT_EQ(LayoutTest::pixels(sumXUpTo(text, block)), 0) << c.markup;
        EXPECT_EQ(LayoutTest::pixels(text->width()), 70) << c.markup;
        EXPECT_EQ(LayoutTest::pixels(text->height()), 10) << c.markup;
        // Hit where each text shows: the first text, then the link's.
        Frame* hit = hitTestFrame(block, LayoutUnit::fromInt(65), LayoutUnit::fromInt(5), 3);
        EXPECT_EQ(hit, text) << c.markup;
        hit = hitTestFrame(block, LayoutUnit::fromInt(75), LayoutUnit::fromInt(5), 3);
        ASSERT_TRUE(hit && hit->node()) << c.markup;
        EXPECT_EQ(hit->node()->parentNode(), byId("l")) << c.markup;
        // Range rectangles over all of the text and over a part of it.
        auto* node = static_cast<Text*>(text->node());
        DOMRect* whole = (new Range(document(), node, 0, node, 7))->getBoundingClientRect();
        EXPECT_EQ(whole->x(), 0) << c.markup;
        EXPECT_EQ(whole->width(), 70) << c.markup;
        DOMRect* part = (new Range(document(), node, 5, node, 6))->getBoundingClientRect();
        EXPECT_EQ(part->x(), 50) << c.markup;
        EXPECT_EQ(part->width(), 10) << c.markup;
        // The layout dump reads as it did with a text box.
        std::string layout = dumpLayoutTree(block);
        EXPECT_NE(layout.find("InlineTextBox #text \"Item 7 \" 0 "), std::string::npos) << layout;
        EXPECT_EQ(layout.find("FrameText"), std::string::npos) << layout;
    }
}

// A text frame standing on a line leaves it for its tree parent when the
// lines go: after a narrower window makes it wrap, after a change of its text,
// and when its node leaves the document (its lines are laid out again
// without it).
TEST_F(TextItemTest, ATextFrameLeavesItsLineWhenTheLinesAreLaidOutAgain)
{
    page("<div id=t><span id=s>one two three</span> four</div>");
    auto* block = static_cast<FrameBlockBox*>(boxOf("t"));
    Frame* span = byId("s")->frame();
    auto* text = static_cast<FrameText*>(span->firstChild());
    ASSERT_TRUE(text->parent()->isInlineNonReplacedBox());

    // A narrow window: the text wraps.
    document()->window()->resize(50, 600);
    relayout();
    ASSERT_EQ(byId("s")->frame(), span);
    EXPECT_EQ(text->parent(), span);
    EXPECT_GT(block->lineBoxCount(), 1u);

    document()->window()->resize(800, 600);
    relayout();
    ASSERT_EQ(byId("s")->frame(), span);
    EXPECT_TRUE(text->parent()->isInlineNonReplacedBox());
    EXPECT_EQ(text->treeParent(), span);
    EXPECT_EQ(LayoutTest::pixels(text->width()), 130);

    static_cast<Text*>(byId("s")->firstChild())->setData(str("one two three five"));
    relayout(true);
    block = static_cast<FrameBlockBox*>(boxOf("t"));
    auto* now = static_cast<FrameText*>(byId("s")->firstChild()->frame());
    ASSERT_TRUE(now && now->parent());
    ASSERT_TRUE(now->parent()->isInlineNonReplacedBox());
    InlineTextItem* shown = InlineItem::asText(static_cast<InlineBoxLayoutParentBox*>(now->parent())->itemAt(0));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->textLength(), 18u);
    EXPECT_EQ(LayoutTest::pixels(shown->width()), 180);

    Node* spanNode = byId("s");
    spanNode->parentNode()->removeChild(spanNode);
    relayout(true);
    block = static_cast<FrameBlockBox*>(boxOf("t"));
    ASSERT_EQ(block->lineBoxCount(), 1u);
    // No line item keeps a frame of the removed nodes.
    LineBox* line = block->lineBoxAt(0);
    for (uint64_t j = 0; j < line->itemCount(); ++j) {
        Node* node = line->itemAt(j)->node();
        EXPECT_TRUE(!node || node->isConnected()) << j;
    }
}

// A line keeps up to two items in place and a fragment one (its other word
// holds its origin or its edges record); more go to an array. Through
// appends, insertions and removals at every position, collections and
// shrinking, the items read as a list model says, and the fragment keeps
// its origin and edges.
TEST_F(LineItemsTest, ItemsFollowEveryInsertionAndRemoval)
{
    load("<p id=t>x <span>y</span></p>");
    auto* block = static_cast<FrameBlockBox*>(byId("t")->frame());
    Frame* text = block->firstChild();
    Frame* span = text->nextSibling();
    ASSERT_TRUE(span && span->isFrameInline());
    auto* edged = new InlineNonReplacedBox(*span);
    edged->setPadding({ LayoutUnit(), LayoutUnit::fromInt(3), LayoutUnit(), LayoutUnit::fromInt(3) });
    edged->applyLeftEdges();
    ASSERT_TRUE(edged->savedEdges());
    std::vector<FrameBox*> pool;
    for (int i = 0; i < 9; ++i)
        pool.push_back(new InlineTextBox(*text, static_cast<FrameText*>(text)->text(), 0, 1, false));
    // index >= 0: insert pool[frame] at index (-1 appends); index -2
    // removes pool[frame]; frame -1 shrinks the array to fit.
    struct Step {
        int frame;
        int index;
    } steps[] = {
        { 0, -1 }, { 0, -2 }, { 0, -1 }, { 1, -1 }, { 2, 0 }, { 3, 1 }, { 4, -1 }, { 5, 5 },
        { 6, 0 }, { 7, -1 }, { 8, 3 }, { 8, -2 }, { 0, -2 }, { 7, -2 }, { -1, 0 }, { 6, -2 },
        { 2, -2 }, { 4, -2 }, { 5, -2 }, { -1, 0 }, { 3, -2 }, { 1, 0 }, { 1, -2 }, { 1, -2 },
    };
    auto* line = new LineBox(*block);
    auto* fragment = new InlineNonReplacedBox(*span);
    for (InlineBoxLayoutParentBox* parent : { static_cast<InlineBoxLayoutParentBox*>(line),
             static_cast<InlineBoxLayoutParentBox*>(fragment), static_cast<InlineBoxLayoutParentBox*>(edged) }) {
        SCOPED_TRACE(parent->name());
        std::vector<FrameBox*> expected;
        for (const Step& step : steps) {
            if (step.frame < 0) {
                parent->shrinkToFit();
            } else if (step.index == -2) {
                parent->removeItem(pool[step.frame]);
                auto at = std::find(expected.begin(), expected.end(), pool[step.frame]);
                if (at != expected.end())
                    expected.erase(at);
            } else if (step.index == -1) {
                parent->appendChild(pool[step.frame]);
                expected.push_back(pool[step.frame]);
            } else {
                parent->insertItemAt(step.index, pool[step.frame]);
                expected.insert(expected.begin() + std::min<size_t>(step.index, expected.size()), pool[step.frame]);
            }
            GC_gcollect();
            SCOPED_TRACE(testing::Message() << "after " << step.frame << ", " << step.index);
            ASSERT_EQ(parent->itemCount(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(parent->itemAt(i), expected[i]) << i;
            if (parent->isInlineNonReplacedBox()) {
                auto* asFragment = static_cast<InlineNonReplacedBox*>(parent);
                EXPECT_EQ(asFragment->origin(), span);
                EXPECT_EQ(asFragment->savedEdges() != nullptr, parent == edged);
            }
        }
        parent->clearItems();
        EXPECT_EQ(parent->itemCount(), 0u);
    }
    ASSERT_TRUE(edged->savedEdges());
    EXPECT_EQ(edged->savedEdges()->padding.left, LayoutUnit::fromInt(3));
    InlineNonReplacedBox* next = InlineNonReplacedBox::continuationOf(*edged);
    EXPECT_EQ(next->origin(), span);
    ASSERT_TRUE(next->savedEdges());
    EXPECT_EQ(next->savedEdges()->padding.left, LayoutUnit::fromInt(3));
}

} // namespace
