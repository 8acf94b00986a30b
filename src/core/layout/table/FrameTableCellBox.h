// The frame of a table cell (td, th, or the anonymous cell around other
// content of a row): a block container for its content, laid out by block
// layout once its row has given it a width. It adds its spans, preferred
// widths, its layout in a row, its baseline, the vertical alignment of its
// content and the empty-cell test.
#pragma once

#include "core/layout/table/FrameTableObjectBox.h"

#include <cstdint>

namespace Quendril {

class FrameTableBox;
class FrameTableRowBox;
struct CollapsedCellBorders;

class FrameTableCellBox : public FrameTableObjectBox {
public:
    FrameTableCellBox(Node* node, ComputedStyle* style)
        : FrameTableCellBox(FrameClass::FrameTableCellBox, node, style)
    {
    }

    bool isTableInternalBox() const override { return true; }
    void paintBackgroundAndBorders(Canvas&) override;

    uint32_t columnIndex() const { return m_columnIndex; }
    void setColumnIndex(uint32_t index) { m_columnIndex = index; }
    uint64_t columnSpan() const { return m_columnSpan; }
    uint64_t rowSpan() const { return m_rowSpan; }
    void resetColumnSpan() { m_columnSpan = 1; }
    // Preferred widths with the horizontal borders and paddings.
    LayoutUnit minWidth() const { return m_minWidth; }
    LayoutUnit maxWidth() const { return m_maxWidth; }
    void setMinWidth(LayoutUnit value) { m_minWidth = value; }
    void setMaxWidth(LayoutUnit value) { m_maxWidth = value; }

    // The colspan (1 to 1000) of a table cell element, else 1.
    static uint64_t columnSpanOf(const Frame*);

    // Resolves the box model against percentageBase and measures the
    // content; the cell takes its maximum width.
    void computePreferredWidths(LayoutContext&, LayoutUnit percentageBase);
    // Block layout of the height at the width the row gave; the cell
    // grows to hold content that overflows it.
    void layoutInRow(LayoutContext&);
    // From the cell's top: its first line's baseline, or the row's for a
    // cell aligned top, middle or bottom or without lines.
    LayoutUnit baseline(LayoutContext&);
    // Moves the content down for the cell's vertical-align.
    void applyVerticalAlign(LayoutContext&);
    // No child, or only text that trims to nothing under white-space
    // normal or nowrap.
    bool isEmpty() const;
    FrameTableRowBox* parentRow() const;
    FrameTableBox* table() const;
    // The cell's shared borders when its table collapses them, else null.
    const CollapsedCellBorders* collapsedBorders() const;
    // Written by the table's resolution of collapsing borders.
    CollapsedCellBorders* collapsedBordersRecord() const { return m_collapsedBorders; }
    void setCollapsedBordersRecord(CollapsedCellBorders* record) { m_collapsedBorders = record; }

protected:
    FrameTableCellBox(FrameClass, Node*, ComputedStyle*);

private:
    uint32_t m_columnIndex { 0 };
    LayoutUnit m_minWidth;
    LayoutUnit m_maxWidth;
    uint64_t m_columnSpan { 1 };
    uint64_t m_rowSpan { 1 };
    CollapsedCellBorders* m_collapsedBorders { nullptr };
};

} // namespace Quendril
