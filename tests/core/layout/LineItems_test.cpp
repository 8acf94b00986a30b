// The item array of a line or inline fragment: items taken off (word boxes
// merged into one text box per line, items moved to the next line) are not
// kept alive by the array they left; a merged line of plain text keeps a
// range of its text node's string, not a copy.
#include "FrameTreeTestSupport.h"

#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FrameInline.h"
#include "core/layout/inline/InlineLayoutBoxes.h"

#include <string>

#include <gc.h>

#include <algorithm>
#include <vector>

using namespace FrameTreeTest;

namespace {

using LineItemsTest = FrameTreeFixture;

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
// way it reads the same.
TEST_F(LineItemsTest, AMergedLineKeepsARangeOfItsTextWhenItReadsTheSame)
{
    struct Case {
        const char* text;
        bool shared;
    } cases[] = {
        { "one two three", true },
        { " one two three ", true },
        { "one  two three", false },
        { "one\ntwo three", false },
        { "one two\tthree", false },
    };
    for (const Case& c : cases) {
        load(std::string("<div id=t>") + c.text + "</div>");
        auto* block = static_cast<FrameBlockBox*>(byId("t")->frame());
        auto* text = static_cast<FrameText*>(block->firstChild());
        ASSERT_TRUE(text && text->isFrameText()) << c.text;
        ASSERT_EQ(block->lineBoxCount(), 1u) << c.text;
        LineBox* line = block->lineBoxAt(0);
        ASSERT_EQ(line->itemCount(), 1u) << c.text;
        auto* box = static_cast<InlineTextBox*>(line->itemAt(0));
        ASSERT_TRUE(box->isInlineTextBox());
        std::string read;
        for (uint64_t i = box->textStart(); i < box->textEnd(); ++i)
            read += static_cast<char>(box->text()->charAt(i));
        EXPECT_EQ(read, "one two three") << c.text;
        EXPECT_EQ(box->text() == text->text(), c.shared) << c.text;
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
