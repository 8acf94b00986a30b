// The painting of the table frames' decorations. The table paints its
// background over its whole box, captions included, and its borders
// around the grid. Beneath each cell the row group paints the backgrounds
// of the cell's column group, of its column and of itself, and the row its
// own, each over that part's rectangle of the grid (from the first to the
// last column it covers, and from the top of its first row to the bottom
// of its last) and seen only through the cell's box; the spacing between
// cells shows only the table's background. A cell of empty-cells: hide
// without content paints nothing, and nothing is painted behind it.
#include "core/layout/table/CollapsedBorders.h"
#include "core/layout/table/FrameTableBox.h"
#include "core/layout/table/FrameTableCellBox.h"
#include "core/layout/table/FrameTableColBox.h"
#include "core/layout/table/FrameTableRowBox.h"
#include "core/layout/table/FrameTableSectionBox.h"
#include "core/paint/BoxPainting.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/Canvas.h"

#include <tsl/robin_map.h>

#include <utility>
#include <vector>

namespace Quendril {

namespace {

    // Paints one frame's background over a rectangle of the grid, seen
    // through one cell's box at a time: a stand-in box with the frame's node
    // and style, made on the first cell that needs it and reused for the
    // others.
    class CellBackgroundPainter {
    public:
        explicit CellBackgroundPainter(Frame* source)
            : m_source(source)
            , m_paints(source && source->isFrameBox()
                  && hasBoxDecorations(source->style(), *static_cast<FrameBox*>(source), true))
        {
        }

        // area: the part's rectangle; the canvas is at the cell's top left.
        void paint(Canvas& canvas, const LayoutRect& area, const FrameTableCellBox& cell)
        {
            if (!m_paints)
                return;
            if (!m_proxy)
                m_proxy = new FrameBlockBox(m_source->node(), m_source->node() ? nullptr : m_source->style());
            m_proxy->setWidth(area.width);
            m_proxy->setHeight(area.height);
            canvas.save();
            canvas.clipRect({ 0, 0, cell.width().toFloat(), cell.height().toFloat() });
            canvas.translate(area.x, area.y);
            paintBackground(canvas, m_proxy, nullptr);
            canvas.restore();
        }

    private:
        Frame* m_source;
        bool m_paints;
        FrameBlockBox* m_proxy { nullptr };

    public:
        bool paints() const { return m_paints; }
    };

    void paintOuterDecorations(FrameBox& box, Canvas& canvas) { box.paintBoxShadow(canvas); }

    // The columns of a table: their left edges in a row group's
    // coordinates and widths, the column box and column group over each,
    // and the rows' extent in the table.
    class TableColumnGeometry {
    public:
        explicit TableColumnGeometry(const FrameTableBox* table)
        {
            if (!table)
                return;
            LayoutUnit spacing = table->horizontalSpacing();
            LayoutUnit x = spacing;
            for (CellWidthInfo* info : table->columnWidthInfos()) {
                m_left.push_back(x);
                m_width.push_back(info->width);
                x = x + info->width + spacing;
            }
            m_column.assign(m_left.size(), nullptr);
            m_group.assign(m_left.size(), nullptr);
            // The column boxes in order, spans counted, as the table reads
            // them.
            uint64_t start = 0;
            auto cover = [&](Frame* column, Frame* group, uint64_t span) {
                for (uint64_t k = start; k < start + span && k < m_column.size(); ++k) {
                    m_column[k] = column;
                    m_group[k] = group;
                    for (Frame* part : { column, group }) {
                        if (!part)
                            continue;
                        auto found = m_ranges.try_emplace(part, k, k);
                        found.first.value().second = k;
                    }
                }
                start += span;
            };
            for (Frame* child = table->firstChild(); child && start < m_column.size(); child = child->nextSibling()) {
                if (!child->isFrameTableColBox())
                    continue;
                if (!hasColumnBoxChild(child)) {
                    cover(child, nullptr, static_cast<FrameTableColBox*>(child)->span());
                    continue;
                }
                for (Frame* inner = child->firstChild(); inner; inner = inner->nextSibling())
                    cover(inner->isFrameTableColBox() ? inner : nullptr, child,
                        inner->isFrameTableColBox() ? static_cast<FrameTableColBox*>(inner)->span() : 1);
            }
            bool any = false;
            for (Frame* child = table->firstChild(); child; child = child->nextSibling()) {
                if (!child->isFrameTableSectionBox())
                    continue;
                auto* section = static_cast<FrameTableSectionBox*>(child);
                const GCVector<TableSectionRow*>& rows = section->rows();
                if (rows.isEmpty())
                    continue;
                LayoutUnit top = section->y() + rows[0]->row->y();
                LayoutUnit bottom = section->y() + rows[rows.size() - 1]->row->y() + rows[rows.size() - 1]->row->height();
                m_top = any ? min(m_top, top) : top;
                m_bottom = any ? max(m_bottom, bottom) : bottom;
                any = true;
            }
        }

        size_t count() const { return m_left.size(); }
        Frame* columnAt(uint64_t column) const { return column < count() ? m_column[column] : nullptr; }
        Frame* groupAt(uint64_t column) const { return column < count() ? m_group[column] : nullptr; }
        // From the first to the last column a column box or group covers,
        // over every row, in the coordinates of a row group at sectionTop.
        LayoutRect columnsRect(const Frame* part, LayoutUnit sectionTop) const
        {
            LayoutRect rect;
            auto found = m_ranges.find(part);
            if (found != m_ranges.end()) {
                rect.x = m_left[found->second.first];
                rect.width = m_left[found->second.second] + m_width[found->second.second] - rect.x;
            }
            rect.y = m_top - sectionTop;
            rect.height = m_bottom - m_top;
            return rect;
        }
        // Across every column.
        LayoutUnit gridLeft() const { return m_left.empty() ? LayoutUnit() : m_left.front(); }
        LayoutUnit gridWidth() const { return m_left.empty() ? LayoutUnit() : m_left.back() + m_width.back() - m_left.front(); }

    private:
        std::vector<LayoutUnit> m_left;
        std::vector<LayoutUnit> m_width;
        std::vector<Frame*> m_column;
        std::vector<Frame*> m_group;
        // The first and last column of each column box and group.
        tsl::robin_map<const Frame*, std::pair<size_t, size_t>> m_ranges;
        LayoutUnit m_top;
        LayoutUnit m_bottom;
    };

    // An empty cell of empty-cells: hide lets the table's background show
    // through: nothing of the parts above the table is painted behind it.
    // Collapsed borders show every cell, empty or not.
    bool isHiddenEmptyCell(const FrameTableCellBox& cell)
    {
        ComputedStyle* style = cell.style();
        return style && style->emptyCells() == 1 && cell.isEmpty() && !cell.collapsedBorders();
    }

    // Under collapsed borders a row's or row group's borders are painted
    // by the cells that took them.
    void paintInnerDecorations(FrameBox& box, Canvas& canvas, const FrameTableBox* table)
    {
        box.paintInsetBoxShadow(canvas);
        if (!table || !table->bordersCollapsed() || !table->collapsesBorders())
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
    // Collapsed borders: the cells paint the outer lines.
    if (!m_bordersCollapsed || !collapsesBorders())
        paintBorders(*this, canvas, m_gridRect);
    dropPathsOfInvisiblePainting(canvas);
}

void FrameTableSectionBox::paintBackgroundAndBorders(Canvas& canvas)
{
    paintOuterDecorations(*this, canvas);
    TableColumnGeometry columns(table());
    CellBackgroundPainter own(this);
    LayoutRect ownArea;
    if (!m_rows.isEmpty()) {
        FrameTableRowBox* first = m_rows[0]->row;
        FrameTableRowBox* last = m_rows[m_rows.size() - 1]->row;
        ownArea = { columns.gridLeft(), first->y(), columns.gridWidth(), last->y() + last->height() - first->y() };
    }
    // Column boxes change from cell to cell: one painter per column box
    // met, kept for the walk.
    Frame* lastColumn = nullptr;
    Frame* lastGroup = nullptr;
    CellBackgroundPainter columnPainter(nullptr);
    CellBackgroundPainter groupPainter(nullptr);
    LayoutRect columnArea;
    LayoutRect groupArea;
    for (TableSectionRow* row : m_rows) {
        for (FrameTableCellBox* cell : row->cells) {
            if (isHiddenEmptyCell(*cell))
                continue;
            LayoutUnit cellX = row->row->x() + cell->x();
            LayoutUnit cellY = row->row->y() + cell->y();
            canvas.save();
            canvas.translate(cellX, cellY);
            auto fromCell = [&](LayoutRect area) {
                area.x = area.x - cellX;
                area.y = area.y - cellY;
                return area;
            };
            Frame* column = columns.columnAt(cell->columnIndex());
            Frame* group = columns.groupAt(cell->columnIndex());
            if (group != lastGroup) {
                lastGroup = group;
                groupPainter = CellBackgroundPainter(group);
                if (group)
                    groupArea = columns.columnsRect(group, y());
            }
            if (column != lastColumn) {
                lastColumn = column;
                columnPainter = CellBackgroundPainter(column);
                if (column)
                    columnArea = columns.columnsRect(column, y());
            }
            if (group)
                groupPainter.paint(canvas, fromCell(groupArea), *cell);
            if (column)
                columnPainter.paint(canvas, fromCell(columnArea), *cell);
            own.paint(canvas, fromCell(ownArea), *cell);
            canvas.restore();
        }
    }
    paintInnerDecorations(*this, canvas, table());
}

void FrameTableRowBox::paintBackgroundAndBorders(Canvas& canvas)
{
    paintOuterDecorations(*this, canvas);
    CellBackgroundPainter own(this);
    if (!own.paints()) {
        paintInnerDecorations(*this, canvas, table());
        return;
    }
    // Across every column, as tall as the row.
    TableColumnGeometry columns(table());
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameTableCellBox())
            continue;
        auto* cell = static_cast<FrameTableCellBox*>(child);
        if (isHiddenEmptyCell(*cell))
            continue;
        canvas.save();
        canvas.translate(cell->x(), cell->y());
        own.paint(canvas, { columns.gridLeft() - cell->x(), -cell->y(), columns.gridWidth(), height() }, *cell);
        canvas.restore();
    }
    paintInnerDecorations(*this, canvas, table());
}

void FrameTableCellBox::paintBackgroundAndBorders(Canvas& canvas)
{
    if (isHiddenEmptyCell(*this) || width().raw() <= 0)
        return;
    const CollapsedCellBorders* shared = collapsedBorders();
    if (!shared) {
        FrameBox::paintBackgroundAndBorders(canvas);
        return;
    }
    // The background fills the box to the middle of the lines; the lines
    // are painted whole over both halves (a neighbour paints the same
    // line the same way).
    canvas.save();
    paintBoxShadow(canvas);
    if (boxPaintsOwnBackground(*this))
        paintBackground(canvas, this, nullptr);
    paintInsetBoxShadow(canvas);
    paintBorderSides(canvas, shared->paintedRect({ LayoutUnit(), LayoutUnit(), width(), height() }),
        shared->wholeWidths(), shared->sides);
    canvas.restore();
    dropPathsOfInvisiblePainting(canvas);
}

} // namespace Quendril
