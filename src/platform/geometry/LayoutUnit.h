// A layout length: a signed 32-bit count of 1/64 CSS pixel. Arithmetic
// saturates instead of wrapping, so huge widths or margins clamp.
#pragma once

#include <cstdint>
#include <limits>

namespace Quendril {

class LayoutUnit {
public:
    static constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    static constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // The largest whole-pixel value, 33,554,431 px.
    static constexpr int32_t kMaxWholePixels = 0x7fffffc0;

    constexpr LayoutUnit() = default;

    static constexpr LayoutUnit fromRaw(int32_t raw)
    {
        LayoutUnit unit;
        unit.m_raw = raw;
        return unit;
    }
    static constexpr LayoutUnit fromInt(int32_t pixels)
    {
        if (pixels > 0x1ffffff)
            return fromRaw(kMax);
        if (pixels < -0x2000000)
            return fromRaw(kMin);
        return fromRaw(pixels * 64);
    }
    static LayoutUnit fromFloat(float pixels)
    {
        float product = pixels * 64.0f;
        if (product != product)
            return fromRaw(0);
        if (static_cast<double>(product) >= 2147483647.0)
            return fromRaw(kMax);
        if (static_cast<double>(product) <= -2147483648.0)
            return fromRaw(kMin);
        return fromRaw(static_cast<int32_t>(product));
    }

    // Pixels in double precision, times 64 and truncated toward zero,
    // saturating at the int32 range; NaN gives 0.
    static LayoutUnit fromDouble(double pixels)
    {
        double product = pixels * 64.0;
        if (product != product)
            return fromRaw(0);
        if (product >= 2147483647.0)
            return fromRaw(kMax);
        if (product <= -2147483648.0)
            return fromRaw(kMin);
        return fromRaw(static_cast<int32_t>(product));
    }
    double toDouble() const { return m_raw / 64.0; }

    constexpr int32_t raw() const { return m_raw; }
    float toFloat() const { return static_cast<float>(m_raw) * 0.015625f; }
    constexpr int32_t toInt() const { return m_raw / 64; }

    // The nearest whole pixel; halves go toward positive infinity.
    constexpr int32_t round() const
    {
        if (m_raw > 0)
            return m_raw > kMax - 32 ? 33554431 : (m_raw + 32) / 64;
        return m_raw < -0x7fffffe1 ? -33554432 : (m_raw - 31) / 64;
    }
    constexpr int32_t ceil() const { return m_raw >= kMaxWholePixels ? 33554431 : (m_raw + 63) >> 6; }
    constexpr LayoutUnit fraction() const { return fromRaw(m_raw % 64); }
    constexpr LayoutUnit roundToWholePixel() const
    {
        if (m_raw >= 1)
            return fromRaw(m_raw > kMax - 32 ? kMaxWholePixels : (m_raw + 32) / 64 * 64);
        return fromRaw(m_raw < -0x7fffffe1 ? kMin : (m_raw - 31) / 64 * 64);
    }
    // The whole-pixel size of a span of this size starting at location.
    int32_t snapSizeToPixel(LayoutUnit location) const
    {
        LayoutUnit fractionOfLocation = location.fraction();
        return (*this + fractionOfLocation).round() - fractionOfLocation.round();
    }

    friend LayoutUnit operator+(LayoutUnit a, LayoutUnit b)
    {
        int32_t result;
        if (__builtin_add_overflow(a.m_raw, b.m_raw, &result))
            return fromRaw(a.m_raw >= 0 ? kMax : kMin);
        return fromRaw(result);
    }
    friend LayoutUnit operator-(LayoutUnit a, LayoutUnit b)
    {
        int32_t result;
        if (__builtin_sub_overflow(a.m_raw, b.m_raw, &result))
            return fromRaw(a.m_raw >= 0 ? kMax : kMin);
        return fromRaw(result);
    }
    // Saturates like the other operators: the smallest value, which has no
    // positive counterpart, becomes the largest.
    friend LayoutUnit operator-(LayoutUnit a)
    {
        return fromRaw(a.m_raw == kMin ? kMax : -a.m_raw);
    }
    LayoutUnit& operator+=(LayoutUnit other) { return *this = *this + other; }
    LayoutUnit& operator-=(LayoutUnit other) { return *this = *this - other; }
    // Scaling by a non-integer goes through float pixels and back, with the
    // clamping of fromFloat.
    friend LayoutUnit operator*(LayoutUnit a, float factor) { return fromFloat(a.toFloat() * factor); }
    friend LayoutUnit operator/(LayoutUnit a, float divisor) { return fromFloat(a.toFloat() / divisor); }

    friend constexpr bool operator==(LayoutUnit a, LayoutUnit b) { return a.m_raw == b.m_raw; }
    friend constexpr bool operator!=(LayoutUnit a, LayoutUnit b) { return a.m_raw != b.m_raw; }
    friend constexpr bool operator<(LayoutUnit a, LayoutUnit b) { return a.m_raw < b.m_raw; }
    friend constexpr bool operator<=(LayoutUnit a, LayoutUnit b) { return a.m_raw <= b.m_raw; }
    friend constexpr bool operator>(LayoutUnit a, LayoutUnit b) { return a.m_raw > b.m_raw; }
    friend constexpr bool operator>=(LayoutUnit a, LayoutUnit b) { return a.m_raw >= b.m_raw; }

private:
    int32_t m_raw { 0 };
};

inline LayoutUnit min(LayoutUnit a, LayoutUnit b)
{
    return a < b ? a : b;
}
inline LayoutUnit max(LayoutUnit a, LayoutUnit b)
{
    return a < b ? b : a;
}

} // namespace Quendril
