// The replaced frames of canvases (300 by 150 without attributes, keeping
// their ratio), inline frames (300 by 150, no ratio) and objects (the
// placeholder content: 300 by 300 with a ratio). An inline frame sizes its
// child document's viewport to its content box and paints that document
// inside it, clipped; a canvas paints the pixels of its 2D context
// stretched over its content box; objects draw only their box decorations.
#pragma once

#include "core/layout/replaced/FrameReplaced.h"

#include <cstdint>

namespace Quendril {

class BrowsingContext;
class CanvasRenderingContext2D;

class FrameReplacedCanvas final : public FrameReplaced {
public:
    FrameReplacedCanvas(Node* node, ComputedStyle* style)
        : FrameReplaced(FrameClass::FrameReplacedCanvas, node, style)
    {
    }
    IntrinsicSize intrinsicSize() const override;
    // The 2D context's surface over the content box; nothing without one.
    // In the tiles of a layer of its own the box paints only its
    // decorations: the compositor draws the surface itself.
    void paintReplaced(Canvas&) override;
    CanvasSurface* directCompositingSurface() const override;
    // The context finishes its drawing and hands its pixels over.
    void prepareDirectCompositing(Compositor&) override;

private:
    CanvasRenderingContext2D* context2D() const;
    bool ownsCompositedLayer() const;
};

class FrameReplacedIFrame final : public FrameReplaced {
public:
    FrameReplacedIFrame(Node* node, ComputedStyle* style)
        : FrameReplaced(FrameClass::FrameReplacedIFrame, node, style)
    {
    }
    IntrinsicSize intrinsicSize() const override;
    // The height pass gives the child window the content box's size in
    // whole pixels (truncated: 300.98 px wide gives 300).
    void layout(LayoutContext&, LayoutWantToResolve) override;
    // Also makes the child document's stacking contexts, which paint from
    // this frame.
    void establishesStackingContextIfNeedsAndComputingPaintingFlags() override;
    // The child document, clipped to the content box.
    void paintReplaced(Canvas&) override;
    // The child context shown here, or null.
    BrowsingContext* childContext() const;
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
