// A style's transform group as a 2D affine matrix for one box.
#pragma once

#include "platform/geometry/LayoutUnit.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

namespace Quendril {

class Frame;
struct StyleTransformDataGroup;

// The functions of the group pre-multiplied in list order, so that a point
// goes through them from the last to the first. Translations and rotation
// centres resolve percentages against the box's width (x) and height (y).
SkMatrix transformToMatrix(const StyleTransformDataGroup&, LayoutUnit width, LayoutUnit height, const Frame*);

} // namespace Quendril
