/*
 * Creates column width records and looks up cells by column in a row, relying on the row's cells
 * being in ascending column order.
 */
#include "core/layout/table/TableRecords.h"

#include "core/layout/table/FrameTableCellBox.h"
#include "platform/logging/Assertions.h"

#include <gc.h>

namespace Quendril {

CellWidthInfo* CellWidthInfo::create(uint64_t column)
{
    // Atomic memory is neither cleared nor scanned by the collector, so each field must be set
    // below and none may hold the only pointer to a collected object.
    auto* record = static_cast<CellWidthInfo*>(GC_MALLOC_ATOMIC(sizeof(CellWidthInfo)));
    RELEASE_ASSERT(record);
    record->column = column;
    record->fixedWidth = LayoutUnit();
    record->percent = 0;
    record->minWidth = LayoutUnit();
    record->maxWidth = LayoutUnit();
    record->width = LayoutUnit();
    record->noOriginatingCell = true;
    return record;
}

uint64_t TableSectionRow::columnEnd() const
{
    if (cells.isEmpty())
        return 0;
    const FrameTableCellBox* last = cells[cells.size() - 1];
    return last->columnIndex() + last->columnSpan();
}

FrameTableCellBox* TableSectionRow::cellForColumn(uint64_t column) const
{
    uint64_t count = cells.size();
    if (!count)
        return nullptr;
    if (column < count && cells[column]->columnIndex() == column)
        return cells[column];
    // In ascending order a cell's column is never below its position, so nothing after this
    // position can qualify. For cells at columns 0, 2 and 3, asking for 1 passes over 2 and
    // returns the cell at 0.
    uint64_t position = column < count ? column : count - 1;
    for (uint64_t i = position + 1; i-- > 0;) {
        if (cells[i]->columnIndex() <= column)
            return cells[i];
    }
    return nullptr;
}

} // namespace Quendril
