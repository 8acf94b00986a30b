// The item array of a line or inline fragment: items taken off (word boxes
// merged into one text box per line, items moved to the next line) are not
// kept alive by the array they left.
#include "FrameTreeTestSupport.h"

#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineLayoutBoxes.h"

#include <gc.h>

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

} // namespace
