// The screen a view is created with; the view serves window.screen and
// devicePixelRatio from it.
#pragma once

#include <cstdint>

namespace Quendril {

struct ScreenRect {
    int32_t x { 0 }; // layout units
    int32_t y { 0 };
    int32_t width { 0 };
    int32_t height { 0 };
};

struct ScreenInfo {
    float devicePixelRatio { 1.0f };
    int32_t colorDepth { 24 };
    bool flag { false };
    ScreenRect screenRect;
    ScreenRect availableRect;
    int32_t reserved1 { 0 };
    int32_t reserved2 { 0 };
};

} // namespace Quendril
