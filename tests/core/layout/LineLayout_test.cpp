// Line layout of whole documents in the box test font (10 px "Vexa Box",
// every character 10 px wide, ascent 8, descent 2): what each line holds
// and where, for the cases the layout pages cannot show through element
// boxes alone.
#include "core/layout/LayoutTestSupport.h"

#include "core/layout/InlineLayoutBoxes.h"
#include "platform/text/String.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace LayoutTest;

namespace {

// Each test loads a small page, finds a block by its id and compares the block's line boxes with
// numbers worked out by hand. Since every character is 10 px wide and loadBody clears margins and
// padding, a block's width divided by 10 is the number of characters a line can take. lineTexts
// flattens each line into a string for the tests about breaking, while line hands out one line box
// for the tests about positions and edges. Both look the block up in the page loaded last.
class LineLayoutTest : public LayoutFixture {
protected:
    // Fontconfig reads this variable when it sets itself up, so it has to be in place before the
    // first page measures text. The final 1 replaces a value already in the environment.
    static void SetUpTestSuite() { setenv("FONTCONFIG_FILE", VEXA_TEST_FONTCONFIG_FILE, 1); }

    void loadBody(const std::string& body)
    {
        load("<!DOCTYPE html><style>* { margin: 0; padding: 0 } body { font: 10px 'Vexa Box' }</style>" + body);
    }

    static void appendText(const InlineBoxLayoutParentBox& parent, std::string& out)
    {
        for (uint64_t i = 0; i < parent.itemCount(); ++i) {
            FrameBox* item = parent.itemAt(i);
            if (item->isInlineTextBox()) {
                auto* text = static_cast<InlineTextBox*>(item);
                // One text can be spread over several boxes, so each box adds just its own range;
                // adding the whole text would repeat it on each line.
                out += text->text()->substring(text->textStart(), text->textLength())->toUTF8String();
            } else if (item->isInlineNonReplacedBox()) {
                // Descends into nested inline elements in item order, so "a<b>b</b>c" comes out as
                // "abc". Other kinds of item add nothing.
                appendText(*static_cast<InlineNonReplacedBox*>(item), out);
            }
        }
    }

    // The text of each line of the block, and each line box.
    std::vector<std::string> lineTexts(const char* id)
    {
        std::vector<std::string> lines;
        auto* block = static_cast<FrameBlockBox*>(boxOf(id));
        // With no box for the id the loop never runs and the result is empty, so the comparison
        // fails without touching a null pointer. The cast is unchecked: the id must name a block
        // container.
        for (uint64_t i = 0; block && i < block->lineBoxCount(); ++i) {
            lines.emplace_back();
            appendText(*block->lineBoxAt(i), lines.back());
        }
        return lines;
    }

    LineBox* line(const char* id, uint64_t index)
    {
        auto* block = static_cast<FrameBlockBox*>(boxOf(id));
        // Null stands for a missing block or an index past the last line, which is why tests
        // assert the line before they use it.
        return block && index < block->lineBoxCount() ? block->lineBoxAt(index) : nullptr;
    }
};

TEST_F(LineLayoutTest, WhatEachLineHolds)
{
    struct Case {
        const char* name;
        const char* body;
        std::vector<std::string> lines;
    };
    // In the first case "co" and the hyphen take 30 of 50 px, and "operation" needs 90 px, so it
    // overflows on a line of its own. "well-" takes 50 of 60 px and "known" no longer fits beside
    // it.
    const Case cases[] = {
        { "a soft hyphen taken at a line end shows as U+2010",
            "<div id=d style='width:50px'>co&shy;operation</div>", { "co\xe2\x80\x90", "operation" } },
        { "a soft hyphen inside a line disappears",
            "<div id=d style='width:200px'>co&shy;operation</div>", { "cooperation" } },
        { "the space at a line end goes", "<div id=d style='width:40px'>aaa bbb</div>", { "aaa", "bbb" } },
        { "a word wider than the line sits alone and overflows",
            "<div id=d style='width:30px'>a bbbbbbb c</div>", { "a", "bbbbbbb", "c" } },
        { "break-all breaks between any two letters",
            "<div id=d style='width:30px;word-break:break-all'>abcdefg</div>", { "abc", "def", "g" } },
        { "a hyphen offers a break after it", "<div id=d style='width:60px'>well-known</div>",
            { "well-", "known" } },
        { "pieces of a word across elements move together",
            "<div id=d style='width:40px'>aa a<b>b</b>c</div>", { "aa", "abc" } },
        { "nowrap keeps everything on one line",
            "<div id=d style='width:20px;white-space:nowrap'>aa bb cc</div>", { "aa bb cc" } },
        { "pre keeps spaces and breaks at newlines", "<pre id=d>a  b\nc</pre>", { "a  b", "c" } },
        { "an exact fit takes the whole prefix",
            "<div id=d style='width:40px;overflow-wrap:break-word'>abcdefghij</div>", { "abcd", "efgh", "ij" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadBody(c.body);
        std::vector<std::string> lines = lineTexts("d");
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(LineLayoutTest, FloatsNarrowTheLinesBesideThem)
{
    loadBody("<div id=d style='width:100px'><div id=f style='float:left;width:30px;height:15px'></div>"
             "aaaa bbbb cccc</div>");
    // Beside the float 70 px are free: one word a line until the float ends
    // at 15 px, below which the whole width is free.
    ASSERT_TRUE(line("d", 0));
    EXPECT_EQ(pixels(line("d", 0)->x()), 30);
    EXPECT_EQ(pixels(line("d", 0)->width()), 70);
    // Two words need 90 px and only 70 are free. Lines are 10 px high, so the second starts at 10,
    // still beside the float, and the third at 20, below it.
    EXPECT_EQ(lineTexts("d"), (std::vector<std::string> { "aaaa", "bbbb", "cccc" }));
    EXPECT_EQ(pixels(line("d", 1)->x()), 30);
    EXPECT_EQ(pixels(line("d", 2)->x()), 0);
    EXPECT_EQ(box("f").x, 0);
    EXPECT_EQ(box("d").height, 30);
}

TEST_F(LineLayoutTest, TextIndentAppliesToTheFirstLineOnly)
{
    loadBody("<div id=d style='width:60px;text-indent:20px'>aaaa bbbb</div>");
    ASSERT_TRUE(line("d", 1));
    // The 20 px indent and 40 px of text fill the 60 px line exactly.
    EXPECT_EQ(pixels(line("d", 0)->itemAt(0)->x()), 20);
    EXPECT_EQ(pixels(line("d", 1)->itemAt(0)->x()), 0);
}

TEST_F(LineLayoutTest, InlineEdgesStayOnTheFirstAndLastFragments)
{
    loadBody("<div id=d style='width:50px'><span id=s style='padding:0 5px'>aaa bbb ccc</span></div>");
    ASSERT_TRUE(line("d", 2));
    auto* first = static_cast<InlineNonReplacedBox*>(line("d", 0)->itemAt(0));
    auto* middle = static_cast<InlineNonReplacedBox*>(line("d", 1)->itemAt(0));
    auto* last = static_cast<InlineNonReplacedBox*>(line("d", 2)->itemAt(0));
    EXPECT_EQ(pixels(first->padding().left), 5);
    EXPECT_EQ(pixels(first->padding().right), 0);
    EXPECT_EQ(pixels(middle->padding().left), 0);
    EXPECT_EQ(pixels(middle->padding().right), 0);
    EXPECT_EQ(pixels(last->padding().right), 5);
    // One 5 px padding and three characters make 35 px; adding " bbb" would need 75 of the 50 px,
    // so each word gets its own fragment.
    EXPECT_EQ(pixels(first->width()), 35);
    EXPECT_EQ(pixels(last->width()), 35);
}

TEST_F(LineLayoutTest, RelayoutAtAnotherWidthBreaksAgain)
{
    loadBody("<div id=d>aaa bbb ccc</div>");
    EXPECT_EQ(box("d").height, 10);
    // loadBody takes no window size, so the page is loaded directly. The 110 px of text, on one
    // line before, now has 40 px and needs three lines.
    load("<!DOCTYPE html><style>* { margin: 0; padding: 0 } body { font: 10px 'Vexa Box' }</style>"
         "<div id=d>aaa bbb ccc</div>",
        40, 600);
    EXPECT_EQ(box("d").height, 30);
}

} // namespace
