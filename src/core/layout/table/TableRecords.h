// The records the table frames share during one layout: one CellWidthInfo
// per column (the widths that the cells starting in it ask for and the
// width the column gets), and one TableSectionRow per row of a row group
// with the row's cells in document order.
#pragma once

#include "platform/geometry/LayoutUnit.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

#include <cstdint>

namespace Quendril {

class FrameTableCellBox;
class FrameTableRowBox;

// A pointer-free collected record.
struct CellWidthInfo {
    // The column index: the record's position in its list.
    uint64_t column;
    // A definite width with the horizontal borders and paddings of the box
    // that gave it; 0 for none.
    LayoutUnit fixedWidth;
    // A percentage width as a fraction; 0 for none.
    double percent;
    LayoutUnit minWidth;
    LayoutUnit maxWidth;
    // The used width, written by the width pass.
    LayoutUnit width;
    // No cell starts in this column.
    bool noOriginatingCell;

    // A fresh record: every width 0, no originating cell.
    static CellWidthInfo* create(uint64_t column);
};

struct TableSectionRow : Collected {
    FrameTableRowBox* row { nullptr };
    GCVector<FrameTableCellBox*> cells;

    explicit TableSectionRow(FrameTableRowBox* rowBox)
        : row(rowBox)
    {
    }
    // 0 without cells, else the column after the last cell's span.
    uint64_t columnEnd() const;
    // The cell at position column when it starts there; otherwise the last
    // cell at a position not after column whose index is not past it (it
    // need not cover column); null when there is none.
    FrameTableCellBox* cellForColumn(uint64_t column) const;
};

// Frees a record vector's array and empties it.
template<typename T> void releaseVectorBuffer(GCVector<T>& vector)
{
    if (vector.capacity())
        GC_FREE(vector.begin());
    vector.clear();
}

} // namespace Quendril
