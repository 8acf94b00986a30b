// The painting of block boxes: which stage paints a block's decorations,
// its content and its outline, and the passes over its line boxes.
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/InlineBoxPainting.h"
#include "core/paint/PaintingContext.h"
#include "core/paint/ScrollbarPainting.h"
#include "core/paint/VisibleRectContext.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/Canvas.h"

namespace Quendril {

namespace {

// Indexed by the painting stage, so the order must follow the stage numbers 0 to 3. A box without
// the bit has nothing to paint in that stage.
constexpr uint32_t kStageBits[4] = { Frame::ContainsBlockLevelBox, Frame::ContainsFloat,
    Frame::ContainsBlockLevelReplaced, Frame::ContainsInlineContent };

} // namespace

void FrameBlockBox::establishesStackingContextIfNeedsAndComputingPaintingFlags()
{
    FrameBox::establishesStackingContextIfNeedsAndComputingPaintingFlags();
    if (childrenAreBlockLevel()) {
        for (Frame* child = firstChild(); child; child = child->nextSibling()) {
            if (child->isFrameBox())
                child->establishesStackingContextIfNeedsAndComputingPaintingFlags();
        }
        return;
    }
    // Set even when there are no line boxes, so an empty block still reaches the inline stage,
    // where its outline is painted.
    setFlag(ContainsInlineContent);
    for (uint64_t i = 0; i < lineBoxCount(); ++i)
        computeInlineItemPaintingFlags(*lineBoxAt(i));
}

// Runs once for each stage, and each part of the box picks the one stage it belongs to. A box with
// its own stacking context is left out of this walk. The range test comes before the lookup
// because the stage indexes kStageBits.
void FrameBlockBox::paintContent(PaintingContext& context)
{
    if (hasFlag(EstablishesStackingContext) || context.stage < 0 || context.stage > 3
        || !hasFlag(kStageBits[context.stage]))
        return;
    Canvas& canvas = context.canvas;
    canvas.save();
    applyTextDecorationsOfBox(canvas, *this);
    ComputedStyle* style = this->style();
    // Only drawing is switched off; the children are still walked.
    canvas.setVisible(style && style->visibility() == 0);

    // Flex and grid items paint whole, like inline blocks.
    bool flexItem = hasFlag(IsFlexItem) || hasFlag(IsGridItem);
    bool floating = isFloating();
    // The decorations are painted in exactly one stage, ahead of the content painted in that
    // stage.
    int32_t decorationStage = flexItem ? PaintingContext::InlineContent
        : floating                     ? PaintingContext::Floats
                                       : PaintingContext::BlockLevelBoxes;
    if (context.stage == decorationStage)
        paintBackgroundAndBorders(canvas);

    bool clips = hasFlag(ClipsOverflow);
    if (clips) {
        // This inner save holds the clip and the scroll translation, so its restore below frees
        // the scrollbars of both.
        canvas.save();
        canvas.clipRect(makeRect(1));
        clipToBorderRadius(canvas, { LayoutUnit(), LayoutUnit(), width(), height() }, false, 0);
    }
    // The content moves with the box's scrolling, its outline does not.
    LayoutPoint scroll = clips ? scrollOffsetOf(*this) : LayoutPoint();
    canvas.translate(-scroll.x, -scroll.y);
    // Undoes the scrolling for the outline alone: at a scroll of 30 down, the canvas moves from
    // -30 back to 0, then to -30 again.
    auto outline = [&] {
        canvas.translate(scroll.x, scroll.y);
        paintOutline(canvas);
        canvas.translate(-scroll.x, -scroll.y);
    };
    if (flexItem) {
        if (context.stage == PaintingContext::InlineContent) {
            // All four stages run inside the caller's single inline stage, so nothing from outside
            // the item comes between its layers. A context of its own leaves the caller's stage
            // untouched.
            for (int32_t stage = PaintingContext::BlockLevelBoxes; stage <= PaintingContext::InlineContent; ++stage) {
                PaintingContext whole { canvas, stage };
                paintChildren(whole);
            }
            outline();
        }
    } else if (floating) {
        paintChildren(context);
        if (context.stage == PaintingContext::Floats)
            outline();
    } else if (childrenAreBlockLevel()) {
        paintChildren(context);
        if (context.stage == PaintingContext::BlockLevelBoxes)
            outline();
    } else if (context.stage == PaintingContext::Floats) {
        paintLineFloats(canvas);
    } else if (context.stage == PaintingContext::InlineContent) {
        paintLineBoxes(canvas);
        outline();
    }
    if (clips) {
        canvas.restore();
        // The bars go over the content, in the last stage the box paints in.
        int32_t lastStage = 3;
        // Walks down to the highest stage whose bit is set: a box with bits 0 and 1 gets its bars
        // in stage 1. Waiting for stage 3 would lose them, as the early return skips stages
        // without a bit.
        while (lastStage > 0 && !hasFlag(kStageBits[lastStage]))
            --lastStage;
        if (context.stage == lastStage)
            paintScrollbarsOfBox(canvas, *this);
    }
    canvas.restore();
}

// A block of line boxes has nothing to paint for its children in the two other stages.
void FrameBlockBox::paintChildren(PaintingContext& context)
{
    if (childrenAreBlockLevel())
        FrameBox::paintChildren(context);
    else if (context.stage == PaintingContext::Floats)
        paintLineFloats(context.canvas);
    else if (context.stage == PaintingContext::InlineContent)
        paintLineBoxes(context.canvas);
}

void FrameBlockBox::paintLineFloats(Canvas& canvas)
{
    for (uint64_t i = 0; i < lineBoxCount(); ++i) {
        LineBox* line = lineBoxAt(i);
        paintInlineLayoutBox(*line, canvas, kLineFloatPass, line->x(), line->y());
    }
}

void FrameBlockBox::paintLineBoxes(Canvas& canvas)
{
    // Each pass covers all lines before the next begins, so what a later pass paints on the first
    // line lies over an earlier pass of the last line.
    for (int32_t stage = 0; stage < 3; ++stage) {
        for (uint64_t i = 0; i < lineBoxCount(); ++i) {
            LineBox* line = lineBoxAt(i);
            paintInlineLayoutBox(*line, canvas, stage, line->x(), line->y());
        }
    }
}

void FrameBlockBox::computeVisibleRect(VisibleRectContext& context)
{
    // Stays alive to the end of the method, so the children and lines are computed within it.
    VisibleRectScope scope(context, *this);
    // False leaves out the whole subtree, not just this box.
    if (!contributeVisibleRect(context))
        return;
    if (childrenAreBlockLevel()) {
        for (Frame* child = firstChild(); child; child = child->nextSibling()) {
            if (child->isFrameBox())
                child->computeVisibleRect(context);
        }
        return;
    }
    for (uint64_t i = 0; i < lineBoxCount(); ++i)
        computeInlineVisibleRect(*lineBoxAt(i), context);
}

} // namespace Quendril
