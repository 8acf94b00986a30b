// Table layout: the column indices with row and column spans, the table's
// lookups, column widths, heights, captions, baselines and bad input, read
// from the frames of whole documents laid out with the box font.
#include "core/layout/LayoutTestSupport.h"

#include "core/html/HTMLTableElement.h"
#include "core/layout/table/CollapsedBorders.h"
#include "core/layout/table/FrameTableBox.h"
#include "core/layout/table/FrameTableCellBox.h"
#include "core/layout/table/FrameTableColBox.h"
#include "core/layout/table/FrameTableRowBox.h"
#include "core/layout/table/FrameTableSectionBox.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "support/LogCapture.h"

#include <cstdlib>
#include <string>

using namespace LayoutTest;

namespace {

class TableLayoutTest : public LayoutFixture {
protected:
    // FontConfig reads this variable when it loads its configuration, so it is set once before the
    // first test measures text; the last argument lets it replace a value already in the
    // environment.
    static void SetUpTestSuite() { setenv("FONTCONFIG_FILE", VEXA_TEST_FONTCONFIG_FILE, 1); }

    // Cells have padding by default, so the reset is needed for a cell to be as wide as its
    // letters. Border spacing is not reset: tests that count exact positions set it to 0
    // themselves.
    void loadPage(const std::string& body)
    {
        // Has to be set before load, because the page is laid out there.
        measuresText = true;
        load("<!DOCTYPE html><style>* { margin: 0; padding: 0 } body { font: 10px 'Vexa Box' }</style><body>"
            + body);
    }
    FrameTableBox* table(const char* id)
    {
        // The class is checked before the cast, so an id that names some other kind of frame gives
        // null and the callers can assert on it.
        FrameBox* grid = boxOf(id);
        return grid && grid->isFrameTableBox() ? static_cast<FrameTableBox*>(grid) : nullptr;
    }
    FrameTableCellBox* cell(const char* id)
    {
        // The same check for cells, which also covers an element that got no frame.
        FrameBox* grid = boxOf(id);
        return grid && grid->isFrameTableCellBox() ? static_cast<FrameTableCellBox*>(grid) : nullptr;
    }
    // A layout context of its own for the table's per-pass records.
    void buildRows(FrameTableBox* table)
    {
        LayoutContext pass(nullptr, documentFrame());
        // Writes the column indices into the cells again, replacing those that the layout in
        // loadPage left there.
        table->buildSectionRows(pass);
    }
};

TEST_F(TableLayoutTest, BuildSectionRowsCountsColspansOfTheRowOnly)
{
    // The first cell covers two columns and two rows, so the second row tells the two kinds of
    // span apart: with row spans applied, c could not be in column 0.
    loadPage("<table id=t><tr><td id=a colspan=2 rowspan=2>a</td><td id=b>b</td></tr>"
             "<tr><td id=c>c</td></tr></table>");
    FrameTableBox* grid = table("t");
    ASSERT_TRUE(grid);
    // Must follow the page's layout, since that one has already taken the row spans into account.
    buildRows(grid);
    EXPECT_EQ(cell("a")->columnIndex(), 0u);
    EXPECT_EQ(cell("b")->columnIndex(), 2u);
    // Row spans are not counted here: the spanning cell above leaves c.
    EXPECT_EQ(cell("c")->columnIndex(), 0u);
}

TEST_F(TableLayoutTest, AssignCellColumnsWithRowAndColumnSpans)
{
    // In the first case x still holds column 0 in the second row, so z moves on to 1; in the
    // second it holds two columns and z moves to 2. In the last the spanning cell stands to the
    // right, so z keeps column 0. Its span of 3 reaches past the two rows there are, which must do
    // no harm.
    const struct {
        const char* markup;
        uint32_t y;
        uint32_t z;
    } cases[] = {
        { "<tr><td id=x rowspan=2>x</td><td id=y>y</td></tr><tr><td id=z>z</td></tr>", 1, 1 },
        // A third row starts a cell in every column: no span collapses.
        { "<tr><td id=x rowspan=2 colspan=2>x</td><td id=y>y</td></tr><tr><td id=z>z</td></tr>"
          "<tr><td>1</td><td>2</td><td>3</td></tr>",
            2, 2 },
        { "<tr><td id=x>x</td><td rowspan=3 id=y>y</td></tr><tr><td id=z>z</td><td>w</td></tr>", 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        // The page, and with it the frames, is new for each case, so the cells are looked up again
        // by id.
        loadPage(std::string("<table id=t>") + c.markup + "</table>");
        EXPECT_EQ(cell("x")->columnIndex(), 0u);
        EXPECT_EQ(cell("y")->columnIndex(), c.y);
        EXPECT_EQ(cell("z")->columnIndex(), c.z);
    }
}

TEST_F(TableLayoutTest, AColumnWhereNoCellStartsCollapsesItsSpansOnce)
{
    // No cell starts in the second column, so the grid keeps one column and both spans shrink from
    // 2 to 1. With two rows over the same column, each cell must lose that column just once.
    loadPage("<table id=t style='border-spacing:0'><tr><td id=a colspan=2>aa</td></tr>"
             "<tr><td id=b colspan=2>b</td></tr></table>");
    FrameTableBox* grid = table("t");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->columnWidthInfos().size(), 1u);
    EXPECT_EQ(cell("a")->columnSpan(), 1u);
    EXPECT_EQ(cell("b")->columnSpan(), 1u);
    // The one column is as wide as "aa", two glyphs of 10 px, and not as wide as two columns.
    EXPECT_EQ(grid->columnWidthInfos()[0]->width, LayoutUnit::fromInt(20));
}

TEST_F(TableLayoutTest, FirstSectionWithRowsPassesOverALeadingFooter)
{
    // The footer comes first in the markup and the first body has no rows, so the two lookups have
    // to differ: one wants a group with rows, the other takes the empty body. Neither returns the
    // footer while another group will do.
    loadPage("<table id=t style='border-spacing:0'><tfoot id=f><tr><td>f</td></tr></tfoot>"
             "<tbody id=e></tbody><tbody id=b><tr><td>b</td></tr></tbody></table>");
    FrameTableBox* grid = table("t");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->firstSectionWithRows(), boxOf("b"));
    EXPECT_EQ(grid->firstSection(), boxOf("e"));
    // The footer is laid out last.
    EXPECT_EQ(grid->totalRowCount(), 2u);
    // The body's row is 10 px high and starts at the top; the footer follows it at 10 in spite of
    // coming first in the document.
    EXPECT_EQ(box("b").y, 0);
    EXPECT_EQ(box("f").y, 10);

    // With an empty header and no body, the footer is the one group with rows and is returned
    // after all.
    loadPage("<table id=t><thead id=h></thead><tfoot id=f><tr><td>f</td></tr></tfoot></table>");
    EXPECT_EQ(table("t")->firstSectionWithRows(), boxOf("f"));
    EXPECT_EQ(table("t")->firstSection(), boxOf("h"));
}

TEST_F(TableLayoutTest, ColumnFramesCountSpans)
{
    // The list has one entry per column and not per element: the span of 3 puts the same frame at
    // 0, 1 and 2, so b lands at 3. The row has a single cell, which does not shorten the list.
    loadPage("<table id=t><col id=a span=3><col id=b><tr><td>x</td></tr></table>");
    FrameTableBox* grid = table("t");
    ASSERT_TRUE(grid);
    // Lone columns sit in an anonymous column group.
    ASSERT_EQ(grid->columnFrames().size(), 4u);
    EXPECT_EQ(grid->columnFrames()[0], grid->columnFrames()[2]);
    EXPECT_EQ(grid->columnFrames()[0], byId("a")->frame());
    EXPECT_EQ(grid->columnFrames()[3], byId("b")->frame());
    EXPECT_EQ(grid->columnFrameAt(2), byId("a")->frame());
    EXPECT_EQ(grid->columnFrameAt(3), byId("b")->frame());
    // One past the last column gives null, so a caller may ask for a column that no col element
    // describes but must check the answer.
    EXPECT_EQ(grid->columnFrameAt(4), nullptr);
    Frame* column = byId("a")->frame();
    EXPECT_TRUE(column->isFrameTableColBox());
    EXPECT_FALSE(column->isFrameTableCellBox());
}

TEST_F(TableLayoutTest, CellSpansFromTheirAttributes)
{
    // A column span is held to 1..1000 and a row span to at most 65534. Zero, negative numbers and
    // text count as 1, and "3abc" is read up to its first letter. The value 99999999999 does not
    // fit in 32 bits and must end at the limit rather than wrap around to a small number.
    const struct {
        const char* attributes;
        uint32_t columns;
        uint32_t rows;
    } cases[] = {
        { "colspan=5000", 1000, 1 },
        { "colspan=999999999", 1000, 1 },
        { "colspan=99999999999", 1000, 1 },
        { "colspan=0", 1, 1 },
        { "colspan=-3", 1, 1 },
        { "colspan=abc", 1, 1 },
        { "colspan=3abc", 3, 1 },
        { "rowspan=65535", 1, 65534 },
        { "rowspan=7", 1, 7 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        loadPage(std::string("<table><tr><td id=c ") + c.attributes + ">x</td></tr></table>");
        auto* element = static_cast<HTMLTableCellElement*>(byId("c"));
        EXPECT_EQ(element->colSpan(), c.columns);
        EXPECT_EQ(element->rowSpan(), c.rows);
        // columnSpanOf must agree with the element although no other cell starts in the spanned
        // columns; columnSpan is the value that collapsing empty columns lowers. The row span is
        // not cut to the table's single row either.
        EXPECT_EQ(FrameTableCellBox::columnSpanOf(element->frame()), c.columns);
        EXPECT_EQ(cell("c")->rowSpan(), c.rows);
    }
    loadPage("<div style='display:table'><div id=r style='display:table-row'>text</div></div>");
    // The text in a row is wrapped in a cell that has no td element behind it, so there are no
    // attributes to read and both spans must fall back to 1.
    Frame* anonymous = byId("r")->frame()->firstChild();
    // Also covers a row without children, before the cast below relies on the class.
    ASSERT_TRUE(anonymous && anonymous->isFrameTableCellBox());
    EXPECT_EQ(static_cast<FrameTableCellBox*>(anonymous)->columnSpan(), 1u);
    EXPECT_EQ(static_cast<FrameTableCellBox*>(anonymous)->rowSpan(), 1u);
}

// Each case lays out a table with two cells, a and b, and compares the widths of their columns.
// Letters count 10 px each, and a word without spaces cannot be broken, so its minimum equals its
// maximum.
TEST_F(TableLayoutTest, ColumnWidths)
{
    // A spanning cell shares its width out by the columns' maxima: 200 px over maxima of 30 and 10
    // gives 150 and 50. Beside a column with a set width of 50, the auto column takes the other
    // 250 of 300. For the unbreakable word the minima are 10 and 10, and the missing 180 px are
    // split 3 to 1, 135 and 45, giving 145 and 55.
    const struct {
        const char* what;
        // Set widths may not add up to the table's. Percentages of 50 and 100 are scaled to share
        // 300 px as 100 and 200. Two columns of 150 and 100 grow by the same factor, 2, to fill
        // 500. With an auto column present, the set column keeps its 150 and the auto one gets the
        // remaining 250.
        const char* markup;
        double a;
        double b;
    } cases[] = {
        { "auto columns capped at their maxima",
            "<table><tr><td id=a>aaaaaaaaaa</td><td id=b>bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb</td></tr></table>", 100, 300 },
        { "percentages above 100% scaled down",
            "<table style='width:300px'><tr><td id=a style='width:50%'></td><td id=b style='width:100%'></td></tr>"
            "</table>",
            100, 200 },
        { "fixed layout, a first column as wide as the table",
            "<table style='table-layout:fixed;width:400px'><col style='width:400px'><col>"
            "<tr><td id=a></td><td id=b></td></tr></table>",
            400, 0 },
        { "a cell's max-width caps its maximum",
            "<table><tr><td id=a style='max-width:50px'>aaaaaaaaaaaaaaaaaaaa</td><td id=b>b</td></tr></table>", 50, 10 },
        { "a spanning cell wider than its columns widens them by their maxima",
            "<table><tr><td id=a>aaa</td><td id=b>b</td></tr><tr><td colspan=2>cccccccccccccccccccc</td></tr></table>",
            150, 50 },
        { "a spanning cell widens the auto column beside a set width",
            "<table><tr><td id=a style='width:50px'>a</td><td id=b>b</td></tr>"
            "<tr><td colspan=2>cccccccccccccccccccccccccccccc</td></tr></table>",
            50, 250 },
        { "a spanning cell's unbreakable word sets the columns' minima",
            "<table style='width:10px'><tr><td id=a>a a</td><td id=b>b</td></tr>"
            "<tr><td colspan=2>cccccccccccccccccccc</td></tr></table>",
            145, 55 },
        { "a column element's width in the auto layout of a table with a width",
            "<table style='width:400px'><col style='width:150px'><col><tr><td id=a>a</td><td id=b>b</td></tr>"
            "</table>",
            150, 250 },
        { "a column element's width in an auto-width table",
            "<table><col style='width:150px'><col><tr><td id=a>a</td><td id=b>b</td></tr></table>", 150, 10 },
        { "columns with widths only, scaled to the table",
            "<table style='width:500px'><col style='width:150px'><col style='width:100px'>"
            "<tr><td id=a>a</td><td id=b>b</td></tr></table>",
            300, 200 },
        { "a cell's own width wins over its column element's",
            "<table style='width:400px'><col style='width:150px'><col><tr><td id=a style='width:50px'>a</td>"
            "<td id=b>b</td></tr></table>",
            50, 350 },
        // A shrink-to-fit container sizes the table by its preferred widths,
        // which count the widths the cells and column elements set.
        { "cells with widths in a float",
            "<div style='float:left'><table><tr><td id=a style='width:100px'>a</td><td id=b style='width:50px'>b</td>"
            "</tr></table></div>",
            100, 50 },
        { "a cell with a width beside an auto cell in an inline block",
            "<div style='display:inline-block'><table><tr><td id=a style='width:120px'>a</td><td id=b>bb</td></tr>"
            "</table></div>",
            120, 20 },
        { "a column element's width in a float",
            "<div style='float:left'><table><col style='width:150px'><col><tr><td id=a>a</td><td id=b>b</td></tr>"
            "</table></div>",
            150, 10 },
        { "content wider than its cell's width in a float",
            "<div style='float:left'><table><tr><td id=a style='width:20px'>aaaaa</td><td id=b>b</td></tr></table>"
            "</div>",
            50, 10 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without spacing the columns touch, so their widths add up to the table's exactly. The
        // rule is put before the markup and applies to tables nested in a float or inline block
        // too.
        loadPage(std::string("<style>table { border-spacing: 0 }</style>") + c.markup);
        EXPECT_EQ(box("a").width, c.a);
        EXPECT_EQ(box("b").width, c.b);
    }
}

TEST_F(TableLayoutTest, CaptionsAndTheGrid)
{
    // The box of the table holds the captions as well as the grid. The top caption is one line of
    // 10 px, so the grid starts at 10 and ends at 30; the margin of 5 puts the bottom caption at
    // 35, and its line ends the table at 45.
    loadPage("<table id=t style='border-spacing:0'><caption id=c style='width:50%'>ab</caption>"
             "<caption id=d style='caption-side:bottom;margin-top:5px'>cd</caption>"
             "<tr><td style='width:100px;height:20px'></td></tr></table>");
    FrameTableBox* grid = table("t");
    ASSERT_TRUE(grid);
    EXPECT_EQ(pixels(grid->gridRect().y), 10);
    EXPECT_EQ(pixels(grid->gridRect().height), 20);
    EXPECT_EQ(this->box("d").y, 35);
    EXPECT_EQ(this->box("t").height, 45);
    // With the argument 2 the rectangle covers the grid alone, leaving out the captions above and
    // below.
    FloatRect content = grid->makeRect(2);
    EXPECT_EQ(content.y, 10);
    EXPECT_EQ(content.height, 20);
}

TEST_F(TableLayoutTest, ExtraHeightMovesTheLaterRowGroupsDown)
{
    // The two rows need 20 px of the 40 set on the table, and the other 20 are shared equally, so
    // each group grows from 10 to 20. The body then has to move from 10 to 20, or it would overlap
    // the taller header.
    loadPage("<table id=t style='border-spacing:0;height:40px'><thead id=h><tr><td>h</td></tr></thead>"
             "<tbody id=b><tr><td>b</td></tr></tbody></table>");
    EXPECT_EQ(box("h").y, 0);
    EXPECT_EQ(box("h").height, 20);
    EXPECT_EQ(box("b").y, 20);
    EXPECT_EQ(box("b").height, 20);
}

TEST_F(TableLayoutTest, RowHeightsFromCellsAndStyle)
{
    // The row s is the last one, so the span of c reaches past the end of the table.
    loadPage("<table style='border-spacing:0'><tr id=r style='height:50px'><td id=a style='height:20px'></td>"
             "<td id=b style='height:30px'></td></tr><tr id=s><td id=c rowspan=2 style='height:80px'></td>"
             "<td style='height:10px'></td></tr></table>");
    EXPECT_EQ(box("r").height, 50);
    // Cells of a row stretch to the tallest among them, so a grows from 20 to 30. The row's own 50
    // px make the row taller but are not passed on to its cells.
    EXPECT_EQ(box("a").height, 30);
    EXPECT_EQ(box("b").height, 30);
    // A cell spanning rows does not make its first row taller.
    EXPECT_EQ(box("s").height, 10);
    // The cell keeps its 80 px and reaches below the row, which is just 10 px high.
    EXPECT_EQ(box("c").height, 80);
}

TEST_F(TableLayoutTest, InlineTableBaselines)
{
    // The first row's text lines up with the text around the table.
    loadPage("<style>td { vertical-align: baseline }</style>"
             "<div id=line>x<table id=t style='display:inline-table;border-spacing:0'>"
             "<tr><td style='padding-top:15px' id=c>ab</td></tr></table></div>");
    FrameBox* tableBox = boxOf("t");
    ASSERT_TRUE(tableBox);
    auto* block = static_cast<FrameBlockBox*>(boxOf("line"));
    ASSERT_EQ(block->lineBoxCount(), 1u);
    LineBox* line = block->lineBoxAt(0);
    // At least the text and the table must be on the line, so that item 0 can be read as the text
    // before the table.
    ASSERT_TRUE(line->itemCount() >= 2);
    FrameBox* text = line->itemAt(0);
    // Offsets are summed up to the document, because the two frames have different parents. The
    // padding pushes the cell's text 15 px down, so the table must start 15 px above the plain
    // text for the baselines to meet.
    EXPECT_EQ(pixels(sumYUpTo(tableBox, documentFrame())) + 15, pixels(sumYUpTo(text, documentFrame())));

    // Without text, the middle of the first cell.
    loadPage("<table id=t style='display:inline-table'><tr><td style='height:40px'></td></tr></table>");
    // The baseline is asked for outside of layout, so a context is made for the call.
    LayoutContext pass(nullptr, documentFrame());
    // The default border spacing of 2 px lies above the cell, and half of its 40 px height is 20,
    // so the baseline is 22 px below the table's top.
    EXPECT_EQ(pixels(table("t")->baseline(pass)), 2 + 20);
}

TEST_F(TableLayoutTest, EmptyCells)
{
    // White space that collapses away leaves a cell empty, whereas an element counts as content
    // even if it shows nothing, such as a span without children or a line break.
    const struct {
        const char* content;
        bool empty;
    } cases[] = {
        { "", true },
        { " \n ", true },
        { "<span></span>", false },
        { "<br>", false },
        { "x", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        loadPage(std::string("<table><tr><td id=c style='empty-cells:hide'>") + c.content + "</td></tr></table>");
        EXPECT_EQ(cell("c")->isEmpty(), c.empty);
    }
    // The same single space is kept under white-space: pre, so the cell has content to show.
    loadPage("<table><tr><td id=c style='white-space:pre'> </td></tr></table>");
    EXPECT_FALSE(cell("c")->isEmpty());
}

TEST_F(TableLayoutTest, CollapsedBordersShareOneLinePerGridLine)
{
    // Two cells 10px wide (box font) side by side; each side of each cell
    // and the table's: {cell a left, a right, b left, b right, table left,
    // table right, a top, table top}.
    const struct {
        // Extra rules for the case, added after the collapse rule. Their selectors decide which of
        // the cell, row and table borders meet on a grid line.
        const char* style;
        // The two numbers on either side of a line add up to its width. The table's 5 px line
        // splits into 3 for the cell and 2 for the table at the left and top, but into 2 for the
        // cell and 3 for the table at the right. The 1 px line between the cells goes wholly to
        // the right one: 0 and 1. In the row case the 8 px border wins the outer lines, 4 and 4,
        // but does not run between the cells, where the 2 px border splits into 1 and 1.
        int aLeft, aRight, bLeft, bRight, tableLeft, tableRight, aTop, tableTop;
    } cases[] = {
        // One line per grid line, split in halves; spacing is ignored.
        { "td { border: 4px solid }", 2, 2, 2, 2, 2, 2, 2, 2 },
        // The wider border wins the shared line.
        { "td { border: 4px solid } #a { border-right-width: 6px }", 2, 3, 3, 2, 2, 2, 2, 2 },
        // A hidden border wins over any width and shows nothing.
        { "td { border: 4px solid } #b { border-left-style: hidden }", 2, 0, 0, 2, 2, 2, 2, 2 },
        // The table's own border takes part on the outer lines; the odd
        // pixel goes to the inside of the top and left lines.
        { "table { border: 5px solid } td { border: 1px solid }", 3, 0, 1, 2, 2, 3, 3, 2 },
        // A row's border runs along the row's outer lines.
        { "tr { border: 8px solid } td { border: 2px solid }", 4, 1, 1, 4, 4, 4, 4, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        loadPage(std::string("<style>table { border-collapse: collapse; border-spacing: 7px } ") + c.style
            + "</style><table id=t><tr><td id=a>x</td><td id=b>x</td></tr></table>");
        FrameTableCellBox* a = cell("a");
        FrameTableCellBox* b = cell("b");
        FrameTableBox* grid = table("t");
        ASSERT_TRUE(a && b && grid);
        // The collapsed record is there only in the collapsing model; the test below sees it go
        // when the table returns to separate borders.
        ASSERT_TRUE(a->collapsedBorders());
        EXPECT_EQ(a->border().left.toInt(), c.aLeft);
        EXPECT_EQ(a->border().right.toInt(), c.aRight);
        EXPECT_EQ(b->border().left.toInt(), c.bLeft);
        EXPECT_EQ(b->border().right.toInt(), c.bRight);
        EXPECT_EQ(grid->border().left.toInt(), c.tableLeft);
        EXPECT_EQ(grid->border().right.toInt(), c.tableRight);
        EXPECT_EQ(a->border().top.toInt(), c.aTop);
        EXPECT_EQ(grid->border().top.toInt(), c.tableTop);
        // No spacing: the cells touch and fill the table inside its border.
        EXPECT_EQ(box("b").x, box("a").x + box("a").width);
        // Each cell's width includes its own halves, and the outer halves belong to the table. In
        // the first case a cell is 2 + 10 + 2 = 14, so the table is 2 + 14 + 14 + 2 = 32.
        EXPECT_EQ(box("t").width, c.tableLeft + box("a").width + box("b").width + c.tableRight);
    }
}

TEST_F(TableLayoutTest, CollapsedBorderConflicts)
{
    // Equal width and style: the cell's colour wins over the row's and
    // the table's; a spanning cell's side takes its strongest segment;
    // double beats solid at the same width.
    loadPage("<style>table { border-collapse: collapse } td { border: 2px solid rgb(0, 0, 255) }"
             "tr { border: 2px solid rgb(0, 255, 0) } table { border: 2px solid rgb(255, 0, 0) }"
             "#d { border-bottom: 6px double rgb(1, 2, 3) } #e { border-top: 6px solid rgb(4, 5, 6) }</style>"
             "<table id=t><tr><td id=s rowspan=2>x</td><td id=d>x</td></tr><tr><td id=e>x</td></tr></table>");
    const CollapsedCellBorders* spanning = cell("s")->collapsedBorders();
    ASSERT_TRUE(spanning);
    // Cell, row and table all offer 2 px solid on this outer line, so width and style cannot
    // settle it, and the cell's blue wins over green and red.
    EXPECT_EQ(spanning->sides[BorderData::Left].color.blue, 255);
    EXPECT_EQ(spanning->widths[BorderData::Right], 2);
    const CollapsedCellBorders* upper = cell("d")->collapsedBorders();
    const CollapsedCellBorders* lower = cell("e")->collapsedBorders();
    ASSERT_TRUE(upper && lower);
    // The record keeps the width of the whole line, 6, while the border used in layout is half of
    // it, 3 on each side.
    EXPECT_EQ(upper->widths[BorderData::Bottom], 6);
    EXPECT_EQ(upper->sides[BorderData::Bottom].color.red, 1);
    // Both neighbours must record the same winner: e declares red 4 for its top, but the double
    // border of d takes the line, so e also shows red 1.
    EXPECT_EQ(lower->sides[BorderData::Top].color.red, 1);
    EXPECT_EQ(cell("d")->border().bottom.toInt(), 3);
    EXPECT_EQ(cell("e")->border().top.toInt(), 3);

    // Back to separate borders: each cell its own border again.
    byId("t")->setAttribute("style", str("border-collapse: separate"));
    // Laid out again so that the cells drop their collapsed records and take their own borders
    // back at full width.
    relayout(true);
    EXPECT_FALSE(cell("d")->collapsedBorders());
    EXPECT_EQ(cell("d")->border().bottom.toInt(), 6);
}

TEST_F(TableLayoutTest, RelayoutAfterACellsTextChanges)
{
    loadPage("<table id=t style='border-spacing:0'><tr><td id=a>aa</td><td id=b>b</td></tr></table>");
    EXPECT_EQ(box("t").width, 30);
    // Changes the existing text node in place, so no frame class changes; the widths measured for
    // the old text must be given up for the column to grow.
    byId("a")->firstChild()->setTextContent(str("aaaaa"));
    relayout(true);
    // Five glyphs now make the first column 50 px wide; with the unchanged 10 px of b the table is
    // 60, and b starts at 50.
    EXPECT_EQ(box("t").width, 60);
    EXPECT_EQ(box("b").x, 50);
}

TEST_F(TableLayoutTest, BadInputLaysOut)
{
    std::string wide = "<table><tr>";
    // A row of ten thousand cells makes as many columns, which shows up layout work that grows too
    // fast with their number or recurses per cell.
    for (int i = 0; i < 10000; ++i)
        wide += "<td>x</td>";
    wide += "</tr></table>";
    // Spans past the grid, table parts without a table, calc() lengths, positioned and floated
    // parts, and generated content around the rows. The point of each is that the page gets
    // through layout; no sizes are compared.
    const char* cases[] = {
        "<table><tr><td rowspan=65535>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
        "<table><tr><td colspan=999999999>a</td></tr><tr><td>b</td><td>c</td></tr></table>",
        "<div><td id=c>stray</td></div>",
        "<div id=r style='display:table-row'>row</div>",
        "<div style='display:table-cell'>a</div><div style='display:table-column'>b</div>",
        "<table><caption>c</caption><col span=5><colgroup><col><div>in a group</div></colgroup></table>",
        "<table style='width:calc(50% + 1px)'><tr><td>x</td></tr></table>",
        "<table style='height:calc(50% + 1px);width:-10px'><tr style='height:calc(10% + 1px)'><td>x</td></tr></table>",
        "<span><table><tr><td>in an inline</td></tr></table></span>",
        "<table style='position:absolute'><tr style='position:relative'><td><div style='position:absolute'>a</div>"
        "</td></tr></table>",
        "<table style='float:left'><tr><td style='float:right'>a</td></tr></table>",
        "<div style='display:table'><div style='position:absolute'>a</div><div style='float:left'>b</div>text</div>",
        "<style>table::before { content: 'x' } table::after { content: 'y'; display: block }</style>"
        "<table><tr><td>a</td></tr></table>",
        "<div style='display:table-row'><div style='display:table-caption'>c</div></div>",
        "<style>html { display: table }</style>text",
        "<div style='display:flex'><table><tr><td>a</td></tr></table><div style='display:table-cell'>b</div></div>",
    };
    for (const char* markup : cases) {
        SCOPED_TRACE(markup);
        loadPage(markup);
    }
    loadPage(wide);
    // Starts capturing before the page is loaded, because the message is written during that
    // layout.
    VexaTest::LogCapture log;
    loadPage("<table id=t style='width:calc(50% + 1px);border-spacing:0'><tr><td>x</td></tr></table>");
    EXPECT_FALSE(log.linesContaining("Unsupported HTMLTable property: width with calc").empty());
    // The calc() width is reported and then left out, so the table is as wide as its single
    // letter.
    EXPECT_EQ(box("t").width, 10);
}

TEST_F(TableLayoutTest, TablesHoldOnlyRowGroupsCaptionsAndColumns)
{
    // Text, a block and a bare cell stand directly in the table, between proper rows and a tbody.
    // Each has to be wrapped in generated frames until the strict nesting of groups, rows and
    // cells holds.
    loadPage("<table id=t><caption>c</caption><col><tr><td>a</td></tr>text<div>block</div>"
             "<tbody><tr><td>b</td></tr></tbody><td>cell</td></table>");
    FrameBox* grid = boxOf("t");
    ASSERT_TRUE(grid);
    int count = 0;
    for (Frame* child = grid->firstChild(); child; child = child->nextSibling()) {
        ++count;
        EXPECT_TRUE(child->isFrameTableSectionBox() || child->isFrameTableCaptionBox() || child->isFrameTableColBox())
            << child->name();
        // Captions and columns do not hold rows, so the walk goes down into row groups alone.
        if (!child->isFrameTableSectionBox())
            continue;
        for (Frame* row = child->firstChild(); row; row = row->nextSibling()) {
            EXPECT_TRUE(row->isFrameTableRowBox()) << row->name();
            for (Frame* part = row->firstChild(); part; part = part->nextSibling())
                EXPECT_TRUE(part->isFrameTableCellBox()) << part->name();
        }
    }
    // Caption, column and at least one row group must be there; otherwise the loop could pass
    // without having checked much.
    EXPECT_GT(count, 2);
}

} // namespace
