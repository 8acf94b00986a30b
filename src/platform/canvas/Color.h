// The colour type the canvas draws with (one type for style and drawing) and
// the float rectangle of the drawing interfaces.
#pragma once

#include "core/style/Color.h"

namespace Quendril {

struct FloatRect {
    float x { 0 };
    float y { 0 };
    float width { 0 };
    float height { 0 };
};

} // namespace Quendril
