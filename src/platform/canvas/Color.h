// A colour, as style declares it and as the canvas and compositors draw it:
// red, green, blue and alpha bytes in that memory order, then a flag byte set
// when the colour was written as hsl()/hsla() and is to be written back in
// that form (never interpreted by the drawing code). Also the float rectangle of
// the drawing interfaces.
#pragma once

#include <cstdint>
#include <cstring>

namespace Quendril {

class String;

struct Color {
    uint8_t red { 0 };
    uint8_t green { 0 };
    uint8_t blue { 0 };
    uint8_t alpha { 0 };
    uint8_t hslForm { 0 };

    constexpr Color() = default;
    constexpr Color(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255, uint8_t hsl = 0)
        : red(r)
        , green(g)
        , blue(b)
        , alpha(a)
        , hslForm(hsl)
    {
    }

    static constexpr Color rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return Color(r, g, b, a, 0); }
    static constexpr Color transparent() { return Color(0, 0, 0, 0, 0); }

    // The premultiplied 32-bit ARGB word the software surfaces store.
    uint32_t premultipliedARGB() const
    {
        auto scale = [this](uint8_t channel) { return static_cast<uint32_t>((channel * alpha + 127) / 255); };
        return (static_cast<uint32_t>(alpha) << 24) | (scale(red) << 16) | (scale(green) << 8) | scale(blue);
    }

    // The four channels as a little-endian word: red the low byte, alpha the top.
    uint32_t rgba() const
    {
        return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16 | uint32_t(alpha) << 24;
    }

    // The payload word of a kColor pair: the channels, then the flag byte.
    uint64_t toPayload() const { return uint64_t(rgba()) | uint64_t(hslForm) << 32; }
    static Color fromPayload(uint64_t payload)
    {
        return Color(uint8_t(payload), uint8_t(payload >> 8), uint8_t(payload >> 16),
            uint8_t(payload >> 24), uint8_t(payload >> 32));
    }

    bool operator==(const Color& other) const
    {
        return rgba() == other.rgba() && hslForm == other.hslForm;
    }
    bool operator!=(const Color& other) const { return !(*this == other); }

    // CSS text: "rgb(r, g, b)", "rgba(r, g, b, a)", or the hsl()/hsla()
    // forms when the flag is set.
    String* toString() const;
    // "#rrggbb" in lower-case hexadecimal; alpha and the flag are ignored.
    String* toHexString() const;
};

struct FloatRect {
    float x { 0 };
    float y { 0 };
    float width { 0 };
    float height { 0 };
};

} // namespace Quendril
