#include "platform/canvas/font/Font.h"

#include <cmath>

namespace Quendril {

int32_t roundedFontSize(float size)
{
    if (!(size > 0))
        return 0;
    return static_cast<int32_t>(std::min(size, kMaxFontSize) + 0.5f);
}

static LayoutUnit clampedPixels(int64_t pixels)
{
    if (pixels > 0x1ffffff)
        return LayoutUnit::fromRaw(LayoutUnit::kMax);
    if (pixels < -0x2000000)
        return LayoutUnit::fromRaw(LayoutUnit::kMin);
    return LayoutUnit::fromInt(static_cast<int32_t>(pixels));
}

FontMetrics FontFace::metrics(float size) const
{
    FontMetrics metrics;
    int64_t scale = roundedFontSize(size);
    if (m_unitsPerEm <= 0)
        return metrics;
    metrics.ascent = clampedPixels(int64_t(m_ascender) * scale / m_unitsPerEm);
    metrics.height = clampedPixels((int64_t(m_ascender) - m_descender) * scale / m_unitsPerEm);
    metrics.descent = metrics.ascent - metrics.height;
    metrics.xHeightRatio = static_cast<float>(m_xHeight) / static_cast<float>(m_unitsPerEm);
    return metrics;
}

bool isGenericFamily(const std::string& family)
{
    return family == "sans" || family == "sans-serif" || family == "serif" || family == "monospace"
        || family == "fantasy" || family == "cursive";
}

} // namespace Quendril
