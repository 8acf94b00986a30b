// A cell's spans, preferred widths, layout in its row, baseline, vertical
// alignment and emptiness. Painting is with the other box painters.
#include "core/layout/table/FrameTableCellBox.h"

#include "core/html/HTMLTableElement.h"
#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/PreferredWidth.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/layout/table/CollapsedBorders.h"
#include "core/layout/table/FrameTableBox.h"
#include "core/layout/table/FrameTableRowBox.h"
#include "core/layout/table/TableLengths.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

    // The vertical-align values that align on the first line's baseline:
    // baseline, sub, super, text-top, text-bottom and a length.
    bool alignsOnBaseline(uint32_t verticalAlign)
    {
        // Of the values left out, applyVerticalAlign centres the content for 5 and moves it to the
        // bottom for 6; others leave it where layout put it.
        return verticalAlign <= 2 || verticalAlign == 4 || verticalAlign == 7 || verticalAlign == 8;
    }

    uint32_t verticalAlignOf(const Frame* frame)
    {
        ComputedStyle* style = frame->style();
        return style ? style->verticalAlign() : 0;
    }

} // namespace

FrameTableCellBox::FrameTableCellBox(FrameClass frameClass, Node* node, ComputedStyle* style)
    : FrameTableObjectBox(frameClass, node, style)
{
    Node* owner = this->node();
    // Column boxes pass through this constructor with their own frame class, so the class check
    // leaves both their spans at 1. The spans are copied once, at construction.
    if (frameClass == FrameClass::FrameTableCellBox && owner && owner->isHTMLTableCellElement()) {
        auto* cell = static_cast<HTMLTableCellElement*>(owner);
        m_columnSpan = cell->colSpan();
        m_rowSpan = cell->rowSpan();
    }
}

// Reads the element's present colspan, which can differ from columnSpan() of the same cell: that
// is the copy made at construction, and resetColumnSpan may have set it to 1.
uint64_t FrameTableCellBox::columnSpanOf(const Frame* frame)
{
    Node* owner = frame->node();
    if (owner && frame->isFrameTableCellBox() && owner->isHTMLTableCellElement())
        return static_cast<HTMLTableCellElement*>(owner)->colSpan();
    return 1;
}

FrameTableRowBox* FrameTableCellBox::parentRow() const
{
    Frame* up = parent();
    return up && up->isFrameTableRowBox() ? static_cast<FrameTableRowBox*>(up) : nullptr;
}

FrameTableBox* FrameTableCellBox::table() const
{
    FrameTableRowBox* row = parentRow();
    return row ? row->table() : nullptr;
}

const CollapsedCellBorders* FrameTableCellBox::collapsedBorders() const
{
    if (!m_collapsedBorders)
        return nullptr;
    FrameTableBox* owner = table();
    // A record alone is not enough, since it can stay on the cell after the table stops
    // collapsing. Both the table's last resolution and its present style must still say that
    // borders are shared.
    return owner && owner->bordersCollapsed() && owner->collapsesBorders() ? m_collapsedBorders : nullptr;
}

// ---- Preferred widths ---------------------------------------------------------------------

void FrameTableCellBox::computePreferredWidths(LayoutContext& context, LayoutUnit percentageBase)
{
    resolveBoxModel(context, percentageBase);
    // The shared halves replace the style's borders after the box model is resolved and before
    // horizontalEdges is read, so that both preferred widths count the borders the cell really
    // has.
    if (const CollapsedCellBorders* shared = collapsedBorders())
        setBorder(shared->cellHalves());
    // The space offered is the largest a LayoutUnit holds, so the maximum width is not limited by
    // the table's or the column's width.
    ComputePreferredWidthContext measure(context, this, LayoutUnit::fromRaw(LayoutUnit::kMax));
    measure.computeWithCache();
    LayoutUnit edges = horizontalEdges(this);
    m_minWidth = measure.minPreferredWidth + edges;
    m_maxWidth = max(measure.maxPreferredWidth, measure.minPreferredWidth) + edges;

    // A definite min-width lowers the minimum when smaller, a definite
    // max-width the maximum; neither raises them.
    if (ComputedStyle* style = this->style()) {
        // With a measured minimum of 80, a min-width of 50 lowers it to 50 and one of 100 leaves
        // it at 80.
        Length minimum = style->rareLength(RareDataKind::MinWidth);
        if (TableLengths::isDefinite(minimum)) {
            LayoutUnit value = TableLengths::resolve(minimum, this);
            if (value.raw() < LayoutUnit::kMax)
                m_minWidth = min(m_minWidth, value);
        }
        Length maximum = style->rareLength(RareDataKind::MaxWidth);
        if (TableLengths::isDefinite(maximum)) {
            LayoutUnit value = TableLengths::resolve(maximum, this);
            if (value.raw() < LayoutUnit::kMax)
                m_maxWidth = min(m_maxWidth, value);
        }
    }
    // The width is provisional: layoutRowWidth replaces it with the column's for a cell spanning
    // one column. Layout is marked as needed only when the width really changes.
    if (width() != m_maxWidth) {
        setWidth(m_maxWidth);
        setFlag(NeedsLayout | ContentWidthChanged);
    }
}

// ---- Layout in the row -------------------------------------------------------------------

void FrameTableCellBox::layoutInRow(LayoutContext& context)
{
    FrameBlockBox::layout(context, ResolveHeight);
    updateScrollableOverflowIfNeeded(*this);
    // The cell always holds its content: content below a set height
    // makes it taller. The content is what its lines and blocks take up;
    // glyphs painting beyond their line do not count.
    LayoutUnit content = context.registeredContentHeight(this);
    // This value means that no content height is registered for the cell, so the height from block
    // layout stands.
    if (content.raw() == LayoutUnit::kMaxWholePixels)
        return;
    // The difference is taken between content heights but added to the outer height, which keeps
    // the edges intact: a content height of 30 inside an outer height of 40, with content of 50,
    // grows the cell by 20 to 60.
    LayoutUnit overflow = content - contentHeight();
    if (overflow.raw() > 0)
        setHeight(height() + overflow);
}

// ---- Baseline and vertical alignment ---------------------------------------------------

LayoutUnit FrameTableCellBox::baseline(LayoutContext& context)
{
    if (alignsOnBaseline(verticalAlignOf(this))) {
        ItemFirstLine line;
        // The line index is checked against the block's present line count before the line box is
        // fetched.
        if (context.firstLineBox(this, line) && line.block && line.lineIndex < line.block->lineBoxCount()) {
            LineBox* box = line.block->lineBoxAt(line.lineIndex);
            return line.baseline + sumYUpTo(box, this);
        }
    }
    // A cell without a usable first line follows its row. For a baseline-aligned cell this makes
    // the offset in applyVerticalAlign zero, so its content stays in place.
    if (FrameTableRowBox* row = parentRow())
        return row->baseline();
    return contentHeight();
}

// Runs once the cell has its final height and the row its baseline. The offset is added to the
// present positions, so a second call without a new layout would move middle or bottom content
// again.
void FrameTableCellBox::applyVerticalAlign(LayoutContext& context)
{
    uint32_t align = verticalAlignOf(this);
    LayoutUnit offset;
    if (alignsOnBaseline(align)) {
        FrameTableRowBox* row = parentRow();
        // The row's baseline is the largest among its cells, so content moves down to meet it: a
        // cell baseline of 14 in a row with 20 gives an offset of 6.
        offset = (row ? row->baseline() : LayoutUnit()) - baseline(context);
    } else if (align == 5 || align == 6) {
        LayoutUnit content = contentHeight();
        LayoutUnit resolved = context.registeredContentHeight(this);
        // A cell laid out only for measuring has no content height: it
        // stays where it is.
        if (resolved.raw() == LayoutUnit::kMaxWholePixels)
            return;
        // With a content height of 100 and content taking up 40, middle gives 50 - 20 = 30 and
        // bottom gives 100 - 40 = 60.
        if (align == 5) {
            LayoutUnit half = LayoutUnit::fromRaw(content.raw() / 2);
            offset = TableLengths::fromPixels(static_cast<double>(half.toFloat()) - resolved.toFloat() / 2.0);
        } else {
            offset = content - resolved;
        }
    }
    if (!offset.raw())
        return;
    if (childrenAreBlockLevel()) {
        for (Frame* child = firstChild(); child; child = child->nextSibling()) {
            // Block boxes and block-level replaced boxes move; positioned
            // boxes keep the place their own layout gave them.
            if (!child->isFrameBox() || child->isAbsolutelyPositioned())
                continue;
            if (!child->isFrameBlockBox() && !child->isFrameReplaced())
                continue;
            auto* box = static_cast<FrameBox*>(child);
            box->setY(box->y() + offset);
        }
        return;
    }
    // Inline content is moved by its line boxes, all by the same offset, so the distances between
    // lines stay as they were.
    for (uint64_t i = 0; i < lineBoxCount(); ++i) {
        LineBox* line = lineBoxAt(i);
        line->setY(line->y() + offset);
    }
}

// ---- Emptiness ----------------------------------------------------------------------------

bool FrameTableCellBox::isEmpty() const
{
    Frame* child = firstChild();
    if (!child)
        return true;
    ComputedStyle* style = this->style();
    // Under the other white-space values even a lone space counts as content, so a cell with any
    // child is not empty. A cell with children but no style is treated the same way.
    if (!style || (style->whiteSpace() != 5 && style->whiteSpace() != 1))
        return false;
    for (; child; child = child->nextSibling()) {
        // A child that is not text makes the cell non-empty even if it has no content itself.
        if (!child->isFrameText())
            return false;
        String* text = static_cast<FrameText*>(child)->text();
        if (text && !text->trim()->isEmpty())
            return false;
    }
    return true;
}

} // namespace Quendril
