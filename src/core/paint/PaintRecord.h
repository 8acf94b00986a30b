// What one painting pass hands through the stacking contexts it paints: the
// state a child needs to rebuild the canvas from the root when the plain
// offset from its parent does not place or clip it right.
#pragma once

#include "platform/canvas/Color.h"
#include "platform/geometry/LayoutGeometry.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

namespace Quendril {

struct PaintRecord {
    // The target is a layer tile rather than the view's canvas.
    bool composited { false };
    // The view's damage clip in view pixels (before the root transform).
    FloatRect damageClip { 0, 0, 0, 0 };
    bool hasDamageClip { false };
    // The tile's layer is filtered by the compositor: what is painted into
    // it is painted without filters.
    bool filtersOnCompositor { false };
    // The canvas matrix at the view origin (device scale; the document's
    // scrolling is applied by whoever it moves).
    SkMatrix rootMatrix;
};

} // namespace Quendril
