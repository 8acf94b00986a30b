// The frames of the seven basic shapes: each adds its geometry as a path in
// the element's user space (without its own transform), built again on each
// call from the computed style (the path frame hands out the path element's
// own path). Lengths resolve against the nearest viewport: horizontal ones
// against its width, vertical ones against its height, radii against its
// normalized diagonal; units that do not resolve count as 0.
#pragma once

#include "core/layout/svg/FrameSVGBox.h"

namespace Quendril {

class FrameSVGCircleBox final : public FrameSVGBox {
public:
    explicit FrameSVGCircleBox(Node* node)
        : FrameSVGBox(FrameClass::FrameSVGCircleBox, node)
    {
    }
    // An arc of radius r (0 and negative included) about (cx, cy).
    Path* shapePath() override;
};

class FrameSVGEllipseBox final : public FrameSVGBox {
public:
    explicit FrameSVGEllipseBox(Node* node)
        : FrameSVGBox(FrameClass::FrameSVGEllipseBox, node)
    {
    }
    // Null without a resolvable ry, or with a zero radius.
    Path* shapePath() override;
};

class FrameSVGLineBox final : public FrameSVGBox {
public:
    explicit FrameSVGLineBox(Node* node)
        : FrameSVGBox(FrameClass::FrameSVGLineBox, node)
    {
    }
    // Resolves x1, y1, x2 and y2 as the other shapes' coordinates; an
    // unresolvable one keeps its value. The box is then made again from the
    // new coordinates.
    void layoutGeometry(SVGLayoutState&) override;
    Path* shapePath() override;

    float x1() const { return m_x1; }
    float y1() const { return m_y1; }
    float x2() const { return m_x2; }
    float y2() const { return m_y2; }

private:
    float m_x1 { 0 };
    float m_y1 { 0 };
    float m_x2 { 0 };
    float m_y2 { 0 };
};

class FrameSVGPathBox final : public FrameSVGBox {
public:
    explicit FrameSVGPathBox(Node* node)
        : FrameSVGBox(FrameClass::FrameSVGPathBox, node)
    {
    }
    // The element's own path; null when it has none.
    Path* shapePath() override;
};

class FrameSVGPolygonBox final : public FrameSVGBox {
public:
    explicit FrameSVGPolygonBox(Node* node)
        : FrameSVGBox(FrameClass::FrameSVGPolygonBox, node)
    {
    }
    // The points joined and closed; null without points.
    Path* shapePath() override;
};

class FrameSVGPolylineBox final : public FrameSVGBox {
public:
    explicit FrameSVGPolylineBox(Node* node)
        : FrameSVGBox(FrameClass::FrameSVGPolylineBox, node)
    {
    }
    // The points joined, left open; null without points.
    Path* shapePath() override;
};

class FrameSVGRectBox final : public FrameSVGBox {
public:
    explicit FrameSVGRectBox(Node* node)
        : FrameSVGBox(FrameClass::FrameSVGRectBox, node)
    {
    }
    // rx and ry: one stands for the other when only one resolves.
    void layoutGeometry(SVGLayoutState&) override;
    // The rectangle at (x, y), its corners rounded by rx and ry (each at
    // most half the side).
    Path* shapePath() override;

    float rx() const { return m_rx; }
    float ry() const { return m_ry; }

private:
    float m_rx { 0 };
    float m_ry { 0 };
};

} // namespace Quendril
