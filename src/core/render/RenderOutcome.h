// What one rendering produced, and what the host's pre-rendering hook
// answers. Rectangles are in layout units (1/64 CSS pixel).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quendril {

struct RenderOutcome {
    bool rendered { false };
    int32_t updatedX { 0 };
    int32_t updatedY { 0 };
    int32_t updatedWidth { 0 };
    int32_t updatedHeight { 0 };
    int32_t damageX { 0 };
    int32_t damageY { 0 };
    int32_t damageWidth { 0 };
    int32_t damageHeight { 0 };
};

// The target of one rendering: the software renderer paints into the
// buffer (rows of stride bytes); the GL renderer hands the address to its
// compositor context.
struct RenderTarget {
    // A host pre-rendering handler answers no height: it vouches for a
    // buffer as tall as the renderer.
    static constexpr uint32_t kRowsOfTheView = UINT32_MAX;

    void* bufferAddress { nullptr };
    size_t stride { 0 };
    // How many rows of stride bytes the buffer holds; the software renderer
    // skips the frame when they are fewer than its height.
    uint32_t rows { 0 };
};

// The host's screen matrix, nine doubles in row order.
struct ScreenMatrix {
    double values[9] { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
};

} // namespace Quendril
