// Padding, border widths and margins from the style into the box's record;
// the min and max constraints of widths and heights; the fitting of border
// radii into a box.
#include "core/layout/FrameBox.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/PreferredWidth.h"
#include "core/layout/flex/FrameFlexibleBox.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"

namespace Quendril {

namespace {

    // An unset length, such as an auto margin, becomes zero. A fixed length does not depend on
    // base; everything else is resolved against it.
    LayoutUnit resolveSide(const FrameBox* box, const Length& length, LayoutUnit base)
    {
        if (!isLengthSet(length))
            return LayoutUnit();
        if (length.isFixed())
            return LayoutUnit::fromFloat(length.value());
        return LayoutUnit::fromFloat(length.toPixelValueForFrame(base, box));
    }

    // True for lengths that need a base to resolve: percentages and calc() expressions containing
    // one. The height code uses it too, for a base that is not definite.
    bool ignoredWhenIntrinsic(const Length& length)
    {
        return length.isPercent() || (length.isCalc() && !length.isPercentFreeCalc());
    }

    // Null covers a missing style, a missing entry and an unset length alike, so callers need one
    // test only. The pointer leads into the style's own entry and must not be used after that
    // entry is gone.
    const Length* findLength(const ComputedStyle* style, RareDataKind kind)
    {
        if (!style)
            return nullptr;
        const ComputedStyleRareDataEntry* entry = style->findRareData(kind);
        if (!entry || !isLengthSet(entry->payload))
            return nullptr;
        return &entry->payload;
    }

} // namespace

// Answers whether the margins can be known without a containing block width. On false, result may
// already hold the sides handled before the one that failed, so it should be used only on true.
bool FrameBox::fixedMarginsFromStyle(LayoutBoxExtent& result) const
{
    ComputedStyle* style = this->style();
    auto* marginGroup = style ? style->rareRecord<MarginBox>(RareDataKind::Margin) : nullptr;
    result = LayoutBoxExtent();
    if (!marginGroup)
        return true;
    LayoutUnit* sides[4] = {};
    // A removed edge gets a null slot and is skipped before its length is examined, so a
    // percentage there does not make the call fail. Its margin stays zero.
    sides[BoxLengths::Left] = hasFlag(LeftEdgesRemoved) ? nullptr : &result.left;
    sides[BoxLengths::Top] = &result.top;
    sides[BoxLengths::Right] = hasFlag(RightEdgesRemoved) ? nullptr : &result.right;
    sides[BoxLengths::Bottom] = &result.bottom;
    for (int i = 0; i < 4; ++i) {
        const Length& length = marginGroup->sides[i];
        if (!sides[i] || !isLengthSet(length))
            continue;
        // A percentage or calc() margin needs a base that this method does not have. Auto margins
        // were skipped above and count as zero.
        if (!length.isFixed())
            return false;
        *sides[i] = resolveSide(this, length, LayoutUnit());
    }
    return true;
}

// Stores padding, border and margin in the box, which the min/max methods and the auto margin
// resolution read later, so it has to run before them. One base serves all four sides, so a top
// padding of 10% with base 300 is 30.
void FrameBox::resolveBoxModel(LayoutContext&, LayoutUnit base)
{
    ComputedStyle* style = this->style();
    auto* paddingGroup = style ? style->rareRecord<PaddingBox>(RareDataKind::Padding) : nullptr;
    auto* marginGroup = style ? style->rareRecord<MarginBox>(RareDataKind::Margin) : nullptr;
    auto* borderGroup = style ? style->rareRecord<BorderData>(RareDataKind::Border) : nullptr;
    bool leftRemoved = hasFlag(LeftEdgesRemoved);
    bool rightRemoved = hasFlag(RightEdgesRemoved);

    // Shared by padding, border and margin so that removed left and right edges are zero in all
    // three. A null array, for a group absent from the style, gives zero on each side.
    auto sides = [&](const Length* lengths) {
        LayoutBoxExtent result;
        if (!lengths)
            return result;
        result.left = leftRemoved ? LayoutUnit() : resolveSide(this, lengths[BoxLengths::Left], base);
        result.top = resolveSide(this, lengths[BoxLengths::Top], base);
        result.right = rightRemoved ? LayoutUnit() : resolveSide(this, lengths[BoxLengths::Right], base);
        result.bottom = resolveSide(this, lengths[BoxLengths::Bottom], base);
        return result;
    };

    // Read before setPadding overwrites it, because the change flags compare old with new.
    LayoutBoxExtent oldPadding = padding();
    LayoutBoxExtent newPadding = sides(paddingGroup ? paddingGroup->sides : nullptr);
    setPadding(newPadding);
    // Only the sum of the two sides is compared: going from 10 and 20 to 20 and 10 leaves the flag
    // clear. The flag is written on each call, so a change noted earlier does not linger.
    setFlag(HorizontalPaddingChanged,
        (newPadding.left + newPadding.right) != (oldPadding.left + oldPadding.right));
    setFlag(VerticalPaddingChanged,
        (newPadding.top + newPadding.bottom) != (oldPadding.top + oldPadding.bottom));

    LayoutBoxExtent borders;
    if (borderGroup) {
        // A side whose style is none or hidden has no width.
        Length widths[4];
        for (int i = 0; i < 4; ++i) {
            if (borderGroup->sides[i].takesRoom())
                widths[i] = borderGroup->sides[i].width;
            else
                widths[i] = Length(0, Length::Fixed);
        }
        borders = sides(widths);
    }
    setBorder(borders);
    // Auto margins are stored as zero here; resolveHorizontalAutoMargins and
    // resolveVerticalAutoMargins find them again through isMarginAuto and give them their share of
    // the room.
    setMargin(sides(marginGroup ? marginGroup->sides : nullptr));
}

// Takes and returns a content-box width, and reads padding and border from the box, so
// resolveBoxModel must have run. With intrinsic set, limits that depend on a percentage are
// ignored and no automatic flex minimum applies.
LayoutUnit FrameBox::applyMinMaxWidth(LayoutContext& context, LayoutUnit width, LayoutUnit base, bool intrinsic)
{
    ComputedStyle* style = this->style();
    bool borderBox = style && style->boxSizing();
    LayoutBoxExtent pad = padding();
    LayoutBoxExtent bor = border();
    // Converts a limit from the style to content-box terms. With border-box sizing, a limit of 100
    // with 10 of padding and 1 of border per side gives 78; a limit smaller than the edges gives
    // zero, not a negative width.
    auto toContent = [&](LayoutUnit value) {
        if (!borderBox)
            return value;
        return max(LayoutUnit(), value - (pad.left + pad.right) - (bor.left + bor.right));
    };
    // A min-width larger than the max-width wins: the maximum clamps no
    // lower than the minimum.
    LayoutUnit floor;
    const Length* minWidth = findLength(style, RareDataKind::MinWidth);
    if (minWidth) {
        if (!(intrinsic && ignoredWhenIntrinsic(*minWidth))) {
            LayoutUnit minimum = toContent(LayoutUnit::fromFloat(minWidth->toPixelValueForFrame(base, this)));
            if (width < minimum)
                return minimum;
            // Kept for the maximum below: with a minimum of 300, a maximum of 200 and a width of
            // 400, the result is max(200, 300) = 300.
            floor = minimum;
        }
    } else if (hasFlag(IsFlexItem) && !intrinsic && parent() && parent()->isFrameFlexibleBox()
        && !overflowX() && style && static_cast<FrameBox*>(parent())->isRowDirection()) {
        // The automatic minimum of a row flex item: its min-content width,
        // capped by a set width.
        LayoutUnit cap = LayoutUnit::fromRaw(LayoutUnit::kMaxWholePixels);
        // Without a set width the cap keeps its largest value and the min-content width alone
        // decides. Replaced items are not capped by their set width here.
        Length specified = style->rareLength(RareDataKind::Width);
        if (!isFrameReplaced() && isLengthSet(specified))
            cap = toContent(LayoutUnit::fromFloat(specified.toPixelValueForFrame(base, this)));
        LayoutBoxExtent mar = margin();
        LayoutUnit edges = (pad.left + pad.right) + ((bor.left + bor.right) + (mar.left + mar.right));
        // The content's widths change only with the content: one measured
        // in an earlier pass holds while nothing in the item changed (see
        // FrameFlexibleBox::keptMinContentWidth).
        LayoutUnit available = max(LayoutUnit(), base - edges);
        auto* container = static_cast<FrameFlexibleBox*>(parent());
        LayoutUnit minContent;
        // On a hit the container fills in minContent and the measuring is skipped. The lookup
        // includes the available width as well as the item.
        if (!container->keptMinContentWidth(this, available, minContent)) {
            std::vector<RecordedPreferredWidths> measured;
            // Recording is redirected to the local list for this one measurement, and the previous
            // target is put back right after it. Without that, the context would go on holding a
            // pointer to a vector that ends with this block.
            std::vector<RecordedPreferredWidths>* outer = context.setPreferredWidthRecording(&measured);
            ComputePreferredWidthContext measure(context, this, available);
            measure.computeWithCache();
            context.setPreferredWidthRecording(outer);
            minContent = measure.minPreferredWidth;
            // The recorded widths are handed over with the result, so the container can store both
            // for a later pass.
            container->keepMinContentWidth(this, available, minContent, measured);
        }
        LayoutUnit automatic = min(minContent, cap);
        if (automatic.raw() != LayoutUnit::kMaxWholePixels && automatic > width)
            return automatic;
    }
    const Length* maxWidth = findLength(style, RareDataKind::MaxWidth);
    if (maxWidth) {
        if (intrinsic && ignoredWhenIntrinsic(*maxWidth))
            return width;
        LayoutUnit maximum = toContent(LayoutUnit::fromFloat(maxWidth->toPixelValueForFrame(base, this)));
        // A negative maximum is no limit. Otherwise the width is cut to the maximum, but not below
        // the floor set by min-width.
        if (maximum.raw() >= 0 && maximum < width)
            return max(maximum, floor);
    }
    return width;
}

// Works on content-box heights, as applyMinMaxWidth does on widths. baseDefinite tells whether
// base can be used for percentages; fixed limits apply either way.
LayoutUnit FrameBox::applyMinMaxHeight(LayoutContext& context, LayoutUnit height, LayoutUnit base, bool baseDefinite)
{
    ComputedStyle* style = this->style();
    bool borderBox = style && style->boxSizing();
    LayoutBoxExtent pad = padding();
    LayoutBoxExtent bor = border();
    auto toContent = [&](LayoutUnit value) {
        if (!borderBox)
            return value;
        return max(LayoutUnit(), value - (pad.top + pad.bottom) - (bor.top + bor.bottom));
    };
    // As for widths, a min-height larger than the max-height wins.
    LayoutUnit floor;
    if (const Length* minHeight = findLength(style, RareDataKind::MinHeight)) {
        if (ignoredWhenIntrinsic(*minHeight) && !baseDefinite)
            return height;
        LayoutUnit minimum = toContent(LayoutUnit::fromFloat(minHeight->toPixelValueForFrame(base, this)));
        if (height < minimum)
            return minimum;
        floor = minimum;
    } else if (hasFlag(IsFlexItem) && parent() && parent()->isFrameFlexibleBox() && !overflowY()
        && !static_cast<FrameFlexibleBox*>(parent())->excludesFromAutomaticMinimumHeight(this)) {
        // The automatic minimum of a column flex item: its content, up to
        // its first line or definite height; a replaced item's content is
        // its size as measured (from its specified size or ratio).
        LayoutUnit reach = contentHeight();
        // reach starts as the content height, so for a replaced item, where the lookup is not
        // called, the minimum is the whole content height. For others the lookup may lower it:
        // content of 200 and a reach of 20 give a minimum of 20.
        if (isFrameReplaced() || context.lookupFirstLineOrDefiniteHeight(this, reach)) {
            LayoutUnit automatic = min(contentHeight(), reach);
            if (automatic.raw() != LayoutUnit::kMaxWholePixels && height < automatic)
                return automatic;
        }
    }
    if (const Length* maxHeight = findLength(style, RareDataKind::MaxHeight)) {
        // A percentage maximum of an indefinite height sets no limit, so the height passes through
        // unchanged.
        if (ignoredWhenIntrinsic(*maxHeight) && !baseDefinite)
            return height;
        LayoutUnit maximum = toContent(LayoutUnit::fromFloat(maxHeight->toPixelValueForFrame(base, this)));
        if (maximum.raw() >= 0 && maximum < height)
            return max(maximum, floor);
    }
    return height;
}

// Scales the radii in place. Each corner has two entries, the horizontal radius at the even index
// and the vertical at the odd one, in the order top left, top right, bottom right, bottom left.
void fitBorderRadii(const LayoutRect& rect, float r[8])
{
    float width = static_cast<float>(rect.width.raw()) * 0.015625f;
    float height = static_cast<float>(rect.height.raw()) * 0.015625f;
    // Top, right, bottom, left: whenever a side's pair overflows it, every
    // radius shrinks by that side's factor.
    auto fit = [r](int first, int second, float edge) {
        float sum = r[first] + r[second];
        // The second test keeps the division from running with a zero sum, which could otherwise
        // happen if the edge were negative.
        if (sum > edge && sum > 0) {
            float factor = edge / sum;
            for (int i = 0; i < 8; ++i)
                r[i] *= factor;
        }
    };
    // The sides are fitted in turn, each seeing the radii already shrunk by earlier ones. In a box
    // of 100 by 40 with all radii 30, the top fits, the right side needs 60 and scales everything
    // by 40/60 to 20, and the bottom and left then fit.
    fit(0, 2, width);
    fit(3, 5, height);
    fit(4, 6, width);
    fit(7, 1, height);
}

} // namespace Quendril
