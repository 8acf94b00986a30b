// The FlexLayout record: the container's axes, its available sizes and its
// main-axis gap, the items in the order they are taken, and the sizes of an
// item along the two axes.
#include "core/layout/flex/FlexLayout.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/flex/FlexStyle.h"
#include "core/layout/flex/FrameFlexibleBox.h"

#include <algorithm>

namespace Quendril {

// Unity builds join several files: the helpers keep a namespace of their own.
namespace FlexLayoutHelpers {

    // Relies on the order of the Length types: those from Fixed to Vmax need no containing size.
    // Percentages and calc are judged separately by the caller.
    bool isDefiniteUnit(const Length& length) { return length.type() >= Length::Fixed && length.type() <= Length::Vmax; }

} // namespace FlexLayoutHelpers

using namespace FlexLayoutHelpers;

// The limits are tested before the cast because converting an out-of-range double to int32_t is
// undefined. For example 10.3 px is 659.2 raw and becomes 659; -1.51 px is -96.64 raw and becomes
// -96, towards zero.
LayoutUnit FlexLayout::fromPixels(double pixels)
{
    // NaN is the one value that differs from itself.
    if (pixels != pixels)
        return LayoutUnit();
    double raw = pixels * 64;
    if (raw >= 2147483647.0)
        return LayoutUnit::fromRaw(LayoutUnit::kMax);
    if (raw <= -2147483648.0)
        return LayoutUnit::fromRaw(LayoutUnit::kMin);
    return LayoutUnit::fromRaw(static_cast<int32_t>(raw));
}

// A gap that is not fixed resolves against the width passed in, for column containers too. Without
// a style the container counts as nowrap and the gap stays zero.
FlexLayout::FlexLayout(LayoutContext& layoutContext, FrameFlexibleBox* flexContainer, LayoutUnit width, bool forLayout)
    : context(&layoutContext)
    , container(flexContainer)
    , isRow(flexContainer->isRowDirection())
    , isLtr(flexContainer->isLtrDirection())
    , isTopToBottom(flexContainer->isTopToBottomDirection())
    , isNowrap(!flexContainer->style() || !flexContainer->style()->flexWrap())
    , isForLayout(forLayout)
{
    if (ComputedStyle* style = container->style()) {
        Length gap = FlexStyle::columnGap(*style);
        if (gap.isFixed())
            mainGap = fromPixels(gap.value());
        else if (isLengthSet(gap))
            mainGap = fromPixels(gap.toPixelValueForFrame(width, container));
    }
    // Line breaking appends to lines.back(), so one empty line has to exist before
    // collectItemsIntoLines runs.
    lines.emplace_back();
    lastLineIndex = 0;
    computeAvailableSizes(width);
}

// Works out the content height first, then hands width and height to the two axes. A height that
// cannot be resolved stays kIndefinite.
void FlexLayout::computeAvailableSizes(LayoutUnit width)
{
    ComputedStyle* style = container->style();
    Length height = style ? style->rareLength(RareDataKind::Height) : Length();
    bool containingDefinite = container->isContainingBlockHeightDefinite();
    bool definite = isDefiniteUnit(height)
        || ((height.isPercent() || height.isCalc()) && (containingDefinite || height.isPercentFreeCalc()));
    LayoutUnit contentHeight = LayoutUnit::fromRaw(kIndefinite);
    if (definite) {
        // The zero base is reached only by lengths that do not refer to the containing block:
        // plain units and calc without percentages.
        LayoutUnit base = containingDefinite ? container->containingBlockHeight() : LayoutUnit();
        contentHeight = fromPixels(height.toPixelValueForFrame(base, container));
        // A border-box height includes padding and borders. With 100 px and edges of 120 px the
        // content height is 0, not -20.
        if (hasBorderBoxSizing(container))
            contentHeight = max(LayoutUnit(), contentHeight - verticalEdges(container));
    } else if (height.isAuto() && container->isAbsolutelyPositioned() && isLengthSet(style->insetTop())
        && isLengthSet(style->insetBottom())) {
        // Stretched between its insets: the containing block's padding box
        // less the insets and the container's own padding and borders.
        FrameBox* block = containingBlock(container);
        // For example, a padding box of 300 px with insets of 10 and 20 and own edges of 30 gives
        // a content height of 240 px.
        LayoutUnit padded = block ? block->paddingBoxHeight() : LayoutUnit();
        LayoutUnit top = fromPixels(style->insetTop().toPixelValueForFrame(padded, container));
        LayoutUnit bottom = fromPixels(style->insetBottom().toPixelValueForFrame(padded, container));
        contentHeight = padded - top - bottom - verticalEdges(container);
    }
    if (isRow) {
        availableMainSize = width;
        availableCrossSize = contentHeight;
    } else {
        availableMainSize = contentHeight;
        availableCrossSize = width;
    }
}

// Orders 1, 0, 1, 0 give the second, fourth, first and third child. An item without a style counts
// as order 0. The tree itself is not reordered.
std::vector<FrameBox*> FlexLayout::takeItems() const
{
    std::vector<FrameBox*> items;
    for (Frame* child = container->firstChild(); child; child = child->nextSibling()) {
        if (child->isFrameBox() && child->hasFlag(Frame::IsFlexItem))
            items.push_back(static_cast<FrameBox*>(child));
    }
    // Equal orders keep tree order.
    std::stable_sort(items.begin(), items.end(), [](const FrameBox* a, const FrameBox* b) {
        int32_t first = a->style() ? FlexStyle::order(*a->style()) : 0;
        int32_t second = b->style() ? FlexStyle::order(*b->style()) : 0;
        return first < second;
    });
    return items;
}

LayoutUnit FlexLayout::mainSizeOf(const FrameBox* item) const { return isRow ? item->width() : item->height(); }

LayoutUnit FlexLayout::crossSizeOf(const FrameBox* item) const { return isRow ? item->height() : item->width(); }

LayoutUnit FlexLayout::contentMainSize(const FrameBox* item) const
{
    return isRow ? item->contentWidth() : item->contentHeight();
}

// Negative margins can outweigh the box: a width of 20 px with margins of -15 on both sides sums
// to -10 and counts as 0, so an item never gives space back to its line.
LayoutUnit FlexLayout::outerMainSize(const FrameBox* item) const
{
    LayoutBoxExtent margin = item->margin();
    LayoutUnit outer = isRow ? item->width() + margin.left + margin.right : item->height() + margin.top + margin.bottom;
    return max(LayoutUnit(), outer);
}

LayoutUnit FlexLayout::outerCrossSize(const FrameBox* item) const
{
    LayoutBoxExtent margin = item->margin();
    LayoutUnit outer = isRow ? item->height() + margin.top + margin.bottom : item->width() + margin.left + margin.right;
    return max(LayoutUnit(), outer);
}

// The order matters: flexing needs the lines and their main sizes, auto margins share the space
// that flexing leaves, and positions need the final sizes and margins.
void FlexLayout::layoutMainAxis()
{
    collectItemsIntoLines();
    resolveFlexibleLengths();
    resolveMainAxisAutoMargins();
    positionItemsOnMainAxis();
}

// Works on the lines that collectItemsIntoLines filled, so the main axis has to be done first. The
// lines' cross sizes come first here because alignment within a line refers to them.
void FlexLayout::layoutCrossAxis()
{
    computeLineCrossSizes();
    resolveCrossAxisAutoMargins();
    alignItemsInLines();
    alignContent();
}

} // namespace Quendril
