// The parts of the layout context that flexible box layout fills: the flex
// base sizes of the pass, the first-baseline requests of items, the first
// line or definite height below a box, and the reused item layouts.
#include "core/layout/LayoutContext.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/flex/FlexItemLayoutCache.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/layout/replaced/FrameReplaced.h"
#include "core/style/ComputedStyle.h"

#include <algorithm>

namespace Quendril {

// An unconditional entry answers every caller with the same key. A conditional one needs
// hasCondition and an equal condition; flexBasis passes isRow and isForLayout, so in a column
// container a percent-dependent size never matches and is measured again. On a miss size is left
// untouched.
bool LayoutContext::cachedFlexSize(
    const FrameBox* box, bool hasCondition, int32_t key, bool condition, LayoutUnit& size) const
{
    auto found = m_flexItemSizeCache.find(box);
    if (found == m_flexItemSizeCache.end())
        return false;
    for (const FlexSizeEntry& entry : found->second) {
        if (entry.key == key && (!entry.conditional || (hasCondition && entry.condition == condition))) {
            size = entry.size;
            return true;
        }
    }
    return false;
}

// Appends without looking for an older entry. Lookup takes the first match, so a size should be
// stored only after a miss or after forgetFlexSizes.
void LayoutContext::storeFlexSize(const FrameBox* box, LayoutUnit size, bool conditional, bool condition, int32_t key)
{
    m_flexItemSizeCache[box].push_back({ size, conditional, condition, key });
}

// Sizes stored under other keys, that is for other container widths, survive. A list left empty
// simply counts as a miss.
void LayoutContext::forgetFlexSizes(const FrameBox* box, int32_t key)
{
    auto found = m_flexItemSizeCache.find(box);
    if (found == m_flexItemSizeCache.end())
        return;
    // The map's iterators give const access through second; value() is the way to change an entry
    // in place.
    std::vector<FlexSizeEntry>& entries = found.value();
    entries.erase(std::remove_if(entries.begin(), entries.end(), [key](const FlexSizeEntry& entry) { return entry.key == key; }),
        entries.end());
}

// The record is erased before it is checked, so it can be taken once at most, even when the answer
// is false.
bool LayoutContext::takeItemFirstLine(const FrameBox* box, LineBox*& line, LayoutUnit& baseline)
{
    auto& lines = currentEntry().registries->itemFirstLines;
    auto found = lines.find(box);
    if (found == lines.end())
        return false;
    ItemFirstLine record = found->second;
    lines.erase(found);
    // The block may have fewer lines now than when the record was made, so the index is checked
    // again.
    if (!record.block || record.lineIndex >= record.block->lineBoxCount())
        return false;
    line = record.block->lineBoxAt(record.lineIndex);
    baseline = record.baseline;
    return line;
}

// Takes the lowest bottom edge among the candidates, measured from root, not the first one met. A
// box 10 px down with a height of 50 px gives 60, and a first line ending at 30 does not lower
// that.
bool LayoutContext::lookupFirstLineOrDefiniteHeight(FrameBox* root, LayoutUnit& value)
{
    value = LayoutUnit();
    bool found = false;
    root->iterateChildBoxes([&](FrameBox* box) {
        if (box->isAbsolutelyPositioned())
            return false;
        ComputedStyle* style = box->style();
        Length height = style ? style->rareLength(RareDataKind::Height) : Length();
        // The height set on root itself does not count, only those of the boxes below it.
        if (box != root && isLengthDefiniteWithoutBase(height)) {
            LayoutUnit own = LayoutUnit::fromFloat(height.toPixelValueForFrame(LayoutUnit(), box));
            if (hasBorderBoxSizing(box))
                own = max(LayoutUnit(), own - verticalEdges(box));
            value = max(value, sumYUpTo(box, root) + own);
            found = true;
        }
        if (FrameReplaced* replaced = FrameReplaced::from(box)) {
            IntrinsicSize intrinsic = replaced->intrinsicSize();
            // A replaced box without an intrinsic size adds only its offset, yet still counts as
            // found.
            value = max(value, sumYUpTo(box, root) + (intrinsic.hasSize ? intrinsic.height : LayoutUnit()));
            found = true;
            return false;
        }
        if (!box->isFrameBlockBox())
            return true;
        auto* block = static_cast<FrameBlockBox*>(box);
        if (block->lineBoxCount()) {
            LineBox* first = block->lineBoxAt(0);
            value = max(value, sumYUpTo(first, root) + first->height());
            found = true;
        }
        return true;
    });
    return found;
}

// Created on first use and then shared by the whole context, so a nested container's layouts can
// clear the states of items in the containers around it.
FlexItemLayoutCache& LayoutContext::flexItemLayouts()
{
    if (!m_flexItemLayouts)
        m_flexItemLayouts = std::make_unique<FlexItemLayoutCache>();
    return *m_flexItemLayouts;
}

} // namespace Quendril
