// One in-flow child of a grid container in a layout run: its frame, its
// position among the items, its four placement lines and the measurements
// track sizing takes from it.
#pragma once

#include "core/layout/grid/GridLine.h"
#include "platform/geometry/LayoutUnit.h"

#include <cstdint>

namespace Quendril {

class FrameBox;

struct GridItem {
    GridItem(FrameBox* frame, uint64_t orderIndex);

    FrameBox* frame;
    uint64_t orderIndex;
    LayoutUnit maxContentContribution;
    LayoutUnit minContentContribution;
    LayoutUnit rowContribution;
    bool marginLeftAuto { false };
    bool marginRightAuto { false };
    GridLine rowStart;
    GridLine rowEnd;
    GridLine columnStart;
    GridLine columnEnd;

    // The span of an axis: end minus start when both lines are definite
    // and not 0, otherwise the declared span.
    uint64_t rowSpan() const { return spanOf(rowStart, rowEnd); }
    uint64_t columnSpan() const { return spanOf(columnStart, columnEnd); }
    bool allLinesDefinite() const
    {
        return rowStart.isDefinite && rowEnd.isDefinite && columnStart.isDefinite && columnEnd.isDefinite;
    }

    static uint64_t spanOf(const GridLine& start, const GridLine& end);
};

} // namespace Quendril
