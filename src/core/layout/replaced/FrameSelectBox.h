// A select element laid out as a list box: its options are block boxes, and
// only as many are laid out as the select's display size allows (a
// drop-down select lays out its selected option only). Disabled options,
// and options in a disabled group, are never laid out. An option that is
// left out gets an empty box, so an option that was shown before takes no
// room once the selection has moved on.
#pragma once

#include "core/layout/block/FrameBlockBox.h"

#include <cstdint>

namespace Quendril {

class FrameSelectBox final : public FrameBlockBox {
public:
    FrameSelectBox(Node* node, ComputedStyle* style)
        : FrameBlockBox(FrameClass::FrameSelectBox, node, style)
    {
    }
    // Counts the options again from 0.
    void layout(LayoutContext&, LayoutWantToResolve) override;

    // The options laid out in height passes since the select's layout began.
    int32_t laidOutOptionCount() const { return m_laidOutOptionCount; }
    void countLaidOutOption() { ++m_laidOutOptionCount; }

private:
    int32_t m_laidOutOptionCount { 0 };
};

class FrameOptGroupBox final : public FrameBlockBox {
public:
    FrameOptGroupBox(Node* node, ComputedStyle* style)
        : FrameBlockBox(FrameClass::FrameOptGroupBox, node, style)
    {
    }
};

class FrameOptionBox final : public FrameBlockBox {
public:
    FrameOptionBox(Node* node, ComputedStyle* style)
        : FrameBlockBox(FrameClass::FrameOptionBox, node, style)
    {
    }
    void layout(LayoutContext&, LayoutWantToResolve) override;
    // The select frame above the option, or null (a frame of a form or
    // iframe element comes first).
    FrameSelectBox* enclosingSelectBox() const;

private:
    // Leaves the option out of the list: no size, no lines.
    void makeEmpty(LayoutContext&);
};

} // namespace Quendril
