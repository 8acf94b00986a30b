/*
 * Finds the frame under a point by walking boxes from the last to the first, one stage at a time.
 * hitTestFrame picks the rule for a kind of box and hitTestChildren walks what a box holds; they
 * call each other down the tree, and each step subtracts the child's position, so the point is in
 * the coordinates of the box being asked. A box that paints as one unit answers at a single stage
 * and runs all four stages inside itself. No state is kept between calls: null means no hit at
 * this stage, and the search goes on.
 */
#include "core/paint/FrameHitTest.h"

#include "core/layout/LayoutStyle.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/style/ComputedStyle.h"

namespace Quendril {

namespace {

constexpr uint32_t kHitPointerEventsNone = 0;

bool hitInsideBox(const FrameBox& box, LayoutUnit x, LayoutUnit y)
{
    // The left and top edges count, the right and bottom ones do not, so boxes that touch do not
    // both claim the shared edge: at width 100, x 0 is inside and x 100 is outside.
    return x.raw() >= 0 && y.raw() >= 0 && x < box.width() && y < box.height();
}

bool hitIsInvisible(const Frame& frame)
{
    const ComputedStyle* style = frame.style();
    return style && style->visibility() != 0;
}

Frame* hitSelfIfInside(FrameBox& box, LayoutUnit x, LayoutUnit y)
{
    return hitInsideBox(box, x, y) && acceptsPointerEvents(box) ? &box : nullptr;
}

Frame* hitAllStages(FrameBox& box, LayoutUnit x, LayoutUnit y)
{
    // The lowest stage with a hit wins, as it holds what was painted last.
    for (int32_t stage = 0; stage <= 3; ++stage) {
        if (Frame* hit = hitTestChildren(&box, x, y, stage))
            return hit;
    }
    return nullptr;
}

Frame* hitTestBlockBox(FrameBlockBox& box, LayoutUnit x, LayoutUnit y, int32_t stage)
{
    if (box.hasFlag(Frame::EstablishesStackingContext) || hitIsInvisible(box))
        return nullptr;
    if (box.isPositioned()) {
        if (stage != 0)
            return nullptr;
        // The content is asked before the box, because it paints over the box's own background.
        if (Frame* hit = hitAllStages(box, x, y))
            return hit;
        return hitSelfIfInside(box, x, y);
    }
    bool inlineLevel = LayoutStyle::isInlineLevelDisplay(box.display()) || box.hasFlag(Frame::IsFlexItem)
        || box.hasFlag(Frame::IsGridItem);
    if (box.isFloating() || inlineLevel) {
        // Floating is tested first, so a box that is both floating and inline-level answers at
        // stage 2 only.
        if (stage != (box.isFloating() ? 2 : 1))
            return nullptr;
        if (Frame* hit = hitAllStages(box, x, y))
            return hit;
        return hitSelfIfInside(box, x, y);
    }
    // An in-flow block has nothing of its own to offer before stage 3, but floats and positioned
    // boxes inside it may answer earlier.
    if (stage < 3)
        return hitTestChildren(&box, x, y, stage);
    if (box.hasFlag(Frame::ClipsOverflow) && (!hitInsideBox(box, x, y) || !acceptsPointerEvents(box)))
        return nullptr;
    if (Frame* hit = hitTestChildren(&box, x, y, 3))
        return hit;
    // An anonymous block around inline content does not name itself, so the point falls through to
    // a box around it.
    if (x.raw() < 0 || (box.isAnonymous() && !box.childrenAreBlockLevel()))
        return nullptr;
    return hitSelfIfInside(box, x, y);
}

Frame* hitTestLayoutItems(InlineBoxLayoutParentBox& box, LayoutUnit x, LayoutUnit y, int32_t stage)
{
    // The test comes before the decrement, so the unsigned index cannot wrap: three items give 2,
    // 1, 0 and an empty box gives none.
    for (uint64_t i = box.itemCount(); i-- > 0;) {
        FrameBox* item = box.itemAt(i);
        if (!item)
            continue;
        if (Frame* hit = hitTestFrame(item, x - item->x(), y - item->y(), stage))
            return hit;
    }
    return nullptr;
}

} // namespace

bool acceptsPointerEvents(const Frame& frame)
{
    const ComputedStyle* style = frame.style();
    return !style || style->pointerEvents() != kHitPointerEventsNone;
}

Frame* hitTestFrame(Frame* frame, LayoutUnit x, LayoutUnit y, int32_t stage)
{
    // Must come before the cast below, which is valid only for frames that are boxes.
    if (!frame || !InlineItem::hasBoxGeometry(*frame))
        return nullptr;
    auto* box = static_cast<FrameBox*>(frame);
    if (box->isFrameBlockBox())
        return hitTestBlockBox(*static_cast<FrameBlockBox*>(box), x, y, stage);
    if (box->hasFlag(Frame::EstablishesStackingContext) || hitIsInvisible(*box))
        return nullptr;
    if (box->isInlineNonReplacedBox()) {
        // An inline box fragment: what it holds, then the fragment itself,
        // with the line's inline content.
        if (Frame* hit = hitTestLayoutItems(*static_cast<InlineBoxLayoutParentBox*>(box), x, y, stage))
            return hit;
        return stage == 3 ? hitSelfIfInside(*box, x, y) : nullptr;
    }
    if (InlineItem::isText(*box))
        return stage == 3 ? hitSelfIfInside(*box, x, y) : nullptr;
    if (box->isInlineBoxLayoutParentBox())
        return hitTestLayoutItems(*static_cast<InlineBoxLayoutParentBox*>(box), x, y, stage);
    // Replaced and other leaf boxes answer with the paint stage that shows
    // them: floats at 2, the rest with inline content or as blocks at 3.
    int32_t own = box->isFloating() ? 2 : 3;
    // Positioned wins over floating, so a box that is both answers at stage 0.
    if (box->isPositioned())
        own = 0;
    return stage == own ? hitSelfIfInside(*box, x, y) : nullptr;
}

Frame* hitTestChildren(FrameBox* box, LayoutUnit x, LayoutUnit y, int32_t stage)
{
    if (!box)
        return nullptr;
    // A stacking context's owner has tested its clip and added its scroll
    // offsets already.
    bool owner = box->stackingContext();
    if (box->hasFlag(Frame::ClipsOverflow)
        && ((!owner && !hitInsideBox(*box, x, y)) || !acceptsPointerEvents(*box)))
        return nullptr;
    // The content of a scrolled box sits at its scroll offsets.
    if (box->isFrameBlockBox() && !owner) {
        // The clip test above needs the unscrolled point, so the offsets are added after it: y 10
        // in a box scrolled by 200 asks the content at 210.
        LayoutPoint scroll = scrollOffsetOf(*box);
        x = x + scroll.x;
        y = y + scroll.y;
    }
    if (box->isInlineBoxLayoutParentBox())
        return hitTestLayoutItems(*static_cast<InlineBoxLayoutParentBox*>(box), x, y, stage);
    if (box->isFrameBlockBox() && !static_cast<FrameBlockBox*>(box)->childrenAreBlockLevel()) {
        auto* block = static_cast<FrameBlockBox*>(box);
        for (uint64_t i = block->lineBoxCount(); i-- > 0;) {
            LineBox* line = block->lineBoxAt(i);
            if (Frame* hit = hitTestLayoutItems(*line, x - line->x(), y - line->y(), stage))
                return hit;
        }
        return nullptr;
    }
    for (Frame* child = box->lastChild(); child; child = child->previousSibling()) {
        if (!child->isFrameBox())
            continue;
        auto* childBox = static_cast<FrameBox*>(child);
        if (Frame* hit = hitTestFrame(childBox, x - childBox->x(), y - childBox->y(), stage))
            return hit;
    }
    return nullptr;
}

} // namespace Quendril
