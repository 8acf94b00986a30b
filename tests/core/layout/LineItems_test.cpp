// The item array of a line or inline fragment: items taken off (word boxes
// merged into one text box per line, items moved to the next line) are not
// kept alive by the array they left; a merged line of plain text keeps a
// range of its text node's string, not a copy.
#include "FrameTreeTestSupport.h"

#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineLayoutBoxes.h"

#include <string>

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

} // namespace
