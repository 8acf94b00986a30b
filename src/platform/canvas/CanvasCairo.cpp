#include "platform/canvas/CanvasCairo.h"

#include "core/page/WebView.h"
#include "core/util/Logging.h"
#include "platform/canvas/CanvasSurface.h"

namespace Quendril {

void Canvas::destroy(Canvas* canvas)
{
    if (!canvas)
        return;
    canvas->~Canvas();
    GC_FREE(canvas);
}

CanvasCairo* CanvasCairo::createForSurface(WebView* view, CanvasSurface* surface, int)
{
    auto* canvas = new CanvasCairo(view, surface);
    if (!canvas->m_context) {
        Canvas::destroy(canvas);
        return nullptr;
    }
    return canvas;
}

CanvasCairo::CanvasCairo(WebView* view, CanvasSurface* surface)
    : m_view(view)
    , m_surface(surface)
{
    MappedBuffer mapped
        = surface->mapBuffer(0, 0, surface->pixelWidth(), surface->pixelHeight());
    if (!mapped.pixels)
        return;
    m_cairoSurface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(mapped.pixels),
        CAIRO_FORMAT_ARGB32, static_cast<int>(mapped.pixelWidth),
        static_cast<int>(mapped.pixelHeight), static_cast<int>(mapped.stride));
    if (cairo_surface_status(m_cairoSurface) != CAIRO_STATUS_SUCCESS) {
        QUENDRIL_LOG_ERROR("CanvasCairo: unusable target %zux%zu stride %zu",
            mapped.pixelWidth, mapped.pixelHeight, mapped.stride);
        cairo_surface_destroy(m_cairoSurface);
        m_cairoSurface = nullptr;
        return;
    }
    // User space is in CSS pixels.
    double scale = view ? view->devicePixelRatio() : 1.0;
    if (scale <= 0)
        scale = 1.0;
    cairo_surface_set_device_scale(m_cairoSurface, scale, scale);
    m_context = cairo_create(m_cairoSurface);
}

CanvasCairo::~CanvasCairo()
{
    if (m_context) {
        while (m_saveDepth > 0) {
            cairo_restore(m_context);
            --m_saveDepth;
        }
        cairo_destroy(m_context);
    }
    if (m_cairoSurface) {
        cairo_surface_flush(m_cairoSurface);
        cairo_surface_destroy(m_cairoSurface);
    }
    m_surface->unmapBufferAndNotifyUpdatedRegion(0, 0, m_surface->pixelWidth(),
        m_surface->pixelHeight());
}

void CanvasCairo::clear(const Color& color)
{
    cairo_save(m_context);
    cairo_identity_matrix(m_context);
    cairo_set_operator(m_context, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(m_context, color.red / 255.0, color.green / 255.0, color.blue / 255.0,
        color.alpha / 255.0);
    cairo_paint(m_context);
    cairo_restore(m_context);
}

void CanvasCairo::save()
{
    cairo_save(m_context);
    ++m_saveDepth;
}

void CanvasCairo::restore()
{
    // An unbalanced restore would pop cairo's own base state.
    if (m_saveDepth <= 0)
        return;
    cairo_restore(m_context);
    --m_saveDepth;
}

void CanvasCairo::clipRect(const FloatRect& rect)
{
    cairo_new_path(m_context);
    cairo_rectangle(m_context, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(m_context);
}

void CanvasCairo::translate(double dx, double dy) { cairo_translate(m_context, dx, dy); }

} // namespace Quendril
