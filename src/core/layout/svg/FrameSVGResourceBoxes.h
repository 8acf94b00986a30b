// The frames of SVG elements whose content is not drawn where it stands:
// clipPath (used through shapePath, the union of its children's paths),
// mask (used through paintMask, which renders its children offscreen and
// hands the image to the canvas as a mask) and the invisible frame of defs
// and animate elements. Their children get frames and are laid out as
// usual, and are never painted through the normal painting order.
#pragma once

#include "core/layout/svg/FrameSVGBox.h"

namespace Quendril {

class FrameSVGClipPathBox final : public FrameSVGBox {
public:
    explicit FrameSVGClipPathBox(Node* node)
        : FrameSVGBox(FrameClass::FrameSVGClipPathBox, node)
    {
    }
    void paintContent(PaintingContext&) override { }
    void paintOwnContent(PaintingContext&) override { }
    // The children's paths, each in its own user space, appended into one
    // new path; null when no child has one.
    Path* shapePath() override;
    // clipPathUnits is objectBoundingBox.
    bool usesObjectBoundingBox() const;
    // The area to clip to and its fill rule: the children's paths under the
    // clip-rule each names (or the clip path names for it; nonzero unless
    // it is evenodd). Children of one rule give their united paths with
    // that rule; children of both rules give the union of their areas as
    // one nonzero path. Null when no child has a path.
    Path* clipShape(bool& nonZero);
};

class FrameSVGMaskBox final : public FrameSVGBox {
public:
    explicit FrameSVGMaskBox(Node* node)
        : FrameSVGBox(FrameClass::FrameSVGMaskBox, node)
    {
    }
    void paintContent(PaintingContext&) override { }
    void paintOwnContent(PaintingContext&) override { }
    // Makes the mask of the canvas's current state from the children,
    // painted in the masked frame's user space (luminance turned into
    // alpha unless mask-type is alpha). A mask met again while its own
    // content paints masks nothing (SVGPainting.cpp).
    void paintMask(PaintingContext&, FrameSVGBox* masked);

private:
    bool m_painting { false };
};

class FrameSVGInvisibleBox final : public FrameSVGBox {
public:
    explicit FrameSVGInvisibleBox(Node* node)
        : FrameSVGBox(FrameClass::FrameSVGInvisibleBox, node)
    {
    }
    void paintContent(PaintingContext&) override { }
    void paintOwnContent(PaintingContext&) override { }
};

// Rewrites the alpha of premultiplied ARGB pixels as their luminance
// (0.2125 red + 0.7154 green + 0.0721 blue of the premultiplied colour):
// white shows fully, black not at all, partly transparent pixels in
// proportion to their alpha.
void luminanceToAlpha(uint8_t* pixels, size_t width, size_t height, size_t stride);

} // namespace Quendril
