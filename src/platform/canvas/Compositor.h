// The last drawing step: combines canvas surfaces, solid fills and clips
// onto the view's final target. Compositors are short-lived: one per
// compositing pass, deleted explicitly at its end.
#pragma once

#include "platform/canvas/Color.h"
#include "platform/geometry/LayoutGeometry.h"
#include "platform/memory/Collected.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cstdint>

namespace Quendril {

class CanvasSurface;
class CompositorContext;
class GLRendererHost;

class Compositor : public Collected {
public:
    virtual ~Compositor() = default;

    // Replaces the target's pixels inside the clip with the colour.
    virtual void clear(const Color&) = 0;
    // Push and pop the state: transform, clip, opacity, colour.
    virtual void save() = 0;
    virtual void restore() = 0;
    // Transforms apply before the current one.
    virtual void scale(double sx, double sy) = 0;
    // A rotation by radians.
    virtual void rotate(double angle) = 0;
    virtual void translate(double dx, double dy) = 0;
    void translate(LayoutUnit dx, LayoutUnit dy) { translate(dx.raw() * 0.015625, dy.raw() * 0.015625); }
    virtual void transform(const SkMatrix&) = 0;
    virtual SkMatrix getMatrix() const = 0;
    virtual void clipRect(const FloatRect&) = 0;
    // Back to the initial transform and no clip.
    virtual void resetClipAndMatrix() = 0;
    virtual void resetClip() = 0;
    // The colour of later fills, its alpha multiplied by the opacity in
    // force now.
    virtual void setColor(const Color&) = 0;
    // save and clip, then multiply the opacity of what follows; endLayer
    // undoes both.
    virtual void beginLayer(const FloatRect& clip, float opacity) = 0;
    virtual void endLayer() = 0;
    virtual void fillRect(const FloatRect&) = 0;
    // A rectangle in layout units, snapped to whole pixels.
    virtual void fillRect(const LayoutRect&) = 0;
    virtual void clearRect(const FloatRect&) = 0;
    // The whole surface scaled into the destination, under the opacity.
    virtual void drawSurface(CanvasSurface*, const FloatRect& destination) = 0;
    // Map through the current transform, in place.
    virtual void mapPoint(LayoutPoint&) const = 0;
    virtual void mapRect(LayoutRect&) const = 0;
    // A path only to be consumed by clipPath.
    virtual void moveTo(float x, float y) = 0;
    virtual void lineTo(float x, float y) = 0;
    // A counter-clockwise arc (radians, the angle decreasing).
    virtual void arc(double cx, double cy, double radius, double startAngle, double endAngle) = 0;
    virtual void clipPath() = 0;
    // Blur of later surface draws (0: none): the radius (a standard
    // deviation) of painting's three box passes in each direction, which a
    // compositor that blurs reproduces pixel for pixel.
    virtual void setBlurRadius(float radius) = 0;

    // The largest surface edge the compositor of the mode draws.
    static uint32_t maximumTextureSize(int32_t rendererMode);
    // Whether the compositor of the mode can filter a layer of the size.
    static bool supportsFilterEffect(int32_t rendererMode, uint32_t width, uint32_t height);
    // How far (in the radius's units) a setBlurRadius blur spreads a pixel
    // to each side: the reach of its three box passes. 0 for no blur.
    static float blurReach(float radius);
    // The setBlurRadius value whose box passes spread a pixel with the
    // variance nearest to the given one (in the radius's units squared);
    // 0 for none. For one painting blur's variance, that blur's boxes.
    static float blurRadiusForVariance(double variance);

    // A GL compositor for the view on the renderer's context; fatal in
    // software mode.
    static Compositor* create3D(int32_t rendererMode, CompositorContext*);
    // A Cairo compositor drawing into the target surface; fatal in GL mode.
    static Compositor* create2D(
        int32_t rendererMode, float deviceScale, CompositorContext*, CanvasSurface* target);
    // The renderer's compositor context: none in software mode.
    static CompositorContext* initCompositorContext();
    // The GL renderer's compositor context (null where GL is left out).
    static CompositorContext* initCompositorContext(GLRendererHost*);

    // A device value in layout units: truncated toward zero, saturated.
    static LayoutUnit deviceLayoutUnit(double pixels);

    // Deletes a compositor explicitly (flushes its drawing into the target).
    static void destroy(Compositor*);
};

} // namespace Quendril
