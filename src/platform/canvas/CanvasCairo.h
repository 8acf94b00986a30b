// The software canvas: cairo drawing straight into a canvas surface's
// mapped pixels.
#pragma once

#include "platform/canvas/Canvas.h"

#include <cairo.h>

namespace Quendril {

class WebView;

class CanvasCairo final : public Canvas {
public:
    // A canvas on the surface for the view; user space is in CSS pixels
    // (the view's device pixel ratio is the cairo device scale).
    static CanvasCairo* createForSurface(WebView*, CanvasSurface*, int flags);
    ~CanvasCairo() override;

    void clear(const Color&) override;
    void save() override;
    void restore() override;
    void clipRect(const FloatRect&) override;
    void translate(double dx, double dy) override;
    using Canvas::translate;
    CanvasSurface* surface() const override { return m_surface; }

    cairo_t* context() const { return m_context; }
    int saveDepth() const { return m_saveDepth; }

private:
    CanvasCairo(WebView*, CanvasSurface*);

    WebView* m_view;
    CanvasSurface* m_surface;
    cairo_surface_t* m_cairoSurface { nullptr };
    cairo_t* m_context { nullptr };
    int m_saveDepth { 0 };
};

} // namespace Quendril
