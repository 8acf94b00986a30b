// The painting flags of boxes, the choice of the stacking context a new
// stacking context paints inside, and the four-stage paint loop of a
// stacking context's owner box.
#include "core/layout/LayoutStyle.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/paint/PaintCulling.h"
#include "core/paint/PaintingContext.h"
#include "core/paint/StackingContext.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/Canvas.h"
#include "platform/logging/Assertions.h"

namespace Quendril {

namespace {

// Sets flag on frame and on each ancestor up to and including the first
// frame that establishes a stacking context.
void markUpToStackingContext(Frame* frame, uint32_t flag)
{
    for (; frame; frame = frame->parent()) {
        frame->setFlag(flag);
        if (frame->hasFlag(Frame::EstablishesStackingContext))
            return;
    }
}

StackingContext* stackingContextOf(Frame* frame)
{
    return frame && frame->isFrameBox() ? static_cast<FrameBox*>(frame)->stackingContext() : nullptr;
}

} // namespace

void Frame::establishesStackingContextIfNeedsAndComputingPaintingFlags() { RELEASE_ASSERT_NOT_REACHED(); }

StackingContext* FrameBox::stackingContext() const
{
    BoxModelData* record = boxModelData();
    return record ? static_cast<StackingContext*>(record->stackingContext) : nullptr;
}

void FrameBox::clearStackingContext()
{
    if (BoxModelData* record = boxModelData())
        record->stackingContext = nullptr;
}

void FrameBox::propagatePaintContentFlags()
{
    uint32_t display = this->display();
    if (LayoutStyle::isInlineLevelDisplay(display) || hasFlag(IsFlexItem) || hasFlag(IsGridItem)) {
        markUpToStackingContext(this, ContainsInlineContent);
        return;
    }
    if (isFloating())
        markUpToStackingContext(this, ContainsFloat);
    else
        markUpToStackingContext(this, isFrameReplaced() ? ContainsBlockLevelReplaced : ContainsBlockLevelBox);
    if (!isFrameBlockBox() || static_cast<FrameBlockBox*>(this)->childrenAreBlockLevel())
        return;
    // The block holds lines.
    markUpToStackingContext(this, ContainsInlineContent);
}

void FrameBox::establishesStackingContextIfNeedsAndComputingPaintingFlags()
{
    propagatePaintContentFlags();
    // Elements last painted as composited layers are looked up here once
    // the view keeps a layer table.
    if (!hasFlag(EstablishesStackingContext)) {
        // A context of an earlier pass does not outlive the style that
        // made it.
        clearStackingContext();
        return;
    }
    StackingContext* parentContext = nullptr;
    if (!isRootElementFrame()) {
        // The root element's context of a document shown in an inline frame
        // hangs under the owner element's; no such documents exist yet.
        for (Frame* up = parent(); up; up = up->parent()) {
            if (!up->hasFlag(EstablishesStackingContext) || !StackingContext::groupsDescendants(*up, true))
                continue;
            parentContext = stackingContextOf(up);
            break;
        }
    }
    ensureBoxModelData()->stackingContext = StackingContext::create(this, parentContext);
}

void FrameBox::paintContent(PaintingContext&) { RELEASE_ASSERT_NOT_REACHED(); }

void FrameBox::paintChildren(PaintingContext& context)
{
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameBox())
            continue;
        auto* box = static_cast<FrameBox*>(child);
        if (paintCullingRejects(context.canvas, *box))
            continue;
        context.canvas.translate(box->x(), box->y());
        box->paintContent(context);
        context.canvas.translate(-box->x(), -box->y());
    }
}

void FrameBox::paintContentsInStages(Canvas& canvas)
{
    PaintingContext context { canvas, PaintingContext::BlockLevelBoxes };
    for (int32_t stage = PaintingContext::BlockLevelBoxes; stage <= PaintingContext::InlineContent; ++stage) {
        context.stage = stage;
        paintChildren(context);
    }
}

} // namespace Quendril
