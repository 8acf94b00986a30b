// The rounded shape of a box (its border radii as a path and as a clip) and
// the box's outline.
#include "core/dom/Document.h"
#include "core/layout/FrameBox.h"
#include "core/page/Window.h"
#include "core/paint/BoxPainting.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/Length.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/Compositor.h"
#include "platform/logging/Logging.h"

#include <cmath>

namespace Quendril {

namespace {

// Turns the border radii of a box into a path or a clip on a canvas or a compositor, and paints
// the outline ring around the box. The public path builders resolve the radii into a local array
// of eight numbers and then trace the corners through one template; the small overloads here
// supply the arc call of each target. The clip methods add that path to the current one and then
// clip, so a caller may put another figure into the path first. Outline painting reuses the canvas
// builder for boxes with radii and traces plain rectangles otherwise.
void radiusArc(Canvas& canvas, float radius, float start, float end) { canvas.arcNegative(0, 0, radius, start, end); }
// The angles are passed on unchanged, so start is the larger of the two for this target as well.
void radiusArc(Compositor& compositor, float radius, float start, float end) { compositor.arc(0, 0, radius, start, end); }

// Adds an elliptic arc of radii (rx, ry) around the centre, with decreasing
// angle.
template<typename Target> void radiusEllipseArc(Target& target, float cx, float cy, float rx, float ry, float start, float end)
{
    // Save and restore confine the translation and the scale to this one arc; the next corner
    // starts again from the caller's coordinates.
    target.save();
    target.translate(cx, cy);
    float radius;
    // The larger radius becomes the circle and the other axis is scaled down, so no factor exceeds
    // 1: radii 20 and 10 give a circle of 20 scaled by (1, 0.5). Both radii must be positive, or
    // the division could be by zero; the tracer checks that before calling.
    if (rx >= ry) {
        target.scale(1, ry / rx);
        radius = rx;
    } else {
        target.scale(rx / ry, 1);
        radius = ry;
    }
    radiusArc(target, radius, start, end);
    target.restore();
}

// The rectangle snapped to whole pixels and its eight radii (TL.h, TL.v,
// TR.h, TR.v, BR.h, BR.v, BL.h, BL.v) resolved, reduced by the borders
// (inner), moved by the spread and fitted to the rectangle.
void resolveRoundedRadii(const FrameBox& box, const LayoutRect& rect, bool inner, float spread, LayoutRect& snapped, float r[8])
{
    // Snapping comes first because the radii are resolved against the snapped size: even entries
    // against the width, odd ones against the height.
    snapped = snapRectToPixels(rect);
    Length lengths[8];
    box.borderRadii(lengths);
    for (int i = 0; i < 8; ++i)
        r[i] = lengths[i].toPixelValueForFrame(i % 2 ? snapped.height : snapped.width, &box);
    // Each radius loses the border it runs across: 10 with a border of 4 leaves 6. A zero radius
    // is left alone, while 3 with a border of 4 becomes -1, which the spread step below passes
    // over.
    if (inner) {
        LayoutBoxExtent widths = box.border();
        float left = widths.left.toFloat(), right = widths.right.toFloat();
        float top = widths.top.toFloat(), bottom = widths.bottom.toFloat();
        const float take[8] = { left, top, right, top, right, bottom, left, bottom };
        for (int i = 0; i < 8; ++i) {
            if (r[i] != 0)
                r[i] -= take[i];
        }
    }
    // Square corners stay square whatever the spread. A spread larger than the radius is damped,
    // so that small radii do not jump to large ones: radius 5 and spread 10 give a ratio of -0.5,
    // a change of 10 * (1 - 0.125) = 8.75 and an outer radius of 13.75. A negative spread skips
    // the damping and shrinks an outer radius.
    if (spread != 0) {
        for (int i = 0; i < 8; ++i) {
            float& radius = r[i];
            if (radius <= 0)
                continue;
            double a = spread;
            if (spread > radius) {
                double ratio = radius / spread - 1.0;
                a = spread * (1 + ratio * ratio * ratio);
            }
            radius = static_cast<float>(inner ? radius - a : radius + a);
        }
    }
    // Fitting has to come last, since the spread may have enlarged the radii.
    fitBorderRadii(snapped, r);
}

// Traces the rounded outline counter-clockwise on screen from the middle
// of the top-left corner, onto a canvas or a compositor alike.
template<typename Target> void traceBorderRadiusPath(Target& target, const LayoutRect& snapped, const float r[8])
{
    float x = snapped.x.toFloat(), y = snapped.y.toFloat();
    float w = snapped.width.toFloat(), h = snapped.height.toFloat();
    // A corner counts as rounded only when both its radii are positive; zero or negative ones give
    // a square corner and never reach the divisions in the arc helper.
    auto rounded = [&](int corner) { return r[corner * 2] > 0 && r[corner * 2 + 1] > 0; };
    const float pi = static_cast<float>(M_PI);
    // Corners: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
    if (rounded(0))
        radiusEllipseArc(target, x + r[0], y + r[1], r[0], r[1], 5 * pi / 4, pi);
    else
        target.moveTo(x, y);
    // The corners follow in the order 0, 3, 2, 1. With y pointing down, pi is the left end of an
    // arc and pi / 2 its bottom: for a 100 by 50 box at the origin with radii of 10, this corner
    // runs from (0, 40) to (10, 50).
    if (rounded(3)) {
        radiusEllipseArc(target, x + r[6], y + h - r[7], r[6], r[7], pi, 3 * pi / 4);
        radiusEllipseArc(target, x + r[6], y + h - r[7], r[6], r[7], 3 * pi / 4, pi / 2);
    } else {
        // The second call adds a segment of no length, so a square corner contributes two segments
        // just as a rounded one contributes two arcs.
        target.lineTo(x, y + h);
        target.lineTo(x, y + h);
    }
    if (rounded(2)) {
        radiusEllipseArc(target, x + w - r[4], y + h - r[5], r[4], r[5], pi / 2, pi / 4);
        radiusEllipseArc(target, x + w - r[4], y + h - r[5], r[4], r[5], pi / 4, 0);
    } else {
        target.lineTo(x + w, y + h);
        target.lineTo(x + w, y + h);
    }
    if (rounded(1)) {
        radiusEllipseArc(target, x + w - r[2], y + r[3], r[2], r[3], 0, -pi / 4);
        radiusEllipseArc(target, x + w - r[2], y + r[3], r[2], r[3], -pi / 4, -pi / 2);
    } else {
        target.lineTo(x + w, y);
        target.lineTo(x + w, y);
    }
    // This is the other half of the first corner; it ends at 5 * pi / 4, where the path began, so
    // the outline meets its start without a closePath.
    if (rounded(0))
        radiusEllipseArc(target, x + r[0], y + r[1], r[0], r[1], 3 * pi / 2, 5 * pi / 4);
    else
        target.lineTo(x, y);
}

} // namespace

// Adds to the current path without beginning a new one, which lets callers combine several
// outlines. A box without radii adds nothing, so the caller must supply its own rectangle.
void FrameBox::buildBorderRadiusPath(Canvas& canvas, const LayoutRect& rect, bool inner, float spread) const
{
    if (!hasBorderRadius())
        return;
    LayoutRect snapped;
    float r[8];
    resolveRoundedRadii(*this, rect, inner, spread, snapped, r);
    traceBorderRadiusPath(canvas, snapped, r);
}

void FrameBox::buildBorderRadiusPathForCompositor(Compositor& compositor, const LayoutRect& rect, bool inner, float spread) const
{
    if (!hasBorderRadius())
        return;
    LayoutRect snapped;
    float r[8];
    resolveRoundedRadii(*this, rect, inner, spread, snapped, r);
    traceBorderRadiusPath(compositor, snapped, r);
}

void FrameBox::clipCompositorToBorderRadius(Compositor& compositor, const LayoutRect& rect, bool inner, float spread) const
{
    if (!hasBorderRadius())
        return;
    buildBorderRadiusPathForCompositor(compositor, rect, inner, spread);
    compositor.clipPath();
}

// Clips to everything in the current path, not just to the outline added here; clipOutBoxForShadow
// depends on this. Without radii there is no clip at all, not even to the rectangle.
void FrameBox::clipToBorderRadius(Canvas& canvas, const LayoutRect& rect, bool inner, float spread) const
{
    if (!hasBorderRadius())
        return;
    buildBorderRadiusPath(canvas, rect, inner, spread);
    canvas.clipPath();
}

void FrameBox::paintOutline(Canvas& canvas)
{
    ComputedStyle* style = this->style();
    const auto* outline = style ? style->rareRecord<OutlineData>(RareDataKind::Outline) : nullptr;
    if (!outline || outline->style == 0)
        return;
    canvas.save();
    // Outlines escape the clips of their ancestors but stay inside the
    // viewport.
    Document* document = this->document();
    Window* window = document ? document->window() : nullptr;
    if (window) {
        // Sums the positions up to, but not including, the topmost box. The viewport then starts
        // at the negated sum: a box at (30, 40) in a parent at (10, 5) below the root clips from
        // (-40, -45).
        LayoutUnit bx, by;
        for (const Frame* frame = this; frame; frame = frame->ancestorBox()) {
            if (!frame->ancestorBox())
                break;
            bx += static_cast<const FrameBox*>(frame)->x();
            by += static_cast<const FrameBox*>(frame)->y();
        }
        // The reset drops the ancestors' clips; the restore at the end brings them back.
        canvas.resetClip();
        canvas.clipRect(FloatRect { -bx.toFloat(), -by.toFloat(), static_cast<float>(window->innerWidth()),
            static_cast<float>(window->innerHeight()) });
    }
    // Widths against the content width of the containing box.
    LayoutUnit base;
    if (Frame* parent = ancestorBox()) {
        auto* box = static_cast<FrameBox*>(parent);
        base = box->width() - box->padding().horizontal() - box->border().horizontal();
    }
    LayoutUnit w = LayoutUnit::fromFloat(outline->width.toPixelValueForFrame(base, this));
    LayoutUnit o = LayoutUnit::fromFloat(outline->offset.toPixelValueForFrame(base, this));
    // The outer edge lies p outside the box and the inner edge o outside it: width 2 and offset 3
    // around a box 100 wide give -5 to 105 outside and -3 to 103 inside.
    LayoutUnit p = w + o;
    // Other styles are reported but still painted as a solid ring.
    if (outline->style != 2)
        logWithLocation(LogPriorityWarn, "FrameBoxRoundedRect.cpp", "paintOutline", __LINE__,
            "Unsupported css property: border (solid only)");
    // An outline without a colour of its own takes the current colour.
    canvas.setFillColor(outline->hasColor ? outline->color : style->color());
    auto floorPx = [](LayoutUnit value) { return std::floor(value.toFloat()); };
    float outerLeft = floorPx(-p), outerTop = floorPx(-p);
    float outerRight = floorPx(width() + p), outerBottom = floorPx(height() + p);
    float innerLeft = floorPx(-o), innerTop = floorPx(-o);
    float innerRight = floorPx(width() + o), innerBottom = floorPx(height() + o);
    canvas.beginPath();
    // Both outlines use the unchanged radii of the box and run the same way round, so the hole
    // needs the even-odd rule set below.
    if (hasBorderRadius()) {
        auto rectOf = [](float l, float t, float r, float b) {
            return LayoutRect { LayoutUnit::fromFloat(l), LayoutUnit::fromFloat(t), LayoutUnit::fromFloat(r - l),
                LayoutUnit::fromFloat(b - t) };
        };
        buildBorderRadiusPath(canvas, rectOf(outerLeft, outerTop, outerRight, outerBottom), false, 0);
        buildBorderRadiusPath(canvas, rectOf(innerLeft, innerTop, innerRight, innerBottom), false, 0);
        canvas.setFillRule(false);
    } else {
        // One path forms the ring: the outer edge runs clockwise, the inner one counter-clockwise,
        // so the windings cancel in the hole. The line joining the two top-left corners is walked
        // once each way and encloses nothing.
        canvas.moveTo(outerLeft, outerTop);
        canvas.lineTo(outerRight, outerTop);
        canvas.lineTo(outerRight, outerBottom);
        canvas.lineTo(outerLeft, outerBottom);
        canvas.lineTo(outerLeft, outerTop);
        canvas.lineTo(innerLeft, innerTop);
        canvas.lineTo(innerLeft, innerBottom);
        canvas.lineTo(innerRight, innerBottom);
        canvas.lineTo(innerRight, innerTop);
        canvas.lineTo(innerLeft, innerTop);
        canvas.lineTo(outerLeft, outerTop);
    }
    canvas.fill();
    canvas.restore();
    dropPathsOfInvisiblePainting(canvas);
}

} // namespace Quendril
