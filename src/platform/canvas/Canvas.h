// The drawing interface that painting uses. A canvas draws into one canvas
// surface; its user space is in CSS pixels (the surface's device scale maps
// them to device pixels). Only the operations the page host needs so far
// are declared; the rest of the drawing model joins them here.
#pragma once

#include "core/layout/LayoutUnit.h"
#include "core/util/Collected.h"
#include "platform/canvas/Color.h"

namespace Quendril {

class CanvasSurface;

class Canvas : public Collected {
public:
    virtual ~Canvas() = default;

    // Replaces every pixel inside the clip with the colour (no blending, no
    // transform).
    virtual void clear(const Color&) = 0;
    virtual void save() = 0;
    virtual void restore() = 0;
    // Intersects the clip with a rectangle in user space (float pixels).
    virtual void clipRect(const FloatRect&) = 0;
    virtual void translate(double dx, double dy) = 0;
    // The same in layout units (1/64 pixel).
    void translate(LayoutUnit dx, LayoutUnit dy)
    {
        translate(dx.toFloat(), dy.toFloat());
    }

    virtual CanvasSurface* surface() const = 0;

    // Deletes a canvas explicitly: flushes its drawing, runs its destructor
    // and frees the block. The surface is not released.
    static void destroy(Canvas*);
};

} // namespace Quendril
