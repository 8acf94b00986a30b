// Bidirectional text on lines: the runs ICU's analysis gives a text, how
// neutral text and boxes take a direction, and where the text boxes of a
// line end up once it is put in visual order (box font, 10 px a character).
#include "BoxFontTestSupport.h"
#include "LayoutTestSupport.h"

#include "core/layout/inline/BidiText.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "platform/text/String.h"

#include <algorithm>

using namespace LayoutTest;

namespace {

using BidiLayoutTest = BoxFontLayoutFixture;

// "text@x" for every text box of block's lines, left to right, x from the
// block's content edge; collapsed spaces show as "_".
std::string placedText(FrameBox* block)
{
    std::string out;
    if (!block || !block->isFrameBlockBox())
        return "no block";
    auto* lines = static_cast<FrameBlockBox*>(block);
    struct Walker {
        std::string& out;
        void walk(const InlineBoxLayoutParentBox& parent, LayoutUnit x)
        {
            for (uint64_t i = 0; i < parent.itemCount(); ++i) {
                FrameBox* item = parent.itemAt(i);
                LayoutUnit at = x + item->x();
                if (InlineTextItem* text = InlineItem::asText(item)) {
                    std::string shown = text->isCollapsedSpace()
                        ? "_"
                        : StringView(text->text(), text->textStart(), text->textEnd()).toUTF8String();
                    out += (out.empty() ? "" : " ") + shown + "@" + std::to_string(static_cast<int>(pixels(at)));
                } else if (item->isInlineBoxLayoutParentBox()) {
                    walk(*static_cast<InlineBoxLayoutParentBox*>(item), at);
                }
            }
        }
    } walker { out };
    for (uint64_t i = 0; i < lines->lineBoxCount(); ++i) {
        LineBox* line = lines->lineBoxAt(i);
        walker.walk(*line, line->x());
    }
    return out;
}

// The fragments of element id's inline element on block's lines.
std::vector<InlineNonReplacedBox*> fragmentsOf(FrameBox* block, Element* element)
{
    std::vector<InlineNonReplacedBox*> found;
    std::vector<InlineBoxLayoutParentBox*> stack;
    auto* lines = static_cast<FrameBlockBox*>(block);
    for (uint64_t i = 0; i < lines->lineBoxCount(); ++i)
        stack.push_back(lines->lineBoxAt(i));
    while (!stack.empty()) {
        InlineBoxLayoutParentBox* parent = stack.back();
        stack.pop_back();
        for (uint64_t i = 0; i < parent->itemCount(); ++i) {
            FrameBox* item = parent->itemAt(i);
            if (!item->isInlineNonReplacedBox())
                continue;
            auto* fragment = static_cast<InlineNonReplacedBox*>(item);
            if (fragment->node() == element)
                found.push_back(fragment);
            stack.push_back(fragment);
        }
    }
    return found;
}

TEST_F(BidiLayoutTest, LinesInVisualOrder)
{
    const struct {
        const char* style;
        const char* content;
        const char* placed;
    } cases[] = {
        // Left-to-right text alone is neither split nor reordered: the
        // line's boxes merge into one.
        { "", "abc def", "abc def@0" },
        // Right-to-left spans come out reversed between the Latin words.
        { "", "abc <span>אב</span> <span>גד</span> def", "abc@0 _@30 גד@40 _@60 אב@70 _@90 def@100" },
        { "", "abc אב גד def", "abc@0 _@30 גד@40 _@60 אב@70 _@90 def@100" },
        // Digits after right-to-left text go with it, and so does the
        // space between.
        { "", "אב 123", "123@0 _@30 אב@40" },
        { "", "abc אב 12 def", "abc@0 _@30 12@40 _@60 אב@70 _@90 def@100" },
        { "", "abc 12 def", "abc 12 def@0" },
        // A right-to-left block puts left-to-right runs at its right edge,
        // keeping their order; a trailing "!" takes the block's direction.
        { "direction: rtl; width: 200px", "abc def", "abc@130 _@160 def@170" },
        { "direction: rtl; width: 200px", "אב!", "!@170 אב@180" },
        // One word over two runs is two boxes, each measured alone.
        { "direction: rtl; width: 200px", "abcאב", "אב@150 abc@170" },
        // An inline block between right-to-left words reads right to left.
        { "", "אב<span style='display: inline-block; width: 10px'></span>גד", "גד@0 אב@30" },
        // Edges go to the leftmost and rightmost pieces of a split span.
        { "", "abc <span style='padding: 0 5px'>אב גד</span> def", "abc@0 _@30 גד@45 _@65 אב@75 _@100 def@110" },
        // An isolated span moves as one item and keeps its order inside; a
        // span of unicode-bidi normal is split and its pieces take their
        // own directions.
        { "", "אב <span style='unicode-bidi: isolate'>cd ef</span> גד", "גד@0 _@20 cd@30 _@50 ef@60 _@80 אב@90" },
        { "", "אב <span>cd ef</span> גד", "אב@0 _@20 cd@30 _@50 ef@60 _@80 גד@90" },
        // An embedded right-to-left span orders its own content; the
        // left-to-right line around it is not reordered and merges.
        { "", "ab <span style='unicode-bidi: embed; direction: rtl'>cd אב</span> ef",
            "ab @0 אב@30 _@50 cd@60  ef@80" },
    };
    for (const auto& entry : cases) {
        page(std::string("<p id=p style=\"") + entry.style + "\">" + entry.content + "</p>");
        EXPECT_EQ(placedText(boxOf("p")), entry.placed) << entry.style << " " << entry.content;
    }
}

TEST_F(BidiLayoutTest, IsolateAndEmptySpansKeepTheirFragments)
{
    page("<p id=p>אב <span id=i style='unicode-bidi: isolate'>cd <b>x</b> ef</span> <span id=e></span>גד</p>");
    auto isolated = fragmentsOf(boxOf("p"), byId("i"));
    ASSERT_EQ(isolated.size(), 1u);
    EXPECT_EQ(pixels(isolated[0]->width()), 70);
    // The empty span stays on the line with no width.
    auto empty = fragmentsOf(boxOf("p"), byId("e"));
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(pixels(empty[0]->width()), 0);
}

TEST_F(BidiLayoutTest, FragmentsSaveTheEdgesTheyTake)
{
    // Three lines; ltr and rtl: the start side's edges go to the first
    // fragment, the end side's to the last, top and bottom to every one.
    for (const char* direction : { "ltr", "rtl" }) {
        page(std::string("<p id=p style='width: 60px; direction: ") + direction
            + "'><span id=s style='padding: 1px 2px 3px 4px; margin: 0 5px'>aaa bbb ccc</span> <span id=n>d</span></p>");
        auto fragments = fragmentsOf(boxOf("p"), byId("s"));
        ASSERT_EQ(fragments.size(), 3u) << direction;
        // In line order.
        std::sort(fragments.begin(), fragments.end(), [](InlineNonReplacedBox* a, InlineNonReplacedBox* b) {
            return static_cast<FrameBox*>(a->parent())->y() < static_cast<FrameBox*>(b->parent())->y();
        });
        for (InlineNonReplacedBox* fragment : fragments) {
            const InlineSavedEdges* saved = fragment->savedEdges();
            ASSERT_TRUE(saved) << direction;
            EXPECT_EQ(saved->origin, byId("s")->frame()) << direction;
            EXPECT_EQ(pixels(saved->padding.top), 1) << direction;
            EXPECT_EQ(pixels(saved->padding.bottom), 3) << direction;
        }
        bool rtl = direction[0] == 'r';
        const InlineSavedEdges* start = fragments[0]->savedEdges();
        const InlineSavedEdges* end = fragments[2]->savedEdges();
        EXPECT_EQ(pixels(rtl ? start->padding.right : start->padding.left), rtl ? 2 : 4) << direction;
        EXPECT_EQ(pixels(rtl ? start->margin.right : start->margin.left), 5) << direction;
        EXPECT_EQ(pixels(rtl ? start->padding.left : start->padding.right), 0) << direction;
        EXPECT_EQ(pixels(rtl ? end->padding.left : end->padding.right), rtl ? 4 : 2) << direction;
        EXPECT_EQ(pixels(rtl ? end->margin.left : end->margin.right), 5) << direction;
        // A span without edges keeps no record.
        auto plain = fragmentsOf(boxOf("p"), byId("n"));
        ASSERT_EQ(plain.size(), 1u) << direction;
        EXPECT_FALSE(plain[0]->savedEdges()) << direction;
    }
}

TEST_F(BidiLayoutTest, RunsOfText)
{
    auto describe = [](const char* utf8, bool rtl) {
        String* text = String::fromUTF8(utf8);
        BidiRunList runs;
        BidiText::computeTextRuns(text, rtl, runs);
        std::string out;
        for (const BidiRun& run : runs)
            out += (out.empty() ? "" : " ") + std::to_string(run.start) + "-" + std::to_string(run.end) + ":"
                + std::to_string(run.direction);
        return out;
    };
    const struct {
        const char* text;
        bool rtl;
        const char* runs;
    } cases[] = {
        { "abc def", false, "0-7:0" },
        { "abc def", true, "0-7:0" },
        { "123", false, "0-3:3" },
        // Leading and trailing neutrals become runs of their own.
        { "אב!", true, "0-2:1 2-3:3" },
        { "(abc)", false, "0-1:3 1-4:0 4-5:3" },
        { "אב 123", false, "0-2:1 2-3:3 3-6:3" },
        { "abc אב", false, "0-3:0 3-4:3 4-6:1" },
        { "", false, "" },
        // A character outside the BMP counts once.
        { "\xF0\x9F\x98\x80אב", false, "0-1:3 1-3:1" },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(describe(entry.text, entry.rtl), entry.runs) << entry.text << " " << entry.rtl;
}

TEST_F(BidiLayoutTest, ClassifiersAndSplits)
{
    EXPECT_EQ(BidiText::strongDirectionOf(0x5d0), 0);
    EXPECT_EQ(BidiText::strongDirectionOf(0x627), 0);
    EXPECT_EQ(BidiText::strongDirectionOf(0x202e), 0);
    EXPECT_EQ(BidiText::strongDirectionOf('a'), 1);
    EXPECT_EQ(BidiText::strongDirectionOf('1'), 2);
    EXPECT_EQ(BidiText::strongDirectionOf(' '), 2);
    String* digits = String::fromUTF8("12\xD9\xA3\xDB\xB4x");
    EXPECT_TRUE(BidiText::isAllDigits(*digits, 0, 4));
    EXPECT_FALSE(BidiText::isAllDigits(*digits, 0, 5));
    EXPECT_TRUE(BidiText::isAllDigits(*digits, 2, 2));
    String* spaces = String::fromUTF8("a\n\t \xE2\x80\xA8");
    EXPECT_TRUE(BidiText::isLineSeparatorSpace(*spaces, 1));
    EXPECT_FALSE(BidiText::isLineSeparatorSpace(*spaces, 2));
    EXPECT_FALSE(BidiText::isLineSeparatorSpace(*spaces, 3));
    EXPECT_FALSE(BidiText::isLineSeparatorSpace(*spaces, 0));
    EXPECT_FALSE(BidiText::mayHoldRightToLeft(*String::fromUTF8("plain ascii")));
    EXPECT_FALSE(BidiText::mayHoldRightToLeft(*String::fromUTF8("caf\xC3\xA9 \xE4\xB8\xAD")));
    EXPECT_TRUE(BidiText::mayHoldRightToLeft(*String::fromUTF8("x \xD7\x90")));

    String* text = String::fromUTF8("abc אב");
    BidiRunList runs { { text, 0, 6, 2 } };
    BidiText::splitRun(runs, 0, 3);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].end, 4u);
    EXPECT_EQ(runs[0].direction, 0);
    EXPECT_EQ(runs[1].start, 4u);
    EXPECT_EQ(runs[1].direction, 1);

    // The base-direction callback, called directly and by the string's
    // UTF-16 copy: the first strong character decides, none gives neutral.
    const struct {
        const char* text;
        int direction;
    } bases[] = { { "abc \xD7\x90", 0 }, { "12 \xD7\x90 abc", 1 }, { "12 !", 3 }, { "", 3 } };
    for (const auto& entry : bases) {
        String* string = String::fromUTF8(entry.text);
        int direction = -1;
        EXPECT_EQ(string->withUTF16CString<int>(BidiText::baseDirectionCallback, &direction), 0) << entry.text;
        EXPECT_EQ(direction, entry.direction) << entry.text;
    }
    int direction = -1;
    EXPECT_EQ(BidiText::baseDirectionCallback(u"\u05d0b", 2, &direction), 0);
    EXPECT_EQ(direction, 1);
}

TEST_F(BidiLayoutTest, BadInputLaysOut)
{
    // Lone surrogates (from a script string), overrides, deep embedding.
    page("<p id=p>x</p>");
    std::u16string lone = u"\xd800 אב \xdc00x\xdc00\xd800 1";
    byId("p")->setTextContent(String::fromUTF16(lone));
    relayout();
    EXPECT_NE(placedText(boxOf("p")), "");
    page("<p id=p>\u202eabc אב\u202c def</p><p id=q style='direction: rtl'>\u202dאב\u202c</p>");
    EXPECT_NE(placedText(boxOf("p")), "");
    EXPECT_NE(placedText(boxOf("q")), "");
    std::string nested;
    for (int i = 0; i < 10000; ++i)
        nested += i % 2 ? "<span style='unicode-bidi: embed; direction: rtl'>א" : "<span style='unicode-bidi: embed'>b";
    page("<p id=p>" + nested + "</p>");
    EXPECT_GT(pixels(boxOf("p")->height()), 0);
}

} // namespace
