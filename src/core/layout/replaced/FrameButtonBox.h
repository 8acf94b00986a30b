// The frame of a button element: a block box whose content is centred
// vertically once its height is known. Block content moves down by half
// the free height (the content height its children measured is recorded
// during its layout); inline content has its lines centred.
#pragma once

#include "core/layout/block/FrameBlockBox.h"

namespace Quendril {

class FrameButtonBox final : public FrameBlockBox {
public:
    FrameButtonBox(Node* node, ComputedStyle* style)
        : FrameBlockBox(FrameClass::FrameButtonBox, node, style)
    {
    }

    void centerContentVertically(LayoutContext&) override;
};

} // namespace Quendril
