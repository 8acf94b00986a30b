// The flexible box frame: its layout entry (the main axis, then the cross
// axis, then the children that take no part in the flex flow), its damage
// test and its line-clamp queries. The passes themselves are FlexLayout's.
#include "core/layout/flex/FrameFlexibleBox.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/flex/FlexLayout.h"
#include "core/style/ComputedStyle.h"

namespace Quendril {

void FrameFlexibleBox::layoutFlex(LayoutContext& context)
{
    FlexLayout flex(context, this, contentWidth(), true);
    flex.layoutMainAxis();
    // A column container measured for an outer container's flex base size
    // has its height after the main axis; a row container needs the cross
    // axis for it.
    if (!context.hasFlag(LayoutContext::MeasuringOnly) || flex.isRow)
        flex.layoutCrossAxis();
    LayoutBoxExtent padding = this->padding();
    LayoutBoxExtent border = this->border();
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameBox())
            continue;
        auto* box = static_cast<FrameBox*>(child);
        if (!box->hasFlag(IsFlexItem)) {
            // White space and the holders of positioned children: laid out
            // on their own at the start of the content box.
            box->setX(border.left + padding.left);
            box->setY(border.top + padding.top);
            box->layout(context, ResolveWidthAndHeight);
        } else if (isLineClampTarget(box)) {
            applyLineClampEllipsis(context, box);
        }
    }
}

bool FrameFlexibleBox::isLayoutDamaged(LayoutContext& context, LayoutWantToResolve want, const Frame* block) const
{
    if (needsLayout(context, want, block))
        return true;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->hasFlag(IsFlexItem) && child->hasFlag(NeedsLayout))
            return true;
    }
    return false;
}

int32_t FrameFlexibleBox::lineClamp() const
{
    const ComputedStyle* own = style();
    if (!own)
        return 0;
    bool legacy = own->display() == ComputedStyle::WebkitBox || own->display() == ComputedStyle::WebkitInlineBox;
    bool column = legacy ? own->boxOrient() == 1 : own->flexDirection() == 2;
    if (!column)
        return 0;
    const ComputedStyleRareDataEntry* entry = own->findRareData(RareDataKind::LineClamp);
    int32_t lines = entry ? static_cast<int32_t>(static_cast<uint32_t>(entry->payload.payloadWord())) : 0;
    // Only a positive count clamps.
    return lines > 0 ? lines : 0;
}

bool FrameFlexibleBox::isLineClampTarget(const Frame* child) const
{
    if (!lineClamp() || !child->hasFlag(IsFlexItem) || child->isFrameReplaced())
        return false;
    const ComputedStyle* own = child->style();
    return !own || own->rareLength(RareDataKind::Height).type() != Length::Fixed;
}

bool FrameFlexibleBox::excludesFromAutomaticMinimumHeight(const FrameBox* item) const
{
    // A clamped item is as tall as its first lines.
    return !isColumnDirection() || !item->hasFlag(IsFlexItem) || isLineClampTarget(item);
}

void FrameFlexibleBox::setHeightFromContent(LayoutContext& context, LayoutUnit contentHeight)
{
    if (isAbsolutelyPositioned())
        computeAbsolutelyPositionedHeight(context, containingBlock(this), contentHeight);
    else
        computeInFlowHeight(context, contentHeight);
}

} // namespace Quendril
