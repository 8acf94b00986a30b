// The width phase of a table: every column's used width from the cells'
// preferred widths, the widths given to cells, columns and the table, the
// border spacing and the room available; then the widths of the cells
// spanning columns, the row groups' and captions' widths and the table's
// own. A table with a specified width shares that width among its
// columns; an auto-width table gives each column its share of the room up
// to its maximum; table-layout: fixed takes the widths of the column boxes.
#include "core/layout/table/FrameTableBox.h"

#include "core/html/HTMLTableElement.h"
#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/table/FrameTableCaptionBox.h"
#include "core/layout/table/FrameTableCellBox.h"
#include "core/layout/table/FrameTableSectionBox.h"
#include "core/layout/table/TableLengths.h"
#include "core/style/ComputedStyle.h"
#include "core/style/Length.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"

#include <algorithm>
#include <utility>

namespace Quendril {

namespace {

    using TableLengths::fromPixels;
    using TableLengths::Kind;
    using TableLengths::kindOf;
    using TableLengths::widthOf;

    // Turns measured cells into used column widths, kept in one shared set of records,
    // m_columnWidthInfos. calCellWidth fills the records group by group, splits the columns into
    // those with and without a set width, works out the room and passes it all to one of two
    // distribution methods, which write each record's width. applySpanningCellWidths sums these
    // for cells over several columns, then layoutWidth sizes groups, captions and the table. The
    // order is fixed, since each step reads what the one before wrote. The lists passed around
    // point to the same records, so writing through a list changes the column.
    constexpr const char* kUnsupportedCalcWidth = "Unsupported HTMLTable property: width with calc";

    double pixels(LayoutUnit value) { return static_cast<double>(value.toFloat()); }

    // avail px times a fraction in single precision, as a LayoutUnit.
    LayoutUnit percentOf(LayoutUnit available, double fraction)
    {
        return fromPixels(static_cast<double>(available.toFloat() * static_cast<float>(fraction)));
    }

    // Whether a table's set width is a border-box width: for table
    // elements and anonymous tables; other boxes add their borders and
    // paddings to it.
    bool widthIncludesEdges(const FrameTableBox* table)
    {
        Node* owner = table->node();
        return table->isAnonymous() || (owner && owner->isHTMLTableElement());
    }

} // namespace

void FrameTableBox::layoutTableWidth(LayoutContext& context)
{
    calCellWidth(context);
    applySpanningCellWidths();
    layoutWidth(context);
}

// What counts as a set width depends on the table. With a width on the table, only the column
// element and the first-row entry are asked. In an auto-width table a fixed width recorded from a
// cell in another row counts too: a column whose second-row cell alone is 80px wide is not auto
// there, but is auto in a table with a set width. Columns past the first-row list are auto.
bool FrameTableBox::isColumnWidthAuto(uint64_t column) const
{
    if (column >= m_firstRowCells.size())
        return true;
    Frame* entry = m_firstRowCells[column];
    if (!widthOf(this).isAuto()) {
        if (column < m_columnFrames.size() && !widthOf(m_columnFrames[column]).isAuto())
            return false;
        return !entry || widthOf(entry).isAuto();
    }
    if (entry && !widthOf(entry).isAuto())
        return false;
    if (column < m_columnFrames.size() && m_columnFrames[column] && !widthOf(m_columnFrames[column]).isAuto())
        return false;
    return column >= m_columnWidthInfos.size() || !m_columnWidthInfos[column]->fixedWidth.raw();
}

// Into an empty table list the group's own records are put, not copies, so the table and its first
// group share them and merging later groups writes to both. Later groups raise the minimum and
// maximum, and clear the empty mark if a cell starts in the column in any group.
void FrameTableBox::mergeCellWidthInfos(GCVector<CellWidthInfo*>& table, const GCVector<CellWidthInfo*>& section)
{
    if (table.isEmpty()) {
        for (uint64_t i = 0; i < section.size(); ++i) {
            CellWidthInfo* record = section[i];
            // Keeps position and column number equal, which the lookups by column index depend on.
            while (table.size() < record->column)
                table.append(CellWidthInfo::create(table.size()));
            table.append(record);
        }
        return;
    }
    for (uint64_t i = 0; i < section.size(); ++i) {
        const CellWidthInfo* record = section[i];
        while (table.size() <= record->column)
            table.append(CellWidthInfo::create(table.size()));
        CellWidthInfo* merged = table[i];
        merged->maxWidth = max(merged->maxWidth, record->maxWidth);
        merged->minWidth = max(merged->minWidth, record->minWidth);
        merged->width = merged->maxWidth;
        if (!record->noOriginatingCell)
            merged->noOriginatingCell = false;
    }
}

// Resets the span of cells lying over a column in which no cell of any group starts. If a table
// holds a single cell spanning three columns, the second and third are such columns. A true result
// means that column indices and records are out of date and have to be built again.
bool FrameTableBox::collapseSpansOverEmptyColumns()
{
    bool found = false;
    for (uint64_t i = 0; i < m_columnWidthInfos.size(); ++i) {
        if (!m_columnWidthInfos[i]->noOriginatingCell)
            continue;
        for (Frame* child = firstChild(); child; child = child->nextSibling()) {
            if (!child->isFrameTableSectionBox())
                continue;
            for (TableSectionRow* row : static_cast<FrameTableSectionBox*>(child)->rows()) {
                if (FrameTableCellBox* cell = row->cellForColumn(i)) {
                    cell->resetColumnSpan();
                    found = true;
                }
            }
        }
    }
    return found;
}

// Picks the frame whose width speaks for the column. The fixed layout takes the column element
// wherever the list has an entry; otherwise the first-row cell decides, unless it is missing or
// auto and the column element has a width. The result can be null.
Frame* FrameTableBox::referenceFrame(uint64_t column, bool fixedLayout) const
{
    if (fixedLayout && column < m_columnFrames.size())
        return m_columnFrames[column];
    Frame* cell = cellInTheFirstRowAt(static_cast<uint32_t>(std::min<uint64_t>(column, UINT32_MAX)));
    // A column element's width (<col width="150">) counts where the column's
    // first cell sets none.
    if ((!cell || widthOf(cell).isAuto()) && column < m_columnFrames.size() && m_columnFrames[column]
        && !widthOf(m_columnFrames[column]).isAuto())
        return m_columnFrames[column];
    return cell;
}

// Answers only when the column element itself decides the width. Auto columns give null, so a
// caller storing the width never turns an auto column into a fixed one.
Frame* FrameTableBox::widthGivingColumnElement(uint64_t column, bool fixedLayout) const
{
    if (isColumnWidthAuto(column) || column >= m_columnFrames.size())
        return nullptr;
    Frame* element = m_columnFrames[column];
    return referenceFrame(column, fixedLayout) == element ? element : nullptr;
}

// Although const, this writes a starting width into the records and returns the sums the
// distribution needs. A column without a first-row cell is skipped and adds to no sum. Auto
// columns start at their maximum; the remaining columns go to others, or to raised when their set
// width was below their minimum.
FrameTableBox::InitialWidths FrameTableBox::computeInitialColumnWidths(
    LayoutUnit available, bool specified, bool fixedLayout) const
{
    InitialWidths result;
    LayoutUnit spacing = horizontalSpacing();
    for (CellWidthInfo* record : m_columnWidthInfos) {
        uint32_t column = static_cast<uint32_t>(std::min<uint64_t>(record->column, UINT32_MAX));
        FrameTableCellBox* cell = cellInTheFirstRowAt(column);
        if (!cell)
            continue;
        bool automatic = isColumnWidthAuto(record->column);
        if (cell->columnSpan() > 1) {
            record->width = record->fixedWidth.raw() ? record->fixedWidth : record->maxWidth;
            result.total = result.total + record->width;
            if (automatic) {
                result.autoMaxSum = result.autoMaxSum + record->width;
                // Counts the gaps inside a span: if the list names the cell only at its first
                // column, a span of three auto columns adds two spacings.
                if (m_firstRowCells[record->column] != cell)
                    result.autoMaxSum = result.autoMaxSum + spacing;
            }
            continue;
        }
        if (automatic) {
            record->width = record->maxWidth;
            result.autoMaxSum = result.autoMaxSum + record->width;
            result.total = result.total + record->width;
            continue;
        }
        Frame* reference = referenceFrame(record->column, fixedLayout);
        Length width = widthOf(reference);
        switch (kindOf(width)) {
        case Kind::Definite:
            record->width = TableLengths::resolve(width, reference)
                + (reference->isFrameBox() ? horizontalEdges(static_cast<FrameBox*>(reference)) : LayoutUnit());
            break;
        case Kind::Percentage:
            record->width = percentOf(available, width.value());
            break;
        default:
            // Reached, for example, when the first-row cell is auto and a cell in another row gave
            // the column its fixed width.
            record->width = record->fixedWidth;
            break;
        }
        // The fixed layout ignores content minimums, so there raised stays empty.
        if (fixedLayout || record->width >= record->minWidth) {
            result.others.push_back(record);
        } else {
            record->width = record->minWidth;
            result.raised.push_back(record);
        }
        // Percentage columns join fixedSum only when the table has a set width. With 400
        // available, columns of 100px and 25% give 200 then, and 100 in an auto-width table.
        if (record->fixedWidth.raw() || (specified && record->percent != 0))
            result.fixedSum = result.fixedSum + record->width;
        result.total = result.total + record->width;
    }
    return result;
}

LayoutUnit FrameTableBox::distributePercentWidths(LayoutUnit available, const std::vector<CellWidthInfo*>& records)
{
    LayoutUnit total;
    LayoutUnit remaining = available;
    // Each repeat gives one more record its minimum, so this ends.
    for (bool first = true;; first = false) {
        double cumulative = 0;
        bool changed = false;
        for (CellWidthInfo* record : records) {
            // From the second round on, a width equal to the minimum marks a column as settled. In
            // the first round it may be a mere coincidence of the starting width, so no column is
            // skipped for it.
            if ((!first && record->width == record->minWidth) || record->percent == 0)
                continue;
            // The test comes before the addition, so the column that crosses 100% still gets its
            // full share and those after it their minimum: in the first round of 60%, 60% and 20%,
            // only the third is cut off.
            if (cumulative < 1) {
                record->width = fromPixels(pixels(remaining) * record->percent);
                cumulative += record->percent;
            } else {
                record->width = record->minWidth;
            }
            if (record->minWidth >= record->width) {
                record->width = record->minWidth;
                changed = true;
            }
            total = total + record->width;
        }
        if (!changed)
            return total;
        remaining = available - total;
    }
}

// Scales columns with a fixed width down to the room, never up and never below their minimum.
// Widths of 100 and 300 with 200 available become 50 and 150; if the first has a minimum of 80 it
// keeps 80, and the returned total of 230 tells the caller that the room was exceeded.
LayoutUnit FrameTableBox::shrinkFixedWidths(
    LayoutUnit available, LayoutUnit fixedSum, const std::vector<CellWidthInfo*>& records)
{
    LayoutUnit total;
    for (CellWidthInfo* record : records) {
        if (!record->fixedWidth.raw())
            continue;
        LayoutUnit share = fromPixels(pixels(record->width) / pixels(fixedSum) * pixels(available));
        if (share < record->width)
            record->width = share > record->minWidth ? share : record->minWidth;
        total = total + record->width;
    }
    return total;
}

void FrameTableBox::calCellWidth(LayoutContext& context)
{
    buildSectionRows(context);
    // A second pass is needed only when spans were reset, because that changes column indices,
    // collapsed borders and measured widths alike. The second pass never resets spans again, which
    // bounds the loop.
    for (int pass = 0; pass < 2; ++pass) {
        for (Frame* child = firstChild(); child; child = child->nextSibling()) {
            if (child->isFrameTableSectionBox())
                static_cast<FrameTableSectionBox*>(child)->assignCellColumns();
        }
        // The cells' shared borders set their widths before they are
        // measured.
        resolveCollapsedBorders();
        releaseVectorBuffer(m_columnWidthInfos);
        for (Frame* child = firstChild(); child; child = child->nextSibling()) {
            if (!child->isFrameTableSectionBox())
                continue;
            auto* section = static_cast<FrameTableSectionBox*>(child);
            section->collectCellWidthInfo(context);
            mergeCellWidthInfos(m_columnWidthInfos, section->columnWidthInfos());
        }
        if (pass || !collapseSpansOverEmptyColumns())
            break;
    }
    // Both lists follow the final column indices, and isColumnWidthAuto reads them below, so they
    // are built after the passes and before the columns are sorted.
    rebuildColumnFrames();
    rebuildFirstRowCells();
    if (!isFixedLayout())
        spreadSpanningCellWidths();

    LayoutUnit spacing = horizontalSpacing();
    LayoutBoxExtent margin = this->margin();
    LayoutBoxExtent border = this->border();
    LayoutBoxExtent padding = this->padding();
    // Starts with one spacing and gains one per column, so three columns count four gaps.
    LayoutUnit minTableWidth = (margin.left + margin.right) + (border.left + border.right)
        + (padding.left + padding.right) + spacing;
    std::vector<CellWidthInfo*> automatic;
    std::vector<CellWidthInfo*> given;
    for (CellWidthInfo* record : m_columnWidthInfos) {
        (isColumnWidthAuto(record->column) ? automatic : given).push_back(record);
        minTableWidth = minTableWidth + spacing + record->minWidth;
    }

    LayoutUnit containing = containingBlockWidth();
    Length tableWidth = widthOf(this);
    LayoutUnit base;
    bool specified = true;
    switch (kindOf(tableWidth)) {
    case Kind::Auto:
        // The auto-width table divides the width of its containing block, or its own minimum if
        // larger. This is only the room; layoutWidth later fits the table to its content.
        base = max(minTableWidth, containing) - (margin.left + margin.right);
        specified = false;
        break;
    case Kind::Definite:
        // For a box that is not a table element, a width of 300 with 10 of borders and paddings
        // gives a base of 310.
        base = TableLengths::resolve(tableWidth, this);
        if (!widthIncludesEdges(this))
            base = base + horizontalEdges(this);
        break;
    case Kind::Percentage:
        base = percentOf(containing, tableWidth.value());
        break;
    // This kind and the next leave base at zero while specified stays true, so the columns are
    // shared out as in a table with a set width but no room.
    case Kind::CalcWithPercentage:
        QUENDRIL_LOG_WARN("%s", kUnsupportedCalcWidth);
        break;
    case Kind::Other:
        break;
    }
    bool collapse = style() && style()->borderCollapse() == 1;
    LayoutUnit usable = base - (border.left + border.right);
    if (!collapse)
        usable = usable - (padding.left + padding.right);

    // The column elements' widths: in the fixed layout always, in the auto
    // layout where the column's first cell sets none.
    bool fixedLayout = isFixedLayout();
    for (CellWidthInfo* record : m_columnWidthInfos) {
        // Has to precede computeInitialColumnWidths, which reads fixedWidth and percent for its
        // sums. Since only columns already known not to be auto are touched, the two lists built
        // above remain right.
        if (Frame* column = widthGivingColumnElement(record->column, fixedLayout)) {
            Length width = widthOf(column);
            if (kindOf(width) == Kind::Definite)
                record->fixedWidth = TableLengths::resolve(width, column) + horizontalEdges(static_cast<FrameBox*>(column));
            else if (kindOf(width) == Kind::Percentage)
                record->percent = width.value();
        }
    }

    // One gap more than there are columns: three columns with spacing 2 take 8.
    LayoutUnit allSpacing = spacing + TableLengths::multiply(m_columnWidthInfos.size(), spacing);
    // Not clamped, so this turns negative when edges and gaps exceed the table's width.
    LayoutUnit available = usable - allSpacing;
    // The two lists are moved from and must not be used after this statement.
    ColumnDistribution distribution { usable, available, allSpacing, base, fixedLayout, std::move(automatic),
        std::move(given), computeInitialColumnWidths(available, specified, fixedLayout) };
    if (specified)
        distributeSpecifiedWidth(distribution);
    else
        distributeAutoWidth(distribution);
}

// A table with a set width: percentage columns scaled to 100% at most,
// the auto columns share what the others leave, or, without auto columns,
// the columns with set widths are scaled to the room.
void FrameTableBox::distributeSpecifiedWidth(ColumnDistribution& distribution)
{
    LayoutUnit usable = distribution.usable;
    LayoutUnit available = distribution.available;
    LayoutUnit allSpacing = distribution.spacing;
    bool fixedLayout = distribution.fixedLayout;
    std::vector<CellWidthInfo*>& automatic = distribution.automatic;
    InitialWidths& initial = distribution.initial;
    std::vector<CellWidthInfo*>& others = initial.others;
    std::vector<CellWidthInfo*>& given = distribution.given;
    // x is the part of the room claimed by columns with a width; the rest goes to the auto
    // columns.
    LayoutUnit x = initial.fixedSum;
    if (!given.empty()) {
        double sum = 0;
        for (CellWidthInfo* record : given) {
            Length width = widthOf(referenceFrame(record->column, fixedLayout));
            if (kindOf(width) == Kind::Percentage)
                sum += width.value();
            else if (kindOf(width) == Kind::CalcWithPercentage)
                QUENDRIL_LOG_WARN("%s", kUnsupportedCalcWidth);
        }
        // Above 100% the shares are divided by their sum: 80% and 40% of 600 become 400 and 200. x
        // is then added up afresh over every given column, since the earlier sum held the unscaled
        // widths.
        if (sum > 1) {
            x = LayoutUnit();
            for (CellWidthInfo* record : given) {
                Length width = widthOf(referenceFrame(record->column, fixedLayout));
                if (kindOf(width) == Kind::Percentage)
                    record->width = fromPixels(static_cast<double>(available.toFloat() * width.value()) / sum);
                else if (kindOf(width) == Kind::CalcWithPercentage)
                    QUENDRIL_LOG_WARN("%s", kUnsupportedCalcWidth);
                x = x + record->width;
            }
        }
    }
    LayoutUnit free = available - x;
    if (!automatic.empty()) {
        if (fixedLayout) {
            // In the fixed layout auto columns split the free room equally: 500 available with 200
            // claimed leaves 100 for each of three. With no more than one pixel to spare they all
            // get zero.
            bool none = available.toFloat() <= (x + LayoutUnit::fromInt(1)).toFloat();
            for (CellWidthInfo* record : automatic)
                record->width = none ? LayoutUnit() : fromPixels(pixels(free) / static_cast<double>(automatic.size()));
        } else {
            double autoMaxSum = pixels(initial.autoMaxSum);
            for (CellWidthInfo* record : automatic) {
                double share = pixels(record->maxWidth) / autoMaxSum * pixels(free) * 64.0;
                // Guards the cast below, as converting an out-of-range double to an integer is
                // undefined. When every maximum is zero the division yields NaN, which fails both
                // comparisons and is skipped as well.
                if (!(share > -2147483648.0 && share < 2147483647.0))
                    continue;
                LayoutUnit shareUnit = LayoutUnit::fromRaw(static_cast<int32_t>(share));
                if (shareUnit.raw() > 0 && shareUnit < record->minWidth) {
                    record->width = record->minWidth;
                    // What a column needs beyond its share is taken from the others: a share of 50
                    // against a minimum of 100 lowers free by 50, and the columns after it are
                    // measured against the smaller room.
                    free = free - (record->minWidth - shareUnit);
                }
            }
            // For columns with neither minimum nor maximum, whose proportional share would be zero
            // or undefined. Three such columns with 300 free get 100 each.
            LayoutUnit equal = fromPixels(pixels(free) / static_cast<double>(automatic.size()));
            LayoutUnit autoTotal;
            for (CellWidthInfo* record : automatic) {
                if (!record->minWidth.raw() && !record->maxWidth.raw())
                    record->width = equal.raw() > 0 ? equal : LayoutUnit();
                else
                    record->width = max(record->minWidth, fromPixels(pixels(record->maxWidth) / autoMaxSum * pixels(free)));
                autoTotal = autoTotal + record->width;
            }
            // The minimums of the auto columns do not fit, so the other columns give way:
            // percentages are worked out anew in what remains, then fixed widths shrink into the
            // rest. Columns in raised take no part, being at their minimum already.
            if (autoTotal > free) {
                LayoutUnit rest = usable - autoTotal - allSpacing;
                LayoutUnit percents = distributePercentWidths(rest, others);
                rest = rest - percents;
                LayoutUnit fixed = shrinkFixedWidths(rest, initial.fixedSum, others);
                rest = rest - fixed;
                if (rest.raw() < 0) {
                    // Still too wide, so the percentage columns are sized again within the room
                    // that the fixed ones leave them.
                    LayoutUnit left = rest + percents;
                    double cumulative = 0;
                    std::vector<CellWidthInfo*> aside;
                    for (CellWidthInfo* record : others) {
                        // A column at its minimum has nothing left to give.
                        if (record->percent == 0 || record->width <= record->minWidth)
                            continue;
                        // Columns are set aside while their percentages add up to at most 100%.
                        // The first to exceed that gets the remaining fraction, and any after it a
                        // fraction of zero, which leaves them at their minimum.
                        if (cumulative + record->percent <= 1) {
                            aside.push_back(record);
                            cumulative += record->percent;
                        } else {
                            record->width = fromPixels(std::max(pixels(record->minWidth), pixels(left) * (1 - cumulative)));
                            left = left - record->width;
                            cumulative = 1;
                        }
                    }
                    for (CellWidthInfo* record : aside) {
                        // Dividing by cumulative makes the shares fill the room when they fall
                        // short of 100%: with 200 left, 60% and 30% get about 133 and 67.
                        if (record->percent != 0 && record->width > record->minWidth)
                            record->width = max(record->minWidth, fromPixels(pixels(left) * record->percent / cumulative));
                    }
                }
            }
        }
    } else if (!m_columnWidthInfos.isEmpty()) {
        bool allDefinite = false;
        if (fixedLayout) {
            bool every = true;
            float sum = 0;
            for (CellWidthInfo* record : m_columnWidthInfos) {
                Frame* reference = referenceFrame(record->column, fixedLayout);
                Length width = widthOf(reference);
                if (!reference || kindOf(width) != Kind::Definite) {
                    every = false;
                    break;
                }
                sum += TableLengths::resolve(width, reference).toFloat();
            }
            // When every column is definite and the widths already fill the room, x is rebuilt
            // without borders and paddings, and the loop below leaves them off own too. Both sides
            // of the ratio must be measured alike.
            if (every && initial.fixedSum >= available) {
                allDefinite = true;
                x = LayoutUnit::fromFloat(sum);
            }
        }
        for (CellWidthInfo* record : m_columnWidthInfos) {
            Frame* reference = referenceFrame(record->column, fixedLayout);
            Length width = widthOf(reference);
            if (!reference || kindOf(width) != Kind::Definite)
                continue;
            LayoutUnit own = TableLengths::resolve(width, reference);
            if (!allDefinite) {
                // In the auto layout a column element's width is the whole
                // column's; a cell's is its content's.
                FrameTableCellBox* cell = cellInTheFirstRowAt(static_cast<uint32_t>(record->column));
                if (cell && (fixedLayout || reference == cell))
                    own = own + horizontalEdges(cell);
            }
            // Scales each definite width by room over claimed width: 100 and 300 without edges in
            // a room of 800 become 200 and 600. In the fixed layout the result may grow but never
            // drop below the set width.
            record->width = fromPixels(pixels(own) / pixels(x) * pixels(available));
            if (fixedLayout)
                record->width = max(record->width, own);
        }
        if (x < available) {
            bool allPercent = true;
            double sum = 0;
            for (CellWidthInfo* record : m_columnWidthInfos) {
                Length width = widthOf(referenceFrame(record->column, fixedLayout));
                if (kindOf(width) != Kind::Percentage) {
                    allPercent = false;
                    break;
                }
                sum += width.value();
            }
            // Percentages that sum to less than 100% are stretched in proportion when no other
            // kind of column is there to take the rest: 20% and 30% of a usable 500 become 200 and
            // 300.
            if (allPercent) {
                for (CellWidthInfo* record : m_columnWidthInfos) {
                    Length width = widthOf(referenceFrame(record->column, fixedLayout));
                    record->width = fromPixels(pixels(usable) * width.value() / sum);
                }
            }
        }
    }
}

// An auto-width table: each auto column takes its share of the room up to
// its maximum, columns that would fall below their minimum keep it, and
// percentage and fixed columns give way when the room runs out.
void FrameTableBox::distributeAutoWidth(ColumnDistribution& distribution)
{
    LayoutUnit usable = distribution.usable;
    LayoutUnit available = distribution.available;
    LayoutUnit allSpacing = distribution.spacing;
    std::vector<CellWidthInfo*>& automatic = distribution.automatic;
    InitialWidths& initial = distribution.initial;
    std::vector<CellWidthInfo*>& others = initial.others;
    LayoutUnit base = distribution.base;
    std::vector<CellWidthInfo*>& raised = initial.raised;

    if (automatic.empty()) {
        LayoutUnit total = initial.total + horizontalEdges(this);
        // When the columns fit, they keep their starting widths; an auto-width table is not
        // stretched to its containing block.
        if (base.raw() > 0 && total + allSpacing > base) {
            LayoutUnit remainingTotal = initial.total;
            LayoutUnit room = available;
            // Columns at their minimum are taken out of both the total and the room, so the others
            // bear the whole cut. With a total of 480, 280 available and one raised column of 80,
            // widths of 300 and 100 shrink to 150 and 50.
            for (CellWidthInfo* record : raised) {
                remainingTotal = remainingTotal - record->width;
                room = room - record->width;
            }
            for (CellWidthInfo* record : others)
                record->width = max(record->minWidth, fromPixels(pixels(record->width) / pixels(remainingTotal) * pixels(room)));
        }
        return;
    }

    LayoutUnit clampedAuto;
    LayoutUnit remainingMax = initial.autoMaxSum;
    uint64_t clampedCount = 0;
    bool clampedSome = true;
    // Each round shares the room by maximum width. A column that falls below its minimum is fixed
    // there and leaves the pool, which shrinks the shares of the rest, so another round is needed.
    // With room 200, maximums 100 and 300 and minimums 80 and 40, the first round offers 50 and
    // 150; the first column keeps 80, and the second round gives the other 120.
    for (bool first = true; clampedSome; first = false) {
        clampedSome = false;
        LayoutUnit room = usable - allSpacing - initial.fixedSum - clampedAuto;
        double divisor = pixels(remainingMax);
        for (CellWidthInfo* record : automatic) {
            // Not tested in the first round, because widths then still hold the maximum, and a
            // column whose minimum equals its maximum would be passed over without being counted.
            if (!first && record->width == record->minWidth)
                continue;
            LayoutUnit share = fromPixels(pixels(record->maxWidth) / divisor * pixels(room));
            if (share < record->minWidth) {
                record->width = record->minWidth;
                raised.push_back(record);
                ++clampedCount;
                clampedAuto = clampedAuto + record->width;
                remainingMax = remainingMax - record->maxWidth;
                clampedSome = true;
            } else {
                // Room beyond the maximums stays unused, which keeps an auto-width table as narrow
                // as its content.
                record->width = min(share, record->maxWidth);
            }
        }
    }
    if (clampedCount == automatic.size() || !others.empty()) {
        LayoutUnit rest = usable - allSpacing;
        LayoutUnit percents = distributePercentWidths(rest, others);
        rest = rest - clampedAuto - percents;
        LayoutUnit fixed = shrinkFixedWidths(rest, initial.fixedSum, others);
        rest = rest - fixed;
        if (rest.raw() < 0) {
            LayoutUnit left = rest + percents;
            double sum = 0;
            for (CellWidthInfo* record : others) {
                if (record->percent == 0)
                    continue;
                if (record->width > record->minWidth)
                    sum += record->percent;
                else
                    left = left + record->width;
            }
            for (CellWidthInfo* record : others) {
                // sum covers only the columns above their minimum, so their fractions add up to
                // one.
                if (record->percent != 0 && record->width > record->minWidth)
                    record->width = max(record->minWidth, fromPixels(pixels(left) * record->percent / sum));
            }
        }
    }
}

void FrameTableBox::spreadSpanningCellWidths()
{
    std::vector<FrameTableCellBox*> spanning;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameTableSectionBox())
            continue;
        for (TableSectionRow* row : static_cast<FrameTableSectionBox*>(child)->rows()) {
            for (FrameTableCellBox* cell : row->cells) {
                if (cell->columnSpan() > 1 && cell->columnIndex() < m_columnWidthInfos.size())
                    spanning.push_back(cell);
            }
        }
    }
    // Narrow spans first, so a wider span sees the columns they widened.
    std::stable_sort(spanning.begin(), spanning.end(),
        [](FrameTableCellBox* a, FrameTableCellBox* b) { return a->columnSpan() < b->columnSpan(); });
    LayoutUnit spacing = horizontalSpacing();
    for (FrameTableCellBox* cell : spanning) {
        uint64_t first = cell->columnIndex();
        // Cut off at the last column; the cells were collected only if they start inside the list,
        // so at least one column is left and the gap count below cannot wrap.
        uint64_t end = std::min<uint64_t>(first + cell->columnSpan(), m_columnWidthInfos.size());
        LayoutUnit gaps = TableLengths::multiply(end - first - 1, spacing);
        // The excess goes to the columns without a set width when there
        // are any, in proportion to their maximum widths (equally when
        // those are all zero).
        bool anyAuto = false;
        for (uint64_t k = first; k < end; ++k)
            anyAuto = anyAuto || !m_columnWidthInfos[k]->fixedWidth.raw();
        // Widens the spanned columns in one field, minimum or maximum, until they hold the cell;
        // does nothing if they already do. Gaps count towards the width held. Columns with
        // maximums 40 and 120, no set width and no spacing, under a cell wanting 200, lack 40 and
        // receive 10 and 30.
        auto spread = [&](LayoutUnit wanted, LayoutUnit CellWidthInfo::*field) {
            LayoutUnit have = gaps;
            double weights = 0;
            uint64_t takers = 0;
            for (uint64_t k = first; k < end; ++k) {
                const CellWidthInfo* record = m_columnWidthInfos[k];
                // A column never goes below its set width.
                LayoutUnit held = max(record->*field, record->fixedWidth);
                have = have + held;
                if (anyAuto && record->fixedWidth.raw())
                    continue;
                weights += pixels(record->maxWidth);
                ++takers;
            }
            if (wanted <= have || !takers)
                return;
            double excess = pixels(wanted - have);
            for (uint64_t k = first; k < end; ++k) {
                CellWidthInfo* record = m_columnWidthInfos[k];
                if (anyAuto && record->fixedWidth.raw())
                    continue;
                double share = weights > 0 ? pixels(record->maxWidth) / weights : 1.0 / static_cast<double>(takers);
                record->*field = record->*field + fromPixels(excess * share);
            }
        };
        // Spreading the minimum can lift it above the maximum. This restores the order and has to
        // run before the second spread, which takes both its weights and the width already held
        // from the maximums.
        auto keepOrder = [&] {
            for (uint64_t k = first; k < end; ++k) {
                CellWidthInfo* record = m_columnWidthInfos[k];
                record->maxWidth = max(record->maxWidth, record->minWidth);
                record->width = record->maxWidth;
            }
        };
        spread(cell->minWidth(), &CellWidthInfo::minWidth);
        keepOrder();
        spread(cell->maxWidth(), &CellWidthInfo::maxWidth);
        keepOrder();
    }
}

void FrameTableBox::applySpanningCellWidths()
{
    // The groups raise the preferred widths from the finished column records; the loop below then
    // sets the used widths.
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isFrameTableSectionBox())
            static_cast<FrameTableSectionBox*>(child)->raiseSpanningCellPreferredWidths();
    }
    LayoutUnit spacing = horizontalSpacing();
    uint64_t count = m_columnWidthInfos.size();
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameTableSectionBox())
            continue;
        for (TableSectionRow* row : static_cast<FrameTableSectionBox*>(child)->rows()) {
            for (FrameTableCellBox* cell : row->cells) {
                uint64_t span = cell->columnSpan();
                uint64_t start = cell->columnIndex();
                if (span <= 1 || start >= count)
                    continue;
                LayoutUnit width;
                // Adds the used widths and the gaps between them: columns of 100 and 60 with
                // spacing 2 give 162. Rows do not set the width of spanning cells, so it must be
                // in place before layoutWidth lays them out.
                for (uint64_t k = start; k < start + span && k < count; ++k) {
                    width = width + m_columnWidthInfos[k]->width;
                    if (k + 1 < start + span)
                        width = width + spacing;
                }
                LayoutUnit fixed = m_columnWidthInfos[start]->fixedWidth;
                if (fixed.raw() && width < fixed)
                    width = fixed;
                // Cells whose width stays the same are not marked, which spares them another
                // layout.
                if (cell->width() != width) {
                    cell->setWidth(width);
                    cell->setFlag(NeedsLayout | ContentWidthChanged);
                }
            }
        }
    }
}

void FrameTableBox::layoutWidth(LayoutContext& context)
{
    LayoutUnit rowsWidth;
    LayoutUnit captionsWidth;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isFrameTableSectionBox()) {
            auto* section = static_cast<FrameTableSectionBox*>(child);
            section->layoutSectionWidth(context);
            rowsWidth = max(rowsWidth, section->width());
        } else if (child->isFrameTableCaptionBox()) {
            auto* caption = static_cast<FrameTableCaptionBox*>(child);
            caption->layoutCaptionWidth(context);
            captionsWidth = max(captionsWidth, caption->width());
            caption->setX(caption->margin().left);
            if (TableLengths::isDefinite(widthOf(caption)))
                rowsWidth = max(rowsWidth, caption->width());
            else
                QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
        } else if (!child->isFrameTableColBox()) {
            // Row groups, captions and column boxes are the only children a table may have here;
            // any other kind is fatal.
            RELEASE_ASSERT_NOT_REACHED();
        }
    }
    LayoutUnit content = max(captionsWidth, rowsWidth);
    LayoutUnit edges = horizontalEdges(this);
    Length tableWidth = widthOf(this);
    Kind kind = kindOf(tableWidth);
    if (kind != Kind::Auto) {
        LayoutUnit specified;
        if (kind == Kind::Definite) {
            specified = TableLengths::resolve(tableWidth, this);
            if (!widthIncludesEdges(this))
                specified = specified + edges;
        } else if (kind == Kind::Percentage) {
            specified = percentOf(containingBlockWidth(), tableWidth.value());
        } else if (kind == Kind::CalcWithPercentage) {
            QUENDRIL_LOG_WARN("%s", kUnsupportedCalcWidth);
        }
        // A set width is a lower bound: with 10 of edges and a width of 300, rows of 200 give a
        // table of 300, while rows of 340 push it to 350. For kinds that leave specified at zero
        // the content wins.
        content = max(content, specified - edges);
    }
    setWidth(content + edges);
}

} // namespace Quendril
