// The flexible box frame: its layout entry (the main axis, then the cross
// axis, then the children that take no part in the flex flow), its damage
// test and its line-clamp queries. The passes themselves are FlexLayout's.
#include "core/layout/flex/FrameFlexibleBox.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/flex/FlexLayout.h"
#include "core/style/ComputedStyle.h"

#include <algorithm>
#include <vector>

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

bool FrameFlexibleBox::keptMinContentWidth(const FrameBox* item, LayoutUnit available, LayoutUnit& width) const
{
    for (const KeptMinContentWidth& kept : m_keptMinContentWidths) {
        if (kept.item == item && kept.available == available) {
            width = kept.width;
            return true;
        }
    }
    return false;
}

void FrameFlexibleBox::forgetChangedMinContentWidth(LayoutContext& context, const FrameBox* item)
{
    for (KeptMinContentWidth& kept : m_keptMinContentWidths) {
        if (kept.item != item)
            continue;
        std::vector<const Frame*> unchanged;
        if (item->collectUnchangedBoxes(context, unchanged))
            continue;
        // The item is measured again in this pass; what its unchanged
        // boxes measured last time holds, as long as the pass lasts.
        std::sort(unchanged.begin(), unchanged.end());
        for (const RecordedPreferredWidths& recorded : kept.measured) {
            const Frame* box = recorded.key.box;
            if (std::binary_search(unchanged.begin(), unchanged.end(), box))
                context.storePreferredWidths(recorded.key, recorded.widths);
        }
        kept = KeptMinContentWidth();
    }
}

void FrameFlexibleBox::keepMinContentWidth(const FrameBox* item, LayoutUnit available, LayoutUnit width,
    const std::vector<RecordedPreferredWidths>& measured)
{
    // The item's earlier entry and those of boxes that are no longer
    // items here go first (an entry holds its box alive).
    size_t count = 0;
    for (const KeptMinContentWidth& kept : m_keptMinContentWidths) {
        if (kept.item && kept.item != item && kept.item->parent() == this)
            m_keptMinContentWidths[count++] = kept;
    }
    if (count == kKeptMinContentWidths) {
        std::copy(m_keptMinContentWidths + 1, m_keptMinContentWidths + count, m_keptMinContentWidths);
        --count;
    }
    KeptMinContentWidth& kept = m_keptMinContentWidths[count++];
    kept = { item, available, width, GCVector<RecordedPreferredWidths>() };
    kept.measured.reserve(measured.size());
    for (const RecordedPreferredWidths& recorded : measured)
        kept.measured.append(recorded);
    for (; count < kKeptMinContentWidths; ++count)
        m_keptMinContentWidths[count] = KeptMinContentWidth();
}

bool FrameFlexibleBox::isLayoutDamaged(LayoutContext& context, LayoutWantToResolve want, const Frame* block) const
{
    return hasDamagedItems(context, want, block, IsFlexItem);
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

} // namespace Quendril
