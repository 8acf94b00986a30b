// The layout of a block's inline content until line boxes arrive: no lines
// are made (text takes no room), floats are placed against the floats
// already there, absolutely positioned boxes get their static position
// and are registered, and inline-level boxes are laid out at the content's
// start. Line-based inline layout replaces this file.
#include "core/layout/FrameBlockBox.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/style/ComputedStyle.h"

namespace Quendril {

// Places one float. The top argument and all the work up to the end are in root frame coordinates,
// because the floats it is compared with are stored that way; only the final position is turned
// into the parent's coordinates.
void FrameBlockBox::placeFloat(LayoutContext& context, FrameBox* floating, LayoutUnit top)
{
    FrameBox* root = context.rootFrame();
    // The size has to be known first, since the margin box decides which band the float fits into.
    floating->layout(context, ResolveWidth);
    floating->layout(context, ResolveHeight);
    LayoutBoxExtent margin = floating->margin();
    LayoutUnit marginWidth = margin.left + floating->width() + margin.right;
    LayoutUnit marginHeight = margin.top + floating->height() + margin.bottom;
    LayoutBoxExtent padding = this->padding();
    LayoutBoxExtent border = this->border();
    LayoutUnit bandLeft = sumXUpTo(this, root) + padding.left + border.left;
    LayoutUnit bandRight = bandLeft + contentWidth();
    // A float is never placed above an earlier one, nor beside a float its
    // clear value names.
    LayoutUnit y = top;
    if (context.lastFloatTop().raw() != LayoutUnit::kMin)
        y = max(y, context.lastFloatTop());
    ComputedStyle* style = floating->style();
    // Clearance is the distance from y to the lowest named float's bottom, and is negative when
    // that float ends above y. Only a positive distance may move the float, or it would rise.
    LayoutUnit clearance = context.clearance(y, style ? style->clear() : 0);
    if (clearance.raw() > 0)
        y += clearance;
    LayoutUnit left = bandLeft;
    LayoutUnit right = bandRight;
    // Moves down until the margin box fits. With a band from 0 to 300, a left float whose edge is
    // 200 and bottom 50, and a margin width of 150, only 100 is free at y 0, so y becomes 50. A
    // band that no float narrows is accepted even when the float is too wide for it, as going
    // lower would gain nothing.
    for (int step = 0; step < 10000; ++step) {
        left = bandLeft;
        right = bandRight;
        context.availableLineRange(y, marginHeight, left, right);
        if ((left == bandLeft && right == bandRight) || marginWidth <= right - left)
            break;
        LayoutUnit next = context.nextFloatChange(y, marginHeight);
        // Without progress downwards the loop would test the same y again.
        if (next.raw() <= 0)
            break;
        y += next;
    }
    bool isLeft = style && style->floating() == ComputedStyle::FloatLeft;
    // With right at 300, a right margin of 10 and a width of 80, a right float lands at 210.
    LayoutUnit absoluteX = isLeft ? left + margin.left : right - margin.right - floating->width();
    Frame* parent = floating->parent();
    // The parent may be an inline frame within this block, so its own offset from the root is
    // subtracted, not the block's.
    floating->setX(absoluteX - sumXUpTo(parent, root));
    floating->setY(y + margin.top - sumYUpTo(parent, root));
    // Must come after setX and setY, because addFloat measures the float from its current
    // position.
    context.addFloat(floating);
}

// Walks the descendants in tree order, entering inline frames but not boxes, which lay out their
// own content. Returns the content height without padding and border.
LayoutUnit FrameBlockBox::layoutInline(LayoutContext& context)
{
    discardLineBoxes();
    FrameBox* root = context.rootFrame();
    LayoutBoxExtent padding = this->padding();
    LayoutBoxExtent border = this->border();
    LayoutUnit top = padding.top + border.top;
    LayoutUnit absoluteY = sumYUpTo(this, root);
    ComputedStyle* style = this->style();
    bool rightToLeft = style && style->direction() == 1;
    // In a right-to-left block 300 wide with 10 of right padding and a right border of 2, the
    // start edge is 288.
    LayoutUnit start = rightToLeft ? width() - padding.right - border.right : padding.left + border.left;

    Frame* frame = firstChild();
    while (frame) {
        Frame* next = nullptr;
        if (frame->isFrameInline()) {
            next = frame->firstChild();
        } else if (frame->isFrameBox()) {
            auto* box = static_cast<FrameBox*>(frame);
            if (box->isAbsolutelyPositioned()) {
                box->setX(start - sumXUpTo(box->parent(), this));
                box->setY(top - sumYUpTo(box->parent(), this));
                context.registerAbsolutelyPositionedBox(box);
            } else if (box->isFloating()) {
                placeFloat(context, box, absoluteY + top);
            } else {
                box->layout(context, ResolveWidthAndHeight);
                LayoutBoxExtent margin = box->margin();
                box->setX((rightToLeft ? start - box->width() - margin.right : start + margin.left)
                    - sumXUpTo(box->parent(), this));
                box->setY(top + margin.top - sumYUpTo(box->parent(), this));
            }
        }
        // With nothing to descend into, climbs to the nearest ancestor that has a next sibling,
        // and stops at this block so the walk never leaves it.
        if (!next) {
            for (Frame* up = frame; up && up != this; up = up->parent()) {
                if ((next = up->nextSibling()))
                    break;
            }
        }
        frame = next;
    }

    BlockFormattingContextEntry& entry = context.currentEntry();
    entry.carriedTopMarginPositive = entry.carriedTopMarginNegative = LayoutUnit();
    entry.carriedBottomMarginPositive = entry.carriedBottomMarginNegative = LayoutUnit();
    LayoutUnit bottom = top;
    // Clear value 3 asks about floats on both sides. The result is measured from the block's own
    // top, as bottom is: with the block at 100, a float ending at 180 and top at 10, bottom
    // becomes 80 and the height 70. Other blocks let their floats hang out below.
    if (hasFlag(EstablishesBlockFormattingContext))
        bottom = max(bottom, context.clearance(absoluteY, 3));
    return bottom - top;
}

} // namespace Quendril
