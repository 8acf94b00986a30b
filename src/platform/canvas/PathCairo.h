// The path on cairo: geometry kept in a private cairo context on a 1 x 1
// surface that is never painted. The context serves as path store, current
// transform, hit tester and extents calculator. Bounds are cached until the
// geometry changes.
#pragma once

#include "platform/canvas/Path.h"

#include <cairo.h>

namespace Quendril {

class PathCairo final : public Path {
public:
    static PathCairo* create();

    void initialize() override;
    void clear() override;
    bool isEmpty() const override;
    void currentPoint(float* x, float* y) const override;
    void copyFrom(const Path&) override;
    bool isPointInPath(float x, float y, int fillRule) const override;
    bool isPointInStroke(const PathStrokeStyle*, float x, float y) const override;
    void closePath() override;
    void moveTo(float x, float y) override;
    void lineTo(float x, float y) override;
    void quadraticCurveTo(float cpx, float cpy, float x, float y) override;
    void bezierCurveTo(float cp1x, float cp1y, float cp2x, float cp2y, float x, float y) override;
    void arcTo(float x1, float y1, float x2, float y2, float radius) override;
    void rect(float x, float y, float width, float height) override;
    void arc(bool anticlockwise, float x, float y, float radius, float startAngle,
        float endAngle) override;
    void ellipse(bool anticlockwise, float x, float y, float radiusX, float radiusY, float rotation,
        float startAngle, float endAngle) override;
    void transform(const SkMatrix*) override;
    void setTransform(const SkMatrix*) override;
    void translate(float dx, float dy) override;
    void addPath(const Path&) override;
    FloatRect boundingRect() override;
    FloatRect strokeBoundingRect(const PathStrokeStyle*) override;
    void flattenedSubpaths(std::vector<std::vector<float>>& out) const override;

    // A copy of the path in the current user space; the caller destroys it.
    cairo_path_t* copyCairoPath() const;

private:
    PathCairo() = default;
    static void finalize(void* object, void*);
    void invalidateCaches();
    // Clears the move-to flag and the caches before a segment is added.
    void willAddSegment();
    void applyStrokeStyle(const PathStrokeStyle*) const;

    PathStrokeStyle m_strokeBoundsKey { 0, 0, 0, 2 };
    bool m_fillBoundsDirty { true };
    FloatRect m_strokeBounds;
    FloatRect m_fillBounds;
    cairo_t* m_cairo { nullptr };
    cairo_surface_t* m_surface { nullptr };
};

} // namespace Quendril
