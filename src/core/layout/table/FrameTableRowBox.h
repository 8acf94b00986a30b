// The frame of a table row (tr, or the anonymous row around cells that sit
// directly in a row group). The row group drives it: the row places its
// cells on the table's columns, takes its height from its cells and its
// own style height, computes its baseline and aligns its cells. It is
// never laid out through the frame layout operation.
#pragma once

#include "core/layout/table/FrameTableObjectBox.h"

namespace Quendril {

class FrameTableBox;
class FrameTableSectionBox;

class FrameTableRowBox final : public FrameTableObjectBox {
public:
    FrameTableRowBox(Node*, ComputedStyle*);

    bool isTableInternalBox() const override { return true; }
    // Rows are laid out by their row group only: calling this is fatal.
    void layout(LayoutContext&, LayoutWantToResolve) override;
    void paintBackgroundAndBorders(Canvas&) override;

    // From the row's top; written by alignCells and kept until the next.
    LayoutUnit baseline() const { return m_baseline; }

    void computeCellPreferredWidths(LayoutContext&, LayoutUnit percentageBase);
    // Gives each cell its x and, unless it spans columns, its column's
    // width; sets the row's width.
    void layoutRowWidth(LayoutContext&);
    // Lays the cells out at their widths and sets the row's height.
    void layoutHeight(LayoutContext&);
    // Every cell grows by extra; the row takes the tallest single-row cell.
    void growCells(LayoutUnit extra);
    LayoutUnit computeBaseline(LayoutContext&);
    void alignCells(LayoutContext&);

    FrameTableSectionBox* section() const;
    FrameTableBox* table() const;

private:
    LayoutUnit m_baseline;
};

} // namespace Quendril
