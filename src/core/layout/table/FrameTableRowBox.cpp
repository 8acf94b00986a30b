// A row's passes: preferred widths of its cells, horizontal placement on
// the table's columns, height, extra height, baseline and cell alignment.
// Painting is with the other box painters.
#include "core/layout/table/FrameTableRowBox.h"

#include "core/layout/LayoutContext.h"
#include "core/layout/table/FrameTableBox.h"
#include "core/layout/table/FrameTableCellBox.h"
#include "core/layout/table/FrameTableSectionBox.h"
#include "core/layout/table/TableLengths.h"
#include "core/style/Length.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"

namespace Quendril {

FrameTableRowBox::FrameTableRowBox(Node* node, ComputedStyle* style)
    : FrameTableObjectBox(FrameClass::FrameTableRowBox, node, style)
{
}

// Rows are sized by the separate width and height passes below, so reaching this through plain
// block layout is a programming error and stops the program.
void FrameTableRowBox::layout(LayoutContext&, LayoutWantToResolve) { RELEASE_ASSERT_NOT_REACHED(); }

FrameTableSectionBox* FrameTableRowBox::section() const
{
    Frame* up = parent();
    return up && up->isFrameTableSectionBox() ? static_cast<FrameTableSectionBox*>(up) : nullptr;
}

FrameTableBox* FrameTableRowBox::table() const
{
    FrameTableSectionBox* group = section();
    return group ? group->table() : nullptr;
}

void FrameTableRowBox::computeCellPreferredWidths(LayoutContext& context, LayoutUnit percentageBase)
{
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isFrameTableCellBox())
            static_cast<FrameTableCellBox*>(child)->computePreferredWidths(context, percentageBase);
    }
}

// Walks the columns from left to right, with x as the next free position and next as the first
// column not yet covered. The columns' widths must be settled first. With widths of 50, 60 and 70,
// a spacing of 2 and cells in columns 0 and 2, the cells go to 2 and 116 and the row becomes 188
// wide.
void FrameTableRowBox::layoutRowWidth(LayoutContext&)
{
    FrameTableBox* owner = table();
    LayoutUnit spacing = owner ? owner->horizontalSpacing() : LayoutUnit();
    const GCVector<CellWidthInfo*>* columns = owner ? &owner->columnWidthInfos() : nullptr;
    uint64_t count = columns ? columns->size() : 0;
    LayoutUnit x = spacing;
    uint64_t next = 0;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameTableCellBox())
            continue;
        auto* cell = static_cast<FrameTableCellBox*>(child);
        uint64_t column = cell->columnIndex();
        // A cell that would overlap the span of a cell before it keeps
        // its place and width.
        if (column < next)
            continue;
        // Columns without a cell of this row starting in them, such as those held by a cell from a
        // row above, still take up their width and spacing.
        for (uint64_t k = next; k < column && k < count; ++k) {
            x = x + (*columns)[k]->width;
            if (k + 1 < count)
                x = x + spacing;
        }
        cell->setX(x);
        // A cell spanning several columns keeps the width it already has; here it is only placed.
        // A single-column cell beyond the known columns gets zero width.
        if (cell->columnSpan() == 1) {
            LayoutUnit width = column < count ? (*columns)[column]->width : LayoutUnit();
            if (cell->width() != width) {
                cell->setWidth(width);
                cell->setFlag(NeedsLayout);
            }
        }
        x = x + cell->width();
        uint64_t last = column + cell->columnSpan() - 1;
        // After the last column the spacing is left out, because setWidth below adds the closing
        // one.
        if (last + 1 != count)
            x = x + spacing;
        next = column + cell->columnSpan();
    }
    setWidth(x + spacing);
}

void FrameTableRowBox::layoutHeight(LayoutContext& context)
{
    LayoutUnit height;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameTableCellBox())
            continue;
        auto* cell = static_cast<FrameTableCellBox*>(child);
        cell->setY(LayoutUnit());
        // The request is in force only while this cell is laid out; the first line is asked for
        // later, when alignCells computes the baselines.
        context.requestFirstBaseline(cell);
        cell->layoutInRow(context);
        context.removeFirstBaselineRequest(cell);
        // A cell spanning rows does not raise this row. With cells of 30 and 50 and a spanning one
        // of 80, the row is 50 high.
        if (cell->rowSpan() == 1)
            height = max(height, cell->height());
    }
    // A second pass is needed because the tallest cell is known only after all are laid out. Lower
    // cells are stretched to the row, and taller spanning cells keep their height.
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isFrameTableCellBox() && static_cast<FrameBox*>(child)->height() < height)
            static_cast<FrameBox*>(child)->setHeight(height);
    }
    Length style = TableLengths::heightOf(this);
    switch (TableLengths::kindOf(style)) {
    case TableLengths::Kind::Definite: {
        LayoutUnit value = TableLengths::resolve(style, this);
        // A set height works as a minimum: 70 raises a row of 50 to 70, while 40 leaves it at 50.
        height = value.raw() == LayoutUnit::kMax ? value : max(height, value);
        break;
    }
    case TableLengths::Kind::CalcWithPercentage:
        QUENDRIL_LOG_WARN("Unsupported HTMLTableRow property: height with calc");
        break;
    default:
        break;
    }
    setHeight(height);
    // Boxes waiting for the row as their containing block are placed now
    // that its size is known: the row is never laid out as a block.
    if (!context.hasFlag(LayoutContext::MeasuringOnly)) {
        context.layoutAbsolutelyPositionedBoxes(this);
        context.applyRelativePositions(this);
        // Laid out: the mark a rebuild left no longer stands for a change
        // that the boxes around the table have not seen.
        clearFlag(NeedsLayout);
    }
}

// Adds the same extra to every cell, spanning ones included, then takes the row's height anew from
// the single-row cells. It has to come before alignCells, since middle and bottom alignment depend
// on the cells' heights.
void FrameTableRowBox::growCells(LayoutUnit extra)
{
    LayoutUnit height;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameTableCellBox())
            continue;
        auto* cell = static_cast<FrameTableCellBox*>(child);
        cell->setHeight(cell->height() + extra);
        if (cell->rowSpan() == 1)
            height = max(height, cell->height());
    }
    setHeight(height);
}

// The maximum starts from zero, so the row's baseline is never above its top.
LayoutUnit FrameTableRowBox::computeBaseline(LayoutContext& context)
{
    LayoutUnit result;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isFrameTableCellBox())
            result = max(result, static_cast<FrameTableCellBox*>(child)->baseline(context));
    }
    return result;
}

void FrameTableRowBox::alignCells(LayoutContext& context)
{
    // The baseline is stored before any cell is aligned because applyVerticalAlign reads it back
    // from the row. Computing it inside the loop would mix cells already moved with cells still in
    // place.
    m_baseline = computeBaseline(context);
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isFrameTableCellBox())
            static_cast<FrameTableCellBox*>(child)->applyVerticalAlign(context);
    }
}

} // namespace Quendril
