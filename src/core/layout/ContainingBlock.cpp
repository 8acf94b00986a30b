/*
 * Finds the box that a frame's percentages and offsets are measured against, and how wide or high
 * that box is. The functions climb the parent links at the time of the call and store nothing, so
 * an answer holds only until the tree, the styles or the geometry change. nearestBlockContainer is
 * the basic step, and the containing block functions add the rules for absolute and fixed boxes to
 * it. Widths come from laid-out geometry, while the height of an in-flow box's container is worked
 * out from the styles up the ancestor chain.
 */
#include "core/layout/ContainingBlock.h"

#include "core/layout/LayoutContext.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/style/ComputedStyleRecords.h"

#include <vector>

namespace Quendril {

namespace {

    // For a fixed box the position of an ancestor does not count: a relative ancestor is passed
    // over and only a transformed one stops the search. For an absolute box either is enough.
    bool isPositionedOrTransformedContainer(const Frame* frame, bool forFixed)
    {
        ComputedStyle* style = frame->style();
        if (!style)
            return false;
        return (!forFixed && style->position() != ComputedStyle::Static) || LayoutStyle::hasTransforms(*style);
    }

    bool isFixed(const Frame* frame)
    {
        ComputedStyle* style = frame->style();
        return style && style->position() == ComputedStyle::Fixed;
    }

    Length styleHeight(const Frame* frame)
    {
        ComputedStyle* style = frame->style();
        return style ? style->rareLength(RareDataKind::Height) : Length();
    }

} // namespace

// Callers that climb in a loop compare the result with the frame they passed in: getting the same
// frame back means that the top is reached, and without that test the loop would not end.
FrameBox* nearestBlockContainer(const Frame* frame)
{
    if (!frame->parent() || frame->isFrameDocument())
        return static_cast<FrameBox*>(const_cast<Frame*>(frame));
    Frame* top = frame->parent();
    for (Frame* up = top; up; up = up->parent()) {
        if (up->isFrameTableCellBox())
            return static_cast<FrameBox*>(up);
        // Anonymous blocks are stepped over, so a percentage inside one refers to the block around
        // it. The document frame is accepted even when it is anonymous.
        if (up->isFrameBlockBox() && (!up->isAnonymous() || up->isFrameDocument()))
            return static_cast<FrameBox*>(up);
        top = up;
    }
    // A tree of anonymous frames only (frames laid out on their own): its
    // top frame.
    return top->isFrameBox() ? static_cast<FrameBox*>(top) : nullptr;
}

bool isLengthSet(const Length& length)
{
    return (length.type() >= Length::Percent && length.type() <= Length::Vmax) || length.isCalc();
}

LayoutUnit horizontalEdges(const FrameBox* box)
{
    LayoutBoxExtent padding = box->padding();
    LayoutBoxExtent border = box->border();
    return (padding.left + padding.right) + (border.left + border.right);
}

LayoutUnit verticalEdges(const FrameBox* box)
{
    LayoutBoxExtent padding = box->padding();
    LayoutBoxExtent border = box->border();
    return (padding.top + padding.bottom) + (border.top + border.bottom);
}

bool hasBorderBoxSizing(const Frame* frame)
{
    ComputedStyle* style = frame->style();
    return style && style->boxSizing();
}

uint32_t clearOf(const Frame* frame)
{
    ComputedStyle* style = frame->style();
    return style ? style->clear() : 0;
}

bool isMarginAuto(const Frame* frame, int side)
{
    ComputedStyle* style = frame->style();
    auto* margins = style ? style->rareRecord<MarginBox>(RareDataKind::Margin) : nullptr;
    return margins && margins->sides[side].isAuto();
}

// Climbs from one block container to the next, so a positioned inline on the way is not noticed,
// unlike in containingBlock, which looks at each parent.
FrameBox* containingBlockForPositionedLayout(const FrameBox* box)
{
    FrameBox* block = nearestBlockContainer(box);
    if (!box->isAbsolutelyPositioned())
        return block;
    bool fixed = isFixed(box);
    while (block && !block->isFrameDocument()) {
        if (isPositionedOrTransformedContainer(block, fixed))
            break;
        FrameBox* outer = nearestBlockContainer(block);
        if (outer == block)
            break;
        block = outer;
    }
    return block;
}

FrameBox* containingBlock(const FrameBox* box)
{
    if (!box->isAbsolutelyPositioned())
        return nearestBlockContainer(box);
    Frame* up = box->parent();
    // A box without a parent is its own containing block; containingBlockWidth tests for exactly
    // this result.
    if (!up)
        return const_cast<FrameBox*>(box);
    bool fixed = isFixed(box);
    while (!up->isFrameDocument()) {
        if (isPositionedOrTransformedContainer(up, fixed))
            break;
        if (!up->parent())
            break;
        up = up->parent();
    }
    if (up->isFrameBlockBox())
        return static_cast<FrameBox*>(up);
    // A positioned inline: its first fragment once inline layout makes
    // fragments; its block container until then.
    return nearestBlockContainer(up);
}

// The offset of `from` itself is included. A box at x 10 in an inline without geometry, in a block
// at x 5, gives 15 when stop is the block's parent.
LayoutUnit sumXUpTo(const Frame* from, const Frame* stop)
{
    LayoutUnit sum;
    for (const Frame* frame = from; frame && frame != stop; frame = frame->parent()) {
        // The cast below is valid only for frames that pass this test; the others are skipped but
        // still climbed through.
        if (InlineItem::hasBoxGeometry(*frame))
            sum += static_cast<const FrameBox*>(frame)->x();
    }
    return sum;
}

LayoutUnit sumYUpTo(const Frame* from, const Frame* stop)
{
    LayoutUnit sum;
    for (const Frame* frame = from; frame && frame != stop; frame = frame->parent()) {
        if (InlineItem::hasBoxGeometry(*frame))
            sum += static_cast<const FrameBox*>(frame)->y();
    }
    return sum;
}

bool isLengthDefiniteWithoutBase(const Length& length)
{
    // Depends on the order of the Length kinds: the range starts at Fixed, not at Percent as in
    // isLengthSet, which is what leaves percentages out.
    return (length.type() >= Length::Fixed && length.type() <= Length::Vmax) || length.isPercentFreeCalc();
}

LayoutUnit FrameBlockBox::containingBlockWidth() const
{
    FrameBox* block = containingBlock(this);
    if (block == this)
        return contentWidth();
    LayoutUnit width = block->contentWidth();
    // Absolute and fixed boxes measure against the padding box of their containing block, others
    // against its content box. With a content width of 300 and 10 of padding on each side, the
    // base is 320 for the former and 300 for the latter.
    if (isAbsolutelyPositioned() && block->boxModelData()) {
        LayoutBoxExtent padding = block->padding();
        width = width + (padding.left + padding.right);
    }
    return width;
}

// Climbs while the heights are percentages, since such a height is only as definite as the one
// above it. A definite height ends the walk with true; an auto height or the top of the tree ends
// it with false.
bool FrameBox::isContainingBlockHeightDefinite() const
{
    if (isAbsolutelyPositioned())
        return true;
    const FrameBox* box = this;
    while (true) {
        FrameBox* next = nearestBlockContainer(box);
        if (!next || next == box)
            return false;
        box = next;
        Length height = styleHeight(box);
        if (isLengthDefiniteWithoutBase(height))
            return true;
        // An absolute ancestor needs no further climbing: its percentage height has a definite
        // base by the first rule of this method, and top and bottom insets that are both set fix
        // its height even when that is auto.
        if (box->isAbsolutelyPositioned()) {
            if (height.isPercent() || height.isCalc())
                return true;
            ComputedStyle* style = box->style();
            if (style && isLengthSet(style->insetTop()) && isLengthSet(style->insetBottom()))
                return true;
        }
        if (height.isAuto())
            return false;
    }
}

// Works in two passes: the climb collects the heights that matter, innermost first, until one that
// needs no base; the second pass resolves them from the outermost inwards. The stopping rules
// mirror isContainingBlockHeightDefinite, so change the two together.
LayoutUnit FrameBox::containingBlockHeight(bool skipAutoHeights) const
{
    if (isAbsolutelyPositioned()) {
        FrameBox* block = containingBlock(this);
        LayoutBoxExtent padding = block->padding();
        return block->contentHeight() + (padding.top + padding.bottom);
    }
    struct Link {
        const FrameBox* box;
        Length height;
    };
    std::vector<Link> chain;
    const FrameBox* box = this;
    while (true) {
        FrameBox* next = nearestBlockContainer(box);
        if (!next || next == box)
            break;
        box = next;
        Length height = styleHeight(box);
        if (isLengthDefiniteWithoutBase(height)) {
            chain.push_back({ box, height });
            break;
        }
        if (box->isAbsolutelyPositioned()) {
            FrameBox* outer = containingBlock(box);
            LayoutUnit base = outer ? outer->contentHeight() : LayoutUnit();
            if (height.isPercent() || height.isCalc()) {
                // Stored as a Fixed length because its base is already known here. This makes it a
                // definite end of the chain: 50% of 400 goes in as 200 pixels.
                chain.push_back({ box, Length(height.toPixelValueForFrame(base, box), Length::Fixed) });
                break;
            }
            ComputedStyle* style = box->style();
            if (style && isLengthSet(style->insetTop()) && isLengthSet(style->insetBottom())) {
                LayoutUnit top = LayoutUnit::fromFloat(style->insetTop().toPixelValueForFrame(base, box));
                LayoutUnit bottom = LayoutUnit::fromFloat(style->insetBottom().toPixelValueForFrame(base, box));
                // Insets give the border box height, so a content-box sized box loses its edges
                // here and a border-box sized one in the second pass. With base 300, top 20,
                // bottom 30 and edges of 10, both end at 240, and neither is reduced twice.
                LayoutUnit result = base - top - bottom;
                if (!hasBorderBoxSizing(box))
                    result = result - verticalEdges(box);
                chain.push_back({ box, Length(result.toFloat(), Length::Fixed) });
                break;
            }
            if (height.isAuto())
                continue;
        }
        // With skipAutoHeights a percentage looks through auto ancestors to the next height above.
        // Otherwise the auto height joins the chain and resets the result to 0 in the second pass.
        if (height.isAuto() && skipAutoHeights)
            continue;
        chain.push_back({ box, height });
    }
    if (chain.empty())
        return LayoutUnit();
    LayoutUnit result;
    // Runs from the outermost link, the last one pushed, to the nearest container. For a 50% box
    // in a border-box sized box of 400 with edges of 20, the result goes from 380 to 190. An
    // outermost height that still needs a base counts as 0.
    for (size_t i = chain.size(); i-- > 0;) {
        const Link& link = chain[i];
        if (i == chain.size() - 1)
            result = isLengthDefiniteWithoutBase(link.height)
                ? LayoutUnit::fromFloat(link.height.toPixelValueForFrame(LayoutUnit(), link.box))
                : LayoutUnit();
        else
            result = link.height.isAuto()
                ? LayoutUnit()
                : LayoutUnit::fromFloat(link.height.toPixelValueForFrame(result, link.box));
        // The next link's percentage refers to the content height, so the edges come off a
        // border-box height; the clamp keeps edges larger than the height from giving a negative
        // base.
        if (hasBorderBoxSizing(link.box))
            result = max(LayoutUnit(), result - verticalEdges(link.box));
    }
    return result;
}

LayoutUnit resolveVerticalOffset(LayoutContext&, const FrameBox* box, const Length& length)
{
    if (length.isAuto() || length.type() == Length::Number || length.type() == Length::FitContent)
        return LayoutUnit();
    bool definite = box->isContainingBlockHeightDefinite();
    if (length.hasPercentage() && !definite)
        return LayoutUnit();
    // Without a definite height the base does not matter: percentages have already returned, and
    // what is left resolves without one.
    LayoutUnit base = definite ? box->containingBlockHeight(false) : LayoutUnit();
    return LayoutUnit::fromFloat(length.toPixelValueForFrame(base, box));
}

bool FrameBox::hasBorderRadius() const
{
    ComputedStyle* style = this->style();
    auto* radii = style ? style->rareRecord<BorderRadii>(RareDataKind::BorderRadii) : nullptr;
    if (!radii)
        return false;
    bool any = false;
    for (const Length& radius : radii->radii) {
        // A calc radius counts as set without being resolved, as there is no box size to resolve
        // it against here.
        if (!radius.isAuto() && (radius.isCalc() || radius.value() != 0))
            any = true;
    }
    // With both sides removed, borderRadii zeroes the four corners, so nothing is left to round.
    if (any && hasFlag(LeftEdgesRemoved))
        return !hasFlag(RightEdgesRemoved);
    return any;
}

void FrameBox::borderRadii(Length radii[8]) const
{
    ComputedStyle* style = this->style();
    auto* record = style ? style->rareRecord<BorderRadii>(RareDataKind::BorderRadii) : nullptr;
    for (int i = 0; i < 8; ++i)
        radii[i] = record ? record->radii[i] : Length(0, Length::Fixed);
    // Corners in the order top-left, top-right, bottom-right, bottom-left.
    if (hasFlag(LeftEdgesRemoved)) {
        // Each corner takes two neighbouring entries, so the left side is 0 and 1 for the top and
        // 6 and 7 for the bottom.
        radii[0] = radii[1] = radii[6] = radii[7] = Length(0, Length::Fixed);
    }
    if (hasFlag(RightEdgesRemoved)) {
        radii[2] = radii[3] = radii[4] = radii[5] = Length(0, Length::Fixed);
    }
}

} // namespace Quendril
