// Flex placement and alignment: main-axis auto margins and justify-content,
// then, across the lines, the items laid out again with their main size
// pinned, the line cross sizes and baselines, stretching, cross-axis auto
// margins, align-self within a line and align-content across the lines.
// Positions are the items' border-box corners relative to the container's
// border box.
#include "core/layout/flex/FlexLayout.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/flex/FlexItemLayoutCache.h"
#include "core/layout/flex/FlexStyleOverride.h"
#include "core/layout/flex/FrameFlexibleBox.h"
#include "core/style/ComputedStyleRecords.h"

#include <algorithm>

namespace Quendril {

// Unity builds join several files: the helpers keep a namespace of their own.
namespace FlexAlignmentHelpers {

    enum AlignItems : uint32_t { FlexStart = 0, FlexEnd = 1, Start = 2, Center = 3, End = 4, Baseline = 5, Stretch = 6 };

    // A LayoutUnit divided by a count, truncating toward zero.
    LayoutUnit divided(LayoutUnit value, int64_t count)
    {
        // A count of zero or less gives zero instead of a division fault. For a positive count the
        // quotient is no larger in magnitude than the raw value, so the narrowing cast cannot
        // overflow. Raw 100 shared by 3 gives 33, and the odd unit is dropped.
        return count > 0 ? LayoutUnit::fromRaw(static_cast<int32_t>(value.raw() / count)) : LayoutUnit();
    }

    // A LayoutUnit times a count, saturating.
    LayoutUnit multiplied(LayoutUnit value, int64_t count)
    {
        // The product is formed in 64 bits and clamped before the cast; a 32-bit product could
        // wrap and turn a huge gap into a negative one.
        int64_t raw = static_cast<int64_t>(value.raw()) * count;
        raw = std::min<int64_t>(std::max<int64_t>(raw, LayoutUnit::kMin), LayoutUnit::kMax);
        return LayoutUnit::fromRaw(static_cast<int32_t>(raw));
    }

    // Reads the stored number as pixels without looking at the length's type, so callers check
    // isFixed() first.
    LayoutUnit pixelsOf(const Length& length) { return LayoutUnit::fromFloat(length.value()); }

    // The exact px length of a LayoutUnit (value / 64 is exact in a float
    // up to 2^18 px; larger sizes lose only sub-pixel bits).
    Length exactPixels(LayoutUnit value) { return Length(value.raw() / 64.0f, Length::Fixed); }

    // The leading offset and the space between neighbours that a
    // distribution keyword gives n boxes with free space.
    struct Distribution {
        LayoutUnit leading;
        LayoutUnit between;
    };
    enum class Spread { Start, Center, End, Between, Around };

    // Free space may be negative when the boxes overflow. Center then gives a negative leading
    // offset, so -20 px starts the boxes at -10 px and they stick out equally on both sides; End
    // pushes the whole overflow past the start. Between and Around never give a negative space
    // between neighbours.
    Distribution distribute(Spread spread, LayoutUnit free, int64_t n)
    {
        switch (spread) {
        case Spread::Center:
            return { divided(free, 2), LayoutUnit() };
        case Spread::End:
            return { free, LayoutUnit() };
        case Spread::Between:
            // With a single box or no free space this falls back to the start. Otherwise n boxes
            // have n - 1 spaces: 90 px over 4 boxes leaves 30 px between neighbours.
            return { LayoutUnit(), n >= 2 && free.raw() > 0 ? divided(free, n - 1) : LayoutUnit() };
        case Spread::Around:
            if (free.raw() > 0) {
                // Each box gets an equal half space on both sides, so neighbours are two halves
                // apart. With 60 px free and 3 boxes the half is 10 px: 10 before the first, 20
                // and 20 between, and 10 left after the last.
                LayoutUnit half = divided(free, 2 * n);
                return { half, half + half };
            }
            return { divided(free, 2), LayoutUnit() };
        case Spread::Start:
            break;
        }
        return {};
    }

    // The style's numbers for justify-content are not those of align-content: 2 means End here but
    // Center in alignContentSpread, and AlignItems numbers its values differently again. A raw
    // value must go through the function of its own property.
    Spread justifySpread(uint32_t justify)
    {
        switch (justify) {
        case 4:
            return Spread::Center;
        case 2:
        case 5:
            return Spread::End;
        case 6:
            return Spread::Between;
        case 7:
            return Spread::Around;
        default:
            return Spread::Start;
        }
    }

    // Value 5 takes the default branch and packs the lines at the start. Its growing of the lines
    // has been done by computeLineCrossSizes before the lines are placed, so what remains is just
    // placement.
    Spread alignContentSpread(uint32_t align)
    {
        switch (align) {
        case 2:
            return Spread::Center;
        case 1:
            return Spread::End;
        case 3:
            return Spread::Between;
        case 4:
            return Spread::Around;
        default:
            return Spread::Start;
        }
    }

    // Margins are set as a whole extent, so the current one is read, one side changed and the
    // result written back; the other three sides keep their used values.
    void setMarginSide(FrameBox* item, int side, LayoutUnit value)
    {
        LayoutBoxExtent margin = item->margin();
        switch (side) {
        case BoxLengths::Top:
            margin.top = value;
            break;
        case BoxLengths::Right:
            margin.right = value;
            break;
        case BoxLengths::Bottom:
            margin.bottom = value;
            break;
        default:
            margin.left = value;
            break;
        }
        item->setMargin(margin);
    }

} // namespace FlexAlignmentHelpers

using namespace FlexAlignmentHelpers;

// ---- The main axis ----------------------------------------------------------------------------

void FlexLayout::resolveMainAxisAutoMargins()
{
    // The sides follow the axis, not the direction of flow. Every auto side gets the same share,
    // so it does not matter which end the items start from.
    int start = isRow ? BoxLengths::Left : BoxLengths::Top;
    int end = isRow ? BoxLengths::Right : BoxLengths::Bottom;
    for (int64_t index = 0; index <= lastLineIndex; ++index) {
        FlexLine& line = lines[index];
        LayoutUnit used;
        int64_t count = 0;
        for (FrameBox* item : line.items) {
            used += outerMainSize(item);
            count += isMarginAuto(item, start) + isMarginAuto(item, end);
        }
        // The gap lies between the items of a row, but between the lines of a column container,
        // where alignContent accounts for it. Column items therefore have no gap to subtract on
        // their main axis.
        LayoutUnit gaps = isRow ? line.gapTotal : LayoutUnit();
        // Without free space the auto margins keep the values they have, and the items are left to
        // overflow.
        if (!count || !(used + gaps < availableMainSize))
            continue;
        // The share is per auto side, not per item. With 100 px free, an item with both sides auto
        // and another with one make three shares of raw 6400 / 3 = 2133, and one raw unit stays
        // unused. The widened margins are part of outerMainSize afterwards, so
        // positionItemsOnMainAxis finds next to nothing left to distribute.
        LayoutUnit share = divided(availableMainSize - used - gaps, count);
        for (FrameBox* item : line.items) {
            for (int side : { start, end }) {
                if (count && isMarginAuto(item, side)) {
                    setMarginSide(item, side, share);
                    --count;
                }
            }
        }
    }
}

// Writes the items' main-axis coordinate and leaves the cross axis to alignItemsInLines and
// alignContent. Auto margins have to be resolved before this runs, since it counts the used
// margins as taken space.
void FlexLayout::positionItemsOnMainAxis()
{
    ComputedStyle* style = container->style();
    Spread spread = justifySpread(style ? style->justifyContent() : 0);
    LayoutBoxExtent padding = container->padding();
    LayoutBoxExtent border = container->border();
    for (int64_t index = 0; index <= lastLineIndex; ++index) {
        FlexLine& line = lines[index];
        LayoutUnit used = isRow ? line.gapTotal : LayoutUnit();
        for (FrameBox* item : line.items)
            used += outerMainSize(item);
        Distribution offsets
            = distribute(spread, availableMainSize - used, static_cast<int64_t>(line.items.size()));
        if (isRow) {
            // The gaps were already counted in the used space, so the distribution's own space
            // comes on top of them: 20 px of spread with a 10 px gap puts neighbours 30 px apart.
            LayoutUnit step = offsets.between + mainGap;
            if (isLtr) {
                LayoutUnit position = offsets.leading + border.left + padding.left;
                for (FrameBox* item : line.items) {
                    // The position marks the outer edge, margin included, while x is the border
                    // box's corner; the left margin is therefore added here and contained in the
                    // outer size of the advance.
                    item->setX(position + item->margin().left);
                    position += outerMainSize(item) + step;
                }
            } else {
                // Right to left, the position starts at the right edge of the content box and is
                // the outer right edge of the next item. With 300 px available, no leading offset,
                // padding or border, and an item 80 px wide outside with a 5 px left margin, x is
                // 300 - 80 + 5 = 225.
                LayoutUnit position = availableMainSize - offsets.leading + padding.left + border.left;
                for (FrameBox* item : line.items) {
                    item->setX(position - outerMainSize(item) + item->margin().left);
                    position -= outerMainSize(item) + step;
                }
            }
        } else if (isTopToBottom) {
            LayoutUnit position = offsets.leading + border.top + padding.top;
            for (FrameBox* item : line.items) {
                item->setY(position + item->margin().top);
                position += outerMainSize(item) + offsets.between;
            }
        } else {
            // Bottom to top mirrors the right-to-left row: the position is the outer bottom edge
            // of the next item and moves up, while y still names the top corner.
            LayoutUnit position = availableMainSize - offsets.leading + border.top + padding.top;
            for (FrameBox* item : line.items) {
                item->setY(position - outerMainSize(item) + item->margin().top);
                position -= outerMainSize(item) + offsets.between;
            }
        }
    }
}

// ---- Laying an item out again ------------------------------------------------------------------

void FlexLayout::relayoutItem(
    FrameBox* item, uint32_t phases, const LayoutUnit* stretched, bool sizeOnly, LayoutUnit* baseline, bool* found)
{
    // Lays the item out with its flexed main size, and the stretched cross size if one is given,
    // written temporarily into its style. The order matters: override, layout, restore the style,
    // write the main size back, and then place the positioned boxes against the final box.
    item->setFlag(Frame::NeedsLayout);
    ComputedStyle* style = item->style();
    // The main size is pinned as the size the style means: the content box,
    // or the border box under border-box sizing.
    LayoutUnit borderBoxMain = mainSizeOf(item);
    // The flexed size is a border-box size. Under content-box sizing, 200 px with 20 px of edges
    // is pinned as 180 px, so that layout adding the edges comes back to 200. Edges wider than the
    // box pin zero rather than a negative length.
    LayoutUnit pinned = borderBoxMain;
    if (!hasBorderBoxSizing(item))
        pinned = max(LayoutUnit(), borderBoxMain - (isRow ? horizontalEdges(item) : verticalEdges(item)));
    FlexStyleOverride mainSize(style, isRow ? RareDataKind::Width : RareDataKind::Height);
    mainSize.set(exactPixels(pinned));

    // In a single-line row a fixed max-height of the container also limits its items. With 100 px
    // on the container, an item without a limit or with 150 px gets 100, one with 80 px keeps it,
    // and a percentage limit on the item is left alone.
    FlexStyleOverride maxHeight(style, RareDataKind::MaxHeight);
    if (isRow && isNowrap && container->style()) {
        const ComputedStyleRareDataEntry* own = container->style()->findRareData(RareDataKind::MaxHeight);
        if (own && own->payload.isFixed()) {
            bool itemHasNone = !maxHeight.wasPresent() || !isLengthSet(maxHeight.saved());
            if (itemHasNone || (maxHeight.saved().isFixed() && pixelsOf(maxHeight.saved()) > pixelsOf(own->payload)))
                maxHeight.set(own->payload);
        }
    }

    // The cross size is overridden just for a stretched item. A null pointer leaves the style's
    // own cross size in force, which is how the first pass finds the natural size.
    FlexStyleOverride crossSize(style, isRow ? RareDataKind::Height : RareDataKind::Width);
    if (stretched)
        crossSize.set(exactPixels(max(LayoutUnit(), *stretched)));

    // Positioned boxes met during this layout wait, because the item's main size is written back
    // only afterwards. The deferral must be ended by the matching call below.
    context->deferPositionedLayout(item);
    if (phases & HeightPhase)
        item->setFlag(Frame::ContentWidthChanged);
    LayoutUnit itemBaseline;
    bool hasBaseline = context->flexItemLayouts().layout(*context, item, static_cast<LayoutWantToResolve>(phases),
        sizeOnly, baseline != nullptr, itemBaseline);
    // The found flag is written together with the baseline, so a caller passing a baseline pointer
    // must pass both.
    if (baseline) {
        *baseline = itemBaseline;
        *found = hasBaseline;
    }
    context->stopDeferringPositionedLayout(item);

    // The overrides go back into the item's own style before anything else reads it; a pinned size
    // left behind would look like a set width or height to isStyleSizeAuto.
    crossSize.restore();
    mainSize.restore();
    maxHeight.restore();
    // Layout computes a size of its own, so the flexed border-box size is written back whatever
    // came out. The main-axis and alignment code depend on it staying as it was on entry.
    if (isRow)
        item->setWidth(borderBoxMain);
    else
        item->setHeight(borderBoxMain);

    // A width-only pass has no final height yet, so positioned boxes and relative offsets wait for
    // a pass that includes the height. They are also left out while the context merely measures.
    if (phases & HeightPhase) {
        if (item->isFrameBlockBox() && !context->hasFlag(LayoutContext::MeasuringOnly)) {
            context->layoutAbsolutelyPositionedBoxes(item);
            context->applyRelativePositions(item);
        }
        item->clearFlag(Frame::ContentWidthChanged);
    }
}

// Answers false and leaves the argument untouched for an item that computeLineCrossSizes recorded
// no baseline for, for instance one with another alignment.
bool FlexLayout::baselineOf(const FrameBox* item, LayoutUnit& baseline) const
{
    auto found = baselines.find(item);
    if (found == baselines.end())
        return false;
    baseline = found->second;
    return true;
}

// ---- The cross axis ----------------------------------------------------------------------------

namespace FlexAlignmentHelpers {

    // The align-self the item follows: its own, or the container's
    // align-items for an auto one.
    uint32_t alignSelfOf(const FrameBox* item, const FrameBox* container)
    {
        // A missing container style counts as Stretch. The result is one of the AlignItems numbers
        // for align-self and align-items alike.
        const ComputedStyle* style = item->style();
        if (style && style->alignSelfSet())
            return style->alignSelf();
        const ComputedStyle* own = container->style();
        return own ? own->alignItems() : Stretch;
    }

    // Looks at the style's length and not at the used size, which is already a number after the
    // first layout. An item without a style counts as auto.
    bool isStyleSizeAuto(const FrameBox* item, RareDataKind kind)
    {
        return !item->style() || item->style()->rareLength(kind).isAuto();
    }

} // namespace FlexAlignmentHelpers

// Works in two passes, because an item can be stretched only to a line whose size is known, and
// that size comes from the items. The first pass lays out every item and takes the maxima, then
// the lines grow to fill the container, and the second pass lays out the stretch candidates at the
// final size.
void FlexLayout::computeLineCrossSizes()
{
    // Keeps the line's index rather than its size, since the size can still grow between the two
    // passes.
    struct Stretched {
        int64_t line;
        FrameBox* item;
    };
    std::vector<Stretched> stretchList;
    for (int64_t index = 0; index <= lastLineIndex; ++index) {
        FlexLine& line = lines[index];
        line.crossSize = LayoutUnit();
        line.maxBaseline = LayoutUnit();
        for (FrameBox* item : line.items) {
            uint32_t align = alignSelfOf(item, container);
            bool autoTop = isMarginAuto(item, BoxLengths::Top);
            bool autoBottom = isMarginAuto(item, BoxLengths::Bottom);
            bool autoLeft = isMarginAuto(item, BoxLengths::Left);
            bool autoRight = isMarginAuto(item, BoxLengths::Right);
            // Baselines line up across a row and are asked of block boxes alone. An auto margin
            // above or below takes the item out of the alignment, as alignItemsInLines then places
            // it at the line's start.
            bool baselineItem = align == Baseline && item->isFrameBlockBox() && isRow && !autoTop && !autoBottom;
            // Stretching needs an auto size in the style and no auto margin on the cross axis; a
            // set size or an auto margin wins over it.
            bool stretch = align == Stretch
                && (isRow ? isStyleSizeAuto(item, RareDataKind::Height) && !autoTop && !autoBottom
                          : isStyleSizeAuto(item, RareDataKind::Width) && !autoLeft && !autoRight);
            if (stretch)
                stretchList.push_back({ index, item });
            // In a row the width is already the flexed one, so the height is what remains, with
            // the width phase added for replaced items. In a column the cross size is the width,
            // so a stretch candidate needs nothing more yet; its height follows in the second
            // pass.
            uint32_t phases;
            if (isRow)
                phases = HeightPhase | (item->isFrameReplaced() ? uint32_t(WidthPhase) : 0u);
            else
                phases = stretch ? WidthPhase : WidthPhase | HeightPhase;
            LayoutUnit baseline;
            bool found = false;
            // A stretch candidate is laid out for good once its line's size
            // is known: here only its size counts.
            relayoutItem(item, phases, nullptr, stretch, baselineItem ? &baseline : nullptr, &found);
            if (baselineItem && found) {
                baseline += item->margin().top;
                baselines[item] = baseline;
                line.maxBaseline = max(line.maxBaseline, baseline);
            }
            line.crossSize = max(line.crossSize, outerCrossSize(item));
        }
    }

    LayoutUnit total;
    for (int64_t index = 0; index <= lastLineIndex; ++index)
        total += lines[index].crossSize;
    // n lines have n - 1 gaps, which is exactly the last line's index.
    LayoutUnit gaps = isRow ? LayoutUnit() : multiplied(mainGap, lastLineIndex);
    ComputedStyle* style = container->style();
    uint32_t alignContentValue = style ? style->alignContent() : 5;
    // Lines grow only for value 5, also the value assumed without a style, and only into a
    // definite size with room left. Lines of 40 and 60 px in a 200 px row container each gain 50
    // and become 90 and 110.
    if (alignContentValue == 5 && !isIndefinite(availableCrossSize) && lastLineIndex >= 0
        && total + gaps < availableCrossSize) {
        LayoutUnit grow = divided(availableCrossSize - total - gaps, lastLineIndex + 1);
        for (int64_t index = 0; index <= lastLineIndex; ++index)
            lines[index].crossSize += grow;
        // Assigned rather than summed up again: the truncated shares can miss the available size
        // by a few raw units, and a row container's height below should not lose them.
        total = availableCrossSize;
    }
    if (isRow) {
        container->setHeightFromContent(*context, total);
        // With an indefinite cross size the container's height comes from its lines, and the
        // resulting content height then serves as the available size for alignContent.
        if (isIndefinite(availableCrossSize))
            availableCrossSize = container->contentHeight();
    }
    // A lone line takes the container's whole content size whatever align-content says, so
    // align-self and stretching work against the container and not against the largest item.
    if (lastLineIndex == 0)
        lines[0].crossSize = isRow ? container->contentHeight() : container->contentWidth();

    for (const Stretched& entry : stretchList) {
        FrameBox* item = entry.item;
        context->registerContentHeight(item, LayoutUnit::fromRaw(kIndefinite));
        LayoutBoxExtent margin = item->margin();
        bool borderBox = hasBorderBoxSizing(item);
        // The target is expressed in the box the style's size refers to. A 100 px line with 5 px
        // margins on both sides gives 90 px under border-box sizing; with 12 px of edges and
        // content-box sizing it is 78.
        LayoutUnit target = lines[entry.line].crossSize
            - (isRow ? margin.top + margin.bottom : margin.left + margin.right);
        if (!borderBox)
            target -= isRow ? verticalEdges(item) : horizontalEdges(item);
        target = max(LayoutUnit(), target);
        if (isRow) {
            // The current size is read from the same box as the target, so that the comparison is
            // like with like.
            LayoutUnit current = borderBox ? item->height() : item->contentHeight();
            // Equal: the size probe's layout is the one kept.
            relayoutItem(item, HeightPhase, target != current ? &target : nullptr);
        } else {
            LayoutUnit current = borderBox ? item->width() : item->contentWidth();
            // Both phases run here because the first pass resolved just the width; the height has
            // to follow from the stretched width.
            relayoutItem(item, WidthPhase | HeightPhase, target != current ? &target : nullptr);
        }
    }
}

// Needs the final line sizes of computeLineCrossSizes. Items that fill or overflow their line are
// skipped and keep their margins.
void FlexLayout::resolveCrossAxisAutoMargins()
{
    int start = isRow ? BoxLengths::Top : BoxLengths::Left;
    int end = isRow ? BoxLengths::Bottom : BoxLengths::Right;
    for (int64_t index = 0; index <= lastLineIndex; ++index) {
        FlexLine& line = lines[index];
        for (FrameBox* item : line.items) {
            LayoutUnit outer = outerCrossSize(item);
            if (!(outer < line.crossSize))
                continue;
            // The free space is taken once, before a margin changes, so both halves come from the
            // same number. An odd raw amount loses one unit: 65 gives 32 on each side.
            LayoutUnit free = line.crossSize - outer;
            bool startAuto = isMarginAuto(item, start);
            bool endAuto = isMarginAuto(item, end);
            if (startAuto && endAuto) {
                setMarginSide(item, start, divided(free, 2));
                setMarginSide(item, end, divided(free, 2));
            } else if (startAuto) {
                setMarginSide(item, start, free);
            } else if (endAuto) {
                setMarginSide(item, end, free);
            }
        }
    }
}

// Sets each item's cross coordinate relative to its line alone. alignContent adds the line's own
// place afterwards, so it has to run later; running this again would wipe that shift out.
void FlexLayout::alignItemsInLines()
{
    for (int64_t index = 0; index <= lastLineIndex; ++index) {
        FlexLine& line = lines[index];
        for (FrameBox* item : line.items) {
            LayoutUnit outer = outerCrossSize(item);
            LayoutUnit offset;
            // Auto margins on the cross axis took the free space: the item
            // sits at the line's start, baseline-aligned or not.
            bool autoMargins = isRow
                ? isMarginAuto(item, BoxLengths::Top) || isMarginAuto(item, BoxLengths::Bottom)
                : isMarginAuto(item, BoxLengths::Left) || isMarginAuto(item, BoxLengths::Right);
            switch (autoMargins ? static_cast<uint32_t>(FlexStart) : alignSelfOf(item, container)) {
            case Center:
                // An item larger than its line gets a negative offset and sticks out on both
                // sides: 120 px in a 100 px line starts at -10.
                offset = divided(line.crossSize - outer, 2);
                break;
            case FlexEnd:
            case End:
                offset = line.crossSize - outer;
                break;
            case Baseline:
                // Columns have no shared baseline, so the offset stays zero there and the item
                // sits at the line's start.
                if (isRow) {
                    LayoutUnit baseline;
                    offset = line.maxBaseline - (baselineOf(item, baseline) ? baseline : item->height());
                }
                break;
            default:
                break;
            }
            LayoutBoxExtent margin = item->margin();
            // The offset counts from the line's start, which is the bottom edge when lines run
            // upwards and the right edge for right-to-left columns. There it is mirrored: a 30 px
            // item with offset 0 in a 100 px line begins at 70.
            if (isRow)
                item->setY(isTopToBottom ? offset + margin.top : line.crossSize - offset - outer + margin.top);
            else
                item->setX(isLtr ? offset + margin.left : line.crossSize - offset - outer + margin.left);
        }
    }
}

// Moves whole lines to their place in the container, as the last step on the cross axis.
void FlexLayout::alignContent()
{
    LayoutUnit total;
    for (int64_t index = 0; index <= lastLineIndex; ++index)
        total += lines[index].crossSize;
    int64_t count = lastLineIndex + 1;
    // The gaps between the columns of a column container take room too.
    LayoutUnit gaps = isRow ? LayoutUnit() : multiplied(mainGap, lastLineIndex);
    ComputedStyle* style = container->style();
    Distribution offsets
        = distribute(alignContentSpread(style ? style->alignContent() : 5), availableCrossSize - total - gaps, count);
    LayoutBoxExtent padding = container->padding();
    LayoutBoxExtent border = container->border();
    // Adds to the coordinates alignItemsInLines left, so each line may be moved only once per
    // pass.
    auto moveLine = [&](const FlexLine& line, LayoutUnit by) {
        for (FrameBox* item : line.items) {
            if (isRow)
                item->setY(item->y() + by);
            else
                item->setX(item->x() + by);
        }
    };
    if (isRow) {
        if (isTopToBottom) {
            LayoutUnit position = offsets.leading + border.top + padding.top;
            for (int64_t index = 0; index < count; ++index) {
                moveLine(lines[index], position);
                position += lines[index].crossSize + offsets.between;
            }
        } else {
            // Here the position is the bottom edge of the next line. With 200 px available and a
            // first line of 60, its top lands at 140 plus border and padding.
            LayoutUnit position = availableCrossSize - offsets.leading + border.top + padding.top;
            for (int64_t index = 0; index < count; ++index) {
                moveLine(lines[index], position - lines[index].crossSize);
                position -= lines[index].crossSize + offsets.between;
            }
        }
    } else if (isLtr) {
        LayoutUnit position = offsets.leading + border.left + padding.left;
        for (int64_t index = 0; index < count; ++index) {
            moveLine(lines[index], position);
            // Columns are separated by the main gap as well as the distributed space; the gaps
            // were subtracted from the free space above, so they are not counted twice.
            position += lines[index].crossSize + offsets.between + mainGap;
        }
    } else {
        // Right-to-left columns start from the content box's right edge, the position being the
        // right edge of the next column.
        LayoutUnit position = availableCrossSize - offsets.leading + padding.left + border.left;
        for (int64_t index = 0; index < count; ++index) {
            moveLine(lines[index], position - lines[index].crossSize);
            position -= lines[index].crossSize + offsets.between + mainGap;
        }
    }
}

} // namespace Quendril
