// The path-building calls of the 2D API (closePath, moveTo, lineTo, the
// curves, arcTo, rect, roundRect, arc, ellipse) on a platform path: the
// arguments are checked (non-finite numbers make a call do nothing,
// negative radii throw IndexSizeError), a subpath is opened where one is
// needed, degenerate curves and arcs become lines and arc angles are
// normalised. The 2D context owns one as its current default path and every
// Path2D owns one.
#pragma once

#include "platform/memory/Collected.h"

#include <vector>

namespace Quendril {

class ExecutionContext;
class Path;

class CanvasPath : public Collected {
public:
    explicit CanvasPath(ExecutionContext*);

    Path* path() const { return m_path; }
    // Set while the 2D context's transform is singular: moveTo, lineTo,
    // rect, roundRect and arc are then ignored.
    bool isSingular() const { return m_singular; }
    void setSingular(bool singular) { m_singular = singular; }

    void closePath();
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void quadraticCurveTo(float cpx, float cpy, float x, float y);
    void bezierCurveTo(float cp1x, float cp1y, float cp2x, float cp2y, float x, float y);
    void arcTo(float x1, float y1, float x2, float y2, float radius);
    void rect(float x, float y, float width, float height);
    // A rectangle with rounded corners; radii holds 1 to 4 corner radii
    // (top-left, top-right, bottom-right, bottom-left in the order of the
    // four-value form), each a circle (x = y) here.
    void roundRect(float x, float y, float width, float height, const std::vector<float>& radii);
    void arc(float x, float y, float radius, float startAngle, float endAngle, bool anticlockwise);
    void ellipse(float x, float y, float radiusX, float radiusY, float rotation, float startAngle, float endAngle,
        bool anticlockwise);

private:
    void ensureSubpath(float x, float y);
    [[noreturn]] void throwNegativeRadius() const;

    Path* m_path;
    ExecutionContext* m_context;
    bool m_singular { false };
};

// The path-building calls of the 2D context and of Path2D: each goes to the
// owner's CanvasPath.
class CanvasPathInterfaceMixIn {
public:
    void closePath() { m_canvasPath->closePath(); }
    void moveTo(float x, float y) { m_canvasPath->moveTo(x, y); }
    void lineTo(float x, float y) { m_canvasPath->lineTo(x, y); }
    void quadraticCurveTo(float cpx, float cpy, float x, float y) { m_canvasPath->quadraticCurveTo(cpx, cpy, x, y); }
    void bezierCurveTo(float cp1x, float cp1y, float cp2x, float cp2y, float x, float y)
    {
        m_canvasPath->bezierCurveTo(cp1x, cp1y, cp2x, cp2y, x, y);
    }
    void arcTo(float x1, float y1, float x2, float y2, float radius) { m_canvasPath->arcTo(x1, y1, x2, y2, radius); }
    void rect(float x, float y, float width, float height) { m_canvasPath->rect(x, y, width, height); }
    void roundRect(float x, float y, float width, float height, const std::vector<float>& radii)
    {
        m_canvasPath->roundRect(x, y, width, height, radii);
    }
    void arc(float x, float y, float radius, float startAngle, float endAngle, bool anticlockwise = false)
    {
        m_canvasPath->arc(x, y, radius, startAngle, endAngle, anticlockwise);
    }
    void ellipse(float x, float y, float radiusX, float radiusY, float rotation, float startAngle, float endAngle,
        bool anticlockwise = false)
    {
        m_canvasPath->ellipse(x, y, radiusX, radiusY, rotation, startAngle, endAngle, anticlockwise);
    }

protected:
    explicit CanvasPathInterfaceMixIn(CanvasPath* path)
        : m_canvasPath(path)
    {
    }

    CanvasPath* m_canvasPath;
};

} // namespace Quendril
