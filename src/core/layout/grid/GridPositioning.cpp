// Placing the laid-out items: each at the start of its area (auto margins
// aligning it inside its columns), the grid's height from its rows, then
// justify-content moving the items across and align-self moving each in
// its rows. Absolutely and fixed positioned children are laid out by the
// layout core's absolute positioning, from the content-box corner as their
// static position.
#include "core/layout/grid/GridLayout.h"

#include "core/layout/FrameBox.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/grid/FrameGridBox.h"
#include "core/style/ComputedStyle.h"

namespace Quendril {

namespace {

// The offset of line start from the first line: the tracks before it and
// a gap after each.
LayoutUnit gridLineOffset(const std::vector<GridTrack>& tracks, uint64_t line, LayoutUnit gap)
{
    if (line <= 1)
        return LayoutUnit();
    return GridLayout::extentOf(tracks, 1, line, gap) + gap;
}

// The sum of the spanned tracks' sizes, without gaps.
LayoutUnit trackSizesBetween(const std::vector<GridTrack>& tracks, uint64_t start, uint64_t end)
{
    return GridLayout::extentOf(tracks, start, end, LayoutUnit());
}

} // namespace

void GridLayout::positionItems()
{
    LayoutBoxExtent padding = gridBox->padding();
    LayoutBoxExtent border = gridBox->border();
    for (GridItem& item : items) {
        FrameBox* frame = item.frame;
        LayoutBoxExtent margin = frame->margin();
        LayoutUnit x = border.left + padding.left + gridLineOffset(columns, item.columnStart.lineOrZero(), columnGap);
        if (item.marginLeftAuto) {
            LayoutUnit spanned = trackSizesBetween(columns, item.columnStart.lineOrZero(), item.columnEnd.lineOrZero());
            if (item.marginRightAuto)
                x += LayoutUnit::fromRaw((spanned - frame->width()).raw() / 2);
            else
                x += spanned - (frame->width() + margin.right);
        } else {
            x += margin.left;
        }
        LayoutUnit y = border.top + padding.top + gridLineOffset(rows, item.rowStart.lineOrZero(), rowGap) + margin.top;
        frame->setX(x);
        frame->setY(y);
    }
    gridBox->setHeightFromContent(layoutContext, extentOf(rows, 1, rows.size(), rowGap));
}

void GridLayout::applyJustifyContent()
{
    ComputedStyle* style = gridBox->style();
    uint32_t justify = style ? style->justifyContent() : 0;
    // normal, start and stretch leave the items at the start.
    if (justify == 0 || justify == 3 || justify == 8 || items.empty() || isIndefinite(availableWidth))
        return;
    if (justify != 4 && justify != 5) {
        warnOnce("Unsupported unsupported ustify-content value in grid");
        return;
    }
    LayoutUnit free = availableWidth - columnsExtent();
    LayoutUnit shift = justify == 4 ? LayoutUnit::fromRaw(free.raw() / 2) : free;
    for (GridItem& item : items)
        item.frame->setX(item.frame->x() + shift);
}

void GridLayout::applyAlignItems()
{
    LayoutBoxExtent padding = gridBox->padding();
    LayoutBoxExtent border = gridBox->border();
    for (GridItem& item : items) {
        ComputedStyle* style = item.frame->style();
        uint32_t alignSelf = style ? style->alignSelf() : 6;
        // start (2) and stretch (6) need no move: a stretched item already
        // has its area's height.
        if (alignSelf == 2 || alignSelf == 6)
            continue;
        if (alignSelf != 3 && alignSelf != 4) {
            warnOnce("Unsupported css property (grid): align-items with stretch");
            continue;
        }
        FrameBox* frame = item.frame;
        LayoutUnit top = border.top + padding.top + gridLineOffset(rows, item.rowStart.lineOrZero(), rowGap);
        LayoutUnit area = extentOf(rows, item.rowStart.lineOrZero(), item.rowEnd.lineOrZero(), rowGap);
        if (alignSelf == 3)
            frame->setY(top + LayoutUnit::fromRaw(area.raw() / 2) - LayoutUnit::fromRaw(frame->height().raw() / 2));
        else
            frame->setY(top + area - frame->height() - frame->margin().bottom);
    }
}

void GridLayout::layoutOutOfFlowChildren()
{
    LayoutBoxExtent padding = gridBox->padding();
    LayoutBoxExtent border = gridBox->border();
    for (FrameBox* child : outOfFlowChildren) {
        // The static position: the content-box corner. The child's own
        // layout places it by its insets against its containing block.
        child->setX(border.left + padding.left);
        child->setY(border.top + padding.top);
        child->layout(layoutContext, ResolveWidthAndHeight);
    }
}

} // namespace Quendril
