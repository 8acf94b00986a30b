// The frames of the SVG elements that show other content: use (a copy of
// another element, placed at the use element's x and y), text and
// positioned tspans (a block of text runs laid out by the block and inline
// layout, placed with its baseline at x and y), and image (a raster or SVG
// picture fitted into the element's box).
#pragma once

#include "core/layout/svg/FrameSVGBox.h"

namespace Quendril {

class FrameBlockBox;

class FrameSVGUseBox final : public FrameSVGBox {
public:
    explicit FrameSVGUseBox(Node* node)
        : FrameSVGBox(FrameClass::FrameSVGUseBox, node)
    {
    }
    // Moves the canvas to the use element's x and y.
    void willPaintChildren(Canvas&) override;
    // The union of the children's paths, moved by x and y; null when no
    // child has one.
    Path* shapePath() override;
};

class FrameSVGTextBox final : public FrameSVGBox {
public:
    explicit FrameSVGTextBox(Node* node)
        : FrameSVGBox(FrameClass::FrameSVGTextBox, node)
    {
    }
    // Lays the anonymous block of runs out in a formatting context of its
    // own; white-space nowrap keeps it on one line.
    void layoutGeometry(SVGLayoutState&) override;
    // Paints the block with its first baseline at x and y, moved for
    // text-anchor and alignment-baseline.
    void paintOwnContent(PaintingContext&) override;

    // The anonymous block (the first child), or null.
    FrameBlockBox* textBlock() const;
    // The width of the block's first line: from its start to the end of
    // its last run; 0 without a line.
    float firstLineWidth() const;
};

class FrameSVGImageBox final : public FrameSVGBox {
public:
    explicit FrameSVGImageBox(Node* node)
        : FrameSVGBox(FrameClass::FrameSVGImageBox, node)
    {
    }
    // Fits the element's picture into its box (preserveAspectRatio: none
    // stretches; the nine alignments with meet or slice keep the ratio) at
    // its x and y; an SVG picture paints itself there.
    void paintOwnContent(PaintingContext&) override;

    struct Placement {
        bool visible { false };
        // The picture's rectangle and the box it is clipped to (slice).
        float x { 0 }, y { 0 }, width { 0 }, height { 0 };
        float clipX { 0 }, clipY { 0 }, clipWidth { 0 }, clipHeight { 0 };
    };
    // Where the picture of the given natural size goes for a box at
    // (boxX, boxY) whose given sides are boxWidth and boxHeight (a side
    // below 0 is auto: taken from the picture's ratio, or its natural size
    // when both are auto).
    static Placement place(float naturalWidth, float naturalHeight, float boxX, float boxY, float boxWidth,
        float boxHeight, int32_t align, int32_t meetOrSlice);
};

} // namespace Quendril
