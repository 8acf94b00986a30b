// One column or row track of a grid layout run: its current size, the upper
// size track sizing may give it, its flex factor and the breadths of a
// minmax() definition.
#pragma once

#include "core/style/GridStyleData.h"
#include "platform/geometry/LayoutUnit.h"

#include <cstdint>

namespace Quendril {

enum class GridTrackType : int32_t {
    Auto = 0,
    Fixed = 1,
    Flexible = 2,
    MinMax = 3,
    MinContent = 4,
    MaxContent = 5,
};

struct GridTrack {
    LayoutUnit baseSize;
    LayoutUnit growthLimit;
    // The fr value in 1/64 units, saturated.
    int32_t flexFactor { 0 };
    // The breadths of a minmax() track; cleared for every other type.
    GridTrackBreadth minBreadth;
    GridTrackBreadth maxBreadth;
    // Implicit tracks, and definitions the grid does not honour: sized as
    // auto tracks whatever their type.
    bool isImplicit { false };
    GridTrackType type { GridTrackType::Auto };

    static GridTrack leading()
    {
        GridTrack track;
        track.type = GridTrackType::Fixed;
        return track;
    }
    static GridTrack implicit()
    {
        GridTrack track;
        track.isImplicit = true;
        return track;
    }
    // Sized like an auto track.
    bool sizesAsAuto() const { return type == GridTrackType::Auto || isImplicit; }
};

} // namespace Quendril
