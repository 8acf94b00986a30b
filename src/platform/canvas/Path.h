// A geometric path with its own transform: the path object of the 2D API,
// the SVG shapes and the image-map areas. Points are mapped through the
// path's transform as they are added; queries answer in the user space of
// the transform current at the time of the query. The one implementation
// is PathCairo.
#pragma once

#include "platform/canvas/Color.h"
#include "platform/memory/Collected.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cstdint>
#include <vector>

namespace Quendril {

// Stroke parameters of the stroke hit test and stroke bounds. The stroke is
// halfLineWidth wide on each side of the path. lineCap: 0 butt, 1 round,
// 2 square; lineJoin: 0 round, 1 bevel, 2 miter.
struct PathStrokeStyle {
    float halfLineWidth;
    float miterLimit;
    int32_t lineCap;
    int32_t lineJoin;
};

class Path : public Collected {
public:
    // A new empty path with the identity transform.
    static Path* create();
    virtual ~Path() = default;

    virtual void initialize() = 0;
    // No subpaths and the identity transform.
    virtual void clear() = 0;
    // True when there is no current point.
    virtual bool isEmpty() const = 0;
    // (0, 0) when there is no current point.
    virtual void currentPoint(float* x, float* y) const = 0;
    // Clears this path, then copies the other's in its user space.
    virtual void copyFrom(const Path&) = 0;
    // Fill rule 1 is even-odd, any other value non-zero winding.
    virtual bool isPointInPath(float x, float y, int fillRule) const = 0;
    virtual bool isPointInStroke(const PathStrokeStyle*, float x, float y) const = 0;
    virtual void closePath() = 0;
    virtual void moveTo(float x, float y) = 0;
    virtual void lineTo(float x, float y) = 0;
    virtual void quadraticCurveTo(float cpx, float cpy, float x, float y) = 0;
    virtual void bezierCurveTo(float cp1x, float cp1y, float cp2x, float cp2y, float x, float y)
        = 0;
    // The line to the first tangent point and the arc of the radius that
    // touches the lines current point - (x1, y1) and (x1, y1) - (x2, y2).
    // The caller handles the degenerate cases.
    virtual void arcTo(float x1, float y1, float x2, float y2, float radius) = 0;
    virtual void rect(float x, float y, float width, float height) = 0;
    virtual void arc(
        bool anticlockwise, float x, float y, float radius, float startAngle, float endAngle)
        = 0;
    virtual void ellipse(bool anticlockwise, float x, float y, float radiusX, float radiusY,
        float rotation, float startAngle, float endAngle)
        = 0;
    // Points added later go through the matrix first, then the transform.
    virtual void transform(const SkMatrix*);
    virtual void setTransform(const SkMatrix*) = 0;
    // Geometry already stored is reported moved by (dx, dy).
    virtual void translate(float dx, float dy) = 0;
    // Appends the other's path in its user space.
    virtual void addPath(const Path&) = 0;
    virtual void resetTransform();
    virtual SkMatrix getTransform() const { return m_matrix; }
    virtual FloatRect boundingRect() = 0;
    virtual FloatRect strokeBoundingRect(const PathStrokeStyle*) = 0;
    // The path in its user space with its curves cut into short lines: one
    // list of points (x, y, x, y, ...) per subpath.
    virtual void flattenedSubpaths(std::vector<std::vector<float>>& out) const = 0;

    // Set at creation and cleared by every operation that adds a segment:
    // the canvas path layer inserts a move-to while it is set.
    bool needsMoveTo() const { return m_needsMoveTo; }

protected:
    Path() = default;

    SkMatrix m_matrix;
    bool m_needsMoveTo { true };
};

} // namespace Quendril
