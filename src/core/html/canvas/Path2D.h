// A path object of the 2D API: built with the same calls as the context's
// current path, from another Path2D, or from path data text; the context's
// fill, stroke, clip and hit tests take it in place of the current path.
// Its points stay in the coordinates the script gave.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/html/canvas/CanvasPath.h"

class SkMatrix;

namespace Quendril {

class ExecutionContext;
class Path;
class String;

class Path2D final : public ScriptWrappable, public CanvasPathInterfaceMixIn {
public:
    // An empty path.
    explicit Path2D(ExecutionContext*);
    // A copy of the other path's segments.
    Path2D(ExecutionContext*, Path2D* other);
    // The segments of path data text, up to its first error.
    Path2D(ExecutionContext*, String* pathData);

    QUENDRIL_WRAPPER_OF(Path2D)
    ScriptBindingInstance* scriptBindingInstance() override;

    CanvasPath* canvasPath() const { return m_canvasPath; }
    Path* path() const;

    // Appends the other path's segments, mapped through the matrix when one
    // is given (a matrix with a non-finite member adds nothing).
    void addPath(Path2D* other, const SkMatrix* transform = nullptr);

private:
    ExecutionContext* m_context;
};

} // namespace Quendril
