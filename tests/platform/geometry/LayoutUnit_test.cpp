/*
 * Pins down the arithmetic of a fixed-point length that stores 64ths of a pixel in 32 bits, and of
 * the rectangles and box extents built from it. Expected values are mostly raw counts, so rounding
 * direction and clamping are checked to the last unit. Results that do not fit must stop at kMin
 * or kMax instead of wrapping.
 */
#include "platform/geometry/LayoutGeometry.h"
#include "platform/geometry/LayoutUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace Quendril;

TEST(LayoutUnit, Conversions)
{
    // 3 * 64 = 192. The largest whole pixel is 33554431, since one more times 64 is 2^31, just
    // past the 32-bit range; -33554432 * 64 still fits exactly.
    EXPECT_EQ(LayoutUnit::fromInt(3).raw(), 192);
    EXPECT_EQ(LayoutUnit::fromInt(33554431).raw(), LayoutUnit::kMaxWholePixels);
    EXPECT_EQ(LayoutUnit::fromInt(33554432).raw(), LayoutUnit::kMax);
    EXPECT_EQ(LayoutUnit::fromInt(-33554432).raw(), -33554432 * 64);
    EXPECT_EQ(LayoutUnit::fromInt(-33554433).raw(), LayoutUnit::kMin);

    EXPECT_EQ(LayoutUnit::fromFloat(1.5f).raw(), 96);
    // Conversion cuts towards zero: -0.01 * 64 is -0.64 and gives 0, and -1.03 * 64 is -65.92 and
    // gives -65.
    EXPECT_EQ(LayoutUnit::fromFloat(-0.01f).raw(), 0);
    EXPECT_EQ(LayoutUnit::fromFloat(-1.03f).raw(), -65);
    EXPECT_EQ(LayoutUnit::fromFloat(1e9f).raw(), LayoutUnit::kMax);
    EXPECT_EQ(LayoutUnit::fromFloat(-1e9f).raw(), LayoutUnit::kMin);
    // NaN needs its own case, because converting it to an integer is undefined in C++.
    EXPECT_EQ(LayoutUnit::fromFloat(std::nanf("")).raw(), 0);
    EXPECT_FLOAT_EQ(LayoutUnit::fromRaw(96).toFloat(), 1.5f);
    // Also cuts towards zero; an arithmetic shift of the raw -96 would give -2.
    EXPECT_EQ(LayoutUnit::fromFloat(-1.5f).toInt(), -1);
}

TEST(LayoutUnit, Rounding)
{
    // Halves round towards positive infinity, so 0.5 gives 1 but -0.5 gives 0. In raw terms -1.5
    // is -96; adding 32 gives -64, which is -1 pixel.
    struct Case {
        float pixels;
        int32_t round;
        int32_t ceil;
    } cases[] = {
        { 0.5f, 1, 1 }, { -0.5f, 0, 0 }, { -1.5f, -1, -1 }, { 1.25f, 1, 2 }, { 2.0f, 2, 2 }, { -0.25f, 0, 0 },
    };
    for (const Case& c : cases) {
        LayoutUnit unit = LayoutUnit::fromFloat(c.pixels);
        EXPECT_EQ(unit.round(), c.round) << c.pixels;
        EXPECT_EQ(unit.ceil(), c.ceil) << c.pixels;
        EXPECT_EQ(unit.roundToWholePixel().raw(), c.round * 64) << c.pixels;
    }
    // Adding half a pixel to kMax would overflow, so the result has to stop at the last whole
    // pixel.
    EXPECT_EQ(LayoutUnit::fromRaw(LayoutUnit::kMax).round(), 33554431);
    EXPECT_EQ(LayoutUnit::fromRaw(LayoutUnit::kMax).ceil(), 33554431);
    EXPECT_EQ(LayoutUnit::fromRaw(LayoutUnit::kMin).round(), -33554432);
    EXPECT_EQ(LayoutUnit::fromRaw(LayoutUnit::kMax).roundToWholePixel().raw(), LayoutUnit::kMaxWholePixels);
    // The fraction keeps the sign of the value: -70 is -64 and -6.
    EXPECT_EQ(LayoutUnit::fromRaw(-70).fraction().raw(), -6);
    // Spans meeting at a fractional edge snap to runs that meet.
    LayoutUnit x = LayoutUnit::fromFloat(10.5f);
    LayoutUnit width = LayoutUnit::fromFloat(20.25f);
    // The edges 10.5 and 30.75 round to 11 and 31, so the snapped width is 20.
    EXPECT_EQ(width.snapSizeToPixel(x), 20);
    EXPECT_EQ(x.round() + width.snapSizeToPixel(x), (x + width).round());
}

TEST(LayoutUnit, SaturatingArithmetic)
{
    LayoutUnit big = LayoutUnit::fromRaw(LayoutUnit::kMax - 10);
    EXPECT_EQ((big + LayoutUnit::fromRaw(100)).raw(), LayoutUnit::kMax);
    EXPECT_EQ((LayoutUnit::fromRaw(LayoutUnit::kMin + 5) - LayoutUnit::fromRaw(10)).raw(), LayoutUnit::kMin);
    // The exact result is 2^31, one more than kMax.
    EXPECT_EQ((LayoutUnit::fromRaw(0) - LayoutUnit::fromRaw(LayoutUnit::kMin)).raw(), LayoutUnit::kMax);
    EXPECT_EQ((LayoutUnit::fromInt(2) + LayoutUnit::fromInt(3)).raw(), 320);
    EXPECT_EQ((-LayoutUnit::fromRaw(LayoutUnit::kMax)).raw(), -LayoutUnit::kMax);
    // kMin has no positive counterpart in 32 bits, so it negates to kMax, the same result that
    // kMin + 1 reaches exactly.
    EXPECT_EQ((-LayoutUnit::fromRaw(LayoutUnit::kMin)).raw(), LayoutUnit::kMax);
    EXPECT_EQ((-LayoutUnit::fromRaw(LayoutUnit::kMin + 1)).raw(), LayoutUnit::kMax);
    EXPECT_EQ((-LayoutUnit::fromRaw(0)).raw(), 0);
    EXPECT_EQ(max(LayoutUnit::fromInt(1), LayoutUnit::fromInt(2)), LayoutUnit::fromInt(2));
    EXPECT_EQ(min(LayoutUnit::fromInt(1), LayoutUnit::fromInt(2)), LayoutUnit::fromInt(1));
}

TEST(LayoutUnit, ClampsAtTheWholePixelLimits)
{
    // Rows come in pairs around each limit: the last value that fits and the first that must
    // clamp. At the lower end both give kMin, one exactly and one by clamping.
    struct Case {
        int32_t pixels;
        int32_t raw;
    } cases[] = {
        { 0x1ffffff, 0x7fffffc0 },
        { 0x2000000, LayoutUnit::kMax },
        { INT32_MAX, LayoutUnit::kMax },
        { -0x2000000, LayoutUnit::kMin },
        { -0x2000001, LayoutUnit::kMin },
        { INT32_MIN, LayoutUnit::kMin },
        { -1, -64 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayoutUnit::fromInt(c.pixels).raw(), c.raw) << c.pixels;
    EXPECT_EQ(LayoutUnit::fromFloat(1.999f).raw(), 127);
    EXPECT_EQ(LayoutUnit::fromFloat(1e30f).raw(), LayoutUnit::kMax);
    EXPECT_EQ((LayoutUnit::fromRaw(LayoutUnit::kMax) + LayoutUnit::fromInt(1)).raw(), LayoutUnit::kMax);
    EXPECT_EQ((LayoutUnit::fromRaw(LayoutUnit::kMin) - LayoutUnit::fromInt(1)).raw(), LayoutUnit::kMin);
    EXPECT_EQ((LayoutUnit::fromRaw(LayoutUnit::kMax) - LayoutUnit::fromRaw(-64)).raw(), LayoutUnit::kMax);
    // -33 lies just beyond minus half a pixel and rounds to -1, whereas -32 would round to 0.
    EXPECT_EQ(LayoutUnit::fromRaw(-33).round(), -1);
    EXPECT_EQ(LayoutUnit::fromRaw(1).ceil(), 1);
    // Position matters: the edges 0.5 and 11 round to 1 and 11, giving 10, although 10.5 rounded
    // alone gives 11.
    EXPECT_EQ(LayoutUnit::fromFloat(10.5f).snapSizeToPixel(LayoutUnit::fromFloat(0.5f)), 10);
    EXPECT_EQ((LayoutUnit::fromInt(10) * 1.5f).raw(), 960);
    EXPECT_EQ((LayoutUnit::fromInt(10) / 4.0f).raw(), 160);
    // 0x1000000 pixels are 2^30 raw, and four times that is 2^32, so the product clamps.
    EXPECT_EQ((LayoutUnit::fromInt(0x1000000) * 4.0f).raw(), LayoutUnit::kMax);
}

TEST(LayoutGeometry, RectangleEdgesIntersectionAndUnion)
{
    auto px = [](int32_t pixels) { return LayoutUnit::fromInt(pixels); };
    LayoutRect a { px(0), px(0), px(10), px(10) };
    LayoutRect b { px(5), px(5), px(10), px(10) };
    EXPECT_EQ(LayoutRect::intersect(a, b), (LayoutRect { px(5), px(5), px(5), px(5) }));
    // The rectangles only touch at x = 10, and an overlap of zero width comes back as the default
    // rectangle.
    EXPECT_EQ(LayoutRect::intersect(a, LayoutRect { px(10), px(0), px(5), px(5) }), LayoutRect());
    EXPECT_EQ(LayoutRect::unite(a, b), (LayoutRect { px(0), px(0), px(15), px(15) }));
    // A rectangle without width is ignored by unite in either position; otherwise the result would
    // stretch to -50.
    LayoutRect flat { px(-50), px(-50), px(0), px(100) };
    EXPECT_EQ(LayoutRect::unite(a, flat), a);
    EXPECT_EQ(LayoutRect::unite(flat, a), a);
    LayoutRect huge { LayoutUnit::fromRaw(LayoutUnit::kMax - 64), px(0), px(100), px(1) };
    // The right edge saturates: kMax - 64 plus 6400 raw units would overflow.
    EXPECT_EQ(huge.maxX().raw(), LayoutUnit::kMax);
    EXPECT_TRUE((LayoutRect { px(0), px(0), px(-1), px(5) }).isEmpty());
    // The order is top, right, bottom, left: horizontal is 2 + 4 and vertical is 1 + 3.
    LayoutBoxExtent extent { px(1), px(2), px(3), px(4) };
    EXPECT_EQ(extent.horizontal(), px(6));
    EXPECT_EQ(extent.vertical(), px(4));
}
