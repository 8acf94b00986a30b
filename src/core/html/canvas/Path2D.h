// A path object of the 2D API: built with the same calls as the context's
// current path, from another Path2D, or from path data text; the context's
// fill, stroke, clip and hit tests take it in place of the current path.
// Its points stay in the coordinates the script gave.
#pragma once

#include "binding/ScriptWrappable.h"

#include <vector>

class SkMatrix;

namespace Quendril {

class CanvasPath;
class ExecutionContext;
class Path;
class String;

class Path2D final : public ScriptWrappable {
public:
    // An empty path.
    explicit Path2D(ExecutionContext*);
    // A copy of the other path's segments.
    Path2D(ExecutionContext*, Path2D* other);
    // The segments of path data text, up to its first error.
    Path2D(ExecutionContext*, String* pathData);

    QUENDRIL_WRAPPER_OF(Path2D)
    ScriptBindingInstance* scriptBindingInstance() override;

    CanvasPath* canvasPath() const { return m_path; }
    Path* path() const;

    // Appends the other path's segments, mapped through the matrix when one
    // is given (a matrix with a non-finite member adds nothing).
    void addPath(Path2D* other, const SkMatrix* transform = nullptr);

    void closePath();
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void quadraticCurveTo(float cpx, float cpy, float x, float y);
    void bezierCurveTo(float cp1x, float cp1y, float cp2x, float cp2y, float x, float y);
    void arcTo(float x1, float y1, float x2, float y2, float radius);
    void rect(float x, float y, float width, float height);
    void roundRect(float x, float y, float width, float height, const std::vector<float>& radii);
    void arc(float x, float y, float radius, float startAngle, float endAngle, bool anticlockwise = false);
    void ellipse(float x, float y, float radiusX, float radiusY, float rotation, float startAngle, float endAngle,
        bool anticlockwise = false);

private:
    ExecutionContext* m_context;
    CanvasPath* m_path;
};

} // namespace Quendril
