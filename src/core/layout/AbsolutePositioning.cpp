// What absolute positioning needs per axis (the containing block's padding
// box, the parent's offset from it, the insets) and the resolution of auto
// margins, which in-flow blocks share for centring.
#include "core/layout/FrameBox.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"

namespace Quendril {

namespace {

    // An unset inset gives zero, the same as an inset of 0, so callers that treat auto differently
    // must test isLengthSet on the style themselves.
    LayoutUnit resolveInset(const FrameBox* box, const Length& length, LayoutUnit base)
    {
        return isLengthSet(length) ? LayoutUnit::fromFloat(length.toPixelValueForFrame(base, box)) : LayoutUnit();
    }

    // A frame counts as its own ancestor, and a null frame gives false.
    bool isAncestorOrSelf(const Frame* ancestor, const Frame* frame)
    {
        for (; frame; frame = frame->parent()) {
            if (frame == ancestor)
                return true;
        }
        return false;
    }

    // The position of the parent's border box from the containing block's
    // border edge, on one axis.
    LayoutUnit parentOffsetFromContainingBlock(LayoutContext& context, const FrameBox* box, const FrameBox* block, bool horizontal)
    {
        // Picks the summing function for the axis once, so the cases below serve both directions.
        auto sum = horizontal ? sumXUpTo : sumYUpTo;
        const Frame* parent = box->parent();
        if (!parent || !block)
            return LayoutUnit();
        if (isAncestorOrSelf(block, parent))
            return sum(parent, block);
        // The block is not above the parent in the frame tree, so both are measured from the root
        // frame and subtracted: a parent at 120 and a block at 50 give 70. The root itself is at
        // zero and needs no sum.
        const Frame* root = context.rootFrame();
        LayoutUnit fromParent = parent == root ? LayoutUnit() : sum(parent, root);
        LayoutUnit fromBlock = block == root ? LayoutUnit() : sum(block, root);
        return fromParent - fromBlock;
    }

    // Raw values are sixty-fourths of a pixel. The shift drops an odd unit, so raw 65 gives 32.
    LayoutUnit halfOfRaw(LayoutUnit value) { return LayoutUnit::fromRaw(value.raw() >> 1); }

} // namespace

// Without a containing block the default geometry is returned. The block's width, padding and
// border must already be laid out, since they are read as they stand.
AbsoluteAxisGeometry FrameBox::absoluteHorizontalGeometry(LayoutContext& context, const FrameBox* block) const
{
    AbsoluteAxisGeometry geometry;
    if (!block)
        return geometry;
    LayoutBoxExtent padding = block->padding();
    LayoutBoxExtent border = block->border();
    // The padding terms cancel and leave the padding box: width 200 with 10 of padding and 2 of
    // border per side gives 200 - 20 - 4 + 20 = 196. Percentage insets below resolve against this
    // size, so it is computed first.
    geometry.containingBlockSize
        = block->width() - (padding.left + padding.right) - (border.left + border.right) + (padding.left + padding.right);
    // Taking off the border moves the origin from the block's border edge to its padding edge,
    // from which insets are measured.
    geometry.parentOffset = parentOffsetFromContainingBlock(context, this, block, true) - border.left;
    ComputedStyle* style = this->style();
    if (style) {
        geometry.startInset = resolveInset(this, style->insetLeft(), geometry.containingBlockSize);
        geometry.endInset = resolveInset(this, style->insetRight(), geometry.containingBlockSize);
    }
    return geometry;
}

// The vertical counterpart; percentage insets resolve against the block's height here, so that
// height has to be known before the call.
AbsoluteAxisGeometry FrameBox::absoluteVerticalGeometry(LayoutContext& context, const FrameBox* block) const
{
    AbsoluteAxisGeometry geometry;
    if (!block)
        return geometry;
    LayoutBoxExtent padding = block->padding();
    LayoutBoxExtent border = block->border();
    geometry.containingBlockSize
        = block->height() - (padding.top + padding.bottom) - (border.top + border.bottom) + (padding.top + padding.bottom);
    geometry.parentOffset = parentOffsetFromContainingBlock(context, this, block, false) - border.top;
    ComputedStyle* style = this->style();
    if (style) {
        geometry.startInset = resolveInset(this, style->insetTop(), geometry.containingBlockSize);
        geometry.endInset = resolveInset(this, style->insetBottom(), geometry.containingBlockSize);
    }
    return geometry;
}

// Sets y relative to the parent, which is why the parent's offset O is subtracted wherever an
// inset is used. The box's own height must be final, as the bottom inset and the auto margins
// depend on it.
void FrameBox::placeAbsolutelyVertically(LayoutContext& context, FrameBox* block)
{
    AbsoluteAxisGeometry geometry = absoluteVerticalGeometry(context, block);
    LayoutUnit P = geometry.containingBlockSize;
    LayoutUnit O = geometry.parentOffset;
    LayoutUnit T = geometry.startInset;
    LayoutUnit B = geometry.endInset;
    ComputedStyle* style = this->style();
    bool topSet = style && isLengthSet(style->insetTop());
    bool bottomSet = style && isLengthSet(style->insetBottom());
    LayoutBoxExtent margin = this->margin();
    if (!topSet && !bottomSet) {
        // With both insets auto the box stays at the y it already has, moved by its top margin.
        // This adds to the current value, so a second call would move the box again.
        setY(y() + margin.top);
    } else if (!topSet) {
        // Measured back from the bottom edge: P 400, B 20, height 100, margins of 10 and O 50 give
        // 400 - 20 - 120 - 50 + 10 = 220. Negative margins cannot make the outer height less than
        // zero.
        setY(P - B - max(LayoutUnit(), height() + margin.top + margin.bottom) - O + margin.top);
    } else if (!bottomSet) {
        setY(T - O + margin.top);
    } else {
        // Must run before y is set: it may store new margins, and the next line therefore reads
        // margin() again instead of the local copy.
        resolveVerticalAutoMargins(P - T - B);
        setY(T - O + this->margin().top);
    }
}

// Shares out what the border box leaves of the available width. In-flow boxes take room only when
// it is at least one pixel (raw 64). Positioned boxes also take smaller or negative room, and with
// both margins auto that goes to the right margin, or to the left one in right-to-left context.
void FrameBox::resolveHorizontalAutoMargins(LayoutUnit available, bool rightToLeft)
{
    LayoutUnit room = available - width();
    LayoutBoxExtent margin = this->margin();
    bool positioned = isAbsolutelyPositioned();
    ComputedStyle* style = this->style();
    if (room.raw() >= 64 && !positioned && style && style->textAlign() == 5) {
        // The legacy centring alignment centres the margin box as it was.
        int32_t halfRoom = room.raw() >> 1;
        // Half the difference of the margins, in raw units: left 10 and right 0 pixels differ by
        // raw 640, giving 320, which the division by 64 turns into 5 pixels.
        float difference = static_cast<float>((margin.left - margin.right).raw()) * 0.015625f * 0.5f * 64.0f;
        LayoutUnit shift = LayoutUnit::fromFloat(difference / 64.0f);
        // With 100 pixels of room and the margins 10 and 0, the left margin becomes 50 + 5 = 55:
        // 45 pixels of free space beside the margin box plus its own 10.
        LayoutUnit value = LayoutUnit::fromRaw(halfRoom) + shift;
        margin.left = value;
        margin.right = shift + LayoutUnit::fromRaw(halfRoom);
        setMargin(margin);
        return;
    }
    bool leftAuto = isMarginAuto(this, BoxLengths::Left);
    bool rightAuto = isMarginAuto(this, BoxLengths::Right);
    if (!leftAuto && !rightAuto)
        return;
    if (rightAuto && !leftAuto) {
        LayoutUnit value = room - margin.left;
        if (value.raw() >= 64 || positioned)
            margin.right = value;
    } else if (leftAuto && !rightAuto) {
        LayoutUnit value = room - margin.right;
        if (value.raw() >= 64 || positioned)
            margin.left = value;
    } else if (room.raw() >= 64) {
        margin.left = margin.right = halfOfRaw(room);
    } else if (positioned) {
        (rightToLeft ? margin.left : margin.right) = room;
    } else {
        // Too little room in flow: the margins stay as resolveBoxModel stored them, with auto as
        // zero.
        return;
    }
    setMargin(margin);
}

// Works like the horizontal case but knows no direction: a positioned box with both margins auto
// splits even negative room equally, so it overflows at top and bottom alike.
void FrameBox::resolveVerticalAutoMargins(LayoutUnit available)
{
    LayoutUnit room = available - height();
    LayoutBoxExtent margin = this->margin();
    bool positioned = isAbsolutelyPositioned();
    bool topAuto = isMarginAuto(this, BoxLengths::Top);
    bool bottomAuto = isMarginAuto(this, BoxLengths::Bottom);
    if (!topAuto && !bottomAuto)
        return;
    if (bottomAuto && !topAuto) {
        LayoutUnit value = room - margin.top;
        if (value.raw() >= 64 || positioned)
            margin.bottom = value;
    } else if (topAuto && !bottomAuto) {
        LayoutUnit value = room - margin.bottom;
        if (value.raw() >= 64 || positioned)
            margin.top = value;
    } else if (room.raw() >= 64 || positioned) {
        // Division rounds toward zero where a shift would round down: raw -65 gives -32 for each
        // margin.
        margin.top = margin.bottom = LayoutUnit::fromRaw(room.raw() / 2);
    } else {
        return;
    }
    setMargin(margin);
}

} // namespace Quendril
