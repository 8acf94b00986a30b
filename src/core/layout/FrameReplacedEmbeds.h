// The replaced frames whose content reaches the screen through a layer of
// its own once layers exist: canvases (300 by 150 without attributes,
// keeping their ratio), inline frames (300 by 150, no ratio) and objects
// (the placeholder content: 300 by 300 with a ratio). Until then they draw
// only their box decorations.
#pragma once

#include "core/layout/FrameReplaced.h"

#include <cstdint>

namespace Quendril {

class FrameReplacedCanvas final : public FrameReplaced {
public:
    FrameReplacedCanvas(Node* node, ComputedStyle* style)
        : FrameReplaced(FrameClass::FrameReplacedCanvas, node, style)
    {
    }
    IntrinsicSize intrinsicSize() const override;
};

class FrameReplacedIFrame final : public FrameReplaced {
public:
    FrameReplacedIFrame(Node* node, ComputedStyle* style)
        : FrameReplaced(FrameClass::FrameReplacedIFrame, node, style)
    {
    }
    IntrinsicSize intrinsicSize() const override;
    // The parent document's hit test never reaches into an inline frame.
    FrameReplaced* hitTest(LayoutUnit, LayoutUnit) override { return nullptr; }
};

class FrameReplacedObject final : public FrameReplaced {
public:
    FrameReplacedObject(Node* node, ComputedStyle* style)
        : FrameReplaced(FrameClass::FrameReplacedObject, node, style)
    {
    }
    IntrinsicSize intrinsicSize() const override;
};

// An inline frame's width or height attribute in LayoutUnits: the decimal
// value (absent or empty: fallback) up to 33554430 px, the largest
// LayoutUnit beyond, and for a negative value.
LayoutUnit inlineFrameDimension(String* text, uint32_t fallback);

} // namespace Quendril
