// The preferred widths of a flexible box. A set width gives both. A column
// container takes the widest contributions of its items. A row container
// sizes every item from its flex base size, moved by the largest flex
// fraction any item wants (what its max-content contribution asks of its
// flex-grow, or of its flex-shrink times its base), and adds the items up
// with their edges and the gaps between them.
#include "core/layout/flex/FrameFlexibleBox.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/PreferredWidth.h"
#include "core/layout/flex/FlexLayout.h"
#include "core/layout/flex/FlexStyle.h"

#include <cmath>

namespace Quendril {

// Unity builds join several files: the helpers keep a namespace of their own.
namespace FlexPreferredWidthHelpers {

    // Whether the item's left and right margins and paddings resolve
    // without a base.
    bool hasWidthFreeEdges(const ComputedStyle& style)
    {
        auto* padding = style.rareRecord<PaddingBox>(RareDataKind::Padding);
        auto* margin = style.rareRecord<MarginBox>(RareDataKind::Margin);
        for (int side : { BoxLengths::Left, BoxLengths::Right }) {
            if (padding && !isLengthDefiniteWithoutBase(padding->sides[side]))
                return false;
            if (margin && !margin->sides[side].isAuto() && !isLengthDefiniteWithoutBase(margin->sides[side]))
                return false;
        }
        return true;
    }

} // namespace FlexPreferredWidthHelpers

using namespace FlexPreferredWidthHelpers;

bool FrameFlexibleBox::basisHoldsAtNarrowerWidths(
    LayoutContext& context, FrameBox* item, LayoutUnit width, LayoutUnit& needed) const
{
    ComputedStyle* style = item->style();
    if (!style || !item->isFrameBlockBox() || item->isFrameReplaced() || isLineClampTarget(item)
        || !hasWidthFreeEdges(*style))
        return false;
    FlexBasisData basis = FlexStyle::flexBasis(*style);
    if (basis.form == FlexBasisData::SetLength && !basis.length.isAuto())
        return isLengthDefiniteWithoutBase(basis.length);
    Length ownWidth = style->rareLength(RareDataKind::Width);
    if (basis.form != FlexBasisData::Content && isLengthDefiniteWithoutBase(ownWidth))
        return true;
    // Measured by its content, shrinking to fit the container's width
    // (unlimited when it may not shrink): the measurement's own answer
    // tells.
    bool unlimited = FlexStyle::hasFlexShrink(*style) && !FlexStyle::flexShrink(*style);
    PreferredWidthKey key { unlimited ? LayoutUnit::kMaxWholePixels : width.raw(), item, true };
    PreferredWidths widths;
    if (!context.cachedPreferredWidths(key, widths) || widths.dependsOnAvailableWidth)
        return false;
    if (!unlimited)
        needed = max(needed, max(widths.neededWidth, widths.maxPreferredWidth));
    return true;
}

void FrameFlexibleBox::computePreferredWidth(ComputePreferredWidthContext& context)
{
    if (!hasInlineContent())
        return;
    LayoutContext& layoutContext = context.layoutContext;
    FrameBox* block = containingBlock(this);
    PreferredWidthBoxModelSnapshot snapshot(this);
    resolveBoxModel(layoutContext, block && block != this ? block->contentWidth() : LayoutUnit());
    if (addSpecifiedPreferredWidth(context)) {
        context.applyMinMaxConstraint();
        return;
    }

    FlexLayout flex(layoutContext, this, context.availableWidth, false);
    std::vector<FrameBox*> items = flex.takeItems();
    if (!flex.isRow) {
        LayoutUnit widest;
        for (FrameBox* item : items) {
            PreferredWidthContribution contribution = context.childContribution(item);
            widest = max(widest, contribution.max);
            context.minPreferredWidth = max(context.minPreferredWidth, contribution.min);
        }
        context.maxPreferredWidth = max(context.maxPreferredWidth, widest);
        context.applyMinMaxConstraint();
        return;
    }

    // Pixels per unit of flex factor.
    float growFraction = 0;
    float shrinkFraction = 0;
    // A percentage gap or an item measured against the width offered makes
    // the answer hold for this width only.
    ComputedStyle* style = this->style();
    Length gap = style ? FlexStyle::columnGap(*style) : Length();
    bool holdsAtNarrowerWidths = !isLengthSet(gap) || isLengthDefiniteWithoutBase(gap);
    LayoutUnit needed;
    for (FrameBox* item : items) {
        ComputedStyle* own = item->style();
        float grow = own ? FlexStyle::flexGrow(*own) : 0;
        float shrink = own ? FlexStyle::flexShrink(*own) : 1;
        LayoutUnit edges = ComputePreferredWidthContext::horizontalEdgesWidth(item);
        LayoutUnit basis = flex.flexBasis(item);
        if (holdsAtNarrowerWidths)
            holdsAtNarrowerWidths = basisHoldsAtNarrowerWidths(layoutContext, item, context.availableWidth, needed);
        LayoutUnit hypothetical = edges + basis;
        LayoutUnit contribution = context.childContribution(item).max;
        Length itemWidth = own ? own->rareLength(RareDataKind::Width) : Length();
        if (isLengthDefiniteWithoutBase(itemWidth))
            contribution = max(contribution, LayoutUnit::fromFloat(itemWidth.toPixelValueForFrame(LayoutUnit(), item)));
        if (grow != 0 && basis < contribution)
            contribution = basis;
        if (own && FlexStyle::hasFlexShrink(*own) && shrink == 0 && contribution < basis)
            contribution = basis;
        contribution = item->applyMinMaxWidth(layoutContext, contribution, LayoutUnit(), true);
        LayoutUnit difference = contribution - hypothetical;
        if (difference.raw() > 0 && grow > 0)
            growFraction = std::fmax(growFraction, std::floor(difference.toFloat() / grow));
        else if (difference.raw() < 0 && shrink > 0 && basis.raw() > 0)
            shrinkFraction = std::fmax(shrinkFraction, std::floor((-difference).toFloat() / (basis.toFloat() * shrink)));
    }

    LayoutUnit sumMax;
    LayoutUnit sumMin;
    LayoutUnit largestMin;
    for (FrameBox* item : items) {
        ComputedStyle* own = item->style();
        float grow = own ? FlexStyle::flexGrow(*own) : 0;
        float shrink = own ? FlexStyle::flexShrink(*own) : 1;
        LayoutUnit basis = flex.flexBasis(item);
        LayoutUnit size = basis;
        if (shrinkFraction < growFraction)
            size = basis + LayoutUnit::fromFloat(grow * growFraction);
        else if (shrinkFraction > growFraction)
            size = basis - LayoutUnit::fromFloat(basis.toFloat() * shrink * shrinkFraction);
        size = item->applyMinMaxWidth(layoutContext, size, LayoutUnit(), true);
        sumMax += size + ComputePreferredWidthContext::horizontalEdgesWidth(item);
        LayoutUnit minimum = context.childContribution(item).min;
        sumMin += minimum;
        largestMin = max(largestMin, minimum);
    }
    // The gaps between the items take room on every line of one.
    if (items.size() > 1) {
        LayoutUnit gaps;
        for (size_t i = 1; i < items.size(); ++i)
            gaps += flex.mainGap;
        sumMax += gaps;
        sumMin += gaps;
    }

    LayoutUnit available = context.availableWidth;
    if (available < sumMax || !holdsAtNarrowerWidths)
        context.dependsOnAvailableWidth = true;
    else
        context.neededWidth = max(context.neededWidth, max(needed, sumMax));
    if (available < sumMax) {
        if (largestMin <= available && largestMin < sumMin)
            sumMin = largestMin;
        if (flex.isNowrap) {
            context.minPreferredWidth = max(context.minPreferredWidth, sumMin);
            context.maxPreferredWidth = max(context.maxPreferredWidth, available);
        } else {
            LayoutUnit both = available < largestMin ? largestMin : available;
            context.minPreferredWidth = max(context.minPreferredWidth, both);
            context.maxPreferredWidth = max(context.maxPreferredWidth, both);
        }
    } else {
        context.maxPreferredWidth = max(context.maxPreferredWidth, sumMax);
        context.minPreferredWidth = max(context.minPreferredWidth, sumMin);
    }
    context.applyMinMaxConstraint();
}

} // namespace Quendril
