// Grid layout of whole documents with real CSS: track lists from the
// templates, line parsing and placement, track sizing, item layout in the
// area (and the item's style put back afterwards), alignment, out-of-flow
// children, which children are items, and bad input.
#include "core/layout/LayoutTestSupport.h"

#include "core/layout/grid/FrameGridBox.h"
#include "core/layout/grid/GridLayout.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "support/LogCapture.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace LayoutTest;

namespace {

// Gives the tests three views of the same grid code: the track list before items are sized, the
// items after placement alone, and the finished boxes of a laid-out page. The first two build a
// GridLayout by hand on the element with id g, so a page used with tracks() or placed() must
// contain one.
class GridLayoutTest : public BoxFontLayoutFixture {
protected:
    FrameGridBox* grid(const char* id)
    {
        FrameBox* frame = boxOf(id);
        EXPECT_TRUE(frame && frame->isFrameGridBox()) << id;
        // The test is repeated because EXPECT_TRUE records a failure and carries on; without it a
        // box of another type would be cast to FrameGridBox. The caller gets null after the
        // failure is recorded.
        return frame && frame->isFrameGridBox() ? static_cast<FrameGridBox*>(frame) : nullptr;
    }
    // The explicit tracks of grid #g built for an available width:
    // "F100" fixed of 100 px, "A" auto, "I" implicit auto, "X" flexible,
    // "M" minmax.
    std::vector<std::string> tracks(bool columns, double availablePixels, uint64_t itemCount = 0)
    {
        LayoutContext layoutContext(nullptr, documentFrame());
        GridLayout run(layoutContext, grid("g"), LayoutUnit::fromFloat(static_cast<float>(availablePixels)));
        run.buildTracks(itemCount);
        std::vector<std::string> result;
        const std::vector<GridTrack>& list = columns ? run.columns : run.rows;
        // Starts at 1 because entry 0 is a leading track that stands before the first line. Track
        // n therefore lies between lines n and n + 1, and an empty result means the list holds
        // nothing beyond that entry.
        for (size_t i = 1; i < list.size(); ++i) {
            const GridTrack& track = list[i];
            // Asked before the type, so an implicit track reads "I" whatever its type, and "A" is
            // left for auto tracks that came from the template.
            if (track.isImplicit)
                result.push_back("I");
            else if (track.type == GridTrackType::Fixed)
                result.push_back("F" + std::to_string(track.baseSize.raw() / 64));
            else if (track.type == GridTrackType::Flexible)
                result.push_back("X");
            else if (track.type == GridTrackType::MinMax)
                result.push_back("M");
            else
                result.push_back("A");
        }
        return result;
    }
    // Grid #g's items placed, in a run of the given available width.
    std::unique_ptr<GridLayout> placed(int32_t availablePixels)
    {
        // Held by the fixture and not by this function, so the context is still there while the
        // caller uses the returned run. A second call replaces it, so finish with one run before
        // asking for the next.
        m_layoutContext = std::make_unique<LayoutContext>(nullptr, documentFrame());
        auto run = std::make_unique<GridLayout>(*m_layoutContext, grid("g"), LayoutUnit::fromInt(availablePixels));
        // Area names have to be known before placement, since an item may name an area as its
        // line, as grid-row:b does in PlacementLines.
        run->buildNamedAreas();
        run->placeItems();
        return run;
    }
    // The result points into run.items, so it is good only as long as the run and that list stay
    // unchanged. Null means the element's box is not among the items.
    const GridItem* itemOf(const GridLayout& run, const char* id)
    {
        for (const GridItem& item : run.items) {
            if (item.frame == boxOf(id))
                return &item;
        }
        return nullptr;
    }
    // Compares exactly, with no tolerance. Positions are measured from the page and not from the
    // grid: in ItemLayoutInArea the second grid's item is expected at y 300, below a first grid
    // 300 px tall.
    void expectBox(const char* id, double x, double y, double width, double height)
    {
        Box got = box(id);
        EXPECT_EQ(got.x, x) << id;
        EXPECT_EQ(got.y, y) << id;
        EXPECT_EQ(got.width, width) << id;
        EXPECT_EQ(got.height, height) << id;
    }

private:
    std::unique_ptr<LayoutContext> m_layoutContext;
};

using Strings = std::vector<std::string>;

TEST_F(GridLayoutTest, TrackListsFromTemplates)
{
    struct Case {
        const char* style;
        bool columns;
        // A width in pixels, also in the cases that read rows. That is why a 2% row stays an
        // automatic track at 500 here and does not become 10 px.
        double available;
        // The item count matters for auto-fit: 350 px has room for three 100 px repetitions with
        // 10 px gaps (320 px, while four need 430), but two items leave two tracks. The auto-fill
        // case with the same numbers keeps three.
        uint64_t items;
        Strings expected;
    };
    // A percentage needs a usable width: 20% of 500 is a fixed 100 px, at 0 it turns into a plain
    // auto track, and at the indefinite width into an implicit one. A repetition that does not fit
    // beside the fixed tracks is left out altogether, so 50px with a 300 px repeat in 200 px gives
    // the 50 px track alone. An empty template still gives one implicit column, but no row.
    const Case cases[] = {
        { "grid-template-columns:100px 20%", true, 500, 0, { "F100", "F100" } },
        { "grid-template-columns:100px 20%", true, 0, 0, { "F100", "A" } },
        { "grid-template-columns:100px 20%", true, LayoutUnit::kMaxWholePixels / 64.0, 0, { "F100", "I" } },
        { "grid-template-rows:2% 100px", false, 500, 0, { "I", "F100" } },
        { "grid-template-columns:repeat(3,10px 1fr)", true, 500, 0, { "F10", "X", "F10", "X", "F10", "X" } },
        { "grid-template-columns:repeat(auto-fill,minmax(100px,1fr));column-gap:10px", true, 350, 2, { "M", "M", "M" } },
        { "grid-template-columns:repeat(auto-fit,minmax(100px,1fr));column-gap:10px", true, 350, 2, { "M", "M" } },
        { "grid-template-columns:50px repeat(auto-fill,minmax(300px,1fr))", true, 200, 2, { "F50" } },
        { "grid-template-rows:repeat(auto-fill,10px)", false, 500, 0, {} },
        { "", true, 500, 0, { "I" } },
        { "", false, 500, 0, {} },
        // Filling stops even when a repetition needs no width, and an
        // indefinite width gives one repetition.
        { "grid-template-columns:repeat(auto-fill,0px)", true, 5, 0, { "F0", "F0", "F0", "F0", "F0" } },
        { "grid-template-columns:repeat(auto-fill,10px);column-gap:-20px", true, 12, 0, { "F10", "F10", "F10" } },
        { "grid-template-columns:repeat(auto-fill,10px)", true, LayoutUnit::kMaxWholePixels / 64.0, 0, { "F10" } },
    };
    for (const Case& each : cases) {
        page(std::string("<div id=g style='display:grid;") + each.style + "'></div>");
        EXPECT_EQ(tracks(each.columns, each.available, each.items), each.expected) << each.style;
    }
}

TEST_F(GridLayoutTest, LineParsing)
{
    struct Case {
        const char* text;
        bool definite;
        uint64_t line;
        uint64_t span;
        const char* name;
        uint32_t problems;
    };
    const Case cases[] = {
        { "auto", false, 0, 1, "", 0 },
        { "2", true, 2, 1, "", 0 },
        { "1.9", true, 1, 1, "", 0 },
        { "e", true, 0, 1, "", 0 },
        { "-1", true, 0, 1, "", 0 },
        { "span 3", false, 0, 3, "", 0 },
        { "span head", false, 0, 1, "head", 0 },
        { "2 head", true, 2, 1, "head", 0 },
        { "span", false, 0, 1, "", GridLine::MissingSpanValue },
        { "span 999999999", false, 0, GridLine::kMaxSpan, "", GridLine::SpanCut },
    };
    for (const Case& each : cases) {
        // Set to 0 for each text, so that a problem reported for one case cannot show up in the
        // next.
        uint32_t problems = 0;
        GridLine line = GridLine::parse(each.text, problems);
        EXPECT_EQ(line.isDefinite, each.definite) << each.text;
        EXPECT_EQ(line.line, each.line) << each.text;
        EXPECT_EQ(line.span, each.span) << each.text;
        EXPECT_EQ(line.name, each.name) << each.text;
        EXPECT_EQ(problems, each.problems) << each.text;
    }
}

TEST_F(GridLayoutTest, PlacementLines)
{
    // Rows from the row lines; three fixed columns hold everything.
    page("<div id=g style='display:grid;grid-template-columns:repeat(3,10px);grid-template-areas:\"a b c\"'>"
         "<div id=s2 style='grid-row-start:2'></div>"
         "<div id=s2e3 style='grid-row:2 / span 3'></div>"
         "<div id=span2e5 style='grid-row:span 2 / 5'></div>"
         "<div id=s3e2 style='grid-row:3 / 2'></div>"
         "<div id=under style='grid-row:span 3 / 2'></div>"
         "<div id=col19 style='grid-column:1.9;grid-row:9'></div>"
         "<div id=area style='grid-row:b;grid-column:b'></div>"
         "</div>");
    // 30 px is exactly the three 10 px columns. Items are placed but not laid out, so the checks
    // below read line numbers and not positions.
    std::unique_ptr<GridLayout> run = placed(30);
    struct Expected {
        const char* id;
        uint64_t rowStart, rowEnd;
    };
    const Expected expected[] = { { "s2", 2, 3 }, { "s2e3", 2, 5 }, { "span2e5", 3, 5 }, { "s3e2", 3, 4 },
        { "under", 1, 2 }, { "col19", 9, 10 }, { "area", 1, 2 } };
    for (const Expected& each : expected) {
        const GridItem* found = itemOf(*run, each.id);
        // Stops the test here, as the lines below read through the pointer.
        ASSERT_TRUE(found) << each.id;
        EXPECT_EQ(found->rowStart.line, each.rowStart) << each.id;
        EXPECT_EQ(found->rowEnd.line, each.rowEnd) << each.id;
        if (!strcmp(each.id, "col19")) {
            EXPECT_EQ(found->columnStart.line, 1u);
        }
        if (!strcmp(each.id, "area")) {
            EXPECT_EQ(found->columnStart.line, 2u);
            EXPECT_EQ(found->columnEnd.line, 3u);
        }
    }
    // The rows grew to line 10 for the item on row 9.
    EXPECT_EQ(run->rows.size(), 10u);
}

TEST_F(GridLayoutTest, AutoPlacementFillsRowsInOrder)
{
    page("<div id=g style='display:grid;grid-template-columns:repeat(3,10px)'>"
         "<div id=a></div><div id=b></div><div id=c style='order:-1'></div><div id=d></div><div id=e></div>"
         "<div id=f style='grid-row:2;grid-column:span 2'></div></div>");
    std::unique_ptr<GridLayout> run = placed(30);
    // Gives the row and column start lines of an item, or 0, 0 if it was not placed. Lines count
    // from 1, so a missing item fails its comparison instead of matching by chance.
    auto cell = [&](const char* id) {
        const GridItem* item = itemOf(*run, id);
        return item ? std::make_pair(item->rowStart.line, item->columnStart.line) : std::make_pair(uint64_t(0), uint64_t(0));
    };
    // The row-locked item takes the first two free columns of row 2 but
    // one column; order -1 goes first.
    EXPECT_EQ(cell("f"), std::make_pair(uint64_t(2), uint64_t(1)));
    // After f has its cell, the others follow in order: c, a and b fill row 1, then d and e take
    // what f left of row 2.
    EXPECT_EQ(cell("c"), std::make_pair(uint64_t(1), uint64_t(1)));
    EXPECT_EQ(cell("a"), std::make_pair(uint64_t(1), uint64_t(2)));
    EXPECT_EQ(cell("b"), std::make_pair(uint64_t(1), uint64_t(3)));
    EXPECT_EQ(cell("d"), std::make_pair(uint64_t(2), uint64_t(2)));
    EXPECT_EQ(cell("e"), std::make_pair(uint64_t(2), uint64_t(3)));
}

// 300 items in two columns need 150 rows, well past 64. The last items are checked because an item
// put into a taken cell would pull the end of the grid up.
TEST_F(GridLayoutTest, AutoPlacementPastRow64DoesNotOverlap)
{
    std::string items;
    for (int i = 0; i < 300; ++i)
        items += "<div id=i" + std::to_string(i) + "></div>";
    page("<div id=g style='display:grid;grid-template-columns:repeat(2,10px)'>" + items + "</div>"
         "<style>#g div { height: 5px }</style>");
    // Item 298 is the first of row index 298 / 2 = 149, so its top is at 149 * 5 = 745; item 299
    // sits beside it in the second column.
    expectBox("i298", 0, 149 * 5, 10, 5);
    expectBox("i299", 10, 149 * 5, 10, 5);
    expectBox("g", 0, 0, 800, 150 * 5);
}

TEST_F(GridLayoutTest, SpanningColumnSizing)
{
    // Two auto columns of 30 and 10 px and an item across both wanting
    // 100 px: each gets the share of (100 - 40) / 2, never less than it had.
    page("<div id=g style='display:grid;justify-content:start;width:500px'>"
         "<div id=a style='width:30px;grid-column:1'></div><div id=b style='width:10px;grid-column:2'></div>"
         "<div id=c style='width:100px;grid-column:1 / span 2'></div></div>");
    LayoutContext layoutContext(nullptr, documentFrame());
    // The steps are run by hand and end with the sizing from items, so the base sizes show what
    // the items ask for. The order matters: contributions are collected from items that already
    // have their columns.
    GridLayout run(layoutContext, grid("g"), LayoutUnit());
    run.buildNamedAreas();
    run.placeItems();
    run.computeColumnContributions();
    run.sizeColumnsFromItems();
    // The leading entry and two columns, which exist only because the items name them: there is no
    // template. Checked before indexing.
    ASSERT_EQ(run.columns.size(), 3u);
    // The share of 30 is compared with the column's own size and not added to it: the first column
    // keeps max(30, 30) and the second grows to max(10, 30).
    EXPECT_EQ(pixels(run.columns[1].baseSize), 30);
    EXPECT_EQ(pixels(run.columns[2].baseSize), 30);
}

TEST_F(GridLayoutTest, ContentSizedMinMaxTracks)
{
    // A flexible column beside one as wide as its content (at most), and
    // rows as tall as their items with a minimum: a page heading whose
    // toolbar spans the title and subtitle rows.
    page("<div id=g style='display:grid;width:600px;grid-template-areas:\"b b\" \"h t\" \"s t\";"
         "grid-template-columns:minmax(105px,1fr) minmax(0,max-content);"
         "grid-template-rows:minmax(25px,min-content) min-content min-content'>"
         "<div id=b style='grid-area:b;height:10px'></div><div id=h style='grid-area:h;height:30px'></div>"
         "<div id=t style='grid-area:t;height:60px'><div style='width:250px'></div></div>"
         "<div id=s style='grid-area:s;height:20px'></div></div>"
         "<div id=m style='display:grid;width:300px;grid-template-columns:minmax(min-content,40px) minmax(auto,1fr)'>"
         "<div id=w style='width:70px'></div><div id=x></div></div>");
    // The heading's row is 25 px from its fixed minimum although b is 10 px tall, which is why h
    // starts at y 25. The toolbar's 250 px content sizes the second column, leaving 600 - 250 =
    // 350 for the flexible one.
    expectBox("b", 0, 0, 600, 10);
    expectBox("h", 0, 25, 350, 30);
    // The toolbar's 60 px spread over the two rows it spans: each grows by
    // half of the 10 px their items leave.
    expectBox("t", 350, 25, 250, 60);
    // The rows of h and s grow from 30 and 20 to 35 and 25, so s starts at 25 + 35 = 60 and the
    // grid ends at 85, where the next one begins.
    expectBox("s", 0, 60, 350, 20);
    // A content minimum wins over a smaller fixed maximum.
    expectBox("w", 0, 85, 70, 0);
    // The flexible column takes the rest of the second grid: 300 - 70 = 230.
    expectBox("x", 70, 85, 230, 0);
}

TEST_F(GridLayoutTest, ItemLayoutInArea)
{
    page("<div id=g style='display:grid;grid-template-columns:200px;grid-template-rows:300px'>"
         "<div id=a style='margin-left:10%;margin-right:10%;height:50%'></div></div>"
         "<div id=h style='display:grid;grid-template-columns:200px'>"
         "<div id=b style='box-sizing:border-box;margin:0 10px;padding:5px;height:20px'></div></div>"
         "<div id=k style='display:grid;grid-template-columns:20px'>"
         "<div id=c style='padding:0 15px;border:solid 5px;height:10px'></div></div>");
    // 10% of 200 px, then 10% of the 180 px left.
    EXPECT_EQ(boxOf("a")->margin().left, LayoutUnit::fromInt(20));
    EXPECT_EQ(boxOf("a")->margin().right, LayoutUnit::fromInt(18));
    // The width is 200 - 20 - 18 = 162, and 50% of the 300 px row gives the height of 150.
    expectBox("a", 20, 0, 162, 150);
    // Border-box sizing: the border box fills the area less its margins.
    expectBox("b", 10, 300, 180, 20);
    // Paddings and borders wider than the area leave a content width of 0.
    EXPECT_EQ(boxOf("c")->contentWidth(), LayoutUnit());
}

// Layout fits an item to its area by way of the item's style, so the test reads the styles after
// page() has laid the grid out. Automatic and percentage values must be back as written, not as
// the pixels they resolved to, or a later layout in another width would start from stale numbers.
TEST_F(GridLayoutTest, ItemStyleIsPutBackAfterTheRun)
{
    page("<div id=g style='display:grid;grid-template-columns:200px'>"
         "<div id=a style='margin:0 auto;padding:5%;width:50%'>x</div><div id=b>y</div></div>");
    ComputedStyle* a = boxOf("a")->style();
    ComputedStyle* b = boxOf("b")->style();
    auto* margin = a->rareRecord<MarginBox>(RareDataKind::Margin);
    // The sides are read through this pointer next, so a missing record has to end the test.
    ASSERT_TRUE(margin);
    EXPECT_TRUE(margin->sides[BoxLengths::Left].isAuto());
    EXPECT_TRUE(margin->sides[BoxLengths::Right].isAuto());
    EXPECT_TRUE(a->rareRecord<PaddingBox>(RareDataKind::Padding)->sides[BoxLengths::Top].isPercent());
    EXPECT_TRUE(a->rareLength(RareDataKind::Width).isPercent());
    // The element declares neither a height nor a border, so a group found here could only have
    // been left behind by the run.
    EXPECT_FALSE(a->findRareData(RareDataKind::Height));
    EXPECT_FALSE(a->findRareData(RareDataKind::Border));
    // A style without the groups has none after the run.
    EXPECT_FALSE(b->findRareData(RareDataKind::Width));
    EXPECT_FALSE(b->findRareData(RareDataKind::Height));
    EXPECT_FALSE(b->findRareData(RareDataKind::Border));
}

TEST_F(GridLayoutTest, AlignmentAndWarnings)
{
    // Created before page(), so that it catches the warnings of the first layout as well.
    VexaTest::LogCapture log;
    page("<div id=g style='display:grid;grid-template-columns:50px;grid-template-rows:100px;align-items:end'>"
         "<div id=a style='height:10px;margin-bottom:5px'></div></div>"
         "<div id=h style='display:grid;grid-template-columns:50px;grid-template-rows:100px'>"
         "<div id=b style='height:10px;align-self:center;margin-top:7px'></div></div>"
         "<div id=k style='display:grid;grid-template-columns:50px;justify-content:space-between'>"
         "<div id=c style='height:10px'></div><div id=d style='height:10px'></div>"
         "<div id=e style='height:10px;align-self:baseline'></div></div>");
    // End alignment puts the bottom margin edge on the row's end: 100 - 5 - 10 = 85.
    expectBox("a", 0, 85, 50, 10);
    // 100 px for the grid above, then (100 - 10) / 2 = 45 for the centred item; its top margin
    // does not enter the sum.
    expectBox("b", 0, 100 + 45, 50, 10);
    EXPECT_EQ(box("c").x, 0);
    // One warning per grid and layout, not one per item.
    size_t justify = log.linesContaining("Unsupported unsupported ustify-content value in grid").size();
    size_t align = log.linesContaining("Unsupported css property (grid): align-items with stretch").size();
    // The second layout is counted from an empty log, so equal counts mean that it warned as often
    // as the first.
    log.clear();
    // Nothing changed, so the grids would keep their layouts: ask for new ones.
    for (const char* id : { "g", "h", "k" })
        boxOf(id)->setFlag(Frame::NeedsLayout);
    relayout();
    EXPECT_EQ(log.linesContaining("Unsupported unsupported ustify-content value in grid").size(), justify);
    EXPECT_EQ(log.linesContaining("Unsupported css property (grid): align-items with stretch").size(), align);
    // Without these two checks the comparisons above would also hold if neither layout had warned
    // at all.
    EXPECT_GE(justify, 1u);
    EXPECT_GE(align, 1u);
}

TEST_F(GridLayoutTest, OutOfFlowChildrenUseTheirInsets)
{
    // The content box of 300 by 100 with 5 px padding makes a padding box of 310 by 110, which
    // starts 2 px in, after the border. Right and bottom 0 therefore put the 20 px box at 292, 92.
    page("<div id=g style='display:grid;position:relative;width:300px;height:100px;padding:5px;border:solid 2px'>"
         "<div id=a style='height:10px'></div>"
         "<div id=abs style='position:absolute;right:0;bottom:0;width:20px;height:20px'></div>"
         "<div id=static style='position:absolute;width:20px;height:20px'></div></div>");
    // The padding box is the containing block; without insets the static
    // position is the content-box corner.
    expectBox("abs", 2 + 310 - 20, 2 + 110 - 20, 20, 20);
    // Border and padding together: 2 + 5 = 7. The in-flow item below is expected at the same
    // corner.
    expectBox("static", 7, 7, 20, 20);
    // Out-of-flow children take no cell.
    expectBox("a", 7, 7, 300, 10);
}

TEST_F(GridLayoutTest, WhiteSpaceRunsAreNotItems)
{
    page("<div id=g style='display:grid;grid-template-columns:10px 10px'>\n  <div id=a></div>\n  text\n"
         "  <div id=b></div>\n</div>");
    uint32_t items = 0;
    // Walks the direct children only, and each one that carries the item flag adds 1.
    for (Frame* child = grid("g")->firstChild(); child; child = child->nextSibling())
        items += child->hasFlag(Frame::IsGridItem);
    // a, the anonymous block with "text", b.
    EXPECT_EQ(items, 3u);
    // As the third item in two columns, b wraps to the start of the second row. Had the white
    // space before a become an item, a would stand in the second column at x 10.
    EXPECT_EQ(box("b").x, 0);
    EXPECT_EQ(box("a").x, 0);
}

// Whether auto columns stretch depends on the grid's own justify-content (g has none, p is
// centred) and on a flex column around it: f stretches although it is centred, and w does not,
// although it sets nothing, because its parent wraps.
TEST_F(GridLayoutTest, FlagsColumnTracksAndStretching)
{
    page("<div id=g style='display:grid;width:300px;height:40px;grid-template-columns:100px 1fr'><div></div></div>"
         "<div id=p style='display:grid;width:50%;justify-content:center'></div>"
         "<div style='display:flex;flex-direction:column'><div id=f style='display:grid;justify-content:center'></div></div>"
         "<div style='display:flex;flex-direction:column;flex-wrap:wrap'><div id=w style='display:grid'></div></div>");
    EXPECT_TRUE(grid("g")->widthIsFixed());
    EXPECT_TRUE(grid("g")->heightIsFixed());
    EXPECT_FALSE(grid("p")->widthIsFixed());
    EXPECT_TRUE(grid("g")->stretchesAutoColumns());
    EXPECT_FALSE(grid("p")->stretchesAutoColumns());
    EXPECT_TRUE(grid("f")->stretchesAutoColumns());
    EXPECT_FALSE(grid("w")->stretchesAutoColumns());
    // The leading track and the two columns.
    ASSERT_EQ(grid("g")->columnTracks().size(), 3u);
    // The flexible column gets what the fixed one leaves: 300 - 100 = 200.
    EXPECT_EQ(pixels(grid("g")->columnTracks()[2].baseSize), 200);
}

TEST_F(GridLayoutTest, BadInputNeitherCrashesNorGrowsWithoutBound)
{
    VexaTest::LogCapture log;
    // Each grid carries one kind of extreme input. The last two, with font-relative rows and with
    // a huge flex factor and gap, have no expectation of their own: for them it is enough that the
    // layout comes to an end.
    page("<div id=g1 style='display:grid'><div id=a style='grid-row:65'></div><div id=b></div></div>"
         "<div id=g2 style='display:grid'><div id=c style='grid-column:span 999999999'></div></div>"
         "<div id=g3 style='display:grid;grid-template-columns:repeat(auto-fill, 0px)'><div></div></div>"
         "<div id=g4 style='display:grid;grid-template-columns:repeat(10000, 1px)'><div id=d></div></div>"
         "<div id=g5 style='display:grid;grid-template-rows:2em 3em'><div id=e></div></div>"
         "<div id=g6 style='display:grid;grid-template-columns:1e30fr;column-gap:1e9px'><div></div><div></div></div>");
    // One line for all six grids together, and likewise for the columns below.
    EXPECT_EQ(log.linesContaining("exceeds the max number of rows").size(), 1u);
    EXPECT_EQ(log.linesContaining("exceeds the max number of columns").size(), 1u);
    // The rejected item takes no cell; the other is placed.
    expectBox("b", 0, 0, 800, 0);
    EXPECT_LE(box("c").width, 800);
    // Capping the repetitions leaves the tracks that remain at their size, so the first is still 1
    // px wide.
    EXPECT_EQ(box("d").width, 1);
    // At least the leading entry and one repetition; the upper bound adds 1 for that same entry.
    // Zero-width tracks would fit any number of times, so a limit has to end the filling.
    EXPECT_GE(grid("g3")->columnTracks().size(), 2u);
    EXPECT_LE(grid("g3")->columnTracks().size(), GridLayout::kMaxRepeatedTracks + 1);
}

} // namespace
