// Flexible box layout of whole documents with real CSS: the axis queries
// of the container, which children are items, flex base sizes and their
// cache, flexible lengths, placement and alignment with negative free
// space, preferred widths, line clamp and saturation on bad input. Legacy
// boxes and line-clamp (which the CSS parser does not accept) are set on
// the computed style after the document is loaded.
#include "core/layout/LayoutTestSupport.h"

#include "core/layout/flex/FlexLayout.h"
#include "core/layout/flex/FrameFlexibleBox.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/style/ComputedStyle.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace LayoutTest;

namespace {

// Loads small flex documents, reads back the geometry of their boxes and compares it with numbers
// worked out by hand, or asks the container's queries directly. Each page() call replaces the
// document, so frames are looked up again by id after it. The queries read the computed style when
// called, but boxes keep their geometry until the next layout, so a test that edits a style in
// place calls layoutAgain() before it checks sizes or lines. The expected numbers rest on a test
// font whose letters are 10 px wide on 10 px lines: "aaaa" is 40 px.
class FlexLayoutTest : public BoxFontLayoutFixture {
protected:
    // Reports a missing or wrong frame under its id and returns null. A fatal ASSERT cannot be
    // used in a function that returns a value, so the callers assert on the result before they use
    // it.
    FrameFlexibleBox* container(const char* id)
    {
        FrameBox* box = boxOf(id);
        EXPECT_TRUE(box && box->isFrameFlexibleBox()) << id;
        return box && box->isFrameFlexibleBox() ? static_cast<FrameFlexibleBox*>(box) : nullptr;
    }
    // Layout again without a style pass, which would undo what a test set
    // on the styles.
    void layoutAgain()
    {
        // The flag on the context only gets a layout to run. A frame whose style was edited in
        // place needs its own NeedsLayout as well, as the LineClamp test sets it.
        context->setFlags(BrowsingContext::NeedsLayout);
        context->layoutIfNeeded();
    }
    // Writes the clamp into the style's rare data, creating the entry if there is none. A negative
    // count is kept as its bit pattern: -4 is stored as 0xFFFFFFFC, which lets a test check how
    // lineClamp() treats it.
    static void setLineClamp(ComputedStyle* style, int32_t lines)
    {
        style->ensureLength(RareDataKind::LineClamp)->setPayloadWord(static_cast<uint32_t>(lines));
    }
    // The texts of the text runs of a block's lines, one string per line.
    std::vector<std::string> lineTexts(const char* id)
    {
        std::vector<std::string> texts;
        FrameBox* box = boxOf(id);
        // An id without a frame, or with one that is not a block, gives an empty vector, so it
        // reads as having no lines.
        if (!box || !box->isFrameBlockBox())
            return texts;
        auto* block = static_cast<FrameBlockBox*>(box);
        // Every line box is read, also those below a clamp: a block clamped to two lines still
        // reports all four.
        for (uint64_t i = 0; i < block->lineBoxCount(); ++i) {
            std::string text;
            appendRuns(block->lineBoxAt(i), text);
            texts.push_back(text);
        }
        return texts;
    }

private:
    // Walks the line depth first, so runs come out in item order whatever inline box they sit in.
    // Brackets mark where each run starts and ends, while an inline box leaves no mark of its own:
    // "aaaa <b>bb</b>" gives "[aaaa ][bb]".
    static void appendRuns(InlineBoxLayoutParentBox* parent, std::string& text)
    {
        for (uint64_t i = 0; i < parent->itemCount(); ++i) {
            FrameBox* item = parent->itemAt(i);
            if (item->isInlineNonReplacedBox()) {
                appendRuns(static_cast<InlineBoxLayoutParentBox*>(item), text);
                continue;
            }
            // Items that are neither inline boxes nor text add nothing to the string.
            InlineTextItem* run = InlineItem::asText(item);
            if (!run)
                continue;
            text += "[";
            // The run covers the half-open range from textStart() to textEnd() of its text. An
            // emptied run has no characters in it but still shows as "[]", which tells it from a
            // run that is gone.
            for (uint64_t c = run->textStart(); c < run->textEnd(); ++c) {
                char32_t character = run->text()->charAt(c);
                // Only the ellipsis is turned into UTF-8. Other characters are cut to one byte, so
                // the pages read through this helper have to keep to ASCII text.
                text += character == 0x2026 ? std::string("…") : std::string(1, static_cast<char>(character));
            }
            text += "]";
        }
    }
};

TEST_F(FlexLayoutTest, AxisAndDirectionQueries)
{
    struct Case {
        const char* style;
        bool row;
        // Whether the horizontal axis runs to the right; it is the main axis of a row and the
        // cross axis of a column. Rtl flips it, and so does row-reverse in a row or wrap-reverse
        // in a column, so two flips together give true again.
        bool ltr;
        // Whether the vertical axis runs downwards. The direction property takes no part:
        // wrap-reverse flips this axis in a row, and column-reverse flips it in a column.
        bool topToBottom;
    };
    const Case cases[] = {
        { "", true, true, true },
        { "direction:rtl", true, false, true },
        { "flex-direction:row-reverse", true, false, true },
        { "flex-direction:row-reverse;direction:rtl", true, true, true },
        { "flex-wrap:wrap-reverse", true, true, false },
        { "flex-direction:column", false, true, true },
        { "flex-direction:column-reverse", false, true, false },
        { "flex-direction:column;flex-wrap:wrap-reverse", false, false, true },
        { "flex-direction:column;flex-wrap:wrap-reverse;direction:rtl", false, true, true },
        { "flex-direction:column;direction:rtl", false, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        page(std::string("<div id=f style='display:flex;") + c.style + "'></div>");
        FrameFlexibleBox* box = container("f");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->isRowDirection(), c.row);
        EXPECT_EQ(box->isColumnDirection(), !c.row);
        EXPECT_EQ(box->isLtrDirection(), c.ltr);
        EXPECT_EQ(box->isTopToBottomDirection(), c.topToBottom);
    }
}

TEST_F(FlexLayoutTest, LegacyBoxQueriesFollowBoxOrient)
{
    page("<div id=f style='display:flex;flex-direction:column-reverse;flex-wrap:wrap-reverse'></div>");
    FrameFlexibleBox* box = container("f");
    ASSERT_TRUE(box);
    ComputedStyle* style = box->style();
    // The frame was built for display:flex and stays the same object. Only its style turns into a
    // legacy box, and the queries pick that up without a layout in between.
    style->setDisplay(ComputedStyle::WebkitBox);
    // Horizontal: the row rules (wrap-reverse turns the vertical axis up).
    style->setBoxOrient(0);
    EXPECT_TRUE(box->isRowDirection());
    EXPECT_TRUE(box->isLtrDirection());
    EXPECT_FALSE(box->isTopToBottomDirection());
    // Vertical: downwards whatever flex-direction says; the column rule
    // across.
    style->setBoxOrient(1);
    EXPECT_TRUE(box->isColumnDirection());
    EXPECT_TRUE(box->isTopToBottomDirection());
    EXPECT_FALSE(box->isLtrDirection());
    setLineClamp(style, 3);
    EXPECT_EQ(box->lineClamp(), 3);
    // A horizontal box with direction rtl is laid out left to right.
    style->setBoxOrient(0);
    style->setDirection(1);
    EXPECT_TRUE(box->isLtrDirection());
    // The count of 3 is still in the style, but the box is no longer a column, so no clamp
    // applies.
    EXPECT_EQ(box->lineClamp(), 0);
}

TEST_F(FlexLayoutTest, LineClampOnlyOnColumnContainers)
{
    page("<div id=f style='display:flex'><div id=px style='height:5px'>a</div><div id=auto>b</div>"
         "<img id=img></div>");
    FrameFlexibleBox* box = container("f");
    ASSERT_TRUE(box);
    ComputedStyle* style = box->style();
    setLineClamp(style, 2);
    // The style holds a clamp of 2 from here on, yet a row container reports 0. Of the two
    // flex-direction values set below, 3 still gives 0 and 2 lets the clamp through.
    EXPECT_EQ(box->lineClamp(), 0);
    style->setFlexDirection(3);
    EXPECT_EQ(box->lineClamp(), 0);
    style->setFlexDirection(2);
    EXPECT_EQ(box->lineClamp(), 2);
    // A child with a px height is left out because its height does not come from its lines. The
    // auto-height block is a target, and the image is not.
    EXPECT_FALSE(box->isLineClampTarget(boxOf("px")));
    EXPECT_TRUE(box->isLineClampTarget(boxOf("auto")));
    EXPECT_FALSE(box->isLineClampTarget(boxOf("img")));
    // A negative count means no clamp, even on the column container that reported 2 a moment ago.
    setLineClamp(style, -4);
    EXPECT_EQ(box->lineClamp(), 0);
}

TEST_F(FlexLayoutTest, WhiteSpaceRunsAreNotItems)
{
    page("<div id=f style='display:flex;width:300px'>\n <div id=a style='width:50px'></div>\n\t"
         "<div id=b style='width:50px'></div> text <span id=abs style='position:absolute'></span>\n</div>");
    FrameFlexibleBox* flex = container("f");
    ASSERT_TRUE(flex);
    // One entry for each child frame in tree order, so the expected list also fixes how many
    // frames the white space and text produce.
    std::vector<bool> items;
    for (Frame* child = flex->firstChild(); child; child = child->nextSibling())
        items.push_back(child->hasFlag(Frame::IsFlexItem));
    // White space, a, white space, b, the run " text " with the
    // positioned span.
    EXPECT_EQ(items, (std::vector<bool> { false, true, false, true, true }));
    // The white space before and between the two items takes no room: b starts right where the 50
    // px of a end.
    EXPECT_EQ(box("b").x, 50);

    // A positioned span beside white space does not make that run an item. In the page above, the
    // run with such a span counts because it also holds the word "text".
    page("<div id=f style='display:flex'> <span style='position:absolute'></span> </div>");
    flex = container("f");
    ASSERT_TRUE(flex && flex->firstChild());
    EXPECT_FALSE(flex->firstChild()->hasFlag(Frame::IsFlexItem));
}

TEST_F(FlexLayoutTest, FlexBaseSizes)
{
    page("<div id=f style='display:flex;width:300px'>"
         "<div id=half style='flex-basis:50%'>aaaa</div>"
         "<div id=edges style='flex-basis:100px;box-sizing:border-box;padding:0 10px'></div>"
         "<div id=narrow style='flex-basis:10px;box-sizing:border-box;padding:0 10px'></div>"
         "<div id=content style='flex-basis:content;width:200px'>aa</div>"
         "<div id=percentWidth style='width:10%'>aaa</div></div>"
         "<div id=c style='display:flex;flex-direction:column;height:200px'><div id=calc style='flex-basis:calc(10px + 2em)'></div></div>");
    FrameFlexibleBox* row = container("f");
    FrameFlexibleBox* column = container("c");
    ASSERT_TRUE(row && column);
    struct Case {
        FrameFlexibleBox* container;
        const char* item;
        // Chooses between the two uses of basisSize(): true as in a real layout, where percentages
        // resolve against the container, false as in a computation of preferred widths.
        bool forLayout;
        // The content-box size in px. 50% of 300 is 150 in layout, but "aaaa" measures 40 outside
        // it; a 100 px border-box basis less 20 px of padding is 80, and 10 less 20 stops at 0;
        // calc(10px + 2em) is 10 + 20 = 30.
        double base;
        // True for a width in percent under an auto basis. A percentage in flex-basis itself does
        // not set it. Both percentWidth rows come to 30, since 10% of 300 px and the three letters
        // "aaa" are equally wide.
        bool percentDependent;
    };
    const Case cases[] = {
        // A percentage basis resolves in layout; a preferred-width
        // computation measures the content instead.
        { row, "half", true, 150, false },
        { row, "half", false, 40, false },
        // Border-box sizing takes padding off, never below 0.
        { row, "edges", true, 80, false },
        { row, "narrow", true, 0, false },
        // content measures the content whatever the width says.
        { row, "content", true, 20, false },
        // An auto basis measures with the width: a percentage one with
        // auto outside layout, and depends on its base.
        { row, "percentWidth", true, 30, true },
        { row, "percentWidth", false, 30, true },
        { column, "calc", true, 30, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.forLayout ? " in layout" : " in preferred widths"));
        // Each case gets a new context, so a MeasuringOnly flag found after the call can only come
        // from that call.
        LayoutContext context(nullptr, documentFrame());
        FrameBox* item = boxOf(c.item);
        ASSERT_TRUE(item);
        bool isRow = c.container->isRowDirection();
        LayoutUnit main = isRow ? LayoutUnit::fromInt(300) : LayoutUnit::fromInt(200);
        // The cross size of the row is its height, which the page leaves auto, so it is passed as
        // indefinite. The column gets a definite width.
        LayoutUnit cross = isRow ? LayoutUnit::fromRaw(FlexLayout::kIndefinite) : LayoutUnit::fromInt(800);
        FrameFlexibleBox::BasisSize size = c.container->basisSize(context, main, cross, item, c.forLayout);
        EXPECT_EQ(pixels(size.size), c.base);
        EXPECT_EQ(size.percentDependent, c.percentDependent);
        // The measurement leaves the context and the item's style as they
        // were.
        EXPECT_FALSE(context.hasFlag(LayoutContext::MeasuringOnly));
        EXPECT_FALSE(item->style()->findRareData(RareDataKind::MinWidth));
    }
}

TEST_F(FlexLayoutTest, FlexBaseSizeCacheKeys)
{
    page("<div id=f style='display:flex'><div id=a></div></div>");
    LayoutContext context(nullptr, documentFrame());
    FrameBox* item = boxOf("a");
    // The two entries differ in everything that takes part in a lookup: 5 px at key 640 holds
    // unconditionally, while 7 px at key 1280 is percent-dependent and was measured for layout.
    context.storeFlexSize(item, LayoutUnit::fromInt(5), false, false, 640);
    context.storeFlexSize(item, LayoutUnit::fromInt(7), true, true, 1280);
    struct Case {
        bool row;
        int32_t key;
        bool forLayout;
        // The cached size in px, or -1 for a miss, which cannot be mistaken for either stored
        // size.
        int found;
    };
    // An unconditional entry matches any container at its width; a
    // percent-dependent one only a row container with the same isForLayout.
    const Case cases[] = {
        { true, 640, false, 5 },
        { false, 640, true, 5 },
        { true, 1280, true, 7 },
        { true, 1280, false, -1 },
        { false, 1280, true, -1 },
        { true, 64, false, -1 },
    };
    for (const Case& c : cases) {
        LayoutUnit size;
        bool found = context.cachedFlexSize(item, c.row, c.key, c.forLayout, size);
        EXPECT_EQ(found ? size.toInt() : -1, c.found) << c.key << " " << c.row << " " << c.forLayout;
    }
    // Forgetting goes by item and key: the entry at 640 is gone afterwards, while the one at 1280
    // for the same item still answers.
    context.forgetFlexSizes(item, 640);
    LayoutUnit size;
    EXPECT_FALSE(context.cachedFlexSize(item, true, 640, false, size));
    EXPECT_TRUE(context.cachedFlexSize(item, true, 1280, true, size));
}

TEST_F(FlexLayoutTest, FlexibleLengths)
{
    struct Case {
        const char* name;
        const char* container;
        const char* items;
        // One width in px for each child in document order. Three equal shares of 500 px are
        // 166.65625 because 32000/64 px divided by 3 is rounded down to 10666/64; the 2/64 px left
        // over are not handed out.
        std::vector<double> widths;
    };
    // Growing shares out the free space: 500 - 300 = 200 px by 1:1:2 adds 50, 50 and 100. Two
    // factors of .25 sum to less than 1, so each takes only a quarter of the 200 px. With
    // max-width, the first item would reach 200, freezes at 120, and the other takes the remaining
    // 280. Shrinking weighs by base: 100 px too much is split 25 to 75. For the long word, both
    // items would go to 50, but the first freezes at its 80 px and leaves 20.
    const Case cases[] = {
        { "grow by factor", "width:500px", "<div style='width:100px;flex-grow:1'></div><div style='width:100px;flex-grow:1'></div>"
            "<div style='width:100px;flex-grow:2'></div>", { 150, 150, 200 } },
        { "fractions stay in 1/64 px", "width:500px", "<div style='flex:1'></div><div style='flex:1'></div>"
            "<div style='flex:1'></div>", { 166.65625, 166.65625, 166.65625 } },
        { "factors below one share less", "width:400px", "<div style='width:100px;flex-grow:.25'></div>"
            "<div style='width:100px;flex-grow:.25'></div>", { 150, 150 } },
        { "a max-width freezes and the rest goes on", "width:400px",
            "<div style='width:100px;flex-grow:1;max-width:120px'></div><div style='width:100px;flex-grow:1'></div>",
            { 120, 280 } },
        { "shrink weighs the bases", "width:300px", "<div style='width:100px'></div><div style='width:300px'></div>",
            { 75, 225 } },
        { "flex-shrink 0 keeps the base", "width:300px",
            "<div style='width:200px;flex-shrink:0'></div><div style='width:200px'></div>", { 200, 100 } },
        { "only the clipping item shrinks", "width:300px",
            "<div style='width:200px'></div><div style='width:200px;overflow:hidden'></div>", { 200, 100 } },
        { "a set basis keeps every item shrinking", "width:300px",
            "<div style='flex-basis:200px'></div><div style='width:200px;overflow:hidden'></div>", { 150, 150 } },
        { "the automatic minimum keeps a word whole", "width:100px",
            "<div style='width:100px'>aaaaaaaa</div><div style='width:100px'></div>", { 80, 20 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page(std::string("<div id=f style='display:flex;height:10px;") + c.container + "'>" + c.items + "</div>");
        FrameFlexibleBox* flex = container("f");
        ASSERT_TRUE(flex);
        std::vector<double> widths;
        // The markup has no white space between the items, so every child frame is an item and can
        // be cast to a box. A space added there would put another width in the list.
        for (Frame* child = flex->firstChild(); child; child = child->nextSibling())
            widths.push_back(pixels(static_cast<FrameBox*>(child)->width()));
        EXPECT_EQ(widths, c.widths);
    }
}

TEST_F(FlexLayoutTest, PlacementWithNegativeFreeSpace)
{
    struct Case {
        const char* style;
        // The left edge of the first item in document order. The free space is 300 - 400 = -100
        // px: centring moves the items by half of it, the end by all of it. With nothing to
        // distribute, space-around acts like center and space-between like the start. In the
        // reversed row the first item is the right-hand one, at -50 + 200 = 150.
        double first;
        double second;
    };
    // Two 200 px items that may not shrink in 300 px: 100 px too much.
    const Case cases[] = {
        { "justify-content:center", -50, 150 },
        { "justify-content:flex-end", -100, 100 },
        { "justify-content:end", -100, 100 },
        { "justify-content:space-around", -50, 150 },
        { "justify-content:space-between", 0, 200 },
        { "flex-direction:row-reverse;justify-content:center", 150, -50 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        page(std::string("<div style='display:flex;width:300px;height:10px;") + c.style
            + "'><div id=a style='width:200px;flex-shrink:0'></div><div id=b style='width:200px;flex-shrink:0'></div></div>");
        EXPECT_EQ(box("a").x, c.first);
        EXPECT_EQ(box("b").x, c.second);
    }
    // Lines that overflow the container move before its start too.
    page("<div style='display:flex;flex-wrap:wrap;align-content:center;width:100px;height:20px'>"
         "<div id=a style='width:100px;height:20px'></div><div id=b style='width:100px;height:20px'></div></div>");
    // Two lines of 20 px in a height of 20 px leave -20 px. Half of that goes before the first
    // line, so the lines start at -10 and 10.
    EXPECT_EQ(box("a").y, -10);
    EXPECT_EQ(box("b").y, 10);
}

TEST_F(FlexLayoutTest, MainAndCrossAxisCases)
{
    struct Case {
        const char* name;
        const char* markup;
        const char* id;
        // 'x' and 'y' are the position, 'w' and 'h' the size including padding: "aaaa" with 10 px
        // of padding on both sides is 60 wide.
        char field;
        // Positions count from the document, not from the container: a container margin of 7 px
        // and a top of 5 px give a y of 12. The fixed box is placed from the bottom of the
        // viewport, so its container's 20 px margin does not show in its 590.
        double expected;
    };
    // Some of the sums: a lone space-around item gets half of 300 - 100 px before it. Auto margins
    // split 310 - 200 = 110 px, so the item starts at 100 + 55 = 155. In the baseline case the
    // auto margin takes all of 50 - 10 = 40 px instead of aligning. With align-content stretch,
    // 200 - 80 = 120 px are free, and each 40 px line grows by 60 to 100. A 10% gap is 20 px,
    // after a 10 px item: 30. The column of auto height has no limit to wrap at, so its items add
    // up to 50.
    const Case cases[] = {
        { "space-between with one item", "<div style='display:flex;justify-content:space-between;width:300px'>"
            "<div id=a style='width:100px'></div></div>", "a", 'x', 0 },
        { "space-around with one item", "<div style='display:flex;justify-content:space-around;width:300px'>"
            "<div id=a style='width:100px'></div></div>", "a", 'x', 100 },
        { "auto margins on both sides share the room", "<div style='display:flex;width:310px'><div style='width:100px'></div>"
            "<div id=a style='width:100px;margin:0 auto'></div></div>", "a", 'x', 155 },
        { "align-self end is the end", "<div style='display:flex;height:100px'><div id=a style='height:20px;align-self:end'></div></div>",
            "a", 'y', 80 },
        { "a stretched item keeps its max-height", "<div style='display:flex;height:100px'><div id=a style='max-height:50px'></div></div>",
            "a", 'h', 50 },
        { "a stretched item fills its line", "<div style='display:flex;height:100px'><div id=a style='padding:5px'></div></div>",
            "a", 'h', 100 },
        { "a baseline item with an auto top margin starts its line",
            "<div style='display:flex;align-items:baseline;height:50px'><div style='font-size:20px'>b</div>"
            "<div id=a style='margin-top:auto'>a</div></div>", "a", 'y', 40 },
        { "align-content stretch shares the free height", "<div style='display:flex;flex-wrap:wrap;width:100px;height:200px'>"
            "<div style='width:100px;height:40px'></div><div id=a style='width:100px;min-height:40px'></div></div>", "a", 'h', 100 },
        { "wrap-reverse puts the first line at the bottom", "<div style='display:flex;flex-wrap:wrap-reverse;width:100px;height:100px;align-content:flex-start'>"
            "<div id=a style='width:100px;height:20px'></div><div style='width:100px;height:20px'></div></div>", "a", 'y', 80 },
        { "column-gap separates the columns of a column container",
            "<div style='display:flex;flex-direction:column;flex-wrap:wrap;column-gap:10px;height:20px;align-content:flex-start'>"
            "<div style='width:30px;height:20px'></div><div id=a style='width:30px;height:20px'></div></div>", "a", 'x', 40 },
        { "column-gap 10% of 200 px", "<div style='display:flex;column-gap:10%;width:200px'><div style='width:10px'></div>"
            "<div id=a style='width:10px'></div></div>", "a", 'x', 30 },
        { "a column container of auto height takes its longest line",
            "<div id=a style='display:flex;flex-direction:column;flex-wrap:wrap'><div style='height:30px'></div>"
            "<div style='height:20px'></div></div>", "a", 'h', 50 },
        { "a column item fills the width", "<div style='display:flex;flex-direction:column;width:300px'><div id=a>a</div></div>",
            "a", 'w', 300 },
        { "a row item shrinks to its content", "<div style='display:flex;width:300px'><div id=a>aa</div></div>", "a", 'w', 20 },
        { "a relatively positioned item keeps its offset", "<div style='display:flex;width:300px'><div style='width:10px'></div>"
            "<div id=a style='position:relative;left:5px;width:10px'></div></div>", "a", 'x', 15 },
        // The tallest item keeps the layout its size probe made: the
        // positioned boxes inside it are placed all the same.
        { "a positioned box in the tallest item sits in its own containing block",
            "<div style='display:flex'><div style='width:200px'><div style='position:relative;height:100px'>"
            "<div id=a style='position:absolute;top:5px;right:0;width:10px;height:10px'></div></div></div>"
            "<div style='width:10px'></div></div>", "a", 'x', 190 },
        { "and at its top", "<div style='display:flex;margin-top:7px'><div style='width:200px'><div style='position:relative;height:100px'>"
            "<div id=a style='position:absolute;top:5px;right:0;width:10px;height:10px'></div></div></div>"
            "<div style='width:10px'></div></div>", "a", 'y', 12 },
        { "one in the tallest item whose containing block is the container",
            "<div style='display:flex;position:relative'><div style='width:200px;height:100px'>"
            "<div id=a style='position:absolute;top:5px;left:250px;width:10px;height:10px'></div></div>"
            "<div style='width:10px'></div></div>", "a", 'x', 250 },
        { "one there that is fixed", "<div style='display:flex;margin-top:20px'><div style='width:200px;height:100px'>"
            "<div id=a style='position:fixed;bottom:0;width:10px;height:10px'></div></div>"
            "<div style='width:10px'></div></div>", "a", 'y', 590 },
        { "an absolutely positioned child is no item", "<div style='display:flex;justify-content:flex-end;width:300px'>"
            "<div style='position:absolute;width:10px'></div><div id=a style='width:10px'></div></div>", "a", 'x', 290 },
        { "the padding of a container offsets its items", "<div style='display:flex;padding:5px 7px;width:100px'>"
            "<div id=a style='width:10px;margin-left:3px'></div></div>", "a", 'x', 10 },
        { "an item with padding keeps its content box", "<div style='display:flex;width:300px'>"
            "<div id=a style='padding:0 10px'>aaaa</div></div>", "a", 'w', 60 },
        { "the content of a padded item is laid out in its content box", "<div style='display:flex;width:300px'>"
            "<div style='padding:0 10px;width:40px'><div id=a style='width:100%'></div></div></div>", "a", 'w', 40 },
        { "a nested row stretches with its line", "<div style='display:flex;height:40px'><div id=a style='display:flex'>"
            "<div>a</div></div></div>", "a", 'h', 40 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page(c.markup);
        Box found = box(c.id);
        // Any letter other than x, y and w reads the height, so a mistyped field compares the
        // height without a warning.
        double value = c.field == 'x' ? found.x : c.field == 'y' ? found.y : c.field == 'w' ? found.width : found.height;
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(FlexLayoutTest, PreferredWidths)
{
    struct Case {
        const char* name;
        const char* items;
        // Side by side the contents add up: 20 + 30 = 50, and with three items 20 + 30 + 10 and
        // two gaps of 10 px make 80. The growable item counts with its basis of 100 px, not with
        // its much longer text.
        double width;
    };
    // A floating container shrinks to its preferred width.
    const Case cases[] = {
        { "items side by side", "<div>aa</div><div>aaa</div>", 50 },
        { "a growable item contributes its basis", "<div style='flex-grow:1;flex-basis:100px'>aa aa aa aa aa aa aa aa aa aa</div>",
            100 },
        { "gaps count", "<div>aa</div><div>aaa</div><div>a</div>", 80 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The gap is tied to the case's name. If the case is renamed here or in the table alone,
        // the gap is lost and the width drops from 80 to 60.
        std::string gap = std::string(c.name) == "gaps count" ? "column-gap:10px;" : "";
        page("<div id=f style='float:left;display:flex;" + gap + "'>" + c.items + "</div>");
        EXPECT_EQ(box("f").width, c.width);
    }
    // In a column the widths do not add up; the widest item decides, here "aaaa" with 40 px.
    page("<div id=f style='float:left;display:flex;flex-direction:column'><div>aa</div><div>aaaa</div></div>");
    EXPECT_EQ(box("f").width, 40);
}

TEST_F(FlexLayoutTest, LineClamp)
{
    // The clamped item is as tall as its first lines; the last visible line
    // ends in one marker, after the last run that keeps text.
    page("<div id=f style='display:flex;flex-direction:column;width:50px'><div id=t>aaaa bbbb cccc dddd</div></div>"
         "<div id=g style='display:flex;flex-direction:column;width:80px'><div id=u>aaaa <b>bbb</b> cc</div></div>"
         "<div id=e style='display:flex;flex-direction:column;width:80px'><div id=y>aaaaaaa<b>b</b> cc</div></div>"
         "<div id=h style='display:flex;flex-direction:column;width:50px'><div id=v>aaaa</div></div>"
         "<div id=r style='display:flex;flex-direction:column;width:50px'><div id=w style='direction:rtl'>aaaa bbbb cccc</div></div>"
         "<div id=p style='display:flex;flex-direction:column;width:50px'><div id=x style='height:30px'>aaaa bbbb cccc</div></div>");
    // The clamp is set on the container, while the lines it limits are those of its child. The
    // first container shows two lines and the others one.
    setLineClamp(boxOf("f")->style(), 2);
    setLineClamp(boxOf("g")->style(), 1);
    setLineClamp(boxOf("e")->style(), 1);
    setLineClamp(boxOf("h")->style(), 1);
    setLineClamp(boxOf("r")->style(), 1);
    setLineClamp(boxOf("p")->style(), 1);
    // Styles changed in place mark no frame: lay the containers out again.
    for (const char* id : { "f", "g", "e", "h", "r", "p" })
        boxOf(id)->setFlag(Frame::NeedsLayout);
    // This has to follow the flags set above: they mark which containers are laid out again, and
    // this call runs the layout.
    layoutAgain();
    EXPECT_EQ(box("f").height, 20);
    // Two visible lines of 10 px. The two lines below them still exist in the block but add no
    // height.
    EXPECT_EQ(box("t").height, 20);
    // In 50 px each word has its own line, as two words and a space need 90. The second line holds
    // "bbbb" and a 10 px marker, which fill the 50 px exactly.
    EXPECT_EQ(lineTexts("t"), (std::vector<std::string> { "[aaaa]", "[bbbb…]", "[cccc]", "[dddd]" }));
    // A plain run and a bold run: one marker, in the bold run, which keeps
    // what fits beside the marker; a run with no room left is emptied.
    EXPECT_EQ(lineTexts("u")[0], "[aaaa ][bb…]");
    // The line is full with 7 + 1 letters, and the marker needs one 10 px cell of the 80. The bold
    // "b" gives up its place and its run ends empty, so the marker goes to the plain run, the last
    // one that still has text.
    EXPECT_EQ(lineTexts("y")[0], "[aaaaaaa…][]");
    // Nothing cut off: no marker.
    EXPECT_EQ(lineTexts("v"), (std::vector<std::string> { "[aaaa]" }));
    // Two lines are cut off here as well, but the rtl block gets no marker.
    EXPECT_EQ(lineTexts("w")[0], "[aaaa]");
    // A px height takes no part in clamping.
    EXPECT_EQ(box("x").height, 30);
    // The child with a px height is not a clamp target, so its first line stays unmarked although
    // it has more than the one line allowed.
    EXPECT_EQ(lineTexts("x")[0], "[aaaa]");
}

TEST_F(FlexLayoutTest, BadInputSaturates)
{
    page("<div style='display:flex;width:300px;height:10px'><div id=a style='flex-grow:1e30'></div>"
         "<div id=b style='flex-grow:1'></div><div id=c style='order:2147483647;width:10px'></div>"
         "<div id=d style='order:-2147483648;width:10px'></div></div>"
         "<div style='display:flex;column-gap:1e9px;width:300px;height:10px'><div id=e style='width:10px'></div>"
         "<div id=g style='width:10px'></div></div>");
    // The extreme order values have to compare without wrapping around: the smallest puts d first
    // at 0, and the largest puts c last, in the final 10 px of the 300.
    EXPECT_EQ(box("d").x, 0);
    EXPECT_EQ(box("c").x, 290);
    EXPECT_EQ(box("a").x, 10);
    // Only the sum is checked, not how a factor of 1e30 and one of 1 share it: the two growing
    // items fill the 300 - 20 = 280 px between d and c.
    EXPECT_EQ(box("a").width + box("b").width, 280);
    EXPECT_EQ(box("e").x, 0);
    // A gap of 1e9 px is more than a LayoutUnit holds. The position stops at the largest value
    // instead of overflowing to a negative one.
    EXPECT_EQ(box("g").x, pixels(LayoutUnit::fromRaw(LayoutUnit::kMax)));
}

TEST_F(FlexLayoutTest, LayoutDamageFollowsTheItems)
{
    page("<div id=f style='display:flex'><div id=a></div></div>");
    FrameFlexibleBox* flex = container("f");
    ASSERT_TRUE(flex);
    LayoutContext context(nullptr, documentFrame());
    // The item is clean after the page's own layout, so the damage reported below does not come
    // from it.
    EXPECT_FALSE(boxOf("a")->hasFlag(Frame::NeedsLayout));
    // Every frame asks for layout again for now; an item that still needs
    // layout would too.
    EXPECT_TRUE(flex->isLayoutDamaged(context, ResolveWidthAndHeight, documentFrame()));
}

} // namespace
