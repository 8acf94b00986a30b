// A transform list text (the value syntax of the transform property) read
// into one 4x4 matrix: the functions composed in list order, as a box's
// transform applies them (the last function acts on a point first).
#pragma once

#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cstddef>

namespace Quendril {

enum class TransformListReading {
    Matrix, // matrix and is2D hold the result
    NotAList, // a valid value that is no list of functions ("none")
    Invalid, // the transform grammar refuses the text
    RelativeLength, // a length that needs a box or a font (%, em, vw, calc)
};

// is2D: every function is a 2D one (matrix, translate, scale, rotate and
// skew in their 2D forms).
TransformListReading readTransformListMatrix(
    const char* text, size_t length, SkMatrix44& matrix, bool& is2D);

} // namespace Quendril
