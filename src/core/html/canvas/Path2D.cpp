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
    : m_context(context)
    , m_path(new CanvasPath(context))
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
    if (pathData)
        appendPathData(pathData->toUTF8String(), *path());
}

ScriptBindingInstance* Path2D::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

Path* Path2D::path() const { return m_path->path(); }

void Path2D::addPath(Path2D* other, const SkMatrix* transform)
{
    if (!other)
        return;
    if (!transform) {
        path()->addPath(*other->path());
        return;
    }
    for (int i = 0; i < 9; ++i) {
        if (!std::isfinite(transform->get(i)))
            return;
    }
    // The other path's points go through the matrix as they are appended.
    SkMatrix kept = path()->getTransform();
    path()->transform(transform);
    path()->addPath(*other->path());
    path()->setTransform(&kept);
}

void Path2D::closePath() { m_path->closePath(); }
void Path2D::moveTo(float x, float y) { m_path->moveTo(x, y); }
void Path2D::lineTo(float x, float y) { m_path->lineTo(x, y); }
void Path2D::quadraticCurveTo(float cpx, float cpy, float x, float y) { m_path->quadraticCurveTo(cpx, cpy, x, y); }
void Path2D::bezierCurveTo(float cp1x, float cp1y, float cp2x, float cp2y, float x, float y)
{
    m_path->bezierCurveTo(cp1x, cp1y, cp2x, cp2y, x, y);
}
void Path2D::arcTo(float x1, float y1, float x2, float y2, float radius) { m_path->arcTo(x1, y1, x2, y2, radius); }
void Path2D::rect(float x, float y, float width, float height) { m_path->rect(x, y, width, height); }
void Path2D::roundRect(float x, float y, float width, float height, const std::vector<float>& radii)
{
    m_path->roundRect(x, y, width, height, radii);
}
void Path2D::arc(float x, float y, float radius, float startAngle, float endAngle, bool anticlockwise)
{
    m_path->arc(x, y, radius, startAngle, endAngle, anticlockwise);
}
void Path2D::ellipse(float x, float y, float radiusX, float radiusY, float rotation, float startAngle, float endAngle,
    bool anticlockwise)
{
    m_path->ellipse(x, y, radiusX, radiusY, rotation, startAngle, endAngle, anticlockwise);
}

} // namespace Quendril
