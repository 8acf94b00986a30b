// Small conversions between the engine's drawing types and cairo's, shared
// by the Cairo canvas, its native objects and the Cairo path.
#pragma once

#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cairo.h>

namespace Quendril {

class NativeImageData;

// xx = scaleX, yx = skewY, xy = skewX, yy = scaleY, x0 = transX,
// y0 = transY; perspective is dropped.
cairo_matrix_t cairoMatrixFrom(const SkMatrix&);
// The affine matrix with the identity perspective row.
SkMatrix skMatrixFrom(const cairo_matrix_t&);

// A new image surface of the same format and size holding a copy of the
// surface's pixels.
cairo_surface_t* snapshotSurface(cairo_surface_t*);
// A new ARGB32 surface over the image's pixels, or null when it has none.
cairo_surface_t* surfaceOverImage(NativeImageData*);
// The image's own surface (referenced) or a new one over its pixels; null
// when there are no pixels. Release with cairo_surface_destroy.
cairo_surface_t* imageSurfaceOf(NativeImageData*);

} // namespace Quendril
