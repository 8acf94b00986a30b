// Blurs premultiplied pixels (4 bytes a pixel) in place with three box-blur
// passes in each direction, which approximates a Gaussian blur. Used for
// shadows and the CSS blur() filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Quendril {

class ShadowBlur {
public:
    ShadowBlur(uint8_t* pixels, size_t stride, int32_t width, int32_t height);

    // The radius is the standard deviation of the Gaussian, in pixels: half
    // a shadow's blur value. 0, less or NaN does nothing, and so does a
    // refused scratch allocation.
    void process(float radius);
    // Frees the scratch buffer.
    void release();

    // The box size for a radius: floor(radius x 3 sqrt(2 pi) / 4 + 0.5),
    // clamped in floating point to 2 ... 500.
    static int32_t kernelSize(float radius);
    static float kernelSizeAsFloat(float radius) { return static_cast<float>(kernelSize(radius)); }
    // How far (pixels) process spreads a pixel to each side: the three box
    // spans of the kernel added up.
    static int32_t reach(float radius);
    // The variance (pixels squared) of the blur process applies: that of
    // its three boxes added up.
    static double variance(float radius);
    // The pixels each of the three box passes reads before and after a
    // pixel ([pass][0] before, [pass][1] after), the same across a row and
    // down a column. A GL compositor reproduces process with them.
    static void boxSpans(float radius, int32_t spans[3][2]);
    // A radius whose box passes spread a pixel with the variance nearest to
    // the given one (pixels squared); 0 for none. For the variance of one
    // radius it gives a radius with the same boxes.
    static float radiusForVariance(double variance);

private:
    uint8_t* m_pixels;
    size_t m_stride;
    int32_t m_width;
    int32_t m_height;
    std::unique_ptr<uint8_t[]> m_scratch;
    std::vector<uint32_t> m_columnSums;
};

} // namespace Quendril
