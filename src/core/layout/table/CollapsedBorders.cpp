// The table's resolution of collapsing borders. The rows of every row group
// are walked in display order (header, body groups, footer) with the cells
// covering each column of the current and the previous row, so that every
// segment of every grid line is decided once, in time linear in the grid.
//
// A segment's border is the strongest of those meeting there: a hidden
// border wins (and shows nothing); then the wider; then the style, in the
// order double, solid, dashed, dotted, ridge, outset, groove, inset; then
// the kind of box, cell over row over row group over column over column
// group over table; and at a tie the one further up or to the left.
#include "core/layout/table/CollapsedBorders.h"

#include "core/layout/table/FrameTableBox.h"
#include "core/layout/table/FrameTableCellBox.h"
#include "core/layout/table/FrameTableColBox.h"
#include "core/layout/table/FrameTableRowBox.h"
#include "core/layout/table/FrameTableSectionBox.h"
#include "core/layout/table/TableLengths.h"
#include "core/style/ComputedStyle.h"

#include <algorithm>
#include <vector>

namespace Quendril {

void CollapsedCellBorders::reset()
{
    for (int side = 0; side < 4; ++side) {
        sides[side] = BorderSide();
        sides[side].width = Length(0, Length::Fixed);
        widths[side] = 0;
        sources[side] = -1;
    }
}

LayoutBoxExtent CollapsedCellBorders::cellHalves() const
{
    LayoutBoxExtent halves;
    halves.top = LayoutUnit::fromInt(afterHalf(widths[BorderData::Top]));
    halves.left = LayoutUnit::fromInt(afterHalf(widths[BorderData::Left]));
    halves.bottom = LayoutUnit::fromInt(beforeHalf(widths[BorderData::Bottom]));
    halves.right = LayoutUnit::fromInt(beforeHalf(widths[BorderData::Right]));
    return halves;
}

LayoutBoxExtent CollapsedCellBorders::wholeWidths() const
{
    LayoutBoxExtent whole;
    whole.top = LayoutUnit::fromInt(widths[BorderData::Top]);
    whole.right = LayoutUnit::fromInt(widths[BorderData::Right]);
    whole.bottom = LayoutUnit::fromInt(widths[BorderData::Bottom]);
    whole.left = LayoutUnit::fromInt(widths[BorderData::Left]);
    return whole;
}

LayoutRect CollapsedCellBorders::paintedRect(const LayoutRect& cellBox) const
{
    LayoutUnit top = LayoutUnit::fromInt(beforeHalf(widths[BorderData::Top]));
    LayoutUnit left = LayoutUnit::fromInt(beforeHalf(widths[BorderData::Left]));
    LayoutUnit bottom = LayoutUnit::fromInt(afterHalf(widths[BorderData::Bottom]));
    LayoutUnit right = LayoutUnit::fromInt(afterHalf(widths[BorderData::Right]));
    return { cellBox.x - left, cellBox.y - top, cellBox.width + left + right, cellBox.height + top + bottom };
}

namespace {

    // The numeric order is the precedence used for the last tie in beats, so the values must stay
    // ascending from table to cell. They are also what CollapsedCellBorders keeps in sources,
    // where -1 means that nothing was considered yet.
    enum Source : int8_t { FromTable = 0, FromColumnGroup, FromColumn, FromRowGroup, FromRow, FromCell };

    constexpr uint8_t kHidden = 1;

    // Style strength for conflicts: none 0 ... double 8 (hidden apart).
    int styleRank(uint8_t style)
    {
        // Indexed by the style's number. A number past the table's end ranks 0, like no border at
        // all.
        static constexpr int kRanks[10] = { 0, 0, 7, 6, 5, 8, 1, 3, 2, 4 };
        return style < 10 ? kRanks[style] : 0;
    }

    // One border competing for a segment. A source of -1 marks an empty candidate, which loses to
    // any real one, even to a real one of no width.
    struct Candidate {
        BorderSide side;
        int32_t width { 0 };
        int8_t source { -1 };

        Candidate() { side.width = Length(0, Length::Fixed); }
    };

    // Whether a replaces b, the border held so far. The comparison is strict: on a full tie a
    // loses, so the border considered first stays. Callers therefore consider the upper box before
    // the lower and the left before the right.
    bool beats(const Candidate& a, const Candidate& b)
    {
        if (a.source < 0)
            return false;
        if (b.source < 0)
            return true;
        // Hidden is settled before width and style, because a hidden border has no width and a low
        // rank and would lose both comparisons. Testing b first also leaves an earlier hidden
        // border in place when both are hidden.
        if (b.side.style() == kHidden)
            return false;
        if (a.side.style() == kHidden)
            return true;
        if (a.width != b.width)
            return a.width > b.width;
        if (styleRank(a.side.style()) != styleRank(b.side.style()))
            return styleRank(a.side.style()) > styleRank(b.side.style());
        return a.source > b.source;
    }

    // A frame's border on one side: whole pixels, at least one when the
    // border takes any room.
    Candidate candidateOf(const Frame* frame, int side, Source source)
    {
        Candidate candidate;
        ComputedStyle* style = frame ? frame->style() : nullptr;
        const BorderData* record = style ? style->rareRecord<BorderData>(RareDataKind::Border) : nullptr;
        // Without a border record the candidate keeps source -1 and cannot win anything.
        if (!record)
            return candidate;
        candidate.side = record->sides[side];
        // The colour is resolved against this frame's own text colour now, since the side may end
        // up stored on a cell whose colour differs.
        candidate.side.color = candidate.side.usedColor(style->color());
        candidate.source = source;
        if (candidate.side.takesRoom()) {
            LayoutUnit width = TableLengths::resolve(candidate.side.width, frame);
            // A border of half a pixel still counts as 1, so thin borders do not vanish, while a
            // width of zero stays 0.
            if (width.raw() > 0)
                candidate.width = std::max(1, width.toInt());
        }
        return candidate;
    }

    // The strongest of the borders met on one segment.
    class Segment {
    public:
        void consider(const Frame* frame, int side, Source source)
        {
            if (!frame)
                return;
            Candidate candidate = candidateOf(frame, side, source);
            if (beats(candidate, m_best))
                m_best = candidate;
        }
        // A hidden border shows as 0 here although it stays the winner, so it neither widens the
        // table's edge nor takes room in a cell.
        int32_t shownWidth() const { return m_best.side.style() == kHidden ? 0 : m_best.width; }

        // The cell's side takes the segment's border when it is stronger
        // than another segment's along the same side.
        void giveTo(FrameTableCellBox* cell, int side) const
        {
            if (!cell || m_best.source < 0)
                return;
            CollapsedCellBorders* record = cell->collapsedBordersRecord();
            Candidate current;
            current.side = record->sides[side];
            current.width = record->widths[side];
            current.source = record->sources[side];
            if (!beats(m_best, current))
                return;
            // All three values are written together, since the next segment along this side
            // compares against them. A hidden style is stored as well, so that it goes on winning
            // there.
            record->sides[side] = m_best.side;
            record->widths[side] = shownWidth();
            record->sources[side] = m_best.source;
        }

    private:
        Candidate m_best;
    };

    struct GridRow {
        TableSectionRow* record;
        FrameTableSectionBox* section;
        // The grid row after the row group's last.
        uint64_t sectionEnd;
    };

    // A column box's group: its parent when that is a column group.
    Frame* groupOf(Frame* column)
    {
        Frame* up = column ? column->parent() : nullptr;
        return up && up->isFrameTableColBox() ? up : nullptr;
    }

    // Must not be given null. A column group without children stands in m_columnFrames for its own
    // columns, so an entry there may be a group and has to rank as one.
    Source columnSource(const Frame* column)
    {
        return column->display() == ComputedStyle::TableColumn ? FromColumn : FromColumnGroup;
    }

} // namespace

bool FrameTableBox::collapsesBorders() const
{
    ComputedStyle* style = this->style();
    return style && style->borderCollapse() == 1;
}

// Needs the row records of buildSectionRows, as it walks each section's rows(). The rows become
// one list of grid rows, each grid line is resolved as the walk reaches it, and the table's own
// border is set from its outer lines. If it returns early, m_bordersCollapsed stays false and the
// border is left as it was.
void FrameTableBox::resolveCollapsedBorders()
{
    m_bordersCollapsed = false;
    if (!collapsesBorders())
        return;

    std::vector<GridRow> rows;
    auto addSection = [&](Frame* frame) {
        if (!frame || !frame->isFrameTableSectionBox())
            return;
        auto* section = static_cast<FrameTableSectionBox*>(frame);
        // Taken before the rows are added, so each row carries the same exclusive end. A header of
        // 2 rows ends at 2 and a body group of 3 rows after it ends at 5.
        uint64_t end = rows.size() + section->rows().size();
        for (TableSectionRow* record : section->rows())
            rows.push_back({ record, section, end });
    };
    Frame* header;
    Frame* footer;
    findHeaderAndFooter(header, footer);
    addSection(header);
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child != header && child != footer)
            addSection(child);
    }
    addSection(footer);
    if (rows.empty())
        return;

    // The grid is as wide as its widest row. Shorter rows leave null entries on the right.
    uint64_t columns = 0;
    for (const GridRow& row : rows)
        columns = std::max(columns, row.record->columnEnd());
    rebuildColumnFrames();
    auto columnAt = [&](uint64_t column) -> Frame* {
        return column < m_columnFrames.size() ? m_columnFrames[column] : nullptr;
    };

    // The cells covering each column in the previous and the current row,
    // with the row after each one's last.
    std::vector<FrameTableCellBox*> previous(columns, nullptr);
    std::vector<FrameTableCellBox*> current(columns, nullptr);
    std::vector<uint64_t> previousEnd(columns, 0);
    std::vector<uint64_t> currentEnd(columns, 0);
    // The widest border shown on each outer side of the table, indexed by side.
    int32_t outer[4] = { 0, 0, 0, 0 };
    uint64_t rowCount = rows.size();

    // Resolves the line above grid row `line`, or the table's bottom line when `line` equals
    // rowCount. It expects `previous` to hold the row above and `current` the row below, so it
    // must run after `current` is filled and before the swap.
    auto horizontalLine = [&](uint64_t line) {
        bool first = line == 0;
        bool last = line == rowCount;
        // The tests for first and last come first in the condition, as rows[line - 1] and
        // rows[line] do not both exist on the outer lines.
        bool groupEdge = first || last || rows[line - 1].section != rows[line].section;
        for (uint64_t column = 0; column < columns; ++column) {
            FrameTableCellBox* above = first ? nullptr : previous[column];
            FrameTableCellBox* below = last ? nullptr : current[column];
            // The same cell on both sides means that it spans across this line, and two nulls mean
            // that no cell touches it. Neither case has a segment to decide.
            if (above == below)
                continue;
            Segment segment;
            segment.consider(above, BorderData::Bottom, FromCell);
            segment.consider(below, BorderData::Top, FromCell);
            if (!first)
                segment.consider(rows[line - 1].record->row, BorderData::Bottom, FromRow);
            if (!last)
                segment.consider(rows[line].record->row, BorderData::Top, FromRow);
            if (groupEdge) {
                if (!first)
                    segment.consider(rows[line - 1].section, BorderData::Bottom, FromRowGroup);
                if (!last)
                    segment.consider(rows[line].section, BorderData::Top, FromRowGroup);
            }
            // Columns and column groups reach from the top of the table to its bottom, so they
            // take part in horizontal lines only on these two.
            if (first || last) {
                int side = first ? BorderData::Top : BorderData::Bottom;
                if (Frame* box = columnAt(column)) {
                    segment.consider(box, side, columnSource(box));
                    segment.consider(groupOf(box), side, FromColumnGroup);
                }
                segment.consider(this, side, FromTable);
                int32_t& edge = outer[side];
                edge = std::max(edge, segment.shownWidth());
            }
            segment.giveTo(above, BorderData::Bottom);
            segment.giveTo(below, BorderData::Top);
        }
    };

    // Resolves the vertical lines of one grid row from `current` alone. Rows and row groups span
    // the full width, so their left and right borders meet only the table's outer lines.
    auto verticalLines = [&](uint64_t index) {
        const GridRow& row = rows[index];
        for (uint64_t line = 0; line <= columns; ++line) {
            FrameTableCellBox* left = line ? current[line - 1] : nullptr;
            FrameTableCellBox* right = line < columns ? current[line] : nullptr;
            if (left == right)
                continue;
            bool tableEdge = !line || line == columns;
            Segment segment;
            segment.consider(left, BorderData::Right, FromCell);
            segment.consider(right, BorderData::Left, FromCell);
            if (tableEdge) {
                int side = line ? BorderData::Right : BorderData::Left;
                segment.consider(row.record->row, side, FromRow);
                segment.consider(row.section, side, FromRowGroup);
            }
            Frame* leftColumn = line ? columnAt(line - 1) : nullptr;
            Frame* rightColumn = line < columns ? columnAt(line) : nullptr;
            // A column box spanning several columns fills several entries with the same frame.
            // Equal neighbours are thus the inside of one box, where it has no border; the same
            // goes for groups below.
            if (leftColumn != rightColumn) {
                if (leftColumn)
                    segment.consider(leftColumn, BorderData::Right, columnSource(leftColumn));
                if (rightColumn)
                    segment.consider(rightColumn, BorderData::Left, columnSource(rightColumn));
                Frame* leftGroup = groupOf(leftColumn);
                Frame* rightGroup = groupOf(rightColumn);
                if (leftGroup != rightGroup) {
                    segment.consider(leftGroup, BorderData::Right, FromColumnGroup);
                    segment.consider(rightGroup, BorderData::Left, FromColumnGroup);
                }
            }
            if (tableEdge) {
                int side = line ? BorderData::Right : BorderData::Left;
                segment.consider(this, side, FromTable);
                int32_t& edge = outer[side];
                edge = std::max(edge, segment.shownWidth());
            }
            segment.giveTo(left, BorderData::Right);
            segment.giveTo(right, BorderData::Left);
        }
    };

    for (uint64_t index = 0; index < rowCount; ++index) {
        const GridRow& row = rows[index];
        for (uint64_t column = 0; column < columns; ++column) {
            // A cell covers this row if its exclusive end lies beyond it. One starting in row 1
            // with a span of 3 ends at 4, so it is carried into rows 2 and 3 and dropped at row 4.
            bool spansDown = previous[column] && previousEnd[column] > index;
            current[column] = spansDown ? previous[column] : nullptr;
            currentEnd[column] = spansDown ? previousEnd[column] : 0;
        }
        for (FrameTableCellBox* cell : row.record->cells) {
            CollapsedCellBorders* record = cell->collapsedBordersRecord();
            if (!record) {
                record = new CollapsedCellBorders;
                cell->setCollapsedBordersRecord(record);
            }
            // Happens in the cell's first row, before any line can give it a border. Without it,
            // results of an earlier resolution would compete with the new ones.
            record->reset();
            uint64_t start = cell->columnIndex();
            uint64_t end = std::min<uint64_t>(start + cell->columnSpan(), columns);
            // A row span of 0 is treated as 1, and no span leaves its row group. In a group ending
            // at 5, a cell in row 3 with a span of 4 gets min(7, 5) = 5.
            uint64_t lastRow = std::min<uint64_t>(index + std::max<uint64_t>(cell->rowSpan(), 1), row.sectionEnd);
            for (uint64_t column = start; column < end; ++column) {
                // A column already covered, by a cell spanning down or an earlier one of this row,
                // keeps that cell.
                if (current[column])
                    continue;
                current[column] = cell;
                currentEnd[column] = lastRow;
            }
        }
        horizontalLine(index);
        verticalLines(index);
        // The finished row becomes the previous one. The arrays swapped into `current` hold old
        // entries, all of which the next turn overwrites first.
        previous.swap(current);
        previousEnd.swap(currentEnd);
    }
    // After the last swap `previous` holds the final row, which is what the bottom line needs
    // above it.
    horizontalLine(rowCount);

    LayoutBoxExtent border;
    border.top = LayoutUnit::fromInt(CollapsedCellBorders::beforeHalf(outer[BorderData::Top]));
    border.left = LayoutUnit::fromInt(CollapsedCellBorders::beforeHalf(outer[BorderData::Left]));
    border.bottom = LayoutUnit::fromInt(CollapsedCellBorders::afterHalf(outer[BorderData::Bottom]));
    border.right = LayoutUnit::fromInt(CollapsedCellBorders::afterHalf(outer[BorderData::Right]));
    setBorder(border);
    m_bordersCollapsed = true;
}

} // namespace Quendril
