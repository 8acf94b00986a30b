// Software compositing with cairo straight into a memory target.
#pragma once

#include "platform/canvas/Compositor.h"

#include <cairo.h>
#include <vector>

namespace Quendril {

// Keeps drawing state in two stacks that move together, cairo's own and m_opacity, over a cairo
// surface that wraps the target's pixels. Callers pair save() with restore() and beginLayer() with
// endLayer(); a restore beyond the base state is ignored. Paths built with moveTo(), lineTo() and
// arc() serve clipPath(), and the rectangle methods discard a path still being built.
class CompositorImplCairo final : public Compositor {
public:
    CompositorImplCairo(float deviceScale, CanvasSurface* target);
    ~CompositorImplCairo() override;

    void clear(const Color&) override;
    void save() override;
    void restore() override;
    void scale(double sx, double sy) override;
    void rotate(double angle) override;
    void translate(double dx, double dy) override;
    using Compositor::translate;
    void transform(const SkMatrix&) override;
    SkMatrix getMatrix() const override;
    void clipRect(const FloatRect&) override;
    void resetClipAndMatrix() override;
    void resetClip() override;
    void setColor(const Color&) override;
    // Cairo draws no offscreen group: the layer's opacity multiplies into
    // every later colour and surface draw.
    void beginLayer(const FloatRect& clip, float opacity) override;
    void endLayer() override;
    void fillRect(const FloatRect&) override;
    void fillRect(const LayoutRect&) override;
    void clearRect(const FloatRect&) override;
    void drawSurface(CanvasSurface*, const FloatRect& destination) override;
    void mapPoint(LayoutPoint&) const override;
    void mapRect(LayoutRect&) const override;
    void moveTo(float x, float y) override;
    void lineTo(float x, float y) override;
    void arc(double cx, double cy, double radius, double startAngle, double endAngle) override;
    void clipPath() override;
    // No blur in software compositing (filters are not supported here).
    void setBlurRadius(float) override { }

    int saveDepth() const { return m_saveDepth; }

private:
    void cairoSave();
    void cairoRestore();

    // The last entry is the product of the opacities of the open layers; the base entry of 1 keeps
    // the stack from being empty.
    std::vector<float> m_opacity;
    // Counts the saves made through cairoSave(), including the constructor's, so it rests at 1
    // while no caller's save is open.
    int m_saveDepth { 0 };
    cairo_surface_t* m_surface { nullptr };
    cairo_t* m_context { nullptr };
    uint32_t m_pixelWidth { 0 };
    uint32_t m_pixelHeight { 0 };
    bool m_ownsContext { true };
    bool m_ownsSurface { true };
};

} // namespace Quendril
