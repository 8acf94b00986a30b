// The table box's model: the per-pass rows of its row groups, the first
// row's cells, the column boxes by column, the lookups the passes share,
// the baseline of an inline table, the grid rectangle and the table's
// preferred widths. The width phase is in TableColumnWidths.cpp, the
// height phase in TableHeightPass.cpp, painting with the box painters.
#include "core/layout/table/FrameTableBox.h"

#include "core/html/HTMLTableElement.h"
#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/PreferredWidth.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/layout/table/FrameTableCellBox.h"
#include "core/layout/table/FrameTableColBox.h"
#include "core/layout/table/FrameTableRowBox.h"
#include "core/layout/table/FrameTableSectionBox.h"
#include "core/layout/table/TableLengths.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "platform/canvas/Color.h"
#include "platform/logging/Assertions.h"

namespace Quendril {

FrameTableBox::FrameTableBox(Node* node, ComputedStyle* style)
    : FrameTableObjectBox(FrameClass::FrameTableBox, node, style)
{
}

FrameTableBox::~FrameTableBox()
{
    releaseVectorBuffer(m_columnWidthInfos);
    releaseVectorBuffer(m_firstRowCells);
    releaseVectorBuffer(m_columnFrames);
}

LayoutUnit FrameTableBox::horizontalSpacing() const { return TableLengths::borderSpacing(this).horizontal; }

LayoutUnit FrameTableBox::verticalSpacing() const { return TableLengths::borderSpacing(this).vertical; }

bool FrameTableBox::isFixedLayout() const
{
    ComputedStyle* style = this->style();
    uint32_t ownDisplay = display();
    // The display is checked too, so a box of this class with any other display value gets
    // automatic layout whatever its style asks for.
    return style && style->tableLayout() == 1
        && (ownDisplay == ComputedStyle::Table || ownDisplay == ComputedStyle::InlineTable);
}

// ---- Rows of the row groups ----------------------------------------------------------------

void FrameTableBox::buildSectionRows(LayoutContext& context)
{
    // A false result leaves the existing records untouched.
    if (!context.addTableWithSectionRows(this))
        return;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameTableSectionBox())
            continue;
        GCVector<TableSectionRow*>& rows = static_cast<FrameTableSectionBox*>(child)->rows();
        // The records of the previous pass belong to nobody else.
        for (TableSectionRow* old : rows) {
            // The cell buffer goes before its record, and the list of records after all of them,
            // so that no entry is used once deleted.
            releaseVectorBuffer(old->cells);
            delete old;
        }
        releaseVectorBuffer(rows);
        for (Frame* rowFrame = child->firstChild(); rowFrame; rowFrame = rowFrame->nextSibling()) {
            if (!rowFrame->isFrameTableRowBox())
                continue;
            auto* record = new TableSectionRow(static_cast<FrameTableRowBox*>(rowFrame));
            uint64_t column = 0;
            for (Frame* cellFrame = rowFrame->firstChild(); cellFrame; cellFrame = cellFrame->nextSibling()) {
                if (!cellFrame->isFrameTableCellBox())
                    continue;
                auto* cell = static_cast<FrameTableCellBox*>(cellFrame);
                // The count runs in 64 bits and is capped to fit the cell's field. Cells spanning
                // 2, 1 and 3 columns get the indices 0, 2 and 3.
                cell->setColumnIndex(static_cast<uint32_t>(std::min<uint64_t>(column, UINT32_MAX)));
                record->cells.append(cell);
                column += FrameTableCellBox::columnSpanOf(cell);
            }
            rows.append(record);
        }
    }
}

// ---- Lookups -------------------------------------------------------------------------------------

void FrameTableBox::rebuildFirstRowCells()
{
    releaseVectorBuffer(m_firstRowCells);
    FrameTableSectionBox* section = firstSectionWithRows();
    if (!section)
        return;
    for (Frame* row = section->firstChild(); row; row = row->nextSibling()) {
        // Rows without children are passed over, so the row used need not be the section's first.
        if (!row->isFrameTableRowBox() || !row->firstChild())
            continue;
        for (Frame* cell = row->firstChild(); cell; cell = cell->nextSibling()) {
            m_firstRowCells.append(cell);
            uint64_t span = cell->isFrameTableCellBox() ? static_cast<FrameTableCellBox*>(cell)->columnSpan() : 1;
            for (uint64_t i = 1; i < span; ++i)
                m_firstRowCells.append(nullptr);
        }
        return;
    }
}

FrameTableCellBox* FrameTableBox::cellInTheFirstRowAt(uint32_t column) const
{
    if (column >= m_firstRowCells.size())
        return nullptr;
    // Walks left from the column until it meets the cell covering it: in [A, null, B], column 1
    // holds null and leads to A. Entry 0 is never null, because rebuildFirstRowCells appends a
    // cell before its fillers, so the loop finds one before running out.
    for (uint64_t i = column + 1; i-- > 0;) {
        if (Frame* cell = m_firstRowCells[i])
            return static_cast<FrameTableCellBox*>(cell);
    }
    RELEASE_ASSERT_NOT_REACHED();
    return nullptr;
}

// Lays out the column boxes as an array indexed by column, each repeated for its span. It must be
// run again after the column boxes change, since the array holds plain frame pointers.
void FrameTableBox::rebuildColumnFrames()
{
    releaseVectorBuffer(m_columnFrames);
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameTableColBox())
            continue;
        // A childless box, be it a column or a group, counts with its own span. When a group has
        // children, their spans count and its own is ignored. A childless group of span 2 followed
        // by a group with columns of spans 1 and 3 gives 6 entries.
        if (!child->firstChild()) {
            uint32_t span = static_cast<FrameTableColBox*>(child)->span();
            for (uint32_t i = 0; i < span; ++i)
                m_columnFrames.append(child);
            continue;
        }
        for (Frame* column = child->firstChild(); column; column = column->nextSibling()) {
            if (!column->isFrameTableColBox() || column->display() != ComputedStyle::TableColumn)
                continue;
            uint32_t span = static_cast<FrameTableColBox*>(column)->span();
            for (uint32_t i = 0; i < span; ++i)
                m_columnFrames.append(column);
        }
    }
}

// Finds the box by adding up spans directly from the frame tree, so it does not depend on
// m_columnFrames being current. Each box covers the columns from start up to, but not including,
// start + span.
FrameTableColBox* FrameTableBox::columnFrameAt(uint32_t column) const
{
    uint64_t start = 0;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameTableColBox())
            continue;
        if (hasColumnBoxChild(child)) {
            for (Frame* inner = child->firstChild(); inner; inner = inner->nextSibling()) {
                // A child that is no column box still takes up one column, and asking for that
                // column yields null.
                uint64_t span = inner->isFrameTableColBox() ? static_cast<FrameTableColBox*>(inner)->span() : 1;
                if (column >= start && column < start + span)
                    return inner->isFrameTableColBox() ? static_cast<FrameTableColBox*>(inner) : nullptr;
                start += span;
            }
            continue;
        }
        uint64_t span = static_cast<FrameTableColBox*>(child)->span();
        if (column >= start && column < start + span)
            return static_cast<FrameTableColBox*>(child);
        start += span;
    }
    return nullptr;
}

// Takes the first child of each display value; later ones stay ordinary groups for the callers.
// Either result may be null, and only the display is tested, so callers check for a section box
// before casting.
void FrameTableBox::findHeaderAndFooter(Frame*& header, Frame*& footer) const
{
    header = footer = nullptr;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!header && child->display() == ComputedStyle::TableHeaderGroup)
            header = child;
        if (!footer && child->display() == ComputedStyle::TableFooterGroup)
            footer = child;
    }
}

// Follows display order: the header, then the other groups in tree order, then the footer,
// wherever the last stands in the tree. Only groups with row records count, so the result is null
// before buildSectionRows has run.
FrameTableSectionBox* FrameTableBox::firstSectionWithRows() const
{
    Frame* header;
    Frame* footer;
    findHeaderAndFooter(header, footer);
    auto hasRows = [](Frame* frame) {
        return frame && frame->isFrameTableSectionBox() && !static_cast<FrameTableSectionBox*>(frame)->rows().isEmpty();
    };
    if (hasRows(header))
        return static_cast<FrameTableSectionBox*>(header);
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        // The header needs no exclusion here: if it had rows, it would have been returned already.
        if (child != footer && hasRows(child))
            return static_cast<FrameTableSectionBox*>(child);
    }
    return hasRows(footer) ? static_cast<FrameTableSectionBox*>(footer) : nullptr;
}

// Uses the same display order as firstSectionWithRows but accepts a section without rows, so it
// does not depend on the row records.
FrameTableSectionBox* FrameTableBox::firstSection() const
{
    Frame* footer = nullptr;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->display() == ComputedStyle::TableHeaderGroup && child->isFrameTableSectionBox())
            return static_cast<FrameTableSectionBox*>(child);
        if (!footer && child->display() == ComputedStyle::TableFooterGroup)
            footer = child;
    }
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child != footer && child->isFrameTableSectionBox())
            return static_cast<FrameTableSectionBox*>(child);
    }
    return footer && footer->isFrameTableSectionBox() ? static_cast<FrameTableSectionBox*>(footer) : nullptr;
}

uint64_t FrameTableBox::totalRowCount() const
{
    uint64_t count = 0;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isFrameTableSectionBox())
            count += static_cast<FrameTableSectionBox*>(child)->rows().size();
    }
    return count;
}

// ---- Baseline ----------------------------------------------------------------------------------

LayoutUnit FrameTableBox::baseline(LayoutContext& context)
{
    FrameTableSectionBox* section = firstSectionWithRows();
    if (!section)
        return height();
    TableSectionRow* row = section->rows()[0];
    if (row->cells.isEmpty())
        return sumYUpTo(row->row, this);
    FrameTableCellBox* kept = nullptr;
    LineBox* keptLine = nullptr;
    for (FrameTableCellBox* cell : row->cells) {
        ItemFirstLine line;
        // Cells without a first line are skipped, and the index is checked against the block's
        // current line count before lineBoxAt uses it.
        if (!context.firstLineBox(cell, line) || !line.block || line.lineIndex >= line.block->lineBoxCount())
            continue;
        LineBox* box = line.block->lineBoxAt(line.lineIndex);
        // The comparison is strict, so among lines of equal height the leftmost cell is kept.
        if (!kept || box->height() > keptLine->height()) {
            kept = cell;
            keptLine = box;
        }
    }
    if (kept) {
        ComputedStyle* style = kept->style();
        // A cell whose vertical alignment value is zero uses the row's shared baseline. For any
        // other value the bottom of the kept line is used.
        if (!style || !style->verticalAlign())
            return sumYUpTo(row->row, this) + row->row->baseline();
        return sumYUpTo(keptLine, this) + keptLine->height();
    }
    FrameTableCellBox* first = row->cells[0];
    // Computed in floating point so that an odd height keeps its half: a cell at 10 with a height
    // of 25 gives 22.5.
    return TableLengths::fromPixels(
        static_cast<double>(sumYUpTo(first, this).toFloat()) + static_cast<double>(first->height().toFloat()) / 2.0);
}

// ---- Rectangles -------------------------------------------------------------------------------

FloatRect FrameTableBox::makeRect(int type) const
{
    LayoutRect rect = m_gridRect;
    LayoutBoxExtent border = this->border();
    LayoutBoxExtent padding = this->padding();
    switch (type) {
    case 0:
        break;
    case 1:
        rect = { rect.x + border.left, rect.y + border.top, rect.width - (border.left + border.right),
            rect.height - (border.top + border.bottom) };
        break;
    case 2:
        rect = { rect.x + border.left + padding.left, rect.y + border.top + padding.top,
            rect.width - (border.left + border.right) - (padding.left + padding.right),
            rect.height - (border.top + border.bottom) - (padding.top + padding.bottom) };
        break;
    default:
        RELEASE_ASSERT_NOT_REACHED();
    }
    return { rect.x.toFloat(), rect.y.toFloat(), rect.width.toFloat(), rect.height.toFloat() };
}

namespace {

// The left and right border widths of the box's style (sides of style none
// or hidden take no room).
LayoutUnit styleBorderWidths(const Frame* box)
{
    ComputedStyle* style = box->style();
    const BorderData* record = style ? style->rareRecord<BorderData>(RareDataKind::Border) : nullptr;
    LayoutUnit sum;
    if (!record)
        return sum;
    for (int side : { BorderData::Left, BorderData::Right }) {
        if (record->sides[side].takesRoom())
            sum = sum + TableLengths::resolve(record->sides[side].width, box);
    }
    return sum;
}

} // namespace

// ---- Preferred widths -------------------------------------------------------------------------

void FrameTableBox::computePreferredWidth(ComputePreferredWidthContext& context)
{
    LayoutUnit spacing = horizontalSpacing();
    Length width = TableLengths::widthOf(this);
    LayoutUnit minimum;
    LayoutUnit maximum;
    if (TableLengths::isDefinite(width)) {
        minimum = TableLengths::resolve(width, this);
        Node* owner = node();
        // For a real table element the definite width is taken to include its horizontal edges, so
        // they are removed here. Anonymous tables and other elements keep the full value.
        if (!isAnonymous() && owner && owner->isHTMLTableElement())
            minimum = minimum - horizontalEdges(this);
        maximum = minimum;
    } else {
        // Comes first in this branch, because the column records and m_bordersCollapsed are read
        // after it.
        calCellWidth(context.layoutContext);
        minimum = spacing;
        maximum = spacing;
        // A column with a definite width is at least that wide and grows
        // no wider than that or its widest unbreakable content.
        bool fixedLayout = isFixedLayout();
        for (CellWidthInfo* record : m_columnWidthInfos) {
            LayoutUnit fixed = record->fixedWidth;
            // A definite width on the chosen column element replaces the record's fixed width,
            // with that element's own edges added.
            if (Frame* column = widthGivingColumnElement(record->column, fixedLayout)) {
                Length columnWidth = TableLengths::widthOf(column);
                if (TableLengths::isDefinite(columnWidth))
                    fixed = TableLengths::resolve(columnWidth, column) + horizontalEdges(static_cast<FrameBox*>(column));
            }
            // With a spacing of 2, a column with minimum 30, maximum 80 and fixed width 50 adds 52
            // to both sums. One with minimum 20, maximum 60 and no fixed width adds 22 and 62.
            // Including the first spacing, the table gets 76 and 116.
            LayoutUnit least = max(record->minWidth, fixed);
            minimum = minimum + least + spacing;
            maximum = maximum + (fixed.raw() ? least : record->maxWidth) + spacing;
        }
        // The caller adds the borders the style gives; collapsed borders
        // give the table the outer halves of its outer lines instead.
        if (m_bordersCollapsed) {
            // Swaps one set of borders for the other once the caller has added the style's. With
            // 10 from the style and 3 from the collapsed lines the difference is -7, leaving 3 in
            // the end.
            LayoutUnit difference = border().horizontal() - styleBorderWidths(this);
            minimum = minimum + difference;
            maximum = maximum + difference;
        }
    }
    // Only ever raises the context's values, so a larger width already recorded there survives.
    context.minPreferredWidth = max(context.minPreferredWidth, minimum);
    context.maxPreferredWidth = max(context.maxPreferredWidth, maximum);
}

} // namespace Quendril
