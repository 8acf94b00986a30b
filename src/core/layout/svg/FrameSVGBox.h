// The frame of every SVG element that is drawn, or that groups drawn
// elements, inside an svg element: shapes, g (and a), defs, switch,
// clipPath, mask. SVG frames are not laid out by the block and inline
// machinery: the svg element's replaced frame runs layoutSVG over its SVG
// children, which recurses through the subtree, and paints them through
// paintContent (SVGPainting.cpp). The box of a frame is its user-space box
// (for shapes the stroke bounds) mapped into the content coordinates of its
// svg frame; a group's box is the union of its children's, which then hold
// boxes relative to it.
#pragma once

#include "core/layout/FrameBox.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <utility>
#include <vector>

namespace Quendril {

class Canvas;
class Length;
class Path;
class SVGElement;
class String;
struct PathStrokeStyle;

// The record carried down the SVG layout pass.
struct SVGLayoutState {
    LayoutContext& context;
    // The nearest viewport in user units (the viewBox size, or the content
    // box of the svg frame without one).
    LayoutUnit viewportWidth;
    LayoutUnit viewportHeight;
    // sqrt((w² + h²) / 2) of the viewport: the percentage base of
    // stroke-width and of radii.
    LayoutUnit normalizedDiagonal;
};

// A points attribute of polygon and polyline as (x, y) pairs.
using SVGPointList = std::vector<std::pair<double, double>>;

class FrameSVGBox : public FrameBox {
public:
    explicit FrameSVGBox(Node* node)
        : FrameSVGBox(FrameClass::FrameSVGBox, node)
    {
    }

    // SVG frames take no flags from style: they never become stacking
    // contexts, formatting contexts or compositing layers of the ordinary
    // painting, which reaches them only through their svg frame.
    void updateFlagsFromStyle() override { }
    // Laid out only through layoutSVG.
    void layout(LayoutContext&, LayoutWantToResolve) override { }
    // The painting order: visibility, own transform, group opacity, clip
    // path, mask, own content, children (SVGPainting.cpp).
    void paintContent(PaintingContext&) override;

    // ---- The SVG branch ------------------------------------------------------------
    // The layout pass of this frame and its subtree; ctm maps the parent's
    // user space into the svg frame's content coordinates.
    void layoutSVG(SVGLayoutState&, SkMatrix ctm);
    // Runs after the box is resolved and before the own transform; line and
    // rect frames keep the values their path needs.
    virtual void layoutGeometry(SVGLayoutState&) { }
    // Runs last, after the children (and a group's box).
    virtual void finishLayout(SVGLayoutState&) { }
    // Runs after the own content, before the children are painted.
    virtual void willPaintChildren(Canvas&) { }
    // The fill and then the stroke of shapePath (SVGPainting.cpp); clip
    // paths, masks and invisible frames paint nothing.
    virtual void paintOwnContent(PaintingContext&);
    // The geometry in user units without the own transform, or null. The
    // path frame hands out its element's own path; the others make a new
    // one on each call.
    virtual Path* shapePath() { return nullptr; }
    // The children's paths, each in its own user space, appended into one
    // new path; null when no child has one.
    Path* unitedChildPaths();

    bool hasClipPath() const { return m_hasClipPath; }
    void setHasClipPath(bool value) { m_hasClipPath = value; }
    bool hasMask() const { return m_hasMask; }
    void setHasMask(bool value) { m_hasMask = value; }
    // The accumulated matrix of the last layout (user space to the svg
    // frame's content coordinates), or null when it was the identity or
    // the frame is neither placed by x and y nor a geometry element.
    const SkMatrix* layoutMatrix() const { return m_hasLayoutMatrix ? &m_layoutMatrix : nullptr; }

    // ---- Helpers of the subclasses and painting ---------------------------------------
    SVGElement* svgElement() const;
    // The viewport size of the nearest svg frame up the tree (0 by 0
    // without one).
    LayoutSize nearestSVGViewportSize() const;
    // sqrt((w² + h²) / 2) of the nearest viewport.
    LayoutUnit normalizedDiagonal() const;
    static LayoutUnit normalizedDiagonal(LayoutSize viewport);
    // The style's x and y (width and height; auto is 0) against the
    // viewport's width and height; unresolvable units are 0.
    LayoutPoint resolveStylePosition(LayoutSize viewport) const;
    LayoutSize resolveStyleSize(LayoutSize viewport) const;
    // One length to pixels against base; false (and 0) when its unit does
    // not resolve (auto, number and the like).
    bool resolveOptionalLength(const Length&, LayoutUnit base, float& pixels) const;
    // stroke-width in pixels against the diagonal (1 without a style).
    float resolvedStrokeWidth(LayoutUnit diagonal) const;
    // The stroke record of the style for stroke bounds: half the width, the
    // miter limit, cap and join.
    PathStrokeStyle strokeStyle(float strokeWidth) const;
    // The own transform of the style as a matrix for the viewport: M, or
    // T(o) × M × T(-o) with a transform-origin. False when the style has
    // none or it is the identity.
    bool ownTransform(LayoutSize viewport, SkMatrix&) const;
    // Applies the own transform to the canvas; false when it cannot be
    // inverted (the frame and its subtree are not painted).
    bool applyOwnTransform(Canvas&, LayoutSize viewport) const;

    // Parses a points attribute: numbers separated by white space and
    // commas, a minus sign starting a new number; the first fault ends the
    // list, and an x without its y is dropped.
    static void parsePointList(const String* text, SVGPointList&);

protected:
    FrameSVGBox(FrameClass, Node*);

private:
    QUENDRIL_FRAME_LINKS(FrameSVGBox, ContainerLinks, FrameBox)
    bool m_hasClipPath { false };
    bool m_hasMask { false };
    bool m_hasLayoutMatrix { false };
    SkMatrix m_layoutMatrix;
};

// Whether the element's frame is placed by its x and y (svg, rect, image,
// use, text, tspan, line, mask and the gradients).
bool svgHasXYPosition(const SVGElement*);
// Whether the element's box takes its width and height from style (svg,
// rect, image, mask, line).
bool svgUsesWidthHeight(const SVGElement*);
// Whether an a element: it has no class of its own and is framed as a g.
bool isSVGAnchorElement(const Node*);
// Whether a pattern element: it has no class of its own; its frame is
// invisible and its children's frames paint the pattern's tile.
bool isSVGPatternElement(const Node*);

} // namespace Quendril
