// What painting hands down the frame tree: the canvas and the paint stage
// (0 block-level boxes, 1 floats, 2 block-level replaced boxes, 3 inline
// content).
#pragma once

#include <cstdint>

namespace Quendril {

class Canvas;

struct PaintingContext {
    enum Stage : int32_t {
        BlockLevelBoxes = 0,
        Floats = 1,
        BlockLevelReplaced = 2,
        InlineContent = 3,
    };

    Canvas& canvas;
    int32_t stage;
};

} // namespace Quendril
