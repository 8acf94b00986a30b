/*
 * Builds script path objects on top of a platform path owned by a CanvasPath. The copying and text
 * constructors first delegate to the empty one, so path() is valid by the time they append to it.
 */
#include "core/html/canvas/Path2D.h"

#include "core/dom/ExecutionContext.h"
#include "core/html/canvas/CanvasPath.h"
#include "core/html/canvas/PathDataParser.h"
#include "platform/canvas/Path.h"
#include "platform/stubs/engine/skia/SkMatrix.h"
#include "platform/text/String.h"

#include <cmath>

namespace Quendril {

Path2D::Path2D(ExecutionContext* context)
    : CanvasPathInterfaceMixIn(new CanvasPath(context))
    , m_context(context)
{
}

Path2D::Path2D(ExecutionContext* context, Path2D* other)
    : Path2D(context)
{
    if (other)
        path()->addPath(*other->path());
}

Path2D::Path2D(ExecutionContext* context, String* pathData)
    : Path2D(context)
{
    // The parser's result is dropped: malformed text raises no error and leaves the segments read
    // so far.
    if (pathData)
        appendPathData(pathData->toUTF8String(), *path());
}

ScriptBindingInstance* Path2D::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

Path* Path2D::path() const { return m_canvasPath->path(); }

void Path2D::addPath(Path2D* other, const SkMatrix* transform)
{
    if (!other)
        return;
    if (!transform) {
        path()->addPath(*other->path());
        return;
    }
    // Checked before the path is touched, so a refused matrix leaves no trace.
    for (int i = 0; i < 9; ++i) {
        if (!std::isfinite(transform->get(i)))
            return;
    }
    // The other path's points go through the matrix as they are appended.
    SkMatrix kept = path()->getTransform();
    // The matrix must be set before appending and the old one put back after it; otherwise
    // segments added later would be mapped too.
    path()->transform(transform);
    path()->addPath(*other->path());
    path()->setTransform(&kept);
}

} // namespace Quendril
