// The frame of a column or column group (col, colgroup). It takes no part
// in layout and paints nothing itself: the table reads its span to build
// its column list, and the row groups paint its background beneath the
// cells of its columns.
#pragma once

#include "core/layout/table/FrameTableCellBox.h"

namespace Quendril {

class FrameTableColBox final : public FrameTableCellBox {
public:
    FrameTableColBox(Node*, ComputedStyle*);

    void layout(LayoutContext&, LayoutWantToResolve) override { }
    void paintContent(PaintingContext&) override { }
    bool isTableInternalBox() const override { return true; }

    // The span attribute of a col or colgroup element (1 to 1000), else 1.
    uint32_t span() const;
};

// Whether one of box's children is a column box: a column group with
// columns, told from a lone column or an empty group.
bool hasColumnBoxChild(const Frame* box);

} // namespace Quendril
