// The frame of a row group (thead, tbody, tfoot, or the anonymous group
// around rows that sit directly in a table). The table drives it through a
// fixed sequence of passes: column indices with spans, per-column width
// records, spanning cells' preferred widths, the horizontal and vertical
// layout of its rows, extra height, and the alignment of every row's
// cells. It is never laid out through the frame layout operation.
#pragma once

#include "core/layout/table/FrameTableObjectBox.h"
#include "core/layout/table/TableRecords.h"

namespace Quendril {

class FrameTableBox;

class FrameTableSectionBox final : public FrameTableObjectBox {
public:
    FrameTableSectionBox(Node*, ComputedStyle*);
    ~FrameTableSectionBox() override;

    bool isTableInternalBox() const override { return true; }
    // Row groups are laid out by their table only: calling this is fatal.
    void layout(LayoutContext&, LayoutWantToResolve) override;
    void paintBackgroundAndBorders(Canvas&) override;

    FrameTableBox* table() const;
    // One record per row child, rebuilt once per layout pass by the table.
    GCVector<TableSectionRow*>& rows() { return m_rows; }
    const GCVector<TableSectionRow*>& rows() const { return m_rows; }
    GCVector<CellWidthInfo*>& columnWidthInfos() { return m_columnWidthInfos; }

    void assignCellColumns();
    void collectCellWidthInfo(LayoutContext&);
    void raiseSpanningCellPreferredWidths();
    void layoutSectionWidth(LayoutContext&);
    void layoutSectionHeight(LayoutContext&);
    void addExtraHeightPerRow(LayoutUnit extra);
    void alignRows(LayoutContext&);
    void stretchRowSpanningCells();
    LayoutUnit spannedRowsHeight(const FrameTableCellBox*, uint64_t rowIndex) const;

private:
    GCVector<TableSectionRow*> m_rows;
    GCVector<CellWidthInfo*> m_columnWidthInfos;
};

} // namespace Quendril
