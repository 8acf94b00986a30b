#include "platform/canvas/ShadowBlur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Quendril;

namespace {

TEST(ShadowBlurTest, KernelSizeIsClampedAsAFloat)
{
    struct Case {
        float radius;
        int32_t size;
    };
    const Case cases[] = {
        { 0.5f, 2 },
        { 1, 2 },
        { 2, 4 },
        { 10, 19 },
        { 300, 500 },
        { 1e30f, 500 },
        { std::numeric_limits<float>::infinity(), 500 },
        { -1, 2 },
        { -1e30f, 2 },
        { std::numeric_limits<float>::quiet_NaN(), 2 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShadowBlur::kernelSize(c.radius), c.size) << c.radius;
        EXPECT_EQ(ShadowBlur::kernelSizeAsFloat(c.radius), static_cast<float>(c.size)) << c.radius;
    }
}

TEST(ShadowBlurTest, ARadiusForTheVarianceOfABlurHasItsBoxes)
{
    // Box spans, their reach, and the radius that the variance of a
    // blur's boxes leads back to: one with the same boxes.
    struct Case {
        float radius;
        int32_t spans[3][2];
        int32_t reach;
    };
    const Case cases[] = {
        { 0.1f, { { 0, 1 }, { 1, 0 }, { 1, 1 } }, 2 },
        { 1.5f, { { 1, 1 }, { 1, 1 }, { 1, 1 } }, 3 },
        { 3, { { 2, 3 }, { 3, 2 }, { 3, 3 } }, 8 },
        { 10, { { 9, 9 }, { 9, 9 }, { 9, 9 } }, 27 },
        { 1e30f, { { 249, 250 }, { 250, 249 }, { 250, 250 } }, 749 },
    };
    for (const Case& c : cases) {
        int32_t spans[3][2];
        ShadowBlur::boxSpans(c.radius, spans);
        for (int pass = 0; pass < 3; ++pass) {
            EXPECT_EQ(spans[pass][0], c.spans[pass][0]) << c.radius << " pass " << pass;
            EXPECT_EQ(spans[pass][1], c.spans[pass][1]) << c.radius << " pass " << pass;
        }
        EXPECT_EQ(ShadowBlur::reach(c.radius), c.reach) << c.radius;
        float back = ShadowBlur::radiusForVariance(ShadowBlur::variance(c.radius));
        EXPECT_EQ(ShadowBlur::kernelSize(back), ShadowBlur::kernelSize(c.radius)) << c.radius;
    }
    for (float radius = 0.25f; radius < 300; radius *= 1.1f)
        EXPECT_EQ(ShadowBlur::kernelSize(ShadowBlur::radiusForVariance(ShadowBlur::variance(radius))),
            ShadowBlur::kernelSize(radius))
            << radius;
    // Between the boxes of 7 (7, 7, 7: variance 12) and 8 (8, 8, 9: 17.17),
    // the nearer; beyond the largest, the largest; none for none.
    EXPECT_EQ(ShadowBlur::kernelSize(ShadowBlur::radiusForVariance(14)), 7);
    EXPECT_EQ(ShadowBlur::kernelSize(ShadowBlur::radiusForVariance(15)), 8);
    EXPECT_EQ(ShadowBlur::kernelSize(ShadowBlur::radiusForVariance(1e9)), 500);
    for (double variance : { 0.0, -2.0, std::numeric_limits<double>::quiet_NaN() })
        EXPECT_EQ(ShadowBlur::radiusForVariance(variance), 0) << variance;
}

std::vector<uint8_t> blurred(
    std::vector<uint8_t> pixels, int32_t width, int32_t height, float radius)
{
    ShadowBlur blur(pixels.data(), static_cast<size_t>(width) * 4, width, height);
    blur.process(radius);
    blur.release();
    return pixels;
}

TEST(ShadowBlurTest, ThreeBoxPassesWithRepeatedEdges)
{
    // Radius 0.5 is a box of 2: windows [x, x + 1], [x - 1, x], then
    // [x - 1, x + 1]; the row's last pixel repeats past its end, and a
    // one-pixel-high image blurs only along the row.
    std::vector<uint8_t> row(4 * 4, 0);
    row[2 * 4 + 3] = 255;
    std::vector<uint8_t> result = blurred(row, 4, 1, 0.5f);
    const int alphas[] = { 21, 63, 84, 84 };
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(result[x * 4 + 3], alphas[x]) << x;
        EXPECT_EQ(result[x * 4], 0) << x;
    }
    // The same along a column.
    std::vector<uint8_t> column = blurred(row, 1, 4, 0.5f);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(column[y * 4 + 3], alphas[y]) << y;
}

TEST(ShadowBlurTest, ImagesThatCannotChange)
{
    std::vector<uint8_t> white = { 255, 255, 255, 255 };
    EXPECT_EQ(blurred(white, 1, 1, 20), white);
    std::vector<uint8_t> uniform(16 * 9 * 4);
    for (size_t i = 0; i < uniform.size(); ++i)
        uniform[i] = static_cast<uint8_t>(i % 4 * 40 + 30);
    EXPECT_EQ(blurred(uniform, 16, 9, 7.3f), uniform);
    std::vector<uint8_t> dot(5 * 5 * 4, 0);
    dot[12 * 4 + 3] = 255;
    for (float radius : { 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN() })
        EXPECT_EQ(blurred(dot, 5, 5, radius), dot) << radius;
    // A large radius spreads the dot evenly over a small image.
    std::vector<uint8_t> spread = blurred(dot, 5, 5, 1e30f);
    EXPECT_EQ(spread[3], spread[12 * 4 + 3]);
}

} // namespace
