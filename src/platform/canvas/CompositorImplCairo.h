// Software compositing with cairo straight into a memory target.
#pragma once

#include "platform/canvas/Compositor.h"

#include <cairo.h>
#include <vector>

namespace Quendril {

class CompositorImplCairo final : public Compositor {
public:
    CompositorImplCairo(float deviceScale, CanvasSurface* target);
    ~CompositorImplCairo() override;

    void clear(const Color&) override;
    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    using Compositor::translate;
    void clipRect(const FloatRect&) override;
    void resetClip() override;
    void setColor(const Color&) override;
    void fillRect(const FloatRect&) override;
    void clearRect(const FloatRect&) override;
    void drawSurface(CanvasSurface*, const FloatRect& destination) override;

    int saveDepth() const { return m_saveDepth; }

private:
    void cairoSave();
    void cairoRestore();

    std::vector<float> m_opacity;
    int m_saveDepth { 0 };
    cairo_surface_t* m_surface { nullptr };
    cairo_t* m_context { nullptr };
    uint32_t m_pixelWidth { 0 };
    uint32_t m_pixelHeight { 0 };
    Color m_color;
    bool m_ownsContext { true };
    bool m_ownsSurface { true };
};

} // namespace Quendril
