#include "platform/canvas/CompositorImplCairo.h"

#include "platform/canvas/CanvasSurface.h"

namespace Quendril {

namespace {
void setSource(cairo_t* context, const Color& color, float opacity)
{
    cairo_set_source_rgba(context, color.red / 255.0, color.green / 255.0, color.blue / 255.0,
        color.alpha / 255.0 * opacity);
}
}

CompositorImplCairo::CompositorImplCairo(float deviceScale, CanvasSurface* target)
{
    m_pixelWidth = static_cast<uint32_t>(target->pixelWidth());
    m_pixelHeight = static_cast<uint32_t>(target->pixelHeight());
    MappedBuffer mapped = target->mapBuffer(0, 0, m_pixelWidth, m_pixelHeight);
    m_surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(mapped.pixels),
        CAIRO_FORMAT_ARGB32, static_cast<int>(m_pixelWidth), static_cast<int>(m_pixelHeight),
        static_cast<int>(target->stride()));
    double scale = deviceScale > 0 ? deviceScale : 1.0;
    cairo_surface_set_device_scale(m_surface, scale, scale);
    m_context = cairo_create(m_surface);
    m_opacity.push_back(1.0f);
    cairo_set_antialias(m_context, CAIRO_ANTIALIAS_FAST);
    cairoSave();
}

CompositorImplCairo::~CompositorImplCairo()
{
    cairoRestore();
    if (m_ownsContext)
        cairo_destroy(m_context);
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
    setSource(m_context, color, 1.0f);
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

void CompositorImplCairo::translate(double dx, double dy) { cairo_translate(m_context, dx, dy); }

void CompositorImplCairo::clipRect(const FloatRect& rect)
{
    cairo_new_path(m_context);
    cairo_rectangle(m_context, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(m_context);
}

void CompositorImplCairo::resetClip() { cairo_reset_clip(m_context); }

void CompositorImplCairo::setColor(const Color& color) { m_color = color; }

void CompositorImplCairo::fillRect(const FloatRect& rect)
{
    cairo_save(m_context);
    setSource(m_context, m_color, m_opacity.back());
    cairo_new_path(m_context);
    cairo_rectangle(m_context, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(m_context);
    cairo_restore(m_context);
}

void CompositorImplCairo::clearRect(const FloatRect& rect)
{
    cairo_save(m_context);
    cairo_set_operator(m_context, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(m_context);
    cairo_rectangle(m_context, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(m_context);
    cairo_restore(m_context);
}

void CompositorImplCairo::drawSurface(CanvasSurface* surface, const FloatRect& destination)
{
    if (!surface || surface->pixelWidth() == 0 || surface->pixelHeight() == 0)
        return;
    MappedBuffer mapped = surface->mapBuffer(0, 0, surface->pixelWidth(), surface->pixelHeight());
    if (!mapped.pixels)
        return;
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(mapped.pixels), CAIRO_FORMAT_ARGB32,
        static_cast<int>(mapped.pixelWidth), static_cast<int>(mapped.pixelHeight),
        static_cast<int>(mapped.stride));
    cairo_save(m_context);
    cairo_translate(m_context, destination.x, destination.y);
    cairo_scale(m_context, destination.width / mapped.pixelWidth,
        destination.height / mapped.pixelHeight);
    cairo_set_source_surface(m_context, source, 0, 0);
    cairo_paint_with_alpha(m_context, m_opacity.back());
    cairo_restore(m_context);
    cairo_surface_destroy(source);
    surface->unmapBufferAndNotifyUpdatedRegion(0, 0, mapped.pixelWidth, mapped.pixelHeight);
}

} // namespace Quendril
