#include "core/layout/ScrollableOverflow.h"

#include "core/layout/FrameBlockBox.h"
#include "core/layout/InlineBoxPainting.h"
#include "core/layout/InlineLayoutBoxes.h"
#include "core/layout/VisibleRectContext.h"

namespace Quendril {

LayoutRect childrenOverflowRect(FrameBlockBox& block, bool stopAtFlexibleBoxes)
{
    LayoutBoxExtent border = block.border();
    LayoutRect result { border.left, border.top, block.width() - border.horizontal(),
        block.height() - border.vertical() };
    SkMatrix transform;
    VisibleRectContext context(&block, &transform, &result, stopAtFlexibleBoxes);
    if (block.childrenAreBlockLevel()) {
        for (Frame* child = block.firstChild(); child; child = child->nextSibling()) {
            if (child->isFrameBox())
                child->computeVisibleRect(context);
        }
    } else {
        for (uint64_t i = 0; i < block.lineBoxCount(); ++i)
            computeInlineVisibleRect(*block.lineBoxAt(i), context);
    }
    return result;
}

void updateScrollableOverflowIfNeeded(FrameBlockBox& block)
{
    if (!block.hasFlag(Frame::ScrollableOverflowDirty))
        return;
    block.clearFlag(Frame::ScrollableOverflowDirty);
    LayoutRect overflow = childrenOverflowRect(block, false);
    // Content reaching left of or above the box does not scroll: it
    // shortens the extent.
    LayoutUnit extentX = overflow.x.raw() < 0 ? overflow.width + overflow.x : overflow.width;
    LayoutUnit extentY = overflow.y.raw() < 0 ? overflow.height + overflow.y : overflow.height;
    // A box without a box-model record has no room for the extent: it
    // cannot scroll.
    auto* record = static_cast<BlockBoxModelData*>(block.boxModelData());
    if (!record)
        return;
    if (extentX > block.paddingBoxWidth()) {
        record->scrollableOverflowWidth = extentX;
        block.setFlag(Frame::ScrollableOverflowWidthValid);
    }
    if (extentY > block.paddingBoxHeight()) {
        record->scrollableOverflowHeight = extentY;
        block.setFlag(Frame::ScrollableOverflowHeightValid);
    }
}

LayoutPoint scrollLimit(FrameBlockBox& block)
{
    updateScrollableOverflowIfNeeded(block);
    LayoutBoxExtent border = block.border();
    LayoutUnit extentX = block.width() - border.horizontal();
    LayoutUnit extentY = block.height() - border.vertical();
    if (auto* record = static_cast<BlockBoxModelData*>(block.boxModelData())) {
        if (block.hasFlag(Frame::ScrollableOverflowWidthValid))
            extentX = record->scrollableOverflowWidth;
        if (block.hasFlag(Frame::ScrollableOverflowHeightValid))
            extentY = record->scrollableOverflowHeight;
    } else {
        // A box without a box-model record (no margins, borders or padding)
        // has nowhere to cache its extent: it is measured each time.
        LayoutRect overflow = childrenOverflowRect(block, false);
        extentX = max(extentX, overflow.x.raw() < 0 ? overflow.width + overflow.x : overflow.width);
        extentY = max(extentY, overflow.y.raw() < 0 ? overflow.height + overflow.y : overflow.height);
    }
    LayoutUnit limitX = extentX - block.width();
    LayoutUnit limitY = extentY - block.height();
    return { limitX.raw() > 0 ? limitX : LayoutUnit(), limitY.raw() > 0 ? limitY : LayoutUnit() };
}

LayoutPoint clampScrollOffset(FrameBlockBox& block, LayoutPoint offset)
{
    LayoutPoint limit = scrollLimit(block);
    auto clamp = [](LayoutUnit value, LayoutUnit upper) {
        if (value > upper)
            value = upper;
        return value.raw() < 0 ? LayoutUnit() : value;
    };
    return { clamp(offset.x, limit.x), clamp(offset.y, limit.y) };
}

} // namespace Quendril
