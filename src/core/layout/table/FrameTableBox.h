// The frame of a table (display table or inline-table, or the anonymous
// table around stray table parts). It owns the table-wide state of table
// layout: one width record per column, the cells of the first row, the
// column boxes by column, and the rectangle of the grid without the
// captions. Block layout calls its width phase (every column's width, then
// its own) in place of the block width computation and its height phase
// (captions and row groups stacked, extra height shared among the rows,
// cells aligned) in place of the content layout.
//
// Its children are only row groups, captions and column boxes: the frame
// tree builder wraps anything else in anonymous table parts.
#pragma once

#include "core/layout/table/FrameTableObjectBox.h"
#include "core/layout/table/TableRecords.h"

#include <vector>

namespace Quendril {

class FrameTableCellBox;
class FrameTableColBox;
class FrameTableSectionBox;

class FrameTableBox final : public FrameTableObjectBox {
public:
    FrameTableBox(Node*, ComputedStyle*);
    ~FrameTableBox() override;

    void computePreferredWidth(ComputePreferredWidthContext&) override;
    void paintBackgroundAndBorders(Canvas&) override;
    // Rectangles of the grid area (the captions left out).
    FloatRect makeRect(int type) const override;

    // ---- The model ------------------------------------------------------------------------
    // Rebuilds every row group's rows, once per layout pass.
    virtual void buildSectionRows(LayoutContext&);
    // The first-row cell covering column, or null past the first row.
    FrameTableCellBox* cellInTheFirstRowAt(uint32_t column) const;
    // The first row group with rows (a header first, a footer last).
    FrameTableSectionBox* firstSectionWithRows() const;
    // The first row group in display order, with rows or not.
    FrameTableSectionBox* firstSection() const;
    // The column box covering column, spans counted, or null.
    FrameTableColBox* columnFrameAt(uint32_t column) const;
    uint64_t totalRowCount() const;
    // The baseline of an inline table, from its top.
    LayoutUnit baseline(LayoutContext&);

    const GCVector<CellWidthInfo*>& columnWidthInfos() const { return m_columnWidthInfos; }
    const GCVector<Frame*>& firstRowCells() const { return m_firstRowCells; }
    const GCVector<Frame*>& columnFrames() const { return m_columnFrames; }
    const LayoutRect& gridRect() const { return m_gridRect; }
    LayoutUnit horizontalSpacing() const;
    LayoutUnit verticalSpacing() const;
    // table-layout: fixed on a table or inline-table.
    bool isFixedLayout() const;

    // ---- Collapsing borders (CollapsedBorders.cpp) ----------------------------------------
    // border-collapse: collapse on the table's style.
    bool collapsesBorders() const;
    // Under collapsing borders, decides the one border of every grid line
    // and gives each cell its record of them; the table takes the outer
    // halves of the outer lines as its border widths. Does nothing (and
    // clears bordersCollapsed) under separate borders or without rows.
    void resolveCollapsedBorders();
    // The last resolution gave the cells their shared borders.
    bool bordersCollapsed() const { return m_bordersCollapsed; }

    // ---- The width phase -------------------------------------------------------------------
    // calCellWidth, applySpanningCellWidths, layoutWidth.
    void layoutTableWidth(LayoutContext&);
    // Every column's used width in columnWidthInfos.
    void calCellWidth(LayoutContext&);
    // The widths of cells spanning several columns.
    void applySpanningCellWidths();
    // The row groups' and captions' widths, then the table's.
    void layoutWidth(LayoutContext&);
    bool isColumnWidthAuto(uint64_t column) const;
    // Merges a row group's records into the table's (the first group's
    // records become the table's own).
    static void mergeCellWidthInfos(GCVector<CellWidthInfo*>& table, const GCVector<CellWidthInfo*>& section);
    // Columns where no cell starts: the cells over them span one column.
    bool collapseSpansOverEmptyColumns();
    // Widens the columns a cell spans until their minimum and maximum
    // widths (with the spacing between them) hold the cell's.
    void spreadSpanningCellWidths();

    // ---- The height phase -----------------------------------------------------------------
    void layoutTableHeight(LayoutContext&);

private:
    struct InitialWidths {
        LayoutUnit autoMaxSum;
        LayoutUnit fixedSum;
        LayoutUnit total;
        // Columns raised to their minimum, and the other non-auto ones.
        std::vector<CellWidthInfo*> raised;
        std::vector<CellWidthInfo*> others;
    };
    InitialWidths computeInitialColumnWidths(LayoutUnit available, bool specified, bool fixedLayout) const;
    // What the distribution of a table's width among its columns works
    // with: the width inside the borders (and paddings), the room left
    // after the spacing, the spacing, the table's width, the auto and the
    // other columns and their initial widths.
    struct ColumnDistribution {
        LayoutUnit usable;
        LayoutUnit available;
        LayoutUnit spacing;
        LayoutUnit base;
        bool fixedLayout;
        std::vector<CellWidthInfo*> automatic;
        std::vector<CellWidthInfo*> given;
        InitialWidths initial;
    };
    void distributeSpecifiedWidth(ColumnDistribution&);
    void distributeAutoWidth(ColumnDistribution&);
    static LayoutUnit distributePercentWidths(LayoutUnit available, const std::vector<CellWidthInfo*>&);
    static LayoutUnit shrinkFixedWidths(LayoutUnit available, LayoutUnit fixedSum, const std::vector<CellWidthInfo*>&);
    // The first children displayed as a header and as a footer group.
    void findHeaderAndFooter(Frame*& header, Frame*& footer) const;
    void rebuildColumnFrames();
    void rebuildFirstRowCells();
    // The column box (fixed layout) or first-row cell whose width a column
    // takes.
    Frame* referenceFrame(uint64_t column, bool fixedLayout) const;
    // The column element whose width a column takes in place of its cells'
    // (always in the fixed layout, in the auto layout where the column's
    // first cell sets none); null when the cells' widths count.
    Frame* widthGivingColumnElement(uint64_t column, bool fixedLayout) const;
    void layoutCaptionsAtSide(LayoutContext&, uint32_t side, LayoutUnit& y);

    GCVector<CellWidthInfo*> m_columnWidthInfos;
    GCVector<Frame*> m_firstRowCells;
    GCVector<Frame*> m_columnFrames;
    LayoutRect m_gridRect;
    bool m_bordersCollapsed { false };
};

} // namespace Quendril
