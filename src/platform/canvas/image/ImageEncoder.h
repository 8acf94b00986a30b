// Encodes 32-bit pixels as a PNG or JPEG file in memory (the canvas's data
// URLs). Pixels are premultiplied, rows packed at width x 4 bytes; the order
// says which byte of a pixel is which. An encoding that fails gives an empty
// vector.
#pragma once

#include <cstdint>
#include <vector>

namespace Quendril {

enum PixelByteOrder : int {
    // Red, green, blue, alpha.
    PixelOrderRGBA = 0,
    // Blue, green, red, alpha: the surfaces' native order on a
    // little-endian machine.
    PixelOrderBGRA = 1,
};

// Straight (un-premultiplied) colour with alpha, as PNG stores it. Any
// order other than 0 and 1 is a fatal error.
std::vector<uint8_t> encodePNG(const uint8_t* pixels, uint32_t width, uint32_t height, int order);
// Colour composited onto black (what premultiplied colour is), at libjpeg's
// default quality; alpha is dropped.
std::vector<uint8_t> encodeJPEG(const uint8_t* pixels, uint32_t width, uint32_t height, int order);
// The same at a quality of 0 to 100 (any other value: the default).
std::vector<uint8_t> encodeJPEG(
    const uint8_t* pixels, uint32_t width, uint32_t height, int order, int quality);

} // namespace Quendril
