// A colour as the canvas and the compositors take it: red, green, blue and
// alpha bytes in that order, then a flag that marks a colour given in HSL
// form (kept with the colour, never interpreted by the drawing code).
#pragma once

#include <cstdint>

namespace Quendril {

struct Color {
    uint8_t red { 0 };
    uint8_t green { 0 };
    uint8_t blue { 0 };
    uint8_t alpha { 0 };
    uint8_t isHSL { 0 };

    static constexpr Color rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        return Color { r, g, b, a, 0 };
    }
    static constexpr Color transparent() { return Color { 0, 0, 0, 0, 0 }; }

    // The premultiplied 32-bit ARGB word the software surfaces store.
    uint32_t premultipliedARGB() const
    {
        auto scale = [this](uint8_t channel) {
            return static_cast<uint32_t>((channel * alpha + 127) / 255);
        };
        return (static_cast<uint32_t>(alpha) << 24) | (scale(red) << 16) | (scale(green) << 8)
            | scale(blue);
    }
};

inline bool operator==(const Color& a, const Color& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha
        && a.isHSL == b.isHSL;
}
inline bool operator!=(const Color& a, const Color& b) { return !(a == b); }

struct FloatRect {
    float x { 0 };
    float y { 0 };
    float width { 0 };
    float height { 0 };
};

} // namespace Quendril
