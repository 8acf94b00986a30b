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
#include "platform/logging/Logging.h"

#include <cmath>

namespace Quendril {

namespace {

// Adds an elliptic arc of radii (rx, ry) around the centre, with decreasing
// angle when negative is set.
void radiusEllipseArc(Canvas& canvas, float cx, float cy, float rx, float ry, float start, float end, bool negative)
{
    canvas.save();
    canvas.translate(cx, cy);
    float radius;
    if (rx >= ry) {
        canvas.scale(1, ry / rx);
        radius = rx;
    } else {
        canvas.scale(rx / ry, 1);
        radius = ry;
    }
    if (negative)
        canvas.arcNegative(0, 0, radius, start, end);
    else
        canvas.arc(0, 0, radius, start, end);
    canvas.restore();
}

} // namespace

void FrameBox::buildBorderRadiusPath(Canvas& canvas, const LayoutRect& rect, bool inner, float spread) const
{
    if (!hasBorderRadius())
        return;
    LayoutRect snapped = snapRectToPixels(rect);
    Length lengths[8];
    borderRadii(lengths);
    float r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = lengths[i].toPixelValueForFrame(i % 2 ? snapped.height : snapped.width, this);
    if (inner) {
        LayoutBoxExtent widths = border();
        float left = widths.left.toFloat(), right = widths.right.toFloat();
        float top = widths.top.toFloat(), bottom = widths.bottom.toFloat();
        // TL.h, TL.v, TR.h, TR.v, BR.h, BR.v, BL.h, BL.v.
        const float take[8] = { left, top, right, top, right, bottom, left, bottom };
        for (int i = 0; i < 8; ++i) {
            if (r[i] != 0)
                r[i] -= take[i];
        }
    }
    if (spread != 0) {
        for (float& radius : r) {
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
    fitBorderRadii(snapped, r);

    float x = snapped.x.toFloat(), y = snapped.y.toFloat();
    float w = snapped.width.toFloat(), h = snapped.height.toFloat();
    auto rounded = [&](int corner) { return r[corner * 2] > 0 && r[corner * 2 + 1] > 0; };
    const float pi = static_cast<float>(M_PI);
    // Corners: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
    if (rounded(0))
        radiusEllipseArc(canvas, x + r[0], y + r[1], r[0], r[1], 5 * pi / 4, pi, true);
    else
        canvas.moveTo(x, y);
    if (rounded(3)) {
        radiusEllipseArc(canvas, x + r[6], y + h - r[7], r[6], r[7], pi, 3 * pi / 4, true);
        radiusEllipseArc(canvas, x + r[6], y + h - r[7], r[6], r[7], 3 * pi / 4, pi / 2, true);
    } else {
        canvas.lineTo(x, y + h);
        canvas.lineTo(x, y + h);
    }
    if (rounded(2)) {
        radiusEllipseArc(canvas, x + w - r[4], y + h - r[5], r[4], r[5], pi / 2, pi / 4, true);
        radiusEllipseArc(canvas, x + w - r[4], y + h - r[5], r[4], r[5], pi / 4, 0, true);
    } else {
        canvas.lineTo(x + w, y + h);
        canvas.lineTo(x + w, y + h);
    }
    if (rounded(1)) {
        radiusEllipseArc(canvas, x + w - r[2], y + r[3], r[2], r[3], 0, -pi / 4, true);
        radiusEllipseArc(canvas, x + w - r[2], y + r[3], r[2], r[3], -pi / 4, -pi / 2, true);
    } else {
        canvas.lineTo(x + w, y);
        canvas.lineTo(x + w, y);
    }
    if (rounded(0))
        radiusEllipseArc(canvas, x + r[0], y + r[1], r[0], r[1], 3 * pi / 2, 5 * pi / 4, true);
    else
        canvas.lineTo(x, y);
}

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
        LayoutUnit bx, by;
        for (const Frame* frame = this; frame; frame = frame->ancestorBox()) {
            if (!frame->ancestorBox())
                break;
            bx += static_cast<const FrameBox*>(frame)->x();
            by += static_cast<const FrameBox*>(frame)->y();
        }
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
    LayoutUnit p = w + o;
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
    if (hasBorderRadius()) {
        auto rectOf = [](float l, float t, float r, float b) {
            return LayoutRect { LayoutUnit::fromFloat(l), LayoutUnit::fromFloat(t), LayoutUnit::fromFloat(r - l),
                LayoutUnit::fromFloat(b - t) };
        };
        buildBorderRadiusPath(canvas, rectOf(outerLeft, outerTop, outerRight, outerBottom), false, 0);
        buildBorderRadiusPath(canvas, rectOf(innerLeft, innerTop, innerRight, innerBottom), false, 0);
        canvas.setFillRule(false);
    } else {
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
