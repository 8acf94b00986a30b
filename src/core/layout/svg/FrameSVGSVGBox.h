// The frame of an svg element: a replaced box of the ordinary layout, sized
// like an image through its intrinsic size and inline-level unless its
// display says otherwise. Inside it establishes the SVG viewport: the
// viewport size, the viewBox mapping with preserveAspectRatio (the nine
// alignments, meet and slice), the SVG layout pass over its children, and
// the canvas matrix that group opacity and masks of its subtree refer back
// to. An svg directly inside another is nested: placed by its x and y.
#pragma once

#include "core/layout/replaced/FrameReplaced.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cstdint>

namespace Quendril {

class SVGSVGElement;

class FrameSVGSVGBox final : public FrameReplaced {
public:
    FrameSVGSVGBox(Node* node, ComputedStyle* style)
        : FrameReplaced(FrameClass::FrameSVGSVGBox, node, style)
    {
    }

    void layout(LayoutContext&, LayoutWantToResolve) override;
    IntrinsicSize intrinsicSize() const override;
    // The children, clipped to the viewport (SVGPainting.cpp).
    void paintReplaced(Canvas&) override;

    // The mapping from the element's user space to the content box: valid
    // is false (and nothing is painted) for an empty content box or a
    // scale that is 0 or not a number.
    struct ViewBoxTransform {
        bool valid { false };
        SkMatrix matrix;
    };
    ViewBoxTransform viewBoxTransform() const;

    SVGSVGElement* svgSVGElement() const;
    bool isNested() const { return m_nested; }
    void setNested(bool value) { m_nested = value; }
    // The viewport in user units: the viewBox size with a usable viewBox,
    // else the content box.
    LayoutSize viewportSize() const { return m_viewportSize; }
    bool hasViewBoxScale() const { return m_hasViewBoxScale; }
    float viewBoxScale() const { return m_viewBoxScale; }
    // The canvas matrix at the content box's corner, recorded when the last
    // paint began.
    const SkMatrix& paintMatrix() const { return m_paintMatrix; }
    // The size without author sizes (300 by 150); an SVG image may set the
    // size of the box it draws into.
    void setDefaultIntrinsicSize(int32_t width, int32_t height)
    {
        m_defaultIntrinsicWidth = width;
        m_defaultIntrinsicHeight = height;
    }
    // Set while the frame is painted into a destination rectangle (an SVG
    // drawn as an image): the viewBox fits that rectangle, unclipped.
    void setDrawingOverride(bool on, float x = 0, float y = 0, float width = 0, float height = 0);

private:
    bool m_nested { false };
    LayoutSize m_viewportSize;
    bool m_hasViewBoxScale { false };
    float m_viewBox[4] { 0, 0, 0, 0 };
    float m_viewBoxScale { 1 };
    int32_t m_defaultIntrinsicWidth { 300 };
    int32_t m_defaultIntrinsicHeight { 150 };
    bool m_hasDrawingOverride { false };
    float m_drawingOverride[4] { 0, 0, 0, 0 };
    SkMatrix m_paintMatrix;
};

} // namespace Quendril
