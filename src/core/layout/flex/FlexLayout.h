// The record of one flex layout or preferred-width computation of a flexible
// box: the container's axes, its available sizes along the main and cross
// axes, its main-axis gap, and the flex lines with their items. It lives on
// the caller's stack for one pass of the container; its vectors and map are
// in the process heap (the frames they name stay reachable through the
// frame tree for the whole pass).
//
// Sizes are LayoutUnits (1/64 px) and every sum saturates. An indefinite
// available size is the largest whole-pixel LayoutUnit, kIndefinite, tested
// for equality only.
#pragma once

#include "platform/geometry/LayoutUnit.h"

#include <tsl/robin_map.h>

#include <cstdint>
#include <vector>

namespace Quendril {

class FrameBox;
class FrameFlexibleBox;
class LayoutContext;

struct FlexLine {
    // In the order they were taken (order, then tree order).
    std::vector<FrameBox*> items;
    // The hypothetical outer main sizes of the items and the gaps between
    // them, as line breaking found them.
    LayoutUnit mainSize;
    LayoutUnit crossSize;
    // The largest first-baseline distance of its baseline-aligned items.
    LayoutUnit maxBaseline;
    // The main-axis gaps between its items (row containers only).
    LayoutUnit gapTotal;
};

class FlexLayout {
public:
    static constexpr int32_t kIndefinite = LayoutUnit::kMaxWholePixels;
    static bool isIndefinite(LayoutUnit size) { return size.raw() == kIndefinite; }
    // A px value as a LayoutUnit: x 64 truncated, saturated, NaN 0.
    static LayoutUnit fromPixels(double pixels);

    // width: the container's content width (the one being measured with,
    // for a preferred-width computation).
    FlexLayout(LayoutContext&, FrameFlexibleBox* container, LayoutUnit width, bool isForLayout);
    FlexLayout(const FlexLayout&) = delete;
    FlexLayout& operator=(const FlexLayout&) = delete;

    LayoutContext* context;
    FrameFlexibleBox* container;
    bool isRow;
    bool isLtr;
    bool isTopToBottom;
    bool isNowrap;
    bool isForLayout;
    LayoutUnit availableMainSize;
    LayoutUnit availableCrossSize;
    int64_t lastLineIndex { -1 };
    LayoutUnit mainGap;
    std::vector<FlexLine> lines;
    // Item to the distance from the top of its margin box to its first
    // baseline (baseline-aligned items of row containers).
    tsl::robin_map<const FrameBox*, LayoutUnit> baselines;

    // The children with the flex-item flag, ordered by order (stable).
    std::vector<FrameBox*> takeItems() const;
    // The container's content width as this layout knows it.
    LayoutUnit contentWidth() const { return isRow ? availableMainSize : availableCrossSize; }

    // ---- The main axis --------------------------------------------------------------
    void layoutMainAxis();
    // The item's flex base size, measured once per container width.
    LayoutUnit flexBasis(FrameBox* item);
    void collectItemsIntoLines();
    bool isFlexible(FrameBox* item, bool growing);
    // Frozen items by their current size, the others by their base.
    LayoutUnit sumOuterMainSizes(
        const FlexLine&, const std::vector<char>& frozen, const std::vector<LayoutUnit>& bases);
    void resolveFlexibleLengths();
    void resolveMainAxisAutoMargins();
    void positionItemsOnMainAxis();

    // ---- The cross axis --------------------------------------------------------------
    void layoutCrossAxis();
    void computeLineCrossSizes();
    void resolveCrossAxisAutoMargins();
    void alignItemsInLines();
    void alignContent();
    // Phase bits of relayoutItem: 1 the width, 2 the height.
    enum RelayoutPhase : uint32_t { WidthPhase = 1, HeightPhase = 2 };
    // Lays the item out again with its main size pinned (and its cross size
    // given as stretched when stretched is not null). sizeOnly: only the
    // resulting size is wanted (a later call lays the item out for good),
    // so a layout with the same inputs earlier in the pass may stand in.
    // baseline, when not null, asks for the item's first baseline below its
    // border-box top; found tells whether it has one.
    void relayoutItem(FrameBox* item, uint32_t phases, const LayoutUnit* stretched, bool sizeOnly = false,
        LayoutUnit* baseline = nullptr, bool* found = nullptr);
    bool baselineOf(const FrameBox* item, LayoutUnit& baseline) const;

    // ---- Item sizes along the axes ------------------------------------------------
    LayoutUnit outerMainSize(const FrameBox* item) const;
    LayoutUnit outerCrossSize(const FrameBox* item) const;
    LayoutUnit mainSizeOf(const FrameBox* item) const;
    LayoutUnit crossSizeOf(const FrameBox* item) const;
    // The item's content size along the main axis.
    LayoutUnit contentMainSize(const FrameBox* item) const;

private:
    void computeAvailableSizes(LayoutUnit width);
};

} // namespace Quendril
