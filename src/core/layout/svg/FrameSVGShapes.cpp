/*
 * Builds the outlines of the basic shapes from style lengths, from the points attribute or from
 * the path element. Circles and ellipses resolve all their lengths on each shapePath call. Lines
 * and rectangles keep some values from layoutGeometry, so their outlines are current only after
 * that has run: a line takes both its ends from there, a rectangle its corner radii. Polygons and
 * polylines share one builder and differ only in whether the path is closed.
 */
#include "core/layout/svg/FrameSVGShapes.h"

#include "core/style/ComputedStyle.h"
#include "core/style/Length.h"
#include "core/svg/SVGPathElement.h"
#include "core/svg/SVGPathParser.h"
#include "platform/canvas/Path.h"

namespace Quendril {

namespace {

constexpr float kSVGFullTurn = 6.2831855f;

// Without a style a default Length stands in, so the callers need no test of their own.
Length svgShapeLength(const FrameSVGBox& frame, RareDataKind kind)
{
    ComputedStyle* style = frame.style();
    return style ? style->svgGeometry(kind) : Length();
}

// For lengths where failure and 0 need not be told apart: the result of resolveOptionalLength is
// dropped and the value it stored is used. Callers that must know, as for an ellipse's ry, call it
// directly.
float svgResolve(const FrameSVGBox& frame, RareDataKind kind, LayoutUnit base)
{
    float pixels;
    frame.resolveOptionalLength(svgShapeLength(frame, kind), base, pixels);
    return pixels;
}

Path* svgPointsPath(const FrameSVGBox& frame, bool close)
{
    Node* owner = frame.node();
    if (!owner || !owner->isElement())
        return nullptr;
    SVGPointList points;
    FrameSVGBox::parsePointList(static_cast<Element*>(owner)->getAttribute("points"), points);
    // The early return also guards points[0] below. A single point still gives a path, holding
    // just the move.
    if (points.empty())
        return nullptr;
    Path* path = Path::create();
    path->moveTo(static_cast<float>(points[0].first), static_cast<float>(points[0].second));
    for (size_t i = 1; i < points.size(); ++i)
        path->lineTo(static_cast<float>(points[i].first), static_cast<float>(points[i].second));
    if (close)
        path->closePath();
    return path;
}

} // namespace

Path* FrameSVGCircleBox::shapePath()
{
    LayoutSize viewport = nearestSVGViewportSize();
    float cx = svgResolve(*this, RareDataKind::Cx, viewport.width);
    float cy = svgResolve(*this, RareDataKind::Cy, viewport.height);
    // A radius belongs to neither axis, so its percentages refer to the viewport's normalized
    // diagonal.
    float r = svgResolve(*this, RareDataKind::R, normalizedDiagonal(viewport));
    Path* path = Path::create();
    path->arc(false, cx, cy, r, 0, kSVGFullTurn);
    return path;
}

Path* FrameSVGEllipseBox::shapePath()
{
    LayoutSize viewport = nearestSVGViewportSize();
    float cx = svgResolve(*this, RareDataKind::Cx, viewport.width);
    float cy = svgResolve(*this, RareDataKind::Cy, viewport.height);
    float rx = svgResolve(*this, RareDataKind::Rx, viewport.width);
    float ry;
    // Only ry is tested for failure. An rx that does not resolve counts as 0 and ends at the zero
    // test below, also with null.
    if (!resolveOptionalLength(svgShapeLength(*this, RareDataKind::Ry), viewport.height, ry))
        return nullptr;
    if (rx == 0 || ry == 0)
        return nullptr;
    Path* path = Path::create();
    path->ellipse(false, cx, cy, rx, ry, 0, 0, kSVGFullTurn);
    path->closePath();
    return path;
}

void FrameSVGLineBox::layoutGeometry(SVGLayoutState& state)
{
    // Layout hands the viewport over in state, so it is not looked up through the ancestors as the
    // shapePath methods of other shapes do.
    LayoutSize viewport { state.viewportWidth, state.viewportHeight };
    // Shared by the four lookups; it is copied to a field only on success, which is how a failed
    // lookup keeps the earlier coordinate.
    float value;
    if (resolveOptionalLength(svgShapeLength(*this, RareDataKind::X1), viewport.width, value))
        m_x1 = value;
    if (resolveOptionalLength(svgShapeLength(*this, RareDataKind::Y1), viewport.height, value))
        m_y1 = value;
    if (resolveOptionalLength(svgShapeLength(*this, RareDataKind::X2), viewport.width, value))
        m_x2 = value;
    if (resolveOptionalLength(svgShapeLength(*this, RareDataKind::Y2), viewport.height, value))
        m_y2 = value;
    // The base took the box from the coordinates of the previous pass:
    // take it again from the new ones.
    PathStrokeStyle stroke = strokeStyle(resolvedStrokeWidth(state.normalizedDiagonal));
    // shapePath reads the four fields, so it must come after they are set.
    Path* path = shapePath();
    // A horizontal line has no height of its own; with a half line width of 2 its stroke gives the
    // box a height of 4.
    FloatRect bounds = stroke.halfLineWidth > 0 ? path->strokeBoundingRect(&stroke) : path->boundingRect();
    setX(LayoutUnit::fromDouble(bounds.x));
    setY(LayoutUnit::fromDouble(bounds.y));
    setWidth(LayoutUnit::fromDouble(bounds.width));
    setHeight(LayoutUnit::fromDouble(bounds.height));
}

// Uses what the last layoutGeometry stored; before the first one both ends are at 0, 0.
Path* FrameSVGLineBox::shapePath()
{
    Path* path = Path::create();
    path->moveTo(m_x1, m_y1);
    path->lineTo(m_x2, m_y2);
    return path;
}

Path* FrameSVGPathBox::shapePath()
{
    Node* owner = node();
    if (!owner || !owner->isSVGPathElement())
        return nullptr;
    // This is the path the element holds, not a new one, so changing it here would change the
    // element's geometry.
    return static_cast<SVGPathElement*>(owner)->path();
}

Path* FrameSVGPolygonBox::shapePath() { return svgPointsPath(*this, true); }

Path* FrameSVGPolylineBox::shapePath() { return svgPointsPath(*this, false); }

void FrameSVGRectBox::layoutGeometry(SVGLayoutState& state)
{
    float rx, ry;
    bool rxValid = resolveOptionalLength(svgShapeLength(*this, RareDataKind::Rx), state.viewportWidth, rx);
    bool ryValid = resolveOptionalLength(svgShapeLength(*this, RareDataKind::Ry), state.viewportHeight, ry);
    if (rxValid && !ryValid)
        ry = rx;
    else if (ryValid && !rxValid)
        rx = ry;
    // Stored as resolved, without a limit: the rectangle's size is only worked out in shapePath,
    // which does the clamping on copies.
    m_rx = rx;
    m_ry = ry;
}

Path* FrameSVGRectBox::shapePath()
{
    // Size and position are resolved afresh on each call, while the radii come from the last
    // layoutGeometry.
    LayoutSize viewport = nearestSVGViewportSize();
    LayoutSize size = resolveStyleSize(viewport);
    LayoutPoint position = resolveStylePosition(viewport);
    float w = size.width.toFloat(), h = size.height.toFloat();
    float rx = m_rx, ry = m_ry;
    // Halving the raw integer rounds down to a whole layout unit, so two radii never add up to
    // more than the side: a raw width of 101 gives 50.
    float halfW = LayoutUnit::fromRaw(size.width.raw() / 2).toFloat();
    float halfH = LayoutUnit::fromRaw(size.height.raw() / 2).toFloat();
    // With a width of 40 an rx of 30 becomes 20, and the arcs at both ends of the top edge meet in
    // the middle.
    if (rx > halfW)
        rx = halfW;
    if (ry > halfH)
        ry = halfH;
    // A negative radius is an error in the attribute: square corners.
    if (rx < 0 || ry < 0)
        rx = ry = 0;
    Path* path = Path::create();
    if (rx == 0 && ry == 0) {
        path->moveTo(0, 0);
        path->lineTo(w, 0);
        path->lineTo(w, h);
        path->lineTo(0, h);
        path->lineTo(0, 0);
    } else {
        auto arcTo = [&](float x1, float y1, float x2, float y2) {
            appendSVGArcToPath(path, false, true, x1, y1, rx, ry, 0, x2, y2);
        };
        // Starts just after the top left corner and goes round by the top right, bottom right and
        // bottom left. The last arc ends at the starting point.
        path->moveTo(rx, 0);
        path->lineTo(w - rx, 0);
        arcTo(w - rx, 0, w, ry);
        path->lineTo(w, h - ry);
        arcTo(w, h - ry, w - rx, h);
        path->lineTo(rx, h);
        arcTo(rx, h, 0, h - ry);
        path->lineTo(0, ry);
        arcTo(0, ry, rx, 0);
    }
    // Both outlines are built with their corner at 0, 0 and moved into place once, here.
    path->translate(position.x.toFloat(), position.y.toFloat());
    path->closePath();
    return path;
}

} // namespace Quendril
