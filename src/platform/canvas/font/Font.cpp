/*
 * Turns a face's font units into layout metrics at a size, and builds on the virtual textWidth
 * what a font can offer without knowing how text is measured. The size is clamped and rounded to
 * an integer before metrics scales by it. The zero advance and the prefix search only call
 * textWidth, so a derived font supplies the measuring and may replace the search.
 */
#include "platform/canvas/font/Font.h"

#include "platform/text/String.h"

#include <cmath>

namespace Quendril {

float clampedFontSize(float size) { return size > 0 ? std::min(size, kMaxFontSize) : 0; }

int32_t roundedFontSize(float size) { return static_cast<int32_t>(clampedFontSize(size) + 0.5f); }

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
    // Half an em is added before dividing, to round: ascender 1900 at size 16 with 2048 units per
    // em gives (30400 + 1024) / 2048 = 15, not 14.
    auto rounded = [&](int64_t units) { return (units * scale + m_unitsPerEm / 2) / m_unitsPerEm; };
    metrics.ascent = clampedPixels(rounded(m_ascender));
    metrics.height = clampedPixels(rounded(int64_t(m_ascender) - m_descender));
    // Taken from the rounded values so that the three always agree; with ascent 15 and height 19
    // it is -4, negative below the baseline.
    metrics.descent = metrics.ascent - metrics.height;
    metrics.xHeightRatio = static_cast<float>(m_xHeight) / static_cast<float>(m_unitsPerEm);
    return metrics;
}

LayoutUnit Font::zeroAdvance()
{
    // A separate flag, since zero is a valid width.
    if (!m_zeroAdvanceMeasured) {
        m_zeroAdvance = textWidth(*String::fromASCII("0"));
        m_zeroAdvanceMeasured = true;
    }
    return m_zeroAdvance;
}

size_t Font::fittingPrefixLength(const String& text, LayoutUnit available, LayoutUnit& prefixWidth)
{
    size_t length = text.length();
    prefixWidth = LayoutUnit();
    if (!length)
        return 0;
    String* source = const_cast<String*>(&text);
    auto widthOf = [&](size_t count) {
        StringView prefix(source, 0, count);
        return textWidth(prefix);
    };
    // The answer lies in [fits, tooLong): fits is known to fit (or is the
    // one character kept whatever its width).
    size_t fits = 1;
    prefixWidth = widthOf(1);
    // One past the length, so that the whole text can be the answer.
    size_t tooLong = length + 1;
    while (tooLong - fits > 1) {
        size_t middle = fits + (tooLong - fits) / 2;
        LayoutUnit width = widthOf(middle);
        if (width <= available) {
            fits = middle;
            prefixWidth = width;
        } else {
            tooLong = middle;
        }
    }
    return fits;
}

bool isGenericFamily(const std::string& family)
{
    return family == "sans" || family == "sans-serif" || family == "serif" || family == "monospace"
        || family == "fantasy" || family == "cursive";
}

} // namespace Quendril
