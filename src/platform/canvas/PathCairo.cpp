/*
 * Builds and measures paths by passing each operation to a private cairo context, whose current
 * path is the only store of the geometry. cairo keeps that path in device space: points are mapped
 * through the transform in force when they are added, and mapped back through the one in force
 * when they are queried or copied. m_matrix mirrors the context's transform, so the two must
 * change together. Fill and stroke bounds are cached until invalidateCaches drops them.
 */
#include "platform/canvas/PathCairo.h"

#include "platform/canvas/CairoUtilities.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Quendril {

namespace {

    constexpr double kTwoPi = 6.283185307179586;
    constexpr double kPi = 3.141592653589793;

    FloatRect rectFromExtents(double x1, double y1, double x2, double y2)
    {
        // cairo reports two corners, the canvas wants an origin and a size: (2, 3) and (10, 8)
        // become 8 wide and 5 high at (2, 3).
        return FloatRect { static_cast<float>(x1), static_cast<float>(y1),
            static_cast<float>(x2 - x1), static_cast<float>(y2 - y1) };
    }

} // namespace

Path* Path::create() { return PathCairo::create(); }

void Path::transform(const SkMatrix* matrix) { m_matrix.postConcat(*matrix); }

void Path::resetTransform()
{
    SkMatrix identity;
    // Goes through the virtual setTransform so that the cairo context is reset along with
    // m_matrix.
    setTransform(&identity);
}

PathCairo* PathCairo::create()
{
    auto* path = new PathCairo;
    path->initialize();
    // The cairo objects are reference counted outside the collector, so a finalizer has to release
    // them when the path is collected.
    GC_register_finalizer_no_order(path, &PathCairo::finalize, nullptr, nullptr, nullptr);
    return path;
}

void PathCairo::finalize(void* object, void*)
{
    auto* path = static_cast<PathCairo*>(object);
    if (path->m_cairo)
        cairo_destroy(path->m_cairo);
    if (path->m_surface)
        cairo_surface_destroy(path->m_surface);
    // Cleared pointers turn a second run into a no-op.
    path->m_cairo = nullptr;
    path->m_surface = nullptr;
}

void PathCairo::initialize()
{
    m_matrix.setIdentity();
    // A cairo context needs a target surface. Nothing is painted on it, and path extents and hit
    // tests do not depend on its size, so one pixel is enough.
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    m_cairo = cairo_create(m_surface);
    invalidateCaches();
}

void PathCairo::invalidateCaches()
{
    m_fillBoundsDirty = true;
    // strokeBoundingRect compares this key byte by byte with the caller's style, and no style with
    // an ordinary width matches a NaN.
    m_strokeBoundsKey.halfLineWidth = std::numeric_limits<float>::quiet_NaN();
}

void PathCairo::willAddSegment()
{
    m_needsMoveTo = false;
    invalidateCaches();
}

void PathCairo::clear()
{
    m_matrix.setIdentity();
    cairo_identity_matrix(m_cairo);
    cairo_new_path(m_cairo);
    invalidateCaches();
}

bool PathCairo::isEmpty() const { return !cairo_has_current_point(m_cairo); }

void PathCairo::currentPoint(float* x, float* y) const
{
    double px = 0, py = 0;
    if (cairo_has_current_point(m_cairo))
        cairo_get_current_point(m_cairo, &px, &py);
    *x = static_cast<float>(px);
    *y = static_cast<float>(py);
}

cairo_path_t* PathCairo::copyCairoPath() const { return cairo_copy_path(m_cairo); }

void PathCairo::flattenedSubpaths(std::vector<std::vector<float>>& out) const
{
    out.clear();
    cairo_path_t* flat = cairo_copy_path_flat(m_cairo);
    // An element is a header followed by its points, and header.length counts them all, so it is
    // the step to the next element. A path in an error state is skipped and leaves the output
    // empty.
    for (int i = 0; flat && flat->status == CAIRO_STATUS_SUCCESS && i < flat->num_data;
         i += flat->data[i].header.length) {
        const cairo_path_data_t* data = &flat->data[i];
        switch (data->header.type) {
        case CAIRO_PATH_MOVE_TO:
            out.emplace_back();
            [[fallthrough]];
        case CAIRO_PATH_LINE_TO:
            // Guards back() in case a line comes before any move-to.
            if (out.empty())
                out.emplace_back();
            out.back().push_back(static_cast<float>(data[1].point.x));
            out.back().push_back(static_cast<float>(data[1].point.y));
            break;
        // A close adds no point, so the closing edge is not in the list. cairo puts a move-to
        // after a close, so a closed subpath can be followed by a list with a single point.
        default:
            break;
        }
    }
    if (flat)
        cairo_path_destroy(flat);
}

void PathCairo::copyFrom(const Path& other)
{
    clear();
    // The copy is in the other path's user space. clear has just made this transform the identity,
    // so those coordinates are stored unchanged. The cast relies on PathCairo being the one
    // implementation.
    cairo_path_t* copy = static_cast<const PathCairo&>(other).copyCairoPath();
    cairo_append_path(m_cairo, copy);
    cairo_path_destroy(copy);
}

void PathCairo::addPath(const Path& other)
{
    invalidateCaches();
    cairo_path_t* copy = static_cast<const PathCairo&>(other).copyCairoPath();
    // Unlike in copyFrom, the points pass through this path's current transform as they are
    // appended.
    cairo_append_path(m_cairo, copy);
    cairo_path_destroy(copy);
}

bool PathCairo::isPointInPath(float x, float y, int fillRule) const
{
    // The context is shared by all queries, even const ones, so the fill rule is put back
    // afterwards.
    cairo_fill_rule_t remembered = cairo_get_fill_rule(m_cairo);
    cairo_set_fill_rule(
        m_cairo, fillRule == 1 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    bool inside = cairo_in_fill(m_cairo, x, y);
    cairo_set_fill_rule(m_cairo, remembered);
    return inside;
}

void PathCairo::applyStrokeStyle(const PathStrokeStyle* style) const
{
    // cairo wants the full width: a half width of 1.5 gives 3. These settings stay in the context,
    // so each stroke query applies its own style first.
    cairo_set_line_width(m_cairo, 2.0 * style->halfLineWidth);
    cairo_set_line_cap(m_cairo,
        style->lineCap == 1       ? CAIRO_LINE_CAP_ROUND
            : style->lineCap == 2 ? CAIRO_LINE_CAP_SQUARE
                                  : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(m_cairo,
        style->lineJoin == 0       ? CAIRO_LINE_JOIN_ROUND
            : style->lineJoin == 1 ? CAIRO_LINE_JOIN_BEVEL
                                   : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(m_cairo, style->miterLimit);
}

bool PathCairo::isPointInStroke(const PathStrokeStyle* style, float x, float y) const
{
    applyStrokeStyle(style);
    return cairo_in_stroke(m_cairo, x, y);
}

void PathCairo::closePath() { cairo_close_path(m_cairo); }

void PathCairo::moveTo(float x, float y)
{
    willAddSegment();
    cairo_move_to(m_cairo, x, y);
}

void PathCairo::lineTo(float x, float y)
{
    willAddSegment();
    cairo_line_to(m_cairo, x, y);
}

void PathCairo::quadraticCurveTo(float cpx, float cpy, float x, float y)
{
    willAddSegment();
    // cairo has only cubic curves, so the quadratic is raised to one: each cubic control point
    // lies two thirds of the way from an end point to the quadratic's control point. From (0, 0)
    // by (3, 6) to (6, 0) they are (2, 4) and (4, 4).
    double x0 = 0, y0 = 0;
    if (cairo_has_current_point(m_cairo))
        cairo_get_current_point(m_cairo, &x0, &y0);
    const double a = 1.0 / 3.0;
    const double b = 2.0 / 3.0;
    cairo_curve_to(
        m_cairo, a * x0 + b * cpx, a * y0 + b * cpy, a * x + b * cpx, a * y + b * cpy, x, y);
}

void PathCairo::bezierCurveTo(float cp1x, float cp1y, float cp2x, float cp2y, float x, float y)
{
    willAddSegment();
    cairo_curve_to(m_cairo, cp1x, cp1y, cp2x, cp2y, x, y);
}

void PathCairo::arcTo(float x1, float y1, float x2, float y2, float radius)
{
    willAddSegment();
    double x0 = 0, y0 = 0;
    if (cairo_has_current_point(m_cairo))
        cairo_get_current_point(m_cairo, &x0, &y0);
    // U and W: the two legs from the corner (x1, y1).
    float ux = static_cast<float>(x0 - x1);
    float uy = static_cast<float>(y0 - y1);
    float wx = static_cast<float>(static_cast<double>(x2) - x1);
    float wy = static_cast<float>(static_cast<double>(y2) - y1);
    float l0 = std::sqrt(ux * ux + uy * uy);
    float l2 = std::sqrt(wx * wx + wy * wy);
    float cosine = (ux * wx + uy * wy) / (l0 * l2);
    // The legs point in opposite directions, so the path runs straight through the corner and
    // there is nothing to round.
    if (cosine == -1) {
        cairo_line_to(m_cairo, x1, y1);
        return;
    }
    if (cosine == 1) {
        // Both legs point the same way: a line far out along the first one.
        float factor = 65535 / l0;
        cairo_line_to(
            m_cairo, static_cast<float>(x0 + ux * factor), static_cast<float>(y0 + uy * factor));
        return;
    }
    // The arc touches both legs at this distance from the corner, radius / tan(half the angle
    // between them). For (0, 0), (10, 0), (10, 10) and radius 5 the angle is 90 degrees and the
    // distance 5, so the touching points are (5, 0) and (10, 5).
    float tangent
        = static_cast<float>(radius / std::tan(std::acos(static_cast<double>(cosine)) / 2));
    float t1x = x1 + ux * (tangent / l0);
    float t1y = y1 + uy * (tangent / l0);
    // A normal to the first leg, with the leg's length l0. It is flipped when it points away from
    // the second leg, so that the centre falls inside the corner; in the example the centre is (5,
    // 5).
    float nx = uy;
    float ny = -ux;
    if ((nx * wx + ny * wy) / (l0 * l2) < 0) {
        nx = -nx;
        ny = -ny;
    }
    float cx = t1x + nx * (radius / l0);
    float cy = t1y + ny * (radius / l0);
    // The direction from the centre to the first touching point is the reversed normal. acos only
    // covers 0 to pi, so a negative y takes the angle from the other half of the turn: here 3 pi /
    // 2.
    float startAngle = std::acos(-nx / l0);
    if (-ny < 0)
        startAngle = static_cast<float>(kTwoPi - startAngle);
    float t2x = x1 + wx * (tangent / l2);
    float t2y = y1 + wy * (tangent / l2);
    float rx = t2x - cx;
    float ry = t2y - cy;
    float endAngle = std::acos(rx / std::sqrt(rx * rx + ry * ry));
    if (ry < 0)
        endAngle = static_cast<float>(kTwoPi - endAngle);
    double start = startAngle;
    double end = endAngle;
    // Picks the direction that sweeps less than half a turn, as a rounded corner does. In the
    // example the angles go from 3 pi / 2 to 0, more than pi apart, so the arc runs clockwise past
    // the full turn.
    bool anticlockwise = (start > end && start - end < kPi) || (start < end && end - start > kPi);
    cairo_line_to(m_cairo, t1x, t1y);
    arc(anticlockwise, cx, cy, radius, startAngle, endAngle);
}

void PathCairo::rect(float x, float y, float width, float height)
{
    willAddSegment();
    cairo_rectangle(m_cairo, x, y, width, height);
}

void PathCairo::arc(
    bool anticlockwise, float x, float y, float radius, float startAngle, float endAngle)
{
    willAddSegment();
    const float twoPi = 6.2831855f;
    float span = endAngle - startAngle;
    // Angles less than a full turn apart go to cairo as they are; cairo itself adds or subtracts
    // whole turns to make the end follow the start in the chosen direction.
    bool partial = std::isnan(span) || (span > -twoPi && span < twoPi);
    if (!partial && !anticlockwise && endAngle > startAngle) {
        // More than a turn: one full circle, then the current point on the
        // circle at the end angle.
        cairo_arc(m_cairo, x, y, radius, startAngle, startAngle + twoPi);
        // Without a new subpath, cairo would join the circle's end to the next arc with a chord.
        // For angles 0 to 7 the circle ends at 2 pi, and the zero-length arc then moves the
        // current point to angle 7.
        cairo_new_sub_path(m_cairo);
        cairo_arc(m_cairo, x, y, radius, endAngle, endAngle);
        return;
    }
    if (!partial && anticlockwise && endAngle < startAngle) {
        cairo_arc_negative(m_cairo, x, y, radius, startAngle, startAngle - twoPi);
        cairo_new_sub_path(m_cairo);
        cairo_arc(m_cairo, x, y, radius, endAngle, endAngle);
        return;
    }
    if (anticlockwise)
        cairo_arc_negative(m_cairo, x, y, radius, startAngle, endAngle);
    else
        cairo_arc(m_cairo, x, y, radius, startAngle, endAngle);
}

void PathCairo::ellipse(bool anticlockwise, float x, float y, float radiusX, float radiusY,
    float rotation, float startAngle, float endAngle)
{
    willAddSegment();
    // The path is not part of the saved state, so the restore brings back the transform but keeps
    // the arc just added.
    cairo_save(m_cairo);
    cairo_translate(m_cairo, x, y);
    cairo_rotate(m_cairo, rotation);
    // The last call applies first: a point of the unit circle is scaled, rotated, then moved to
    // the centre. With radii 20 and 10, centre (50, 50) and no rotation, angle 0 lands on (70,
    // 50).
    cairo_scale(m_cairo, radiusX, radiusY);
    if (anticlockwise)
        cairo_arc_negative(m_cairo, 0, 0, 1, startAngle, endAngle);
    else
        cairo_arc(m_cairo, 0, 0, 1, startAngle, endAngle);
    cairo_restore(m_cairo);
}

// The stored matrix and the context's transform both apply the new matrix
// first, so that a transform read back with getTransform and handed to
// setTransform (as the canvas does across save and restore) is the one the
// context used.
void PathCairo::transform(const SkMatrix* matrix)
{
    m_matrix.preConcat(*matrix);
    cairo_matrix_t applied = cairoMatrixFrom(*matrix);
    cairo_transform(m_cairo, &applied);
    // Bounds are answered in the current user space, which just changed.
    invalidateCaches();
}

void PathCairo::setTransform(const SkMatrix* matrix)
{
    m_matrix = *matrix;
    cairo_matrix_t replaced = cairoMatrixFrom(*matrix);
    // Points already stored stay where they are in device space; only later points and queries see
    // the new matrix.
    cairo_set_matrix(m_cairo, &replaced);
    invalidateCaches();
}

void PathCairo::translate(float dx, float dy)
{
    SkMatrix shift;
    // Shifts the user space the opposite way: after translate(3, 0), a point stored at x = 10
    // under the identity reads back as 13.
    shift.postTranslate(-dx, -dy);
    transform(&shift);
}

FloatRect PathCairo::boundingRect()
{
    if (!m_fillBoundsDirty)
        return m_fillBounds;
    double x1, y1, x2, y2;
    // The extents come back in user space, which is why a change of transform makes the cached
    // rectangle stale as well.
    cairo_fill_extents(m_cairo, &x1, &y1, &x2, &y2);
    m_fillBoundsDirty = false;
    m_fillBounds = rectFromExtents(x1, y1, x2, y2);
    return m_fillBounds;
}

FloatRect PathCairo::strokeBoundingRect(const PathStrokeStyle* style)
{
    // All four style fields must match bit for bit; a mismatch costs only a new computation.
    if (!memcmp(style, &m_strokeBoundsKey, sizeof(PathStrokeStyle)))
        return m_strokeBounds;
    applyStrokeStyle(style);
    m_strokeBoundsKey = *style;
    double x1, y1, x2, y2;
    // cairo reports an empty rectangle for a stroke of zero width, so the bounds of the fill stand
    // in for it.
    if (style->halfLineWidth != 0)
        cairo_stroke_extents(m_cairo, &x1, &y1, &x2, &y2);
    else
        cairo_fill_extents(m_cairo, &x1, &y1, &x2, &y2);
    m_strokeBounds = rectFromExtents(x1, y1, x2, y2);
    return m_strokeBounds;
}

} // namespace Quendril
