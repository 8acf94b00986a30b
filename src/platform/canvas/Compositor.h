// The last drawing step: combines canvas surfaces, solid fills and clips
// onto the view's final target. Compositors are short-lived: one per
// compositing pass, deleted explicitly at its end.
#pragma once

#include "platform/canvas/Color.h"
#include "platform/geometry/LayoutUnit.h"
#include "platform/memory/Collected.h"

namespace Quendril {

class CanvasSurface;
class CompositorContext;

class Compositor : public Collected {
public:
    virtual ~Compositor() = default;

    virtual void clear(const Color&) = 0;
    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double dx, double dy) = 0;
    void translate(LayoutUnit dx, LayoutUnit dy) { translate(dx.toFloat(), dy.toFloat()); }
    virtual void clipRect(const FloatRect&) = 0;
    virtual void resetClip() = 0;
    virtual void setColor(const Color&) = 0;
    virtual void fillRect(const FloatRect&) = 0;
    virtual void clearRect(const FloatRect&) = 0;
    virtual void drawSurface(CanvasSurface*, const FloatRect& destination) = 0;

    // A GL compositor for the view on the renderer's context; fatal in
    // software mode.
    static Compositor* create3D(int32_t rendererMode, CompositorContext*);
    // A Cairo compositor drawing into the target surface; fatal in GL mode.
    static Compositor* create2D(
        int32_t rendererMode, float deviceScale, CompositorContext*, CanvasSurface* target);
    // The renderer's compositor context: none in software mode.
    static CompositorContext* initCompositorContext();

    // Deletes a compositor explicitly (flushes its drawing into the target).
    static void destroy(Compositor*);
};

} // namespace Quendril
