// The height phase of a table: captions above, the row groups (header
// first, footer last) laid out and stacked, a specified height larger than
// the rows shared among them, captions below, then every row's baseline
// and cell alignment.
#include "core/layout/table/FrameTableBox.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/table/FrameTableCaptionBox.h"
#include "core/layout/table/FrameTableSectionBox.h"
#include "core/layout/table/TableLengths.h"
#include "core/style/ComputedStyle.h"
#include "core/style/Length.h"

#include <vector>

namespace Quendril {

void FrameTableBox::layoutCaptionsAtSide(LayoutContext& context, uint32_t side, LayoutUnit& y)
{
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameTableCaptionBox())
            continue;
        ComputedStyle* style = child->style();
        if ((style ? style->captionSide() : 0) != side)
            continue;
        auto* caption = static_cast<FrameTableCaptionBox*>(child);
        LayoutBoxExtent margin = caption->margin();
        LayoutUnit stretched = width() - (margin.left + margin.right);
        if (caption->width() != stretched) {
            caption->setWidth(stretched);
            caption->setFlag(NeedsLayout);
        }
        caption->layout(context, ResolveHeight);
        margin = caption->margin();
        caption->setY(y + margin.top);
        y = y + caption->height() + margin.top + margin.bottom;
    }
}

void FrameTableBox::layoutTableHeight(LayoutContext& context)
{
    ComputedStyle* style = this->style();
    bool collapse = style && style->borderCollapse() == 1;
    LayoutBoxExtent border = this->border();
    LayoutBoxExtent padding = collapse ? LayoutBoxExtent() : this->padding();

    LayoutUnit y;
    layoutCaptionsAtSide(context, 0, y);
    m_gridRect.x = LayoutUnit();
    m_gridRect.y = y;
    y = y + border.top + padding.top;
    LayoutUnit left = border.left + padding.left;

    Frame* header;
    Frame* footer;
    findHeaderAndFooter(header, footer);
    std::vector<FrameTableSectionBox*> order;
    auto place = [&](Frame* frame) {
        if (!frame || !frame->isFrameTableSectionBox())
            return;
        auto* section = static_cast<FrameTableSectionBox*>(frame);
        order.push_back(section);
        section->setX(left);
        section->layoutSectionHeight(context);
        section->setY(y);
        y = y + section->height();
    };
    place(header);
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child != header && child != footer)
            place(child);
    }
    if (footer != header)
        place(footer);
    y = y + border.bottom + padding.bottom;

    m_gridRect.width = width();
    LayoutUnit natural = y - m_gridRect.y;

    // The specified height, a border-box height for every kind but a
    // percentage.
    bool definite = isContainingBlockHeightDefinite();
    LayoutUnit base = definite ? containingBlockHeight() : natural;
    Length height = TableLengths::heightOf(this);
    LayoutUnit specified;
    // A percentage resolves only against a definite containing block.
    TableLengths::Kind kind = TableLengths::kindOf(height);
    bool resolved = kind == TableLengths::Kind::Definite
        || ((kind == TableLengths::Kind::Percentage || kind == TableLengths::Kind::CalcWithPercentage) && definite);
    if (resolved) {
        specified = TableLengths::fromPixels(height.toPixelValueForFrame(base, this));
        if (!height.isPercent())
            specified = specified + verticalEdges(this);
    }
    specified = applyMinMaxHeight(context, specified, base, definite);

    if (natural < specified) {
        LayoutUnit extra = specified - natural;
        uint64_t rows = totalRowCount();
        LayoutUnit perRow = TableLengths::fromPixels(static_cast<double>(extra.toFloat()) / static_cast<double>(rows));
        // Each row group grows by its rows' share; the groups after it in
        // display order move down by what those before them grew, so that
        // none overlaps the one above.
        LayoutUnit moved;
        for (FrameTableSectionBox* section : order) {
            section->setY(section->y() + moved);
            LayoutUnit before = section->height();
            section->addExtraHeightPerRow(perRow);
            moved = moved + (section->height() - before);
        }
        y = y + extra;
        natural = specified;
    }
    m_gridRect.height = natural;
    layoutCaptionsAtSide(context, 1, y);
    setHeight(y);
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isFrameTableSectionBox())
            static_cast<FrameTableSectionBox*>(child)->alignRows(context);
    }
}

} // namespace Quendril
