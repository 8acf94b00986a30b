// The layout of one grid item in its area. The grid gives an item no
// containing block of its area's size; it writes the used values the item
// must have there (width, height, margins, paddings, border widths, all in
// px) into the item's style, lets the item lay itself out with them and
// puts the style back. Percentages of the box lengths resolve against what
// the lengths before them left of the available size, vertical ones
// against the available height.
#include "core/layout/grid/GridLayout.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/FrameBox.h"
#include "core/layout/grid/FrameGridBox.h"
#include "core/layout/grid/GridItemStyleSnapshot.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"

#include <cmath>

namespace Quendril {

namespace {

// The largest width or height written, in px.
constexpr float kLargestPixels = 33554432.0f;

LayoutUnit fromPixelsSingle(float pixels)
{
    return GridLayout::fromPixels(static_cast<double>(pixels));
}

// A length is written as given: not auto, not a bare number or
// fit-content.
bool isGivenLength(const Length& length)
{
    return length.type() != Length::Auto && length.type() != Length::Number && length.type() != Length::FitContent;
}

float writtenPixels(LayoutUnit value)
{
    value = max(value, LayoutUnit());
    return value.raw() >= LayoutUnit::kMaxWholePixels ? kLargestPixels : value.toFloat();
}

// The box lengths of one axis forced into px against an available size
// that each of them lessens in turn.
class AxisForcing {
public:
    AxisForcing(GridItemStyleSnapshot& snapshot, const Frame* gridBox, LayoutUnit available)
        : m_snapshot(snapshot)
        , m_gridBox(gridBox)
        , m_available(available)
    {
    }

    LayoutUnit available() const { return m_available; }

    void margin(const Length& value, int side) { force(value, true, [&](float px) { m_snapshot.setMargin(side, px); }); }
    void padding(const Length& value, int side)
    {
        force(value, true, [&](float px) { m_snapshot.setPadding(side, px); });
    }
    void border(const BorderSide* value, int side)
    {
        Length width = value ? value->width : Length(0, Length::Fixed);
        bool takesRoom = value && value->takesRoom();
        float px = width.isAuto() ? 0 : width.toPixelValueForFrame(m_available, m_gridBox);
        m_snapshot.setBorderWidth(side, px);
        if (takesRoom)
            lessen(px);
    }

private:
    template<typename Write>
    void force(const Length& value, bool autoIsZero, Write write)
    {
        if (value.isAuto() && autoIsZero) {
            write(0);
            return;
        }
        float px = value.toPixelValueForFrame(m_available, m_gridBox);
        write(px);
        lessen(px);
    }
    void lessen(float px) { m_available = fromPixelsSingle(m_available.toFloat() - px); }

    GridItemStyleSnapshot& m_snapshot;
    const Frame* m_gridBox;
    LayoutUnit m_available;
};

// The box lengths of an item's own style, read before any is forced.
struct OwnBoxLengths {
    Length margin[4];
    Length padding[4];
    BorderSide border[4];
    bool hasBorder { false };
};

// Forces the margins, paddings and border widths of two sides (left and
// right, or top and bottom), in that order, against an available size;
// answers what is left of it.
LayoutUnit forceSides(GridItemStyleSnapshot& snapshot, const Frame* gridBox, LayoutUnit available,
    const OwnBoxLengths& own, int first, int second)
{
    AxisForcing forcing(snapshot, gridBox, available);
    forcing.margin(own.margin[first], first);
    forcing.margin(own.margin[second], second);
    forcing.padding(own.padding[first], first);
    forcing.padding(own.padding[second], second);
    forcing.border(own.hasBorder ? &own.border[first] : nullptr, first);
    forcing.border(own.hasBorder ? &own.border[second] : nullptr, second);
    return forcing.available();
}

Length styleSide(const BoxLengths* lengths, int side)
{
    return lengths ? lengths->sides[side] : Length(0, Length::Fixed);
}

// An auto height that is aligned in its area instead of stretched.
bool isAlignedNotStretched(const ComputedStyle& style)
{
    uint32_t alignSelf = style.alignSelf();
    return alignSelf == 2 || alignSelf == 3 || alignSelf == 4;
}

} // namespace

void GridLayout::layoutItemInArea(GridItem& item, bool measuring)
{
    FrameBox* frame = item.frame;
    ComputedStyle* style = frame->style();
    if (!style)
        return;
    GridItemStyleSnapshot snapshot(frame);
    GridAxisSums margins = styleMarginSums(*style);
    GridAxisSums extras = styleBoxExtras(*style);
    bool borderBox = hasBorderBoxSizing(frame);
    // Read before anything is written: the style's own lengths.
    auto* marginBox = style->rareRecord<MarginBox>(RareDataKind::Margin);
    auto* paddingBox = style->rareRecord<PaddingBox>(RareDataKind::Padding);
    OwnBoxLengths own;
    for (int side = 0; side < 4; ++side) {
        own.margin[side] = styleSide(marginBox, side);
        own.padding[side] = styleSide(paddingBox, side);
    }
    if (auto* border = style->rareRecord<BorderData>(RareDataKind::Border)) {
        own.hasBorder = true;
        for (int side = 0; side < 4; ++side)
            own.border[side] = border->sides[side];
    }
    Length width = style->rareLength(RareDataKind::Width);
    Length height = style->rareLength(RareDataKind::Height);

    LayoutUnit areaWidth = extentOf(columns, item.columnStart.lineOrZero(), item.columnEnd.lineOrZero(), columnGap);
    LayoutUnit availableWidth;
    if (isGivenLength(width)) {
        availableWidth = fromPixelsSingle(width.toPixelValueForFrame(areaWidth, frame)) + extras.horizontal;
    } else {
        availableWidth = item.marginLeftAuto || item.marginRightAuto ? item.maxContentContribution : areaWidth;
        if (borderBox)
            availableWidth += extras.horizontal - margins.horizontal;
    }
    snapshot.setWidth(
        writtenPixels(forceSides(snapshot, gridBox, availableWidth, own, BoxLengths::Left, BoxLengths::Right)));

    if (measuring) {
        // The row is not sized yet: a percentage height measures as auto
        // (against the grid's own height it would size the row by itself).
        if (height.hasPercentage())
            snapshot.setHeightAuto();
        if (itemNeedsRelayout(frame, *style, true))
            frame->setFlag(Frame::NeedsLayout);
        frame->layout(layoutContext, ResolveWidthAndHeight);
        return;
    }

    LayoutUnit areaHeight = extentOf(rows, item.rowStart.lineOrZero(), item.rowEnd.lineOrZero(), rowGap);
    if (borderBox)
        areaHeight += extras.vertical - margins.vertical;
    LayoutUnit availableHeight;
    if (isGivenLength(height)) {
        availableHeight = fromPixelsSingle(height.toPixelValueForFrame(areaHeight, frame)) + extras.vertical;
    } else if (isAlignedNotStretched(*style)) {
        availableHeight = item.rowContribution;
        if (borderBox)
            availableHeight += extras.vertical - margins.vertical;
    } else {
        availableHeight = areaHeight;
    }
    snapshot.setHeight(
        writtenPixels(forceSides(snapshot, gridBox, availableHeight, own, BoxLengths::Top, BoxLengths::Bottom)));

    if (frame->hasFlag(Frame::NeedsLayout) || itemNeedsRelayout(frame, *style, false)) {
        frame->setFlag(Frame::NeedsLayout);
        frame->layout(layoutContext, ResolveWidthAndHeight);
    }
}

bool GridLayout::itemNeedsRelayout(const FrameBox* frame, const ComputedStyle& style, bool ignoreHeight)
{
    auto unit = [](const Length& length) {
        return length.type() == Length::Fixed ? LayoutUnit::fromFloat(length.value()) : LayoutUnit();
    };
    auto* marginBox = style.rareRecord<MarginBox>(RareDataKind::Margin);
    auto* paddingBox = style.rareRecord<PaddingBox>(RareDataKind::Padding);
    auto* border = style.rareRecord<BorderData>(RareDataKind::Border);
    auto borderWidth = [&](int side) {
        return border && border->sides[side].takesRoom() ? unit(border->sides[side].width) : LayoutUnit();
    };
    LayoutBoxExtent margin = frame->margin();
    LayoutBoxExtent padding = frame->padding();
    LayoutBoxExtent borders = frame->border();
    bool borderBox = hasBorderBoxSizing(frame);
    LayoutUnit width = borderBox ? frame->width() : frame->contentWidth();
    if (width != unit(style.rareLength(RareDataKind::Width)))
        return true;
    if (margin.left != unit(styleSide(marginBox, BoxLengths::Left)) || margin.right != unit(styleSide(marginBox, BoxLengths::Right))
        || padding.left != unit(styleSide(paddingBox, BoxLengths::Left))
        || padding.right != unit(styleSide(paddingBox, BoxLengths::Right)) || borders.left != borderWidth(BorderData::Left)
        || borders.right != borderWidth(BorderData::Right))
        return true;
    if (ignoreHeight)
        return false;
    LayoutUnit height = borderBox ? frame->height() : frame->contentHeight();
    return height != unit(style.rareLength(RareDataKind::Height))
        || margin.top != unit(styleSide(marginBox, BoxLengths::Top))
        || margin.bottom != unit(styleSide(marginBox, BoxLengths::Bottom))
        || padding.top != unit(styleSide(paddingBox, BoxLengths::Top))
        || padding.bottom != unit(styleSide(paddingBox, BoxLengths::Bottom)) || borders.top != borderWidth(BorderData::Top)
        || borders.bottom != borderWidth(BorderData::Bottom);
}

} // namespace Quendril
