// A row group's passes over its rows. Painting is with the other box
// painters.
#include "core/layout/table/FrameTableSectionBox.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/table/FrameTableBox.h"
#include "core/layout/table/FrameTableCellBox.h"
#include "core/layout/table/FrameTableRowBox.h"
#include "core/layout/table/TableLengths.h"
#include "core/style/Length.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"

#include <algorithm>
#include <vector>

namespace Quendril {

// Works on two sets of records: the group's rows with their cells, and one width record per
// column. assignCellColumns has to come first, because collectCellWidthInfo files cells under the
// column index it leaves on them. Each row then places its own cells and the group takes the
// widest row. For heights the rows are stacked, cells spanning rows are stretched over them, and
// any extra height given to the rows repeats that stretch. Spacing is read from the parent table,
// and the layout passes take it as zero when the parent is no table.
FrameTableSectionBox::FrameTableSectionBox(Node* node, ComputedStyle* style)
    : FrameTableObjectBox(FrameClass::FrameTableSectionBox, node, style)
{
}

FrameTableSectionBox::~FrameTableSectionBox()
{
    releaseVectorBuffer(m_rows);
    releaseVectorBuffer(m_columnWidthInfos);
}

void FrameTableSectionBox::layout(LayoutContext&, LayoutWantToResolve) { RELEASE_ASSERT_NOT_REACHED(); }

FrameTableBox* FrameTableSectionBox::table() const
{
    Frame* up = parent();
    // Null when the group has no parent or sits in something other than a table, so callers test
    // the result.
    return up && up->isFrameTableBox() ? static_cast<FrameTableBox*>(up) : nullptr;
}

// ---- Column indices -------------------------------------------------------------------------

void FrameTableSectionBox::assignCellColumns()
{
    // Numbering restarts from the plain position in the row, so a second run after spans were
    // reset does not add to old indices.
    for (TableSectionRow* row : m_rows) {
        for (uint64_t i = 0; i < row->cells.size(); ++i)
            row->cells[i]->setColumnIndex(static_cast<uint32_t>(i));
    }
    uint64_t rowCount = m_rows.size();
    for (uint64_t i = 0; i < rowCount; ++i) {
        GCVector<FrameTableCellBox*>& cells = m_rows[i]->cells;
        // A spanning cell moves every later cell of its row (their
        // indices rise strictly) by its extra columns.
        uint64_t shift = 0;
        for (FrameTableCellBox* cell : cells) {
            // The sum is formed in 64 bits and capped, since a 32-bit index would wrap round to a
            // low column.
            uint64_t index = std::min<uint64_t>(cell->columnIndex() + shift, UINT32_MAX);
            cell->setColumnIndex(static_cast<uint32_t>(index));
            uint64_t span = cell->columnSpan();
            // Spans of 2, 1 and 1 turn the positions 0, 1, 2 into 0, 2, 3.
            shift += span - 1;
            if (cell->rowSpan() < 2)
                continue;
            // A cell spanning rows moves the cells of the rows below it
            // that start at or after its column.
            uint64_t end = std::min<uint64_t>(i + cell->rowSpan(), rowCount);
            for (uint64_t j = i + 1; j < end; ++j) {
                for (FrameTableCellBox* below : m_rows[j]->cells) {
                    // Rows are visited top down because those below still lack their own column
                    // spans, added when the outer loop reaches them. A cell at column 0 spanning
                    // two rows and one column moves the next row's 0 and 1 to 1 and 2.
                    if (below->columnIndex() >= cell->columnIndex()) {
                        uint64_t moved = std::min<uint64_t>(below->columnIndex() + span, UINT32_MAX);
                        below->setColumnIndex(static_cast<uint32_t>(moved));
                    }
                }
            }
        }
    }
}

// ---- Width records ----------------------------------------------------------------------------

void FrameTableSectionBox::collectCellWidthInfo(LayoutContext& context)
{
    FrameTableBox* owner = table();
    LayoutUnit base = owner ? owner->containingBlockWidth() : LayoutUnit();
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isFrameTableRowBox())
            static_cast<FrameTableRowBox*>(child)->computeCellPreferredWidths(context, base);
    }
    uint64_t count = 0;
    for (TableSectionRow* row : m_rows)
        count = std::max(count, row->columnEnd());
    // Old records are dropped, not updated: the maxima below only grow and would keep widths from
    // an outdated column layout.
    releaseVectorBuffer(m_columnWidthInfos);
    m_columnWidthInfos.reserve(count);
    for (uint64_t i = 0; i < count; ++i)
        m_columnWidthInfos.append(CellWidthInfo::create(i));

    for (TableSectionRow* row : m_rows) {
        for (FrameTableCellBox* cell : row->cells) {
            if (cell->columnIndex() >= count)
                continue;
            CellWidthInfo* record = m_columnWidthInfos[cell->columnIndex()];
            // A spanning cell clears the mark on its first column only. Columns that exist through
            // spans alone keep it, which is how the table finds them.
            record->noOriginatingCell = false;
            if (cell->columnSpan() != 1)
                continue;
            record->minWidth = max(record->minWidth, cell->minWidth());
            record->maxWidth = max(record->maxWidth, cell->maxWidth());
            Length width = TableLengths::widthOf(cell);
            switch (TableLengths::kindOf(width)) {
            case TableLengths::Kind::Definite: {
                // The recorded width is an outer one: a 100px cell with 10px of borders and
                // paddings counts as 110.
                LayoutUnit fixed = TableLengths::resolve(width, cell);
                if (cell->boxModelData())
                    fixed = fixed + horizontalEdges(cell);
                record->fixedWidth = max(record->fixedWidth, fixed);
                break;
            }
            case TableLengths::Kind::Percentage:
                record->percent = std::max(record->percent, static_cast<double>(width.value()));
                break;
            case TableLengths::Kind::CalcWithPercentage:
                QUENDRIL_LOG_WARN("Unsupported HTMLTableSection property: width with calc");
                break;
            default:
                break;
            }
        }
    }
}

// Raises a spanning cell's preferred widths to the sum of its columns and the gaps between them; a
// cell already wider keeps its own. Columns of 50 and 70 with spacing 2 give at least 122. The
// table's merged records are read here, so they must be complete by now.
void FrameTableSectionBox::raiseSpanningCellPreferredWidths()
{
    FrameTableBox* owner = table();
    if (!owner)
        return;
    const GCVector<CellWidthInfo*>& columns = owner->columnWidthInfos();
    LayoutUnit spacing = owner->horizontalSpacing();
    for (TableSectionRow* row : m_rows) {
        for (FrameTableCellBox* cell : row->cells) {
            uint64_t span = cell->columnSpan();
            if (span <= 1)
                continue;
            LayoutUnit maximum;
            LayoutUnit minimum;
            uint64_t first = cell->columnIndex();
            for (uint64_t k = first; k < first + span && k < columns.size(); ++k) {
                const CellWidthInfo* record = columns[k];
                maximum = maximum + (record->fixedWidth.raw() ? record->fixedWidth : record->maxWidth);
                minimum = minimum + record->minWidth;
                if (k + 1 < first + span) {
                    maximum = maximum + spacing;
                    minimum = minimum + spacing;
                }
            }
            cell->setMinWidth(max(cell->minWidth(), minimum));
            cell->setMaxWidth(max(cell->maxWidth(), maximum));
        }
    }
}

// ---- Layout -------------------------------------------------------------------------------------

void FrameTableSectionBox::layoutSectionWidth(LayoutContext& context)
{
    FrameTableBox* owner = table();
    LayoutUnit spacing = owner ? owner->horizontalSpacing() : LayoutUnit();
    bool anyRow = false;
    LayoutUnit widest;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameTableRowBox())
            continue;
        auto* row = static_cast<FrameTableRowBox*>(child);
        row->layoutRowWidth(context);
        widest = anyRow ? max(widest, row->width()) : row->width();
        anyRow = true;
    }
    // With no row to measure, the group is as wide as two gaps.
    setWidth(anyRow ? widest : spacing + spacing);
}

void FrameTableSectionBox::layoutSectionHeight(LayoutContext& context)
{
    FrameTableBox* owner = table();
    LayoutUnit spacing = owner ? owner->verticalSpacing() : LayoutUnit();
    bool first = owner && owner->firstSection() == this;
    // Each row is followed by a gap, so only the first group needs one on top. With spacing 2,
    // rows of 20 and 30 end at 56 in the first group and at 54 in a later one.
    LayoutUnit y = first ? spacing : LayoutUnit();
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameTableRowBox())
            continue;
        auto* row = static_cast<FrameTableRowBox*>(child);
        row->setY(y);
        row->layoutHeight(context);
        y = y + row->height() + spacing;
    }
    // Needs the height of every spanned row, so it cannot happen inside the loop above.
    stretchRowSpanningCells();

    uint64_t columns = owner ? owner->columnWidthInfos().size() : 0;
    LayoutUnit height = max(LayoutUnit(), y);
    if (columns) {
        // A cell spanning rows that is taller than them makes the group
        // taller without changing the rows: each column's cells stacked.
        std::vector<LayoutUnit> totals(columns, first ? spacing : LayoutUnit());
        // With spacing 2 in the first group, a 100 tall cell over two rows of 20 totals 104
        // against 46 for the rows. A cell spanning columns counts in its first column only.
        for (TableSectionRow* row : m_rows) {
            for (FrameTableCellBox* cell : row->cells) {
                if (cell->columnIndex() < columns)
                    totals[cell->columnIndex()] = totals[cell->columnIndex()] + cell->height() + spacing;
            }
        }
        for (LayoutUnit total : totals)
            height = max(height, total);
    }
    setHeight(height);
    // A measuring pass leaves NeedsLayout set, so the real layout still happens.
    if (!context.hasFlag(LayoutContext::MeasuringOnly)) {
        context.layoutAbsolutelyPositionedBoxes(this);
        context.applyRelativePositions(this);
        // As a row's: laid out, the section's mark is spent.
        clearFlag(NeedsLayout);
    }
}

void FrameTableSectionBox::stretchRowSpanningCells()
{
    for (uint64_t i = 0; i < m_rows.size(); ++i) {
        for (FrameTableCellBox* cell : m_rows[i]->cells) {
            if (cell->rowSpan() >= 2)
                cell->setHeight(max(cell->height(), spannedRowsHeight(cell, i)));
        }
    }
}

// Includes the gaps inside the span: rows of 20 and 30 with spacing 2 give 52. Rows past the
// group's end add nothing.
LayoutUnit FrameTableSectionBox::spannedRowsHeight(const FrameTableCellBox* cell, uint64_t rowIndex) const
{
    FrameTableBox* owner = table();
    LayoutUnit spacing = owner ? owner->verticalSpacing() : LayoutUnit();
    uint64_t last = rowIndex + cell->rowSpan() - 1;
    LayoutUnit height;
    for (uint64_t j = rowIndex; j <= last && j < m_rows.size(); ++j) {
        height = height + m_rows[j]->row->height();
        if (j != last)
            height = height + spacing;
    }
    return height;
}

// Growth is measured row by row, since a row follows its tallest single-row cell and need not grow
// by exactly extra. Each row moves down by the growth above it: three rows growing by 10 move by
// 0, 10 and 20, and the group gains 30.
void FrameTableSectionBox::addExtraHeightPerRow(LayoutUnit extra)
{
    LayoutUnit total;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameTableRowBox())
            continue;
        auto* row = static_cast<FrameTableRowBox*>(child);
        row->setY(row->y() + total);
        LayoutUnit before = row->height();
        row->growCells(extra);
        total = total + (row->height() - before);
    }
    setHeight(height() + total);
    // A spanning cell grew once, with its first row, while several rows beneath it may have grown,
    // so it is fitted again.
    stretchRowSpanningCells();
}

void FrameTableSectionBox::alignRows(LayoutContext& context)
{
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isFrameTableRowBox())
            static_cast<FrameTableRowBox*>(child)->alignCells(context);
    }
}

} // namespace Quendril
