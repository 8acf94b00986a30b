// Blurs a pixel buffer (4 bytes a pixel) in place with three box-blur passes
// in each direction, which approximates a Gaussian blur. Used for shadows
// and the CSS blur() filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quendril {

class ShadowBlur {
public:
    ShadowBlur(uint8_t* pixels, size_t stride, int32_t width, int32_t height);

    // A radius in device pixels; 0 or less does nothing.
    void process(float radius);
    // Frees the scratch buffer.
    void release();

    // The whole-pixel extent of a blur of a standard deviation:
    // floor(sigma * sqrt(2 pi) * 0.75 + 0.5), clamped to 2 ... 500.
    static int32_t blurExtent(float sigma);

private:
    void boxBlurRow(uint8_t* line, size_t step, int32_t count, int32_t leftSpan, int32_t rightSpan);

    uint8_t* m_pixels;
    size_t m_stride;
    int32_t m_width;
    int32_t m_height;
    std::vector<uint8_t> m_scratch;
};

} // namespace Quendril
