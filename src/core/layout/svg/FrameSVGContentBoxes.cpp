/*
 * Positions what use, text and image elements show inside the SVG layout and painting passes. A
 * use frame applies the same x and y offset to the canvas before its children are painted and to
 * the union of their paths. A text frame hands its first child, a block, to block layout when
 * layoutSVG calls layoutGeometry. The image placement is plain arithmetic on its arguments and
 * reads no frame.
 */
#include "core/layout/svg/FrameSVGContentBoxes.h"

#include "core/layout/LayoutContext.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/Path.h"

#include <algorithm>
#include <cmath>

namespace Quendril {


// ---- use ----------------------------------------------------------------------------------

void FrameSVGUseBox::willPaintChildren(Canvas& canvas)
{
    LayoutPoint position = resolveStylePosition(nearestSVGViewportSize());
    canvas.translate(position.x, position.y);
}

Path* FrameSVGUseBox::shapePath()
{
    Path* united = unitedChildPaths();
    if (united) {
        LayoutPoint position = resolveStylePosition(nearestSVGViewportSize());
        united->translate(position.x.toFloat(), position.y.toFloat());
    }
    return united;
}

// ---- text ---------------------------------------------------------------------------------

FrameBlockBox* FrameSVGTextBox::textBlock() const
{
    Frame* first = firstChild();
    return first && first->isFrameBlockBox() ? static_cast<FrameBlockBox*>(first) : nullptr;
}

float FrameSVGTextBox::firstLineWidth() const
{
    FrameBlockBox* block = textBlock();
    if (!block || !block->lineBoxCount())
        return 0;
    LineBox* line = block->lineBoxAt(0);
    LayoutUnit right;
    for (uint64_t i = 0; i < line->itemCount(); ++i) {
        // Takes the furthest right edge, so the order of the items does not matter: edges at 50
        // and 30 give 50.
        FrameBox* item = line->itemAt(i);
        right = std::max(right, item->x() + item->width());
    }
    return right.toFloat();
}

void FrameSVGTextBox::layoutGeometry(SVGLayoutState& state)
{
    FrameBlockBox* block = textBlock();
    if (!block)
        return;
    block->setFlag(NeedsLayout);
    // Push and pop must stay paired around the layout, so the context is left as it was found.
    state.context.pushBlockFormattingContext(block);
    block->layout(state.context, ResolveWidthAndHeight);
    block->establishesStackingContextIfNeedsAndComputingPaintingFlags();
    state.context.popBlockFormattingContext();
}

// ---- image --------------------------------------------------------------------------------

FrameSVGImageBox::Placement FrameSVGImageBox::place(float naturalWidth, float naturalHeight, float boxX, float boxY,
    float boxWidth, float boxHeight, int32_t align, int32_t meetOrSlice)
{
    Placement placement;
    // Written as negations so that NaN is refused too. The placement returned here is still
    // invisible.
    if (!(naturalWidth > 0) || !(naturalHeight > 0))
        return placement;
    // A missing side follows the picture's ratio; neither side given is the
    // natural size.
    if (boxWidth < 0 && boxHeight < 0) {
        boxWidth = naturalWidth;
        boxHeight = naturalHeight;
    } else if (boxWidth < 0) {
        // A picture of 200 by 100 in a box 50 high gets a width of 100.
        boxWidth = boxHeight * naturalWidth / naturalHeight;
    } else if (boxHeight < 0) {
        boxHeight = boxWidth * naturalHeight / naturalWidth;
    }
    if (!(boxWidth > 0) || !(boxHeight > 0) || !std::isfinite(boxWidth) || !std::isfinite(boxHeight))
        return placement;
    placement.visible = true;
    placement.clipX = boxX;
    placement.clipY = boxY;
    placement.clipWidth = boxWidth;
    placement.clipHeight = boxHeight;
    // Any align outside 1 to 9 stretches the picture over the whole box.
    if (align <= 0 || align > 9) {
        placement.x = boxX;
        placement.y = boxY;
        placement.width = boxWidth;
        placement.height = boxHeight;
        return placement;
    }
    float scaleX = boxWidth / naturalWidth, scaleY = boxHeight / naturalHeight;
    // For 200 by 100 in a 100 by 100 box the scales are 0.5 and 1. The smaller gives 100 by 50
    // with 50 free below; the larger gives 200 by 100 with -100 free across, which the clip box
    // cuts off.
    float scale = meetOrSlice == 1 ? std::max(scaleX, scaleY) : std::min(scaleX, scaleY);
    placement.width = naturalWidth * scale;
    placement.height = naturalHeight * scale;
    float freeX = boxWidth - placement.width, freeY = boxHeight - placement.height;
    // Alignments count row by row, so 5 is column 1, row 1, the centre. In the example above that
    // gives a y offset of 25 at the smaller scale, or an x offset of -50 at the larger.
    int32_t column = (align - 1) % 3, row = (align - 1) / 3;
    placement.x = boxX + freeX * 0.5f * static_cast<float>(column);
    placement.y = boxY + freeY * 0.5f * static_cast<float>(row);
    return placement;
}

} // namespace Quendril
