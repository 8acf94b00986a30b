// The collapsing border model: neighbouring cells share one border per grid
// line, chosen among the borders of the cells, rows, row groups, columns,
// column groups and the table that meet there. Each cell keeps the borders
// its four sides won; layout gives each cell (and the table, on the outer
// lines) half of every line's width, and each cell paints its lines whole,
// centred on the grid lines.
#pragma once

#include "core/style/ComputedStyleRecords.h"
#include "platform/geometry/LayoutGeometry.h"
#include "platform/memory/Collected.h"

#include <cstdint>

namespace Quendril {

struct CollapsedCellBorders : Collected {
    // Top, right, bottom, left: the winning border of each side with its
    // used colour (a hidden border wins and shows nothing), its width in
    // whole pixels (0 when it takes no room) and the kind of box it came
    // from (higher wins a tie of width and style).
    BorderSide sides[4];
    int32_t widths[4] {};
    int8_t sources[4] { -1, -1, -1, -1 };

    // Every side without a border, as before a resolution.
    void reset();

    // The part of a line of the given width on its top or left side, and
    // the rest (the odd pixel goes below or to the right).
    static int32_t beforeHalf(int32_t width) { return width / 2; }
    static int32_t afterHalf(int32_t width) { return width - width / 2; }

    // The cell's border widths: the halves of its lines inside its box.
    LayoutBoxExtent cellHalves() const;
    // The box the lines are painted in, from the cell's border box (the
    // other halves added) and the four whole widths.
    LayoutRect paintedRect(const LayoutRect& cellBox) const;
    LayoutBoxExtent wholeWidths() const;
};

} // namespace Quendril
