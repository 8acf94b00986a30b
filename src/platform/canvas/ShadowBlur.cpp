#include "platform/canvas/ShadowBlur.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace Quendril {

namespace {

// Truncating division by the window size as a multiplication: exact for
// the sums of at most 501 bytes.
struct Divider {
    explicit Divider(uint32_t divisor)
        : multiplier((uint64_t(1) << 32) / divisor + 1)
    {
    }
    uint8_t operator()(uint32_t sum) const { return static_cast<uint8_t>((uint64_t(sum) * multiplier) >> 32); }
    uint64_t multiplier;
};

// One box pass over count pixels read srcStep bytes apart and written
// dstStep bytes apart: each byte becomes the truncated mean of the window
// [x - left, x + right], where samples past the ends repeat the end pixel.
// The sum slides along the line, so the cost does not depend on the window.
void blurLine(const uint8_t* src, size_t srcStep, uint8_t* dst, size_t dstStep, int32_t count,
    int32_t left, int32_t right)
{
    Divider divide(static_cast<uint32_t>(left + right + 1));
    auto sample = [&](int32_t index) {
        index = std::min(std::max(index, 0), count - 1);
        return src + static_cast<size_t>(index) * srcStep;
    };
    uint32_t sums[4] = { 0, 0, 0, 0 };
    for (int32_t i = -left; i <= right; ++i) {
        const uint8_t* pixel = sample(i);
        for (int channel = 0; channel < 4; ++channel)
            sums[channel] += pixel[channel];
    }
    for (int32_t x = 0; x < count; ++x) {
        uint8_t* out = dst + static_cast<size_t>(x) * dstStep;
        const uint8_t* leaving = sample(x - left);
        const uint8_t* entering = sample(x + right + 1);
        for (int channel = 0; channel < 4; ++channel) {
            out[channel] = divide(sums[channel]);
            sums[channel] += entering[channel];
            sums[channel] -= leaving[channel];
        }
    }
}

// The same pass down every column at once: one running sum per column and
// channel slides down the rows, so memory is read row after row.
void blurColumns(const uint8_t* src, uint8_t* dst, size_t stride, int32_t width, int32_t height, int32_t top,
    int32_t bottom, std::vector<uint32_t>& sums)
{
    size_t count = static_cast<size_t>(width) * 4;
    Divider divide(static_cast<uint32_t>(top + bottom + 1));
    auto row = [&](int32_t y) { return src + static_cast<size_t>(std::min(std::max(y, 0), height - 1)) * stride; };
    sums.assign(count, 0);
    for (int32_t i = -top; i <= bottom; ++i) {
        const uint8_t* line = row(i);
        for (size_t k = 0; k < count; ++k)
            sums[k] += line[k];
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = dst + static_cast<size_t>(y) * stride;
        const uint8_t* leaving = row(y - top);
        const uint8_t* entering = row(y + bottom + 1);
        for (size_t k = 0; k < count; ++k) {
            out[k] = divide(sums[k]);
            sums[k] += entering[k];
            sums[k] -= leaving[k];
        }
    }
}

} // namespace

ShadowBlur::ShadowBlur(uint8_t* pixels, size_t stride, int32_t width, int32_t height)
    : m_pixels(pixels)
    , m_stride(stride)
    , m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
{
}

int32_t ShadowBlur::kernelSize(float radius)
{
    const float factor = 0.75f * std::sqrt(6.2831855f);
    float size = std::floor(std::fma(radius, factor, 0.5f));
    // Clamped before any conversion: a huge radius must not wrap.
    if (!(size >= 2))
        return 2;
    return size > 500 ? 500 : static_cast<int32_t>(size);
}

// An odd box is centred; an even one leans one pixel to a side in two of
// its passes, one to each side, and is one pixel wider in the third.
void ShadowBlur::boxSpans(float radius, int32_t spans[3][2])
{
    int32_t size = kernelSize(radius);
    if (size % 2) {
        int32_t half = (size - 1) / 2;
        for (int i = 0; i < 3; ++i) {
            spans[i][0] = half;
            spans[i][1] = half;
        }
        return;
    }
    int32_t half = size / 2;
    spans[0][0] = half - 1;
    spans[0][1] = half;
    spans[1][0] = half;
    spans[1][1] = half - 1;
    spans[2][0] = half;
    spans[2][1] = half;
}

int32_t ShadowBlur::reach(float radius)
{
    int32_t spans[3][2];
    boxSpans(radius, spans);
    return std::max(spans[0][0] + spans[1][0] + spans[2][0], spans[0][1] + spans[1][1] + spans[2][1]);
}

double ShadowBlur::variance(float radius)
{
    // A box of n pixels spreads by (n^2 - 1) / 12; the passes add up.
    int32_t spans[3][2];
    boxSpans(radius, spans);
    double sum = 0;
    for (const auto& span : spans) {
        double size = span[0] + span[1] + 1;
        sum += (size * size - 1) / 12;
    }
    return sum;
}

float ShadowBlur::radiusForVariance(double variance)
{
    if (!(variance > 0))
        return 0;
    // The variance grows with the kernel size: the size whose boxes come
    // nearest, then the radius in the middle of that size's range.
    const float factor = 0.75f * std::sqrt(6.2831855f);
    int32_t best = 2;
    double bestDistance = std::fabs(ShadowBlur::variance(2 / factor) - variance);
    for (int32_t size = 3; size <= 500; ++size) {
        double distance = std::fabs(ShadowBlur::variance(static_cast<float>(size) / factor) - variance);
        if (distance >= bestDistance)
            break;
        best = size;
        bestDistance = distance;
    }
    return static_cast<float>(best) / factor;
}

void ShadowBlur::process(float radius)
{
    if (!(radius > 0) || !m_pixels || !m_width || !m_height)
        return;
    if (!m_scratch) {
        m_scratch.reset(new (std::nothrow) uint8_t[m_stride * static_cast<size_t>(m_height)]);
        if (!m_scratch)
            return;
    }
    int32_t spans[3][2];
    boxSpans(radius, spans);
    uint8_t* scratch = m_scratch.get();
    for (const auto& span : spans) {
        for (int32_t y = 0; y < m_height; ++y) {
            size_t row = static_cast<size_t>(y) * m_stride;
            blurLine(m_pixels + row, 4, scratch + row, 4, m_width, span[0], span[1]);
        }
        blurColumns(scratch, m_pixels, m_stride, m_width, m_height, span[0], span[1], m_columnSums);
    }
}

void ShadowBlur::release()
{
    m_scratch.reset();
}

} // namespace Quendril
