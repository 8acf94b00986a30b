// Track sizing: a short fixed sequence of steps. Columns take their sizes
// from the items' preferred widths, grow towards their limits in equal
// shares, and flexible columns share what width is left; rows take the
// heights of the items laid out at their column widths, and flexible rows
// share a fixed grid height or grow to their fr value times the largest
// flexible row.
#include "core/layout/grid/GridLayout.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/PreferredWidth.h"
#include "core/layout/grid/FrameGridBox.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

namespace {

// LayoutUnit counts in 1/64 px, so a raw value of 96 gives 1.5. Sums and divisions run in double
// on these values and go back to LayoutUnit once at the end.
double gridPixels(LayoutUnit value) { return value.raw() / 64.0; }

bool isPixelLength(const GridTrackBreadth& breadth)
{
    // A percentage breadth matches neither this test nor isContentBreadth(), so in
    // sizeColumnsFromItems() a minmax() column keeps the base size or growth limit it came in with
    // on that side.
    return breadth.kind == GridTrackBreadth::LengthKind && breadth.length.type() == Length::Fixed;
}

// A breadth that the items' content sizes: auto, min-content or
// max-content.
bool isContentBreadth(const GridTrackBreadth& breadth)
{
    return breadth.kind == GridTrackBreadth::MinContentKind || breadth.kind == GridTrackBreadth::MaxContentKind
        || (breadth.kind == GridTrackBreadth::LengthKind && breadth.length.isAuto());
}

// A row other than auto whose height its items give.
bool rowSizedByContent(const GridTrack& track)
{
    // Of a minmax() row only the maximum counts here: minmax(100px, auto) is sized by content,
    // minmax(auto, 100px) is not.
    return track.type == GridTrackType::MinContent || track.type == GridTrackType::MaxContent
        || (track.type == GridTrackType::MinMax && isContentBreadth(track.maxBreadth));
}

// The fr value of a track, or -1 for a track without one. Callers test for a negative value, not
// for zero, because a 0fr track still counts as flexible and must stay out of the fixed sum.
double flexValueOf(const GridTrack& track)
{
    // flexFactor is kept in 1/64, so 1.5fr is stored as 96, while the flex of a minmax() maximum
    // is a plain number.
    if (track.type == GridTrackType::Flexible)
        return track.flexFactor / 64.0;
    if (track.type == GridTrackType::MinMax && track.maxBreadth.kind == GridTrackBreadth::Flex)
        return track.maxBreadth.flex;
    return -1;
}

// Grows the flexible tracks (and minmax tracks with an fr maximum) to
// their share of free width.
void distributeFlexible(std::vector<GridTrack>& tracks, double flexSum, LayoutUnit free)
{
    // Entry 0 is no real track: grid lines count from 1 and the track that starts at line n sits
    // at index n. Every loop over tracks starts at 1 for this reason, and the track count is
    // size() - 1.
    for (size_t i = 1; i < tracks.size(); ++i) {
        GridTrack& track = tracks[i];
        double flex = flexValueOf(track);
        if (flex < 0)
            continue;
        // flexSum arrives in 1/64. With 1fr and 3fr it is 256, so 400px of free width gives 1 / 4
        // * 400 = 100px and 300px.
        double size = flex / (flexSum / 64) * gridPixels(free);
        // The limits are compared in raw units while the value is still a double. A size too large
        // for LayoutUnit becomes the largest one, and otherwise the max() keeps a track from
        // dropping below the base size its items gave it.
        if (size * 64 >= LayoutUnit::kMax)
            track.baseSize = LayoutUnit::fromRaw(LayoutUnit::kMax);
        else if (size * 64 > LayoutUnit::kMin)
            track.baseSize = max(track.baseSize, GridLayout::fromPixels(size));
    }
}

// The flex total (in 1/64) and the base sizes of the other tracks.
void flexAndFixedSums(const std::vector<GridTrack>& tracks, double& flexSum, LayoutUnit& fixedSum)
{
    // A minmax() track with an fr maximum counts as flexible, so its base size is not part of
    // fixedSum. Callers therefore share out the room that flexible tracks already hold, and
    // distributeFlexible() treats those base sizes as a floor.
    flexSum = 0;
    fixedSum = LayoutUnit();
    for (size_t i = 1; i < tracks.size(); ++i) {
        double flex = flexValueOf(tracks[i]);
        if (flex >= 0)
            flexSum += flex * 64;
        else
            fixedSum += tracks[i].baseSize;
    }
}


// The heights a fixed-height grid shares: its style height in px.
double fixedGridHeight(const FrameGridBox* grid)
{
    ComputedStyle* style = grid->style();
    return style ? style->rareLength(RareDataKind::Height).value() : 0;
}

// The tracks a spanning item covers, and what sharing its contribution
// among them needs: their sizes, their auto tracks, whether one is
// flexible (then nothing is shared).
struct SpannedTracks {
    // start is the first track covered and end the one after the last, because an item's end line
    // is also the index of the track behind it.
    uint64_t start { 0 };
    uint64_t end { 0 };
    LayoutUnit sum;
    uint64_t autoCount { 0 };
    bool flexible { false };
};

// Rows count their content-sized tracks among the auto ones.
SpannedTracks spannedTracks(
    const std::vector<GridTrack>& tracks, const GridLine& startLine, const GridLine& endLine, bool rows = false)
{
    SpannedTracks spanned;
    spanned.start = std::max<uint64_t>(startLine.lineOrZero(), 1);
    spanned.end = std::min<uint64_t>(endLine.lineOrZero(), tracks.size());
    for (uint64_t i = spanned.start; i < spanned.end; ++i) {
        // Only the Flexible type sets this; a minmax() track with an fr maximum does not.
        spanned.flexible |= tracks[i].type == GridTrackType::Flexible;
        spanned.sum += tracks[i].baseSize;
        spanned.autoCount += tracks[i].type == GridTrackType::Auto || (rows && rowSizedByContent(tracks[i]));
    }
    return spanned;
}

// The items spanning more than one track of an axis, by the distance of
// their lines (unsigned: an end before the start sorts last), list order
// kept among equals.
template<typename SpanOf, typename DistanceOf>
std::vector<GridItem*> spanningItems(std::vector<GridItem>& items, SpanOf span, DistanceOf distance)
{
    // The result points into items, so that vector must not grow or be reordered while the result
    // is in use.
    std::vector<GridItem*> spanning;
    for (GridItem& item : items) {
        if (span(item) > 1)
            spanning.push_back(&item);
    }
    std::stable_sort(spanning.begin(), spanning.end(),
        [&](const GridItem* a, const GridItem* b) { return distance(*a) < distance(*b); });
    return spanning;
}

} // namespace

// Sums the margins per axis. A length that needs a base to resolve, such as a percentage, adds
// nothing.
GridAxisSums GridLayout::styleMarginSums(const ComputedStyle& style) const
{
    double horizontal = 0;
    double vertical = 0;
    auto add = [&](double& sum, const Length& length) {
        if (isLengthDefiniteWithoutBase(length))
            sum += length.toPixelValueForFrame(LayoutUnit(), gridBox);
    };
    if (auto* margin = style.rareRecord<MarginBox>(RareDataKind::Margin)) {
        add(horizontal, margin->sides[BoxLengths::Left]);
        add(horizontal, margin->sides[BoxLengths::Right]);
        add(vertical, margin->sides[BoxLengths::Top]);
        add(vertical, margin->sides[BoxLengths::Bottom]);
    }
    return { GridLayout::fromPixels(horizontal), GridLayout::fromPixels(vertical) };
}

// Margins, padding and border together. Since the margins are included, a caller must use either
// this or styleMarginSums(), not add the two.
GridAxisSums GridLayout::styleBoxExtras(const ComputedStyle& style) const
{
    GridAxisSums sums = styleMarginSums(style);
    double horizontal = gridPixels(sums.horizontal);
    double vertical = gridPixels(sums.vertical);
    auto add = [&](double& sum, const Length& length) {
        if (isLengthDefiniteWithoutBase(length))
            sum += length.toPixelValueForFrame(LayoutUnit(), gridBox);
    };
    if (auto* padding = style.rareRecord<PaddingBox>(RareDataKind::Padding)) {
        add(horizontal, padding->sides[BoxLengths::Left]);
        add(horizontal, padding->sides[BoxLengths::Right]);
        add(vertical, padding->sides[BoxLengths::Top]);
        add(vertical, padding->sides[BoxLengths::Bottom]);
    }
    if (auto* border = style.rareRecord<BorderData>(RareDataKind::Border)) {
        auto addSide = [&](double& sum, int side) {
            // A border side that takes no room adds nothing, even if its style gives it a width.
            if (border->sides[side].takesRoom())
                add(sum, border->sides[side].width);
        };
        addSide(horizontal, BorderData::Left);
        addSide(horizontal, BorderData::Right);
        addSide(vertical, BorderData::Top);
        addSide(vertical, BorderData::Bottom);
    }
    return { GridLayout::fromPixels(horizontal), GridLayout::fromPixels(vertical) };
}

// Fills in the minimum and maximum contributions that sizeColumnsFromItems() reads, so it has to
// run first. Both are outer widths, with margins, border and padding included.
void GridLayout::computeColumnContributions()
{
    for (GridItem& item : items) {
        ComputedStyle* style = item.frame->style();
        LayoutUnit extras = style ? styleBoxExtras(*style).horizontal : LayoutUnit();
        Length width = style ? style->rareLength(RareDataKind::Width) : Length();
        // A fixed width needs no measuring, and both contributions are equal: 100px with 10px of
        // padding on each side gives 120px.
        if (width.type() == Length::Fixed) {
            item.maxContentContribution = fromPixels(width.value() + gridPixels(extras));
            item.minContentContribution = item.maxContentContribution;
            continue;
        }
        ComputePreferredWidthContext measure(layoutContext, item.frame, max(availableWidth, LayoutUnit()));
        measure.computeWithCache();
        LayoutUnit minimum = measure.minPreferredWidth;
        // Keeps the maximum from falling below the minimum, whatever the measurement returned.
        LayoutUnit maximum = max(measure.maxPreferredWidth, minimum);
        item.maxContentContribution = maximum + extras;
        item.minContentContribution = minimum + extras;
    }
}

// Works in two passes. Items in a single column set base sizes and growth limits directly;
// spanning items then share what those columns do not yet cover, so the second pass depends on the
// sums the first one leaves.
void GridLayout::sizeColumnsFromItems()
{
    for (GridItem& item : items) {
        if (item.columnSpan() > 1)
            continue;
        uint64_t index = item.columnStart.lineOrZero();
        if (index >= columns.size())
            continue;
        GridTrack& track = columns[index];
        // Both values start from what the track already holds, so an auto column collects the
        // largest of each over its items: contributions of 40/90 and 60/70 leave a base of 60 and
        // a limit of 90.
        LayoutUnit low = max(item.minContentContribution, track.baseSize);
        LayoutUnit high = max(track.growthLimit, item.maxContentContribution);
        // Tested before the switch, so a track that sizes as auto never reaches the case of its
        // own type.
        if (track.sizesAsAuto()) {
            track.baseSize = low;
            track.growthLimit = high;
            continue;
        }
        switch (track.type) {
        // For a flexible column this is only a floor; expandFlexibleColumns() grows it later.
        case GridTrackType::Flexible:
        case GridTrackType::MinContent:
            track.baseSize = low;
            break;
        case GridTrackType::MaxContent:
            track.baseSize = high;
            break;
        case GridTrackType::MinMax: {
            LayoutUnit minimum;
            if (isPixelLength(track.minBreadth)) {
                minimum = LayoutUnit::fromFloat(track.minBreadth.length.value());
                track.baseSize = minimum;
            } else if (track.minBreadth.kind == GridTrackBreadth::MaxContentKind) {
                track.baseSize = high;
            } else if (isContentBreadth(track.minBreadth)) {
                track.baseSize = low;
            }
            if (isPixelLength(track.maxBreadth)) {
                // The minimum wins over a smaller maximum: minmax(100px, 50px) gets a limit of
                // 100px. With a minimum not in px, minimum is zero here and maximizeColumns()
                // lifts the limit to the base size instead.
                track.growthLimit = max(LayoutUnit::fromFloat(track.maxBreadth.length.value()), minimum);
            } else if (isContentBreadth(track.maxBreadth)) {
                // Grown by maximizing up to what the items ask for.
                bool minContent = track.maxBreadth.kind == GridTrackBreadth::MinContentKind;
                // Reads the base size set just above, so the minimum has to be handled before the
                // maximum.
                track.growthLimit = max(track.growthLimit,
                    max(track.baseSize, minContent ? item.minContentContribution : item.maxContentContribution));
            }
            break;
        }
        default:
            break;
        }
    }
    // Spanning items, narrowest spans first: their max-content
    // contribution shared among the auto columns they span.
    auto span = [](const GridItem& item) { return item.columnEnd.lineOrZero() - item.columnStart.lineOrZero(); };
    for (GridItem* item : spanningItems(items, [](const GridItem& each) { return each.columnSpan(); }, span)) {
        SpannedTracks spanned = spannedTracks(columns, item->columnStart, item->columnEnd);
        // Nothing is shared for an item without a definite end line, across a flexible column, or
        // where no auto column could take a share.
        if (!item->columnEnd.isDefinite || spanned.flexible || !spanned.autoCount)
            continue;
        // The share is cut down to whole 1/64 px. It is negative when the columns already hold the
        // item, and the max() below then leaves them as they are. The sum includes growth from
        // narrower spans handled earlier.
        LayoutUnit share = fromPixels(
            std::trunc(gridPixels(item->maxContentContribution - spanned.sum) / spanned.autoCount * 64) / 64);
        for (uint64_t i = spanned.start; i < spanned.end; ++i) {
            GridTrack& track = columns[i];
            if (track.type != GridTrackType::Auto)
                continue;
            track.baseSize = max(track.baseSize, share);
            // The limit must not stay below the base size, because maximizeColumns() sets a column
            // that reaches its limit to exactly that limit and would shrink it.
            track.growthLimit = max(track.growthLimit, track.baseSize);
        }
    }
}

// Grows the auto columns (and minmax columns with a px or content-sized
// maximum) towards their growth limits in equal shares of the free width.
void GridLayout::maximizeColumns()
{
    // Pointers into columns, which must not be resized until the loop below is done.
    std::vector<GridTrack*> growable;
    for (size_t i = 1; i < columns.size(); ++i) {
        GridTrack& track = columns[i];
        bool minMax = track.type == GridTrackType::MinMax
            && (isPixelLength(track.maxBreadth) || isContentBreadth(track.maxBreadth));
        // Without this a minmax() column whose base size exceeds its limit would be cut back to
        // the limit in the first round.
        if (minMax)
            track.growthLimit = max(track.growthLimit, track.baseSize);
        if (track.type == GridTrackType::Auto || minMax)
            growable.push_back(&track);
    }
    LayoutUnit free = availableWidth - columnsExtent();
    // Stops once less than one pixel is left over or missing. When free is negative, columns not
    // above their limits refuse to shrink and drop out of the list, which ends the loop.
    while ((free.raw() > 63 || free.raw() < -63) && !growable.empty()) {
        LayoutUnit share = LayoutUnit::fromRaw(free.raw() / static_cast<int32_t>(std::min<size_t>(growable.size(), INT32_MAX)));
        bool changed = false;
        std::vector<GridTrack*> next;
        for (GridTrack* track : growable) {
            LayoutUnit proposed = track->baseSize + share;
            // A column that reaches its limit takes only the room up to it and leaves the list;
            // the rest is shared again. With 100px free, empty columns and limits of 30 and 200,
            // the first round gives 30 and 50, the next gives the second column the remaining 20.
            if (track->growthLimit <= proposed) {
                free -= track->growthLimit - track->baseSize;
                changed |= track->baseSize != track->growthLimit;
                track->baseSize = track->growthLimit;
            } else if (proposed < track->baseSize) {
                // Columns do not shrink below what their items need:
                // content would overflow into the next column.
            } else {
                changed |= share.raw() != 0;
                track->baseSize = proposed;
                free -= share;
                next.push_back(track);
            }
        }
        // A share that truncates to nothing changes no column: the
        // remaining sub-pixel width stays free.
        if (!changed && next.size() == growable.size())
            break;
        growable.swap(next);
    }
}

// Needs the final base sizes of the other columns, since it hands out only what they and the gaps
// leave.
void GridLayout::expandFlexibleColumns()
{
    if (columns.size() < 2 || isIndefinite(availableWidth) || measuresPreferredWidths)
        return;
    double flexSum;
    LayoutUnit fixedSum;
    flexAndFixedSums(columns, flexSum, fixedSum);
    // A total below 1fr counts as 1fr, so a lone 0.5fr column with 400px free takes 200px and not
    // all of it.
    flexSum = std::max(flexSum, 64.0);
    LayoutUnit free = availableWidth - (fixedSum + gapsBetween(columns.size() - 1, columnGap));
    if (free.raw() <= 0)
        return;
    distributeFlexible(columns, flexSum, free);
}

void GridLayout::stretchAutoColumns()
{
    if (availableWidth.raw() <= 0 || isIndefinite(availableWidth) || measuresPreferredWidths
        || !gridBox->stretchesAutoColumns()
        || columns.size() < 2)
        return;
    uint64_t autoCount = 0;
    for (size_t i = 1; i < columns.size(); ++i)
        autoCount += columns[i].type == GridTrackType::Auto;
    if (!autoCount)
        return;
    // Measured from the current column sizes, so the earlier steps have to be finished. With 60px
    // left and three auto columns, each gains 20px on top of its size.
    LayoutUnit free = availableWidth - columnsExtent();
    if (free.raw() <= 0)
        return;
    LayoutUnit share = fromPixels(gridPixels(free) / autoCount);
    for (size_t i = 1; i < columns.size(); ++i) {
        if (columns[i].type == GridTrackType::Auto)
            columns[i].baseSize += share;
    }
}

// Needs the column sizes, because an item without a fixed height is laid out in its area to learn
// how tall it becomes. An item without a style keeps the contribution it had.
void GridLayout::computeRowContributions()
{
    for (GridItem& item : items) {
        ComputedStyle* style = item.frame->style();
        if (!style)
            continue;
        GridAxisSums extras = styleBoxExtras(*style);
        GridAxisSums margins = styleMarginSums(*style);
        Length height = style->rareLength(RareDataKind::Height);
        if (height.type() == Length::Fixed) {
            // With border-box sizing the height already holds padding and border, so only margins
            // are added. For 100px with 10px padding and 5px margin on each side that gives 110px,
            // otherwise 130px.
            LayoutUnit edges = hasBorderBoxSizing(item.frame) ? margins.vertical : extras.vertical;
            item.rowContribution = fromPixels(height.value() + gridPixels(edges));
            continue;
        }
        layoutItemInArea(item, true);
        LayoutBoxExtent padding = item.frame->padding();
        LayoutBoxExtent border = item.frame->border();
        // Padding and border from layout come off first, because extras adds the styled ones back
        // along with the margins; they would count twice otherwise.
        LayoutUnit content = item.frame->height() - padding.top - padding.bottom - border.top - border.bottom;
        item.rowContribution = content + extras.vertical;
    }
}

// Overwrites the base size of auto rows, so it has to run before sizeRowsFromItems(), which only
// raises them. A 300px grid with one fixed 100px row and two auto rows gives each of those 100px.
void GridLayout::shareFixedHeightAmongAutoRows()
{
    if (!gridBox->heightIsFixed())
        return;
    double remaining = fixedGridHeight(gridBox);
    uint64_t autoCount = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].type == GridTrackType::Fixed)
            remaining -= gridPixels(rows[i].baseSize);
        autoCount += rows[i].type == GridTrackType::Auto;
    }
    if (!autoCount)
        return;
    LayoutUnit share = fromPixels(remaining / autoCount);
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].type == GridTrackType::Auto)
            rows[i].baseSize = share;
    }
}

void GridLayout::sizeRowsFromItems()
{
    for (GridItem& item : items) {
        if (item.rowSpan() > 1)
            continue;
        uint64_t index = item.rowStart.lineOrZero();
        if (index >= rows.size())
            continue;
        GridTrack& track = rows[index];
        // The row keeps at least the size it had, such as its part of a fixed grid height.
        LayoutUnit value = max(item.rowContribution, track.baseSize);
        if (track.sizesAsAuto()) {
            track.baseSize = value;
            track.growthLimit = value;
        } else if (track.type == GridTrackType::Flexible) {
            track.baseSize = value;
        } else if (rowSizedByContent(track)) {
            // A min-content or max-content row, or a minmax() one with
            // such a maximum: as tall as its items (at least the minimum).
            track.baseSize = value;
            track.growthLimit = value;
        }
    }
    auto span = [](const GridItem& item) { return item.rowEnd.lineOrZero() - item.rowStart.lineOrZero(); };
    for (GridItem* item : spanningItems(items, [](const GridItem& each) { return each.rowSpan(); }, span)) {
        SpannedTracks spanned = spannedTracks(rows, item->rowStart, item->rowEnd, true);
        if (!item->rowEnd.isDefinite || spanned.flexible || !spanned.autoCount)
            continue;
        // Here the share is in raw 1/64 px and is added to each row. A 200px item over auto rows
        // of 40px and 60px gives 100 / 2 * 64 = 3200, or 50px, and the rows become 90px and 110px.
        double share = std::trunc(gridPixels(item->rowContribution - spanned.sum) / spanned.autoCount * 64);
        // The rows already hold the item.
        if (share <= 0)
            continue;
        // Clamped before the cast, because converting a double outside the int32_t range is
        // undefined.
        LayoutUnit shareUnit = share >= LayoutUnit::kMax ? LayoutUnit::fromRaw(LayoutUnit::kMax)
                                                         : LayoutUnit::fromRaw(static_cast<int32_t>(share));
        for (uint64_t i = spanned.start; i < spanned.end; ++i) {
            GridTrack& track = rows[i];
            if (track.type != GridTrackType::Auto && !rowSizedByContent(track))
                continue;
            track.baseSize += shareUnit;
            track.growthLimit = track.baseSize;
        }
    }
}

void GridLayout::expandFlexibleRows()
{
    if (rows.size() < 2)
        return;
    double flexSum;
    LayoutUnit fixedSum;
    flexAndFixedSums(rows, flexSum, fixedSum);
    LayoutUnit largest;
    for (size_t i = 1; i < rows.size(); ++i) {
        // Rows of type minmax() with an fr maximum do not count towards the largest, though
        // distributeFlexible() still grows them.
        if (rows[i].type == GridTrackType::Flexible)
            largest = max(largest, rows[i].baseSize);
    }
    LayoutUnit free;
    if (gridBox->heightIsFixed()) {
        flexSum = std::max(flexSum, 64.0);
        free = fromPixels(fixedGridHeight(gridBox)) - (fixedSum + gapsBetween(rows.size() - 1, rowGap));
    } else {
        // A total of 64 makes the divisor 1, so each row gets its fr value times the largest: 1fr
        // and 2fr rows with a largest of 50px become 50px and 100px. Without a flexible row taller
        // than zero, free is zero and nothing changes.
        flexSum = 64;
        free = largest;
    }
    if (free.raw() <= 0)
        return;
    distributeFlexible(rows, flexSum, free);
}

} // namespace Quendril
