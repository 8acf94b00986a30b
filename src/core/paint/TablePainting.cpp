// The painting of the table frames' decorations. The table paints its
// background over its whole box, captions included, and its borders
// around the grid. Beneath each cell the row group paints the backgrounds
// of the cell's column group, of its column and of itself, and the row its
// own, each positioned as if that part had the cell's box; the spacing
// between cells shows only the table's background. A cell of
// empty-cells: hide without content paints nothing, and nothing is painted
// behind it.
#include "core/layout/table/FrameTableBox.h"
#include "core/layout/table/FrameTableCellBox.h"
#include "core/layout/table/FrameTableColBox.h"
#include "core/layout/table/FrameTableRowBox.h"
#include "core/layout/table/FrameTableSectionBox.h"
#include "core/paint/BoxPainting.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/Canvas.h"

namespace Quendril {

namespace {

    // Paints one frame's background with the geometry of the cells it is
    // asked for: a stand-in box with the frame's node and style, made on
    // the first cell that needs it and reused for the others.
    class CellBackgroundPainter {
    public:
        explicit CellBackgroundPainter(Frame* source)
            : m_source(source)
            , m_paints(source && source->isFrameBox()
                  && hasBoxDecorations(source->style(), *static_cast<FrameBox*>(source), true))
        {
        }

        void paint(Canvas& canvas, const FrameTableCellBox& cell)
        {
            if (!m_paints)
                return;
            if (!m_proxy)
                m_proxy = new FrameBlockBox(m_source->node(), m_source->node() ? nullptr : m_source->style());
            m_proxy->setWidth(cell.width());
            m_proxy->setHeight(cell.height());
            m_proxy->setPadding(cell.padding());
            m_proxy->setBorder(cell.border());
            paintBackground(canvas, m_proxy, nullptr);
        }

    private:
        Frame* m_source;
        bool m_paints;
        FrameBlockBox* m_proxy { nullptr };
    };

    void paintOuterDecorations(FrameBox& box, Canvas& canvas) { box.paintBoxShadow(canvas); }

    // An empty cell of empty-cells: hide lets the table's background show
    // through: nothing of the parts above the table is painted behind it.
    bool isHiddenEmptyCell(const FrameTableCellBox& cell)
    {
        ComputedStyle* style = cell.style();
        return style && style->emptyCells() == 1 && cell.isEmpty();
    }

    void paintInnerDecorations(FrameBox& box, Canvas& canvas)
    {
        box.paintInsetBoxShadow(canvas);
        paintBorders(box, canvas, { LayoutUnit(), LayoutUnit(), box.width(), box.height() });
        dropPathsOfInvisiblePainting(canvas);
    }

} // namespace

void FrameTableBox::paintBackgroundAndBorders(Canvas& canvas)
{
    paintBoxShadow(canvas);
    if (boxPaintsOwnBackground(*this))
        paintBackground(canvas, this, nullptr);
    paintInsetBoxShadow(canvas);
    paintBorders(*this, canvas, m_gridRect);
    dropPathsOfInvisiblePainting(canvas);
}

void FrameTableSectionBox::paintBackgroundAndBorders(Canvas& canvas)
{
    paintOuterDecorations(*this, canvas);
    FrameTableBox* owner = table();
    CellBackgroundPainter own(this);
    // Column boxes change from cell to cell: one painter per column box
    // met, kept for the walk.
    Frame* lastColumn = nullptr;
    CellBackgroundPainter columnPainter(nullptr);
    CellBackgroundPainter groupPainter(nullptr);
    for (TableSectionRow* row : m_rows) {
        for (FrameTableCellBox* cell : row->cells) {
            if (isHiddenEmptyCell(*cell))
                continue;
            canvas.save();
            canvas.translate(row->row->x() + cell->x(), row->row->y() + cell->y());
            FrameTableColBox* column = owner ? owner->columnFrameAt(cell->columnIndex()) : nullptr;
            if (column) {
                if (column != lastColumn) {
                    lastColumn = column;
                    Frame* group = column->parent();
                    columnPainter = CellBackgroundPainter(column);
                    groupPainter = CellBackgroundPainter(group && group->isFrameTableColBox() ? group : nullptr);
                }
                groupPainter.paint(canvas, *cell);
                columnPainter.paint(canvas, *cell);
            }
            own.paint(canvas, *cell);
            canvas.restore();
        }
    }
    paintInnerDecorations(*this, canvas);
}

void FrameTableRowBox::paintBackgroundAndBorders(Canvas& canvas)
{
    paintOuterDecorations(*this, canvas);
    CellBackgroundPainter own(this);
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameTableCellBox())
            continue;
        auto* cell = static_cast<FrameTableCellBox*>(child);
        if (isHiddenEmptyCell(*cell))
            continue;
        canvas.save();
        canvas.translate(cell->x(), cell->y());
        own.paint(canvas, *cell);
        canvas.restore();
    }
    paintInnerDecorations(*this, canvas);
}

void FrameTableCellBox::paintBackgroundAndBorders(Canvas& canvas)
{
    if (isHiddenEmptyCell(*this) || width().raw() <= 0)
        return;
    FrameBox::paintBackgroundAndBorders(canvas);
}

} // namespace Quendril
