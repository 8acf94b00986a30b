/*
 * Appends shapes to one platform path, m_path, after filtering the arguments of each call. Curves,
 * arcTo and lineTo first make sure through ensureSubpath that there is a current point, because
 * the degenerate cases are decided by comparing with it. Extra line segments go through the public
 * lineTo, so they are dropped while m_singular is set even where the curve itself is still
 * appended. Angles pass through normalizeAngles before arc and ellipse compare or use them.
 */
#include "core/html/canvas/CanvasPath.h"

#include "core/dom/DOMException.h"
#include "core/html/canvas/CanvasKeywords.h"
#include "platform/canvas/Path.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

namespace {

constexpr float kArcTurn = 6.2831855f;
constexpr float kArcQuarterTurn = 1.5707964f;

bool allFinite(std::initializer_list<float> values)
{
    return std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); });
}

// Start in [0, 2 pi), the end moved by the same amount and cut to one turn.
void normalizeAngles(float& start, float& end, bool anticlockwise)
{
    // fmod keeps the sign of its first argument, so a negative start needs one turn added. For
    // example, start -pi/2 and end pi/2 become 3pi/2 and 5pi/2, which is still a sweep of pi.
    float normalized = start < 0 ? std::fmod(start, -kArcTurn) + kArcTurn : std::fmod(start, kArcTurn);
    // The shift is computed from the old start, so this has to run before start is overwritten.
    end += normalized - start;
    start = normalized;
    // The sweep is measured in the drawing direction: clockwise from 0 to three turns is cut to
    // end at one turn. An end that lies on the other side of start, such as clockwise from 0 to
    // -1, is passed on as it is.
    if (anticlockwise && start - end >= kArcTurn)
        end = start - kArcTurn;
    else if (!anticlockwise && end - start >= kArcTurn)
        end = start + kArcTurn;
}

} // namespace

CanvasPath::CanvasPath(ExecutionContext* context)
    : m_path(Path::create())
    , m_context(context)
{
}

void CanvasPath::throwNegativeRadius() const
{
    throw new DOMException(m_context, DOMException::IndexSizeError, "Radius must not be negative.");
}

void CanvasPath::ensureSubpath(float x, float y)
{
    // Goes to m_path directly, so neither the singular flag nor a finite check applies here;
    // callers have to check the numbers first.
    if (m_path->isEmpty() || m_path->needsMoveTo())
        m_path->moveTo(x, y);
}

void CanvasPath::closePath()
{
    if (!m_path->isEmpty())
        m_path->closePath();
}

void CanvasPath::moveTo(float x, float y)
{
    if (m_singular || !allFinite({ x, y }))
        return;
    m_path->moveTo(x, y);
}

void CanvasPath::lineTo(float x, float y)
{
    if (m_singular || !allFinite({ x, y }))
        return;
    // On an empty path this moves to the same point, so the first lineTo only sets where the next
    // segment starts.
    ensureSubpath(x, y);
    m_path->lineTo(x, y);
}

void CanvasPath::quadraticCurveTo(float cpx, float cpy, float x, float y)
{
    if (!allFinite({ cpx, cpy, x, y }))
        return;
    // The subpath opens at the control point, not at the end point. It also gives currentPoint
    // below something to read.
    ensureSubpath(cpx, cpy);
    float x0, y0;
    m_path->currentPoint(&x0, &y0);
    // With both ends at 0 and a control point at 64, the extra line goes to 2 * 63/64 * 1/64 * 64
    // = 1.96875.
    if (x == x0 && y == y0) {
        // A closed curve keeps a visible extent: a line to the curve's point
        // at t = 1/64 first.
        const double a = 63.0 / 64, b = 1.0 / 64;
        lineTo(static_cast<float>(a * a * x0 + 2 * b * a * cpx + b * b * x),
            static_cast<float>(a * a * y0 + 2 * b * a * cpy + b * b * y));
    }
    m_path->quadraticCurveTo(cpx, cpy, x, y);
}

void CanvasPath::bezierCurveTo(float cp1x, float cp1y, float cp2x, float cp2y, float x, float y)
{
    if (!allFinite({ cp1x, cp1y, cp2x, cp2y, x, y }))
        return;
    ensureSubpath(cp1x, cp1y);
    float x0, y0;
    m_path->currentPoint(&x0, &y0);
    if (x == x0 && y == y0) {
        // The cubic counterpart: the weights of the four points at t = 1/64, taken when the curve
        // ends where it starts.
        const double a = 63.0 / 64, b = 1.0 / 64;
        lineTo(static_cast<float>(a * a * a * x0 + 3 * b * a * a * cp1x + 3 * b * b * a * cp2x + b * b * b * x),
            static_cast<float>(a * a * a * y0 + 3 * b * a * a * cp1y + 3 * b * b * a * cp2y + b * b * b * y));
    }
    m_path->bezierCurveTo(cp1x, cp1y, cp2x, cp2y, x, y);
}

void CanvasPath::arcTo(float x1, float y1, float x2, float y2, float radius)
{
    if (!allFinite({ x1, y1, x2, y2, radius }))
        return;
    ensureSubpath(x1, y1);
    // Checked after the subpath was opened, so a call that throws may still have moved the path to
    // (x1, y1).
    if (radius < 0)
        throwNegativeRadius();
    float x0, y0;
    m_path->currentPoint(&x0, &y0);
    // Twice the signed area of the triangle of the current point and the two given points; 0 means
    // they lie on one line. (0,0), (1,1), (2,2) give -2 + 0 + 2 = 0, while (0,0), (10,0), (10,10)
    // give 100.
    float collinear = std::fma(x2, y0 - y1, std::fma(x0, y1 - y2, (y2 - y0) * x1));
    // Without a corner to round, only the line to the first point is added and the second point is
    // ignored.
    if ((x0 == x1 && y0 == y1) || (x1 == x2 && y1 == y2) || radius == 0 || collinear == 0) {
        m_path->lineTo(x1, y1);
        return;
    }
    m_path->arcTo(x1, y1, x2, y2, radius);
}

void CanvasPath::rect(float x, float y, float width, float height)
{
    if (m_singular || !allFinite({ x, y, width, height }))
        return;
    m_path->rect(x, y, width, height);
}

void CanvasPath::roundRect(float x, float y, float width, float height, const std::vector<float>& radii)
{
    if (m_singular || !allFinite({ x, y, width, height }))
        return;
    if (radii.empty() || radii.size() > 4) {
        throw new DOMException(m_context, DOMException::ScriptRangeError,
            "The number of radii must be between 1 and 4.");
    }
    // The radii are judged in order: a NaN before a negative radius ends the call silently, a
    // negative one before a NaN throws. Nothing has been added to the path yet in either case.
    for (float radius : radii) {
        if (!std::isfinite(radius))
            return;
        if (radius < 0)
            throwNegativeRadius();
    }
    // Top-left, top-right, bottom-right, bottom-left.
    float corners[4];
    // Missing values are taken from the opposite corner: {10, 20} gives 10, 20, 10, 20 and {1, 2,
    // 3} gives 1, 2, 3, 2. The size check above leaves only four values for the default case.
    switch (radii.size()) {
    case 1:
        std::fill(corners, corners + 4, radii[0]);
        break;
    case 2:
        corners[0] = corners[2] = radii[0];
        corners[1] = corners[3] = radii[1];
        break;
    case 3:
        corners[0] = radii[0];
        corners[1] = corners[3] = radii[1];
        corners[2] = radii[2];
        break;
    default:
        std::copy(radii.begin(), radii.end(), corners);
        break;
    }
    // A negative size draws the rectangle mirrored: work on the normalised
    // one, which covers the same area.
    normalizeCanvasRect(x, y, width, height);
    // Radii that do not fit the sides shrink together.
    float scale = 1;
    // Keeps the smallest ratio over the four sides, so one factor shrinks the corners and their
    // proportions stay. Radii 80 and 120 on a side of 100 give 100 / 200 = 0.5, hence 40 and 60.
    auto fit = [&](float side, float a, float b) {
        if (a + b > side && a + b > 0)
            scale = std::min(scale, side / (a + b));
    };
    fit(width, corners[0], corners[1]);
    fit(height, corners[1], corners[2]);
    fit(width, corners[2], corners[3]);
    fit(height, corners[3], corners[0]);
    for (float& corner : corners)
        corner *= scale;
    // The outline runs along the top, right, bottom and left sides. Each line stops one radius
    // before the corner, where the quarter arc begins; with radius 0 the two lines meet in the
    // corner itself.
    m_path->moveTo(x + corners[0], y);
    m_path->lineTo(x + width - corners[1], y);
    if (corners[1] > 0)
        m_path->arc(false, x + width - corners[1], y + corners[1], corners[1], -kArcQuarterTurn, 0);
    m_path->lineTo(x + width, y + height - corners[2]);
    if (corners[2] > 0)
        m_path->arc(false, x + width - corners[2], y + height - corners[2], corners[2], 0, kArcQuarterTurn);
    m_path->lineTo(x + corners[3], y + height);
    if (corners[3] > 0)
        m_path->arc(false, x + corners[3], y + height - corners[3], corners[3], kArcQuarterTurn, 2 * kArcQuarterTurn);
    m_path->lineTo(x, y + corners[0]);
    if (corners[0] > 0)
        m_path->arc(false, x + corners[0], y + corners[0], corners[0], 2 * kArcQuarterTurn, 3 * kArcQuarterTurn);
    m_path->closePath();
    // Opens a new subpath at the corner of the normalised rectangle, so a following lineTo starts
    // there and not on the rounded outline.
    m_path->moveTo(x, y);
}

void CanvasPath::arc(float x, float y, float radius, float startAngle, float endAngle, bool anticlockwise)
{
    if (m_singular || !allFinite({ x, y, radius, startAngle, endAngle }))
        return;
    if (radius < 0)
        throwNegativeRadius();
    normalizeAngles(startAngle, endAngle, anticlockwise);
    // A zero radius or an empty sweep still connects the path to the start point, opening a
    // subpath if there is none.
    if (radius == 0 || endAngle == startAngle)
        lineTo(x + radius * std::cos(startAngle), y + radius * std::sin(startAngle));
    m_path->arc(anticlockwise, x, y, radius, startAngle, endAngle);
}

void CanvasPath::ellipse(float x, float y, float radiusX, float radiusY, float rotation, float startAngle,
    float endAngle, bool anticlockwise)
{
    if (!allFinite({ x, y, radiusX, radiusY, rotation, startAngle, endAngle }))
        return;
    if (radiusX < 0 || radiusY < 0)
        throwNegativeRadius();
    normalizeAngles(startAngle, endAngle, anticlockwise);
    SkMatrix transform = SkMatrix::MakeTrans(x, y);
    // preRotate takes degrees, while the rotation arrives in radians. Points are turned around the
    // origin first and then moved to the centre.
    transform.preRotate(rotation * 180.0f / static_cast<float>(M_PI));
    auto lineToAngle = [&](float angle) {
        SkPoint point = transform.mapXY(radiusX * std::cos(angle), radiusY * std::sin(angle));
        lineTo(point.fX, point.fY);
    };
    if (radiusX != 0 && endAngle == startAngle) {
        lineToAngle(startAngle);
        return;
    }
    if (radiusX != 0 && radiusY != 0) {
        m_path->ellipse(anticlockwise, x, y, radiusX, radiusY, rotation, startAngle, endAngle);
        return;
    }
    lineToAngle(startAngle);
    // Both radii 0, or radiusX 0 with no sweep: the line to the start point was the whole shape.
    if (radiusX == 0 && (radiusY == 0 || endAngle == startAngle))
        return;
    // One radius 0: the ellipse is straight lines through the quadrant
    // points it passes.
    if (anticlockwise) {
        // Starts at the quarter-turn multiple at or below a positive start angle and steps down,
        // stopping before the end angle.
        for (float angle = startAngle - std::fmod(startAngle, kArcQuarterTurn); endAngle < angle; angle -= kArcQuarterTurn)
            lineToAngle(angle);
    } else {
        // The extremes of a flattened ellipse lie on the quarter turns, so they must be visited or
        // the line would fall short. From 1 to 4 clockwise this visits about 1.57 and 3.14, and
        // the line after the loop goes to 4.
        for (float angle = startAngle - std::fmod(startAngle, kArcQuarterTurn) + kArcQuarterTurn; endAngle > angle; angle += kArcQuarterTurn)
            lineToAngle(angle);
    }
    lineToAngle(endAngle);
}

} // namespace Quendril
