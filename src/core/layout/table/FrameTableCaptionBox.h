// The frame of a table caption: a block container that its table sizes
// twice, once for the table's width and once stretched to the table's
// width and stacked above or below the grid by its caption-side.
#pragma once

#include "core/layout/table/FrameTableObjectBox.h"

namespace Quendril {

class FrameTableCaptionBox final : public FrameTableObjectBox {
public:
    FrameTableCaptionBox(Node*, ComputedStyle*);

    // The caption's width in the table's width phase: its style width, or
    // its preferred width within the table's content width.
    void layoutCaptionWidth(LayoutContext&);
};

} // namespace Quendril
