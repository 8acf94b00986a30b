// The base of the table family of frames: the table box, its caption, row
// groups, rows, cells and column boxes. Each is a block box; table layout
// drives them from the table box instead of through plain block layout.
#pragma once

#include "core/layout/block/FrameBlockBox.h"

namespace Quendril {

class FrameTableBox;

class FrameTableObjectBox : public FrameBlockBox {
public:
    FrameTableObjectBox(Node* node, ComputedStyle* style)
        : FrameTableObjectBox(FrameClass::FrameTableObjectBox, node, style)
    {
    }

    // True for the internal parts (row groups, rows, cells, column
    // boxes); false for the table and its captions.
    virtual bool isTableInternalBox() const { return false; }

protected:
    FrameTableObjectBox(FrameClass frameClass, Node* node, ComputedStyle* style)
        : FrameBlockBox(frameClass, node, style)
    {
    }
};

} // namespace Quendril
