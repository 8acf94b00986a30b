#include "platform/canvas/ShadowBlur.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

ShadowBlur::ShadowBlur(uint8_t* pixels, size_t stride, int32_t width, int32_t height)
    : m_pixels(pixels)
    , m_stride(stride)
    , m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
{
}

int32_t ShadowBlur::blurExtent(float sigma)
{
    float extent = std::floor(sigma * std::sqrt(2 * static_cast<float>(M_PI)) * 0.75f + 0.5f);
    if (!(extent >= 2))
        return 2;
    return extent > 500 ? 500 : static_cast<int32_t>(extent);
}

// One box pass over count pixels that are step bytes apart: every channel
// becomes the mean of the window [i - leftSpan, i + rightSpan], with the
// pixels beyond the ends counted as transparent.
void ShadowBlur::boxBlurRow(uint8_t* line, size_t step, int32_t count, int32_t leftSpan, int32_t rightSpan)
{
    int32_t window = leftSpan + rightSpan + 1;
    m_scratch.resize(static_cast<size_t>(count) * 4);
    for (int32_t i = 0; i < count; ++i)
        std::copy(line + i * step, line + i * step + 4, m_scratch.begin() + i * 4);
    for (int channel = 0; channel < 4; ++channel) {
        int64_t sum = 0;
        for (int32_t i = 0; i < std::min(rightSpan, count); ++i)
            sum += m_scratch[i * 4 + channel];
        for (int32_t i = 0; i < count; ++i) {
            int32_t entering = i + rightSpan;
            int32_t leaving = i - leftSpan - 1;
            if (entering < count)
                sum += m_scratch[entering * 4 + channel];
            if (leaving >= 0)
                sum -= m_scratch[leaving * 4 + channel];
            line[i * step + channel] = static_cast<uint8_t>(sum / window);
        }
    }
}

void ShadowBlur::process(float radius)
{
    if (!(radius > 0) || !m_pixels || !m_width || !m_height)
        return;
    // Three boxes of this size give a blur of about the radius.
    int32_t box = std::max(1, static_cast<int32_t>(std::floor(radius * 1.5f + 0.5f)));
    int32_t half = box / 2;
    int32_t spans[3][2] = { { half, box - 1 - half }, { box - 1 - half, half }, { half, half } };
    for (const auto& span : spans) {
        for (int32_t y = 0; y < m_height; ++y)
            boxBlurRow(m_pixels + y * m_stride, 4, m_width, span[0], span[1]);
        for (int32_t x = 0; x < m_width; ++x)
            boxBlurRow(m_pixels + x * 4, m_stride, m_height, span[0], span[1]);
    }
}

void ShadowBlur::release()
{
    std::vector<uint8_t>().swap(m_scratch);
}

} // namespace Quendril
