// text-overflow: text boxes cut at the content edge of a block that does
// not wrap and hides its overflow, with the marker where they were cut; and
// positions measured through scrolled boxes.
#include "BoxFontTestSupport.h"
#include "LayoutTestSupport.h"

#include "core/layout/FrameTreeDump.h"
#include "core/layout/inline/InlineLayoutBoxes.h"

using namespace LayoutTest;

namespace {

using TextTruncationTest = BoxFontLayoutFixture;

TEST_F(TextTruncationTest, CutBoxesShowTheirTextAndMarker)
{
    const char* const kClip = "width: 100px; white-space: nowrap; overflow: hidden; ";
    const struct {
        const char* style;
        const char* content;
        // The text box lines of the dump, without their rectangles.
        const char* boxes;
    } cases[] = {
        // Shown text and marker may fill the room exactly.
        { "text-overflow: ellipsis", "abcdefghijklmnop", "\"abcdefghi\" \"\\u2026\"" },
        { "text-overflow: '--'", "abcdefghijklmnop", "\"abcdefgh\" \"--\"" },
        { "text-overflow: ellipsis; direction: rtl", "abcdefghijklmnop", "\"hijklmnop\" \"\\u2026\"" },
        // A text that ends at the content edge is not cut.
        { "text-overflow: ellipsis", "abcdefghij", "\"abcdefghij\"" },
        { "text-overflow: clip", "abcdefghijklmnop", "\"abcdefghijklmnop\"" },
        // A marker that does not fit hides the box; the box before it is
        // cut in the next pass.
        { "text-overflow: ellipsis; width: 95px", "abcdefghi<b>jk</b>", "\"abcdefgh\" \"\\u2026\"|\"jk\" hidden" },
        { "text-overflow: '0123456789abc'", "abcdefghijklmnop", "\"abcdefghijklmnop\" hidden" },
        // Only text boxes are cut.
        { "text-overflow: ellipsis", "abcdefgh<span style='display: inline-block; width: 50px'>x</span>",
            "\"abcdefgh\"|\"x\"" },
    };
    for (const auto& entry : cases) {
        page(std::string("<div id=t style=\"") + kClip + entry.style + "\">" + entry.content + "</div>");
        std::string dump = dumpLayoutTree(boxOf("t"));
        std::string boxes;
        for (size_t at = dump.find("InlineTextBox #text "); at != std::string::npos;
             at = dump.find("InlineTextBox #text ", at + 1)) {
            size_t start = at + 20;
            size_t end = dump.find('\n', start);
            std::string line = dump.substr(start, end - start);
            // Drop the rectangle: the last four words.
            for (int word = 0; word < 4; ++word)
                line = line.substr(0, line.rfind(' '));
            boxes += (boxes.empty() ? "" : "|") + line;
        }
        EXPECT_EQ(boxes, entry.boxes) << entry.style << " " << entry.content;
    }
}

TEST_F(TextTruncationTest, RightToLeftCutKeepsTheRunsEnd)
{
    page("<div id=t style='width: 100px; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; "
         "direction: rtl'>abcdefghijklmnop</div>");
    auto* block = static_cast<FrameBlockBox*>(boxOf("t"));
    ASSERT_EQ(block->lineBoxCount(), 1u);
    FrameBox* item = block->lineBoxAt(0)->itemAt(0);
    ASSERT_TRUE(item->isInlineTextBox());
    auto* text = static_cast<InlineTextBox*>(item);
    const TextTruncation* cut = text->truncation();
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->markerAtEnd);
    EXPECT_EQ(pixels(cut->shownWidth), 90);
    // The run starts 60 px left of the content edge; the marker and the
    // shown suffix fill the 100 px from that edge.
    EXPECT_EQ(pixels(block->lineBoxAt(0)->x() + text->x()), -60);
}

TEST_F(TextTruncationTest, LongNowrapLineIsCutOnce)
{
    std::string text(10000, 'a');
    page("<div id=t style='width: 100px; white-space: nowrap; overflow: hidden; text-overflow: ellipsis'>" + text
        + "</div>");
    std::string dump = dumpLayoutTree(boxOf("t"));
    EXPECT_NE(dump.find("\"aaaaaaaaa\" \"\\u2026\""), std::string::npos);
}

TEST_F(TextTruncationTest, OffsetsThroughScrolledBoxes)
{
    page("<div id=o style='overflow: auto; height: 200px; width: 300px'>"
         "<div style='height: 50px'></div>"
         "<div id=s style='overflow: auto; height: 100px'><div style='height: 300px'></div>"
         "<div id=c style='height: 10px'></div></div><div style='height: 500px'></div></div>");
    byId("s")->storeScrollOffsets(LayoutUnit(), LayoutUnit::fromInt(100));
    byId("o")->storeScrollOffsets(LayoutUnit(), LayoutUnit::fromInt(30));
    FrameBox* child = boxOf("c");
    const struct {
        const char* ancestor;
        bool includeAncestorScroll;
        double y;
    } cases[] = {
        { "c", true, 0 },
        // The scrolled box's own offset counts only with the flag; the
        // boxes between count always.
        { "s", false, 300 },
        { "s", true, 200 },
        { "o", false, 250 },
        { "o", true, 220 },
    };
    for (const auto& entry : cases) {
        LayoutPoint offset = child->offsetFromAncestor(boxOf(entry.ancestor), entry.includeAncestorScroll);
        EXPECT_EQ(pixels(offset.y), entry.y) << entry.ancestor << " " << entry.includeAncestorScroll;
        EXPECT_EQ(pixels(offset.x), 0) << entry.ancestor;
    }
}

} // namespace
