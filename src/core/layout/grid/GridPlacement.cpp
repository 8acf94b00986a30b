// Placement of the grid items: their lines from line numbers, spans and
// area names; items locked to a row take the first free column in it; the
// rest are placed automatically row by row. Tracks are added where items
// reach beyond the templates; definite lines stop at line 64.
#include "core/layout/grid/GridLayout.h"

#include "core/layout/grid/FrameGridBox.h"
#include "core/layout/flex/FlexStyle.h"
#include "core/style/ComputedStyle.h"
#include "platform/text/String.h"

#include <algorithm>

namespace Quendril {

namespace {

// The line span tracks before end; a start that would lie before line 1
// is line 1 (the item spans fewer tracks).
uint64_t lineBefore(uint64_t end, uint64_t span) { return end >= span ? end - span : 1; }

// A missing style, entry or text gives an empty string. The payload word is read as a pointer to a
// String, so kind must name an entry that stores one.
std::string gridLineText(const ComputedStyle* style, RareDataKind kind)
{
    const ComputedStyleRareDataEntry* entry = style ? style->findRareData(kind) : nullptr;
    auto* text = entry ? reinterpret_cast<String*>(entry->payload.payloadWord()) : nullptr;
    return text ? text->toUTF8String() : std::string();
}

uint64_t rowStartKey(const GridItem* item) { return item->rowStart.lineOrZero(); }

// Line numbers double as indexes into the track lists: index 0 holds the leading track, so the
// first cell is {1, 1} and the size() of a list is its last line. Three columns give size 4.
struct GridCursor {
    uint64_t row { 1 };
    uint64_t column { 1 };
};

} // namespace

void GridLayout::resolveLinesFromStyle(GridItem& item)
{
    const ComputedStyle* style = item.frame->style();
    struct Axis {
        RareDataKind startKind;
        RareDataKind endKind;
        GridLine GridItem::*start;
        GridLine GridItem::*end;
        uint64_t GridAreaRect::*areaStart;
        uint64_t GridAreaRect::*areaEnd;
    };
    static const Axis axes[2] = {
        { RareDataKind::GridRowStart, RareDataKind::GridRowEnd, &GridItem::rowStart, &GridItem::rowEnd,
            &GridAreaRect::rowStart, &GridAreaRect::rowEnd },
        { RareDataKind::GridColumnStart, RareDataKind::GridColumnEnd, &GridItem::columnStart, &GridItem::columnEnd,
            &GridAreaRect::colStart, &GridAreaRect::colEnd },
    };
    for (const Axis& axis : axes) {
        uint32_t problems = 0;
        GridLine start = GridLine::parse(gridLineText(style, axis.startKind), problems);
        GridLine end = GridLine::parse(gridLineText(style, axis.endKind), problems);
        if (problems & GridLine::MissingSpanValue)
            warnOnce("missing a value after span");
        if (problems & GridLine::SpanCut)
            warnOnce(axis.start == &GridItem::rowStart ? "exceeds the max number of rows" : "exceeds the max number of columns");
        // A name that matches an area replaces a number given with it, so "2 head" takes the start
        // line of head. A span above 1 turns the lookup off, and an unknown name changes nothing.
        if (start.span <= 1 && !start.name.empty()) {
            auto found = namedAreas.find(start.name);
            if (found != namedAreas.end())
                start.setLine(found->second.*axis.areaStart);
        }
        if (end.span <= 1 && !end.name.empty()) {
            auto found = namedAreas.find(end.name);
            if (found != namedAreas.end())
                end.setLine(found->second.*axis.areaEnd);
        }
        // With "2" and auto the end becomes 3; with auto and "4" the start becomes 3. A start of
        // "0" is definite but has no line, so it enters neither branch.
        if (start.hasLine()) {
            if (!end.isDefinite && end.span <= 1)
                end.setLine(addLines(start.line, start.span));
        } else if (!start.isDefinite && start.span <= 1 && end.hasLine()) {
            start.setLine(lineBefore(end.line, end.span));
        }
        item.*axis.start = start;
        item.*axis.end = end;
    }
}

void GridLayout::resolveDefinitePositionValues(GridItem& item)
{
    GridLine* axes[2][2] = { { &item.rowStart, &item.rowEnd }, { &item.columnStart, &item.columnEnd } };
    for (auto& axis : axes) {
        GridLine& start = *axis[0];
        GridLine& end = *axis[1];
        // The end follows from the start here: "2 / span 3" gives end 5, and the span wins even
        // when the end has a line of its own. An end at or before the start moves to one track
        // after it, so "4 / 2" becomes 4 to 5.
        if (start.isDefinite && start.span <= 1) {
            if (!end.isDefinite)
                end.setLine(addLines(start.line, end.span > 1 ? end.span : 1));
            else if (end.span > 1)
                end.setLine(addLines(start.line, end.span));
            else if (start.line >= end.line)
                end.setLine(addLines(start.line, 1));
        } else if (end.isDefinite && end.span <= 1) {
            if (start.isDefinite)
                start.setLine(lineBefore(end.line, start.span));
            else
                start.setLine(lineBefore(end.line, start.span > 1 ? start.span : 1));
        }
    }
}

// Returns false and leaves tracks as they were when either line is past the limit; placeItems then
// leaves the item out of both its lists.
bool GridLayout::addImplicitTracks(
    const GridLine& start, const GridLine& end, std::vector<GridTrack>& tracks, const char* limitWarning)
{
    if ((start.isDefinite && start.line > kMaxDefiniteLine) || (end.isDefinite && end.line > kMaxDefiniteLine)) {
        warnOnce(limitWarning);
        return false;
    }
    // The list grows until its size equals the end line: end 5 on a list of size 3 adds tracks 3
    // and 4.
    if (end.hasLine() && end.line > tracks.size())
        tracks.resize(end.line, GridTrack::implicit());
    return true;
}

bool GridLayout::addImplicitRows(GridItem& item)
{
    return addImplicitTracks(item.rowStart, item.rowEnd, rows, "exceeds the max number of rows");
}

bool GridLayout::addImplicitColumns(GridItem& item)
{
    return addImplicitTracks(item.columnStart, item.columnEnd, columns, "exceeds the max number of columns");
}

// Runs before placeAutoItems, which then skips these items because their lines are all set. The
// sort also fixes the order in which placeAutoItems visits the rest.
void GridLayout::placeRowLockedItems(std::vector<GridItem*>& autoItems)
{
    std::stable_sort(autoItems.begin(), autoItems.end(),
        [](const GridItem* a, const GridItem* b) { return rowStartKey(a) < rowStartKey(b); });
    for (GridItem* item : autoItems) {
        if (!item->rowStart.hasLine() || item->rowStart.line > kMaxDefiniteLine)
            continue;
        uint64_t row = item->rowStart.line;
        uint64_t column = 1;
        while (column < columns.size() && !isAreaFree(*item, row, column))
            ++column;
        // The item takes one column whatever its span.
        item->columnStart.setLine(column);
        item->columnEnd.setLine(column + 1);
        if (column + 1 > columns.size())
            columns.push_back(GridTrack::implicit());
        markOccupied(*item);
    }
}

namespace {

// Finds the first free area for item from the cursor: the rest of the
// cursor's row, then every later row from column 1.
bool findFreeArea(const GridLayout& grid, const GridItem& item, GridCursor from, GridCursor& found)
{
    // From {2, 3} with three columns the cells tried are {2, 3}, {3, 1}, {3, 2} and so on. On
    // failure found is left as it was.
    for (uint64_t row = from.row; row < grid.rows.size(); ++row) {
        for (uint64_t column = row == from.row ? from.column : 1; column < grid.columns.size(); ++column) {
            if (grid.isAreaFree(item, row, column)) {
                found = { row, column };
                return true;
            }
        }
    }
    return false;
}

// The subtraction is unsigned, so end must not lie before start. Two indefinite lines give 0.
uint64_t extentBetween(const GridLine& start, const GridLine& end) { return end.lineOrZero() - start.lineOrZero(); }

} // namespace

void GridLayout::placeAutoItems(std::vector<GridItem*>& autoItems)
{
    GridCursor cursor;
    bool cursorFound = false;
    // The cursor starts at the first implicit column of the first implicit row, and stays at {1,
    // 1} when either kind is absent. The flag ends the outer loop, which the break does not.
    for (uint64_t row = 1; row < rows.size() && !cursorFound; ++row) {
        if (!rows[row].isImplicit)
            continue;
        for (uint64_t column = 1; column < columns.size(); ++column) {
            if (columns[column].isImplicit) {
                cursor = { row, column };
                cursorFound = true;
                break;
            }
        }
    }
    // The items already placed: those the definite pass marked, then the
    // auto items in the order they were placed.
    GridItem* previous = nullptr;
    for (size_t index = 0; index < autoItems.size(); ++index) {
        GridItem& item = *autoItems[index];
        if (item.allLinesDefinite())
            continue;
        if (item.columnStart.hasLine()) {
            cursor.column = item.columnStart.line;
            // After an item in column 3, one locked to column 2 starts its search a row further
            // down instead of stepping back in the same row.
            if (previous && previous->columnStart.hasLine() && previous->columnStart.line > cursor.column)
                ++cursor.row;
        }
        uint64_t rowSpan = item.rowSpan();
        uint64_t columnSpan = item.columnSpan();
        GridCursor found;
        if (item.columnStart.hasLine()) {
            // An item with its own column goes down that column to the
            // first row where its area is free, adding rows as it goes.
            uint64_t row = cursor.row;
            uint64_t rowExtent = std::max<uint64_t>(rowSpan, 1);
            while (true) {
                // Rows are added before the area is tested, so that it lies inside the list: row 3
                // with extent 2 needs size 5. The row limit ends the loop even if the area is
                // still taken.
                if (row + rowExtent > rows.size())
                    rows.resize(row + rowExtent, GridTrack::implicit());
                if (isAreaFree(item, row, cursor.column) || row > kMaxDefiniteLine)
                    break;
                ++row;
            }
            cursor.row = row;
        } else if (findFreeArea(*this, item, cursor, found)) {
            cursor = found;
        } else {
            // With just the leading track in the list, a first item without its own column arrives
            // here and row 1 is made for it. The new row's index is size() - 1, read after the
            // push.
            rows.push_back(GridTrack::implicit());
            if (previous && addLines(previous->columnEnd.lineOrZero(), columnSpan) <= columns.size())
                cursor.column = previous->columnEnd.lineOrZero();
            else
                cursor = { rows.size() - 1, 1 };
        }
        // The row lines are set before the column check because reflowAutoItems reads the item's
        // row extent from them.
        item.rowStart.setLine(cursor.row);
        item.rowEnd.setLine(cursor.row + std::max<uint64_t>(rowSpan, 1));
        if (item.rowEnd.line > rows.size())
            rows.resize(item.rowEnd.line, GridTrack::implicit());
        uint64_t needed = cursor.column + std::max<uint64_t>(columnSpan, 1);
        // More columns change where earlier items fit, so these are placed again and the cursor
        // comes back with this item's new cell. With one column and a span of 3 at column 1,
        // needed is 4 and two columns are added.
        if (needed > columns.size()) {
            columns.resize(needed, GridTrack::implicit());
            reflowAutoItems(autoItems, index, cursor.row, cursor.column);
        }
        if (!item.columnStart.hasLine())
            item.columnStart.setLine(cursor.column);
        if (!item.columnEnd.hasLine())
            item.columnEnd.setLine(item.columnStart.line + std::max<uint64_t>(columnSpan, 1));
        markOccupied(item);
        previous = &item;
    }
}

// m_definiteItems must still be filled, as occupancy is rebuilt from it. The current item's cell
// goes back through cursorRow and cursorColumn; the caller sets its column lines and marks its
// area.
void GridLayout::reflowAutoItems(std::vector<GridItem*>& autoItems, size_t currentIndex, uint64_t& cursorRow,
    uint64_t& cursorColumn)
{
    // The definite items keep their areas; the auto items placed so far
    // are placed again from the first cell.
    clearOccupancy();
    for (GridItem* item : m_definiteItems)
        markOccupied(*item);
    GridCursor position;
    for (size_t index = 0; index < autoItems.size(); ++index) {
        GridItem& item = *autoItems[index];
        bool current = index == currentIndex;
        // Items after the current one that are not placed yet keep
        // waiting for their own turn.
        if (!current && !item.allLinesDefinite())
            continue;
        if (position.row >= rows.size())
            continue;
        // The extents are read before the lines are overwritten, so that a moved item keeps its
        // size.
        uint64_t rowExtent = extentBetween(item.rowStart, item.rowEnd);
        uint64_t columnExtent = extentBetween(item.columnStart, item.columnEnd);
        GridCursor found;
        if (!findFreeArea(*this, item, position, found)) {
            position.column = 1;
            continue;
        }
        if (current) {
            cursorRow = found.row;
            cursorColumn = found.column;
            // Trailing rows no item reaches are dropped.
            uint64_t reached = found.row + std::max<uint64_t>(item.rowSpan(), 1);
            for (const GridItem* other : autoItems) {
                if (other != &item && other->rowEnd.isDefinite)
                    reached = std::max(reached, other->rowEnd.line);
            }
            for (const GridItem* other : m_definiteItems)
                reached = std::max(reached, other->rowEnd.lineOrZero());
            // The list size equals its last line, so a reached of 3 with a size of 5 keeps rows 1
            // and 2 and drops 3 and 4. The floor of 1 keeps the leading track.
            if (rows.size() > reached)
                rows.resize(std::max<uint64_t>(reached, 1));
            item.rowStart.setLine(found.row);
            item.rowEnd.setLine(found.row + rowExtent);
            return;
        }
        item.rowStart.setLine(found.row);
        item.rowEnd.setLine(found.row + rowExtent);
        item.columnStart.setLine(found.column);
        item.columnEnd.setLine(found.column + columnExtent);
        markOccupied(item);
        position = found;
    }
}

std::vector<GridItem> GridLayout::collectItems()
{
    std::vector<FrameBox*> children;
    for (Frame* child = gridBox->firstChild(); child; child = child->nextSibling()) {
        if (child->isFrameBox() && child->hasFlag(Frame::IsGridItem))
            children.push_back(static_cast<FrameBox*>(child));
    }
    FlexStyle::sortByOrder(children);
    std::vector<GridItem> collected;
    for (FrameBox* child : children) {
        if (child->isAbsolutelyPositioned()) {
            outOfFlowChildren.push_back(child);
            continue;
        }
        collected.emplace_back(child, collected.size());
        // The second call works from the lines this one finds, named areas included, so the order
        // matters.
        resolveLinesFromStyle(collected.back());
        resolveDefinitePositionValues(collected.back());
    }
    return collected;
}

// The item count is needed to unroll repeats, explicit tracks must exist before implicit ones are
// added after them, and definite areas must be marked before the search for free cells.
void GridLayout::placeItems()
{
    std::vector<GridItem> collected = collectItems();
    buildTracks(collected.size());
    // Both lists point into collected, which must not grow or be reordered until items has its
    // copies.
    std::vector<GridItem*> autoItems;
    m_definiteItems.clear();
    for (GridItem& item : collected) {
        bool rowsFit = addImplicitRows(item);
        bool columnsFit = addImplicitColumns(item);
        if (!rowsFit || !columnsFit)
            continue;
        bool rowsDefinite = (item.rowStart.isDefinite && item.rowStart.span <= 1) || item.rowEnd.isDefinite;
        bool columnsDefinite = (item.columnStart.isDefinite && item.columnStart.span <= 1) || item.columnEnd.isDefinite;
        (rowsDefinite && columnsDefinite ? m_definiteItems : autoItems).push_back(&item);
    }
    for (GridItem* item : m_definiteItems)
        markOccupied(*item);
    placeRowLockedItems(autoItems);
    placeAutoItems(autoItems);
    items.clear();
    items.reserve(m_definiteItems.size() + autoItems.size());
    for (GridItem* item : m_definiteItems)
        items.push_back(*item);
    for (GridItem* item : autoItems)
        items.push_back(*item);
    m_definiteItems.clear();
    // Being stable, the sort keeps definite items ahead of auto ones that start in the same row.
    std::stable_sort(items.begin(), items.end(),
        [](const GridItem& a, const GridItem& b) { return rowStartKey(&a) < rowStartKey(&b); });
}

} // namespace Quendril
