// Flex lines and flexible lengths: the items' flex base sizes through the
// pass's cache, line breaking at their hypothetical main sizes, and the
// distribution of each line's free space by flex-grow or flex-shrink, with
// items frozen at their min and max sizes until none violates them.
#include "core/layout/flex/FlexLayout.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/flex/FlexStyle.h"
#include "core/layout/flex/FrameFlexibleBox.h"

#include <cmath>

namespace Quendril {

// Unity builds join several files: the helpers keep a namespace of their own.
namespace FlexLineHelpers {

    // A factor as layout uses it: negative and non-finite ones count as 0.
    double factor(float value) { return std::isfinite(value) && value > 0 ? value : 0; }

    // Without a style the factors are the initial values of the properties: 0 for growing here, 1
    // for shrinking below.
    double growOf(const FrameBox* item) { return item->style() ? factor(FlexStyle::flexGrow(*item->style())) : 0; }

    double shrinkOf(const FrameBox* item)
    {
        return item->style() ? factor(FlexStyle::flexShrink(*item->style())) : 1;
    }

    double pixels(LayoutUnit value) { return value.raw() / 64.0; }

    // An overflow value of zero counts as visible; any other value counts as clipping.
    bool hasVisibleMainOverflow(const FrameBox* item, bool row) { return !(row ? item->overflowX() : item->overflowY()); }

    bool hasFlexBasisLength(const FrameBox* item)
    {
        return item->style() && FlexStyle::flexBasis(*item->style()).form == FlexBasisData::SetLength;
    }

} // namespace FlexLineHelpers

using namespace FlexLineHelpers;

// The key is the container's content width in raw units, whichever axis that is. A size that
// depends on percentages is stored as conditional, so a row container reuses it only for the same
// kind of pass, layout or measurement.
LayoutUnit FlexLayout::flexBasis(FrameBox* item)
{
    int32_t key = contentWidth().raw();
    LayoutUnit size;
    if (context->cachedFlexSize(item, isRow, key, isForLayout, size))
        return size;
    FrameFlexibleBox::BasisSize measured
        = container->basisSize(*context, availableMainSize, availableCrossSize, item, isForLayout);
    context->storeFlexSize(item, measured.size, measured.percentDependent, isForLayout, key);
    return measured.size;
}

// Fills lines greedily and leaves each item at its hypothetical size, the flex base held within
// min and max. isFlexible later reads that size back from the item, so nothing may resize items in
// between.
void FlexLayout::collectItemsIntoLines()
{
    LayoutUnit used;
    LayoutUnit largestLine;
    std::vector<FrameBox*> items = takeItems();
    // The index moves on only when an item is placed; an item that does not fit goes through the
    // loop again on the new line.
    for (size_t index = 0; index < items.size();) {
        FrameBox* item = items[index];
        FlexLine* line = &lines.back();
        if (isRow)
            container->forgetChangedMinContentWidth(*context, item);
        LayoutUnit basis = flexBasis(item);
        LayoutUnit outer;
        if (isRow) {
            item->resolveBoxModel(*context, availableMainSize);
            item->setContentWidth(item->applyMinMaxWidth(*context, basis, availableMainSize, false));
            outer = outerMainSize(item);
            if (!line->items.empty())
                outer += mainGap;
        } else {
            item->resolveBoxModel(*context, availableCrossSize);
            LayoutUnit height = item->applyMinMaxHeight(
                *context, basis, availableMainSize, item->isContainingBlockHeightDefinite());
            item->setContentHeight(height);
            outer = item->marginBoxHeight();
        }
        // The test on used lets an item wider than the container onto an empty line, which also
        // keeps the retry from looping forever. With 300 px available, a gap of 10 and items of
        // 140, 140 and 100, the first line holds 290 and the third item would make it 400, so it
        // starts a new line.
        if (used.raw() && !isNowrap && used + outer > availableMainSize) {
            line->mainSize = used;
            largestLine = max(largestLine, used);
            lines.emplace_back();
            ++lastLineIndex;
            used = LayoutUnit();
            // Measured again for the new line.
            continue;
        }
        line->items.push_back(item);
        if (isRow) {
            used += outerMainSize(item);
            // The gap belongs to the second and later items of a line, so n items add n - 1 gaps
            // to both used and gapTotal.
            if (line->items.size() >= 2) {
                used += mainGap;
                line->gapTotal += mainGap;
            }
        } else {
            used += item->marginBoxHeight();
        }
        ++index;
    }
    FlexLine& last = lines.back();
    // Happens only when the container has no items, since a new line is opened for an item that is
    // then placed on it. lastLineIndex becomes -1 and loops up to it do nothing.
    if (last.items.empty()) {
        --lastLineIndex;
    } else {
        last.mainSize = used;
        largestLine = max(largestLine, used);
    }
    // A column's height follows from its longest line. An indefinite main size is replaced here,
    // before resolveFlexibleLengths compares the lines with it.
    if (!isRow) {
        container->setHeightFromContent(*context, largestLine);
        if (isIndefinite(availableMainSize))
            availableMainSize = container->contentHeight();
    }
}

// An item that its limits already moved against the direction of flexing is frozen. When growing,
// a base of 100 px with a maximum of 80 gives a hypothetical 80 and is frozen; with a minimum of
// 120 it stays flexible.
bool FlexLayout::isFlexible(FrameBox* item, bool growing)
{
    LayoutUnit hypothetical = contentMainSize(item);
    LayoutUnit basis = flexBasis(item);
    if (growing)
        return growOf(item) > 0 && hypothetical >= basis;
    return shrinkOf(item) > 0 && basis >= hypothetical;
}

// Bases are content sizes, so padding and borders are added to them, while the current size of a
// frozen item already holds them. A base of 100 px with edges of 20 and margins of 10 counts as
// 130. Gaps are left to the caller.
LayoutUnit FlexLayout::sumOuterMainSizes(
    const FlexLine& line, const std::vector<char>& frozen, const std::vector<LayoutUnit>& bases)
{
    LayoutUnit sum;
    for (size_t i = 0; i < line.items.size(); ++i) {
        FrameBox* item = line.items[i];
        LayoutBoxExtent margin = item->margin();
        LayoutUnit margins = isRow ? margin.left + margin.right : margin.top + margin.bottom;
        if (frozen[i]) {
            LayoutUnit outer = mainSizeOf(item) + margins;
            if (outer.raw() > 0)
                sum += outer;
        } else {
            LayoutUnit edges = isRow ? horizontalEdges(item) : verticalEdges(item);
            sum += bases[i] + edges + margins;
        }
    }
    return sum;
}

void FlexLayout::resolveFlexibleLengths()
{
    // With a line clamp the items keep their hypothetical sizes.
    if (container->lineClamp())
        return;
    int32_t key = contentWidth().raw();
    for (int64_t lineIndex = 0; lineIndex <= lastLineIndex; ++lineIndex) {
        FlexLine& line = lines[lineIndex];
        // A line that fits exactly has nothing to share out. Otherwise the hypothetical sizes
        // alone decide between growing and shrinking, and the direction holds for all rounds of
        // the line.
        if (line.mainSize == availableMainSize)
            continue;
        bool growing = line.mainSize < availableMainSize;
        size_t count = line.items.size();
        // The bases as the line starts: flexing an item drops its cached
        // base, which must not be measured again in the middle of the line.
        std::vector<LayoutUnit> bases(count);
        for (size_t i = 0; i < count; ++i)
            bases[i] = flexBasis(line.items[i]);
        std::vector<char> frozen(count, 0);
        bool allFrozen = true;
        for (size_t i = 0; i < count; ++i) {
            frozen[i] = !isFlexible(line.items[i], growing);
            allFrozen &= static_cast<bool>(frozen[i]);
        }
        LayoutUnit gaps = isRow ? line.gapTotal : LayoutUnit();
        LayoutUnit freeSpace = availableMainSize - sumOuterMainSizes(line, frozen, bases) - gaps;
        if (freeSpace.raw() < 0 && count) {
            bool anyClipping = false;
            bool anyBasisLength = false;
            for (FrameBox* item : line.items) {
                anyClipping |= !hasVisibleMainOverflow(item, isRow);
                anyBasisLength |= hasFlexBasisLength(item);
            }
            // When the line overflows, items with visible overflow are frozen so that the clipping
            // ones take up the shrinking. One flex basis given as a length switches this off for
            // the whole line.
            if (anyClipping && !anyBasisLength) {
                for (size_t i = 0; i < count; ++i)
                    frozen[i] |= hasVisibleMainOverflow(line.items[i], isRow);
            }
        }
        if (allFrozen)
            continue;

        std::vector<char> violation(count, 0);
        // Every round freezes at least one item.
        for (size_t round = 0; round <= count; ++round) {
            double sumFactors = 0;
            double scaledPixels = 0;
            for (size_t i = 0; i < count; ++i) {
                if (frozen[i])
                    continue;
                FrameBox* item = line.items[i];
                if (growing) {
                    sumFactors += growOf(item);
                } else {
                    sumFactors += shrinkOf(item);
                    // Summed as doubles and converted once, so that large products do not saturate
                    // one by one.
                    scaledPixels += pixels(bases[i]) * shrinkOf(item);
                }
            }
            LayoutUnit scaledSum = FlexLayout::fromPixels(scaledPixels);
            // Factors that add up to less than 1 hand out only that part of the space: with 200 px
            // free and a single item of flex-grow 0.5, freeSpace becomes 100 and the item's share
            // of it is 1. The comparison makes sure the space only moves towards zero.
            if (sumFactors < 1) {
                LayoutUnit candidate = FlexLayout::fromPixels(pixels(freeSpace) * sumFactors);
                if (freeSpace.raw() > 0 ? candidate < freeSpace : candidate > freeSpace)
                    freeSpace = candidate;
            }
            // Also ends the line when the overflow step above froze the last flexible items, as no
            // factor is left.
            if (!freeSpace.raw() || !(sumFactors > 0))
                break;
            LayoutUnit sumTargets;
            LayoutUnit sumResults;
            for (size_t i = 0; i < count; ++i) {
                if (frozen[i])
                    continue;
                FrameBox* item = line.items[i];
                LayoutUnit base = bases[i];
                double share;
                if (growing) {
                    share = growOf(item) / sumFactors;
                } else {
                    // Shrinking is weighted by base size: bases of 300 and 100 px with equal
                    // factors and -80 px free lose 60 and 20. When the weighted sum is zero the
                    // plain factors are used, which avoids a division by zero.
                    share = scaledSum.raw() ? shrinkOf(item) * base.raw() / scaledSum.raw()
                                            : shrinkOf(item) / sumFactors;
                }
                // The share stays in 1/64 px: rounding every target up to a
                // whole pixel would make items overflow their line.
                LayoutUnit target = base + FlexLayout::fromPixels(pixels(freeSpace) * share);
                LayoutUnit result;
                if (isRow) {
                    result = item->applyMinMaxWidth(*context, target, availableMainSize, false);
                    item->setContentWidth(result);
                } else {
                    result = item->applyMinMaxHeight(*context, target, availableMainSize, true);
                    item->setContentHeight(result);
                }
                if (result != base)
                    context->forgetFlexSizes(item, key);
                // 2 marks an item held down by its maximum, 1 an item pushed up by its minimum.
                violation[i] = result < target ? 2 : result > target ? 1 : 0;
                sumTargets += target;
                sumResults += result;
            }
            // Equal totals mean the line is settled, even if single violations cancel out: targets
            // of 100 and 100 that became 120 and 80 still fill it.
            if (sumResults == sumTargets)
                break;
            // Only the side that outweighs is frozen. Take 300 px, three items with base 0 and
            // flex-grow 1, the first limited to 50: the targets are 100 each, the results add up
            // to 250, and the first item is frozen at 50. The next round shares 250 px and gives
            // the others 125 each.
            char freezing = sumResults > sumTargets ? 1 : 2;
            bool everyFrozen = true;
            for (size_t i = 0; i < count; ++i) {
                if (!frozen[i] && violation[i] == freezing)
                    frozen[i] = 1;
                everyFrozen &= static_cast<bool>(frozen[i]);
            }
            if (everyFrozen)
                break;
            // Items still flexible count with their bases again, not with this round's result, so
            // each round starts its distribution afresh.
            freeSpace = availableMainSize - sumOuterMainSizes(line, frozen, bases) - gaps;
        }
    }
}

} // namespace Quendril
