/*
 * Draws colours, rectangles, clips and other surfaces with cairo straight into the pixel memory of
 * a target surface. The constructor maps the target and wraps its pixels, so no copy back is
 * needed. Cairo's own stack keeps matrix, clip and colour source, while a parallel stack of
 * opacities grows and shrinks with it in save() and restore(). A layer is a saved state with a
 * clip and a multiplied opacity. setColor() applies the opacity when the colour is set and
 * drawSurface() when it draws, so a colour must be set after its layer begins.
 */
#include "platform/canvas/CompositorImplCairo.h"

#include "platform/canvas/CanvasSurface.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quendril {

namespace {

// Cairo takes unpremultiplied channels and applies the alpha itself. The alpha is a separate
// argument because clear() passes the colour's own and setColor() one reduced by the layer
// opacity.
void setCompositorSource(cairo_t* context, const Color& color, uint32_t alpha)
{
    cairo_set_source_rgba(context, color.red / 255.0, color.green / 255.0, color.blue / 255.0, alpha / 255.0);
}

// v / 64 to the nearest whole pixel, halves up, saturated.
int32_t compositorSnap(int64_t raw)
{
    // Adding 32, half a pixel, before the flooring shift rounds halves up: raw 96 (1.5) gives 2
    // and raw -32 (-0.5) gives 0.
    int64_t pixels = (raw + 32) >> 6;
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(pixels, -33554432), 33554431));
}

// The layout rectangle on whole pixels: the origin floored, each size the
// snapped far edge less the snapped fraction of the origin.
FloatRect snappedPixelRect(const LayoutRect& rect)
{
    // An origin and size of raw 96 (1.5 each) give start 1, fraction 32 and extent snap(128) -
    // snap(32) = 2 - 1 = 1. A negative origin has a negative fraction: raw -96 floors to -2 with
    // fraction -32.
    auto axis = [](int32_t origin, int32_t size, float& start, float& extent) {
        int64_t floored = origin <= -2147483585 ? -33554432 : (static_cast<int64_t>(origin) >> 6);
        int64_t fraction = origin % 64;
        start = static_cast<float>(floored);
        extent = static_cast<float>(compositorSnap(fraction + size) - compositorSnap(fraction));
    };
    FloatRect result;
    axis(rect.x.raw(), rect.width.raw(), result.x, result.width);
    axis(rect.y.raw(), rect.height.raw(), result.y, result.height);
    return result;
}

} // namespace

CompositorImplCairo::CompositorImplCairo(float deviceScale, CanvasSurface* target)
{
    m_pixelWidth = static_cast<uint32_t>(target->pixelWidth());
    m_pixelHeight = static_cast<uint32_t>(target->pixelHeight());
    MappedBuffer mapped = target->mapBuffer(0, 0, m_pixelWidth, m_pixelHeight);
    // Cairo uses this memory in place, so the mapped pixels must stay valid for as long as
    // m_surface is drawn to.
    m_surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(mapped.pixels),
        CAIRO_FORMAT_ARGB32, static_cast<int>(m_pixelWidth), static_cast<int>(m_pixelHeight),
        static_cast<int>(target->stride()));
    double scale = deviceScale > 0 ? deviceScale : 1.0;
    // Cairo keeps this scale out of the context's matrix, so getMatrix(), mapPoint() and mapRect()
    // work in coordinates before it.
    cairo_surface_set_device_scale(m_surface, scale, scale);
    m_context = cairo_create(m_surface);
    // One opacity here and one cairo save below form the base state. Both stacks thus start at
    // depth 1 and stay equally high, which lets restore() guard both with m_saveDepth.
    m_opacity.push_back(1.0f);
    cairo_set_antialias(m_context, CAIRO_ANTIALIAS_FAST);
    cairoSave();
}

CompositorImplCairo::~CompositorImplCairo()
{
    cairoRestore();
    if (m_ownsContext)
        cairo_destroy(m_context);
    // The flush finishes pending drawing into the target's memory before the wrapper is released.
    cairo_surface_flush(m_surface);
    if (m_ownsSurface)
        cairo_surface_destroy(m_surface);
}

void CompositorImplCairo::cairoSave()
{
    cairo_save(m_context);
    ++m_saveDepth;
}

void CompositorImplCairo::cairoRestore()
{
    if (m_saveDepth <= 0)
        return;
    cairo_restore(m_context);
    --m_saveDepth;
}

void CompositorImplCairo::clear(const Color& color)
{
    cairo_save(m_context);
    setCompositorSource(m_context, color, color.alpha);
    // SOURCE replaces the pixels inside the clip, alpha included; the default OVER would blend a
    // translucent colour with what is already there.
    cairo_set_operator(m_context, CAIRO_OPERATOR_SOURCE);
    cairo_paint(m_context);
    cairo_restore(m_context);
}

void CompositorImplCairo::save()
{
    cairoSave();
    m_opacity.push_back(m_opacity.back());
}

void CompositorImplCairo::restore()
{
    // The base state (pushed at creation) is never popped.
    if (m_saveDepth <= 1)
        return;
    cairoRestore();
    if (m_opacity.size() > 1)
        m_opacity.pop_back();
}

void CompositorImplCairo::scale(double sx, double sy) { cairo_scale(m_context, sx, sy); }

void CompositorImplCairo::rotate(double angle) { cairo_rotate(m_context, angle); }

void CompositorImplCairo::translate(double dx, double dy) { cairo_translate(m_context, dx, dy); }

void CompositorImplCairo::transform(const SkMatrix& matrix)
{
    cairo_matrix_t applied;
    // Cairo takes the values column by column (xx, yx, xy, yy, x0, y0), so the Y skew comes before
    // the X skew. Perspective entries have no place here and are dropped.
    cairo_matrix_init(&applied, matrix.getScaleX(), matrix.getSkewY(), matrix.getSkewX(), matrix.getScaleY(),
        matrix.getTranslateX(), matrix.getTranslateY());
    cairo_transform(m_context, &applied);
}

SkMatrix CompositorImplCairo::getMatrix() const
{
    cairo_matrix_t current;
    cairo_get_matrix(m_context, &current);
    return SkMatrix::MakeAll(static_cast<float>(current.xx), static_cast<float>(current.xy),
        static_cast<float>(current.x0), static_cast<float>(current.yx), static_cast<float>(current.yy),
        static_cast<float>(current.y0), 0, 0, 1);
}

void CompositorImplCairo::resetClipAndMatrix()
{
    cairo_reset_clip(m_context);
    // The device scale belongs to the surface and stays.
    cairo_identity_matrix(m_context);
}

void CompositorImplCairo::beginLayer(const FloatRect& clip, float opacity)
{
    save();
    clipRect(clip);
    // Nested layers multiply: 0.5 inside 0.5 draws at 0.25.
    m_opacity.back() = m_opacity.back() * opacity;
}

void CompositorImplCairo::endLayer() { restore(); }

void CompositorImplCairo::mapPoint(LayoutPoint& point) const
{
    cairo_matrix_t current;
    cairo_get_matrix(m_context, &current);
    double x = point.x.raw() / 64.0, y = point.y.raw() / 64.0;
    cairo_matrix_transform_point(&current, &x, &y);
    point.x = deviceLayoutUnit(x);
    point.y = deviceLayoutUnit(y);
}

void CompositorImplCairo::mapRect(LayoutRect& rect) const
{
    // The whole rectangle: the bounds of its four mapped corners.
    cairo_matrix_t current;
    cairo_get_matrix(m_context, &current);
    double xs[2] = { rect.x.raw() / 64.0, (rect.x.raw() + static_cast<double>(rect.width.raw())) / 64.0 };
    double ys[2] = { rect.y.raw() / 64.0, (rect.y.raw() + static_cast<double>(rect.height.raw())) / 64.0 };
    double left = 0, top = 0, right = 0, bottom = 0;
    for (int corner = 0; corner < 4; ++corner) {
        // Bit 0 of the corner picks the x and bit 1 the y; corner 0 seeds the bounds. All four are
        // needed because a rotation can make a different corner the extreme on each side.
        double x = xs[corner & 1], y = ys[corner >> 1];
        cairo_matrix_transform_point(&current, &x, &y);
        left = corner ? std::min(left, x) : x;
        right = corner ? std::max(right, x) : x;
        top = corner ? std::min(top, y) : y;
        bottom = corner ? std::max(bottom, y) : y;
    }
    rect.x = deviceLayoutUnit(left);
    rect.y = deviceLayoutUnit(top);
    rect.width = deviceLayoutUnit(right - left);
    rect.height = deviceLayoutUnit(bottom - top);
}

void CompositorImplCairo::moveTo(float x, float y) { cairo_move_to(m_context, x, y); }

void CompositorImplCairo::lineTo(float x, float y) { cairo_line_to(m_context, x, y); }

void CompositorImplCairo::arc(double cx, double cy, double radius, double startAngle, double endAngle)
{
    // This variant runs towards decreasing angles: from 0 to pi/2 it goes the long way round,
    // through 3 pi/2.
    cairo_arc_negative(m_context, cx, cy, radius, startAngle, endAngle);
}

void CompositorImplCairo::clipPath() { cairo_clip(m_context); }

void CompositorImplCairo::clipRect(const FloatRect& rect)
{
    // The path is not part of cairo's saved state; points left from moveTo() or lineTo() would
    // otherwise join the clip.
    cairo_new_path(m_context);
    cairo_rectangle(m_context, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(m_context);
}

void CompositorImplCairo::resetClip() { cairo_reset_clip(m_context); }

void CompositorImplCairo::setColor(const Color& color)
{
    // The opacity in force now, truncated into the colour's alpha byte.
    float alpha = color.alpha * m_opacity.back();
    setCompositorSource(m_context, color, static_cast<uint32_t>(alpha) & 255);
}

void CompositorImplCairo::fillRect(const FloatRect& rect)
{
    cairo_save(m_context);
    cairo_translate(m_context, rect.x, rect.y);
    cairo_new_path(m_context);
    cairo_rectangle(m_context, 0, 0, rect.width, rect.height);
    cairo_fill(m_context);
    cairo_restore(m_context);
}

void CompositorImplCairo::fillRect(const LayoutRect& rect) { fillRect(snappedPixelRect(rect)); }

void CompositorImplCairo::clearRect(const FloatRect& rect)
{
    cairo_save(m_context);
    cairo_set_source_rgba(m_context, 0, 0, 0, 0);
    // With the default OVER a transparent source would leave the pixels unchanged.
    cairo_set_operator(m_context, CAIRO_OPERATOR_SOURCE);
    cairo_translate(m_context, rect.x, rect.y);
    cairo_new_path(m_context);
    cairo_rectangle(m_context, 0, 0, rect.width, rect.height);
    cairo_fill(m_context);
    cairo_restore(m_context);
}

void CompositorImplCairo::drawSurface(CanvasSurface* surface, const FloatRect& destination)
{
    if (!surface)
        return;
    uint64_t width = surface->pixelWidth(), height = surface->pixelHeight();
    MappedBuffer mapped = surface->mapBuffer(0, 0, width, height);
    if (!mapped.pixels)
        return;
    cairo_surface_t* source = cairo_image_surface_create_for_data(static_cast<unsigned char*>(mapped.pixels),
        CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height), static_cast<int>(mapped.stride));
    if (width && height && destination.width != 0 && destination.height != 0) {
        cairo_save(m_context);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
        cairo_translate(m_context, destination.x, destination.y);
        cairo_matrix_t fit;
        // A pattern matrix maps destination to source: 200 pixels shown 100 units wide give a
        // factor of 2, so x = 50 reads column 100. The translation comes before cairo_set_source
        // because cairo ties the pattern to the matrix in force at that call.
        cairo_matrix_init_scale(&fit, width / destination.width, height / destination.height);
        cairo_pattern_set_matrix(pattern, &fit);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_FAST);
        cairo_set_source(m_context, pattern);
        // Cairo's coordinates reach only so far: a destination whose
        // device bounds span 65535 units or more is not painted.
        double xs[2] = { 0, destination.width }, ys[2] = { 0, destination.height };
        double left = 0, top = 0, right = 0, bottom = 0;
        for (int corner = 0; corner < 4; ++corner) {
            double x = xs[corner & 1], y = ys[corner >> 1];
            cairo_user_to_device(m_context, &x, &y);
            left = corner ? std::min(left, x) : x;
            right = corner ? std::max(right, x) : x;
            top = corner ? std::min(top, y) : y;
            bottom = corner ? std::max(bottom, y) : y;
        }
        if (right - left < 65535 && bottom - top < 65535) {
            cairo_rectangle(m_context, 0, 0, destination.width, destination.height);
            cairo_clip(m_context);
            cairo_paint_with_alpha(m_context, m_opacity.back());
        }
        cairo_pattern_destroy(pattern);
        cairo_restore(m_context);
    }
    // The wrapper refers to the mapped pixels, so it is released before they are unmapped. The
    // updated region is empty because the surface was just read.
    cairo_surface_destroy(source);
    surface->unmapBufferAndNotifyUpdatedRegion(0, 0, 0, 0);
}

} // namespace Quendril
