// Skipping block-level subtrees that cannot touch the canvas's clip.
//
// A tile of a long page is painted by walking the whole frame tree of its
// stacking context, in each of the four stages; without culling, every tile
// costs the whole document. While a PaintCullScope is open (one painting of
// the view: its tiles, or the canvas of a direct painting, with no layout in
// between), the reach of a plain block's subtree is measured once — the
// union of the rectangles its painters test themselves: the boxes' visual
// overflow and the text runs' — and a block whose reach lies outside the
// clip is not entered.
#pragma once

namespace Quendril {

class Canvas;
class FrameBox;
class StackingContext;

class PaintCullScope {
public:
    PaintCullScope();
    ~PaintCullScope();
    PaintCullScope(const PaintCullScope&) = delete;
    PaintCullScope& operator=(const PaintCullScope&) = delete;
};

// True when a scope is open and nothing that child (at its position in the
// canvas's current coordinates, before moving into it) paints can touch the
// canvas's clip.
bool paintCullingRejects(Canvas&, const FrameBox& child);
// The same for a child stacking context, with the canvas at its parent's
// owner's origin: it and every context painted inside it. A child not
// placed by its offset is never rejected.
bool paintCullingRejects(Canvas&, const StackingContext& child);

} // namespace Quendril
