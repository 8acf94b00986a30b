// The software compositor: opacity layers, pixel-snapped layout fills,
// transforms read back and mapped rectangles, and surface draws.
#include "platform/canvas/CanvasSurface.h"
#include "platform/canvas/CompositorImplCairo.h"
#include "platform/canvas/RendererMode.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Quendril;

namespace {

constexpr size_t kSide = 16;

// Each test draws through the compositor into the pixels vector, then calls finish() and reads the
// result with at().
class CompositorCairoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VexaTest::initializeCollectorForTests();
        // The surface is given the vector's raw data pointer, so the vector must get its size
        // first and must not be reallocated while drawing goes on.
        pixels.assign(kSide * kSide, 0);
        surface = createBufferCanvasSurface(pixels.data(), kSide, kSide, kSide * 4);
        compositor = new CompositorImplCairo(1.0f, surface);
    }
    void TearDown() override { finish(); }
    // Tests call this before they read pixels, and TearDown calls it again. Clearing the pointer
    // keeps the second call from destroying the same compositor twice; it passes null instead.
    void finish()
    {
        Compositor::destroy(compositor);
        compositor = nullptr;
    }
    uint32_t at(size_t x, size_t y) const { return pixels[y * kSide + x]; }

    std::vector<uint32_t> pixels;
    CanvasSurface* surface { nullptr };
    CompositorImplCairo* compositor { nullptr };
};

TEST_F(CompositorCairoTest, LayersMultiplyTheirOpacityIntoTheColour)
{
    const FloatRect all { 0, 0, kSide, kSide };
    compositor->beginLayer(all, 0.5f);
    compositor->setColor(Color::rgba(0, 0, 0, 255));
    compositor->fillRect(FloatRect { 0, 0, 4, 4 });
    // The inner layer multiplies with the outer one: 0.5 * 0.5 leaves a quarter, so alpha 255
    // becomes 63.75 and reads back as 63. The outer layer alone gives 127.5, read as 127.
    compositor->beginLayer(all, 0.5f);
    compositor->setColor(Color::rgba(0, 0, 0, 255));
    compositor->fillRect(FloatRect { 8, 0, 4, 4 });
    compositor->endLayer();
    compositor->endLayer();
    // After the layers the colour is whole again.
    compositor->setColor(Color::rgba(0, 0, 0, 255));
    compositor->fillRect(FloatRect { 0, 8, 4, 4 });
    EXPECT_EQ(compositor->saveDepth(), 1);
    finish();
    EXPECT_EQ(at(1, 1) >> 24, 127u);
    EXPECT_EQ(at(9, 1) >> 24, 63u);
    EXPECT_EQ(at(1, 9) >> 24, 255u);
}

TEST_F(CompositorCairoTest, LayoutFillsSnapToWholePixels)
{
    struct Case {
        int32_t x, width; // layout units, one case per pixel row
        int left, right; // filled columns [left, right)
    };
    // With 64 units to a pixel, the left edge is rounded down and the width is rounded separately.
    // In the second case 2.625 px becomes 3, so columns 3 to 5 fill. In the third, x 1.625 becomes
    // 1 and the width stays 1; rounding its right edge of 2.625 instead would fill column 2 as
    // well.
    const Case cases[] = {
        // 1 px wide at 0.5 px: one pixel from x 0.
        { 32, 64, 0, 1 },
        { 64 * 3, 64 * 2 + 40, 3, 6 },
        { 64 + 40, 64, 1, 2 },
    };
    compositor->setColor(Color::rgba(255, 0, 0, 255));
    for (size_t row = 0; row < sizeof cases / sizeof cases[0]; ++row) {
        const Case& c = cases[row];
        compositor->fillRect(LayoutRect { LayoutUnit::fromRaw(c.x), LayoutUnit::fromInt(static_cast<int32_t>(row)),
            LayoutUnit::fromRaw(c.width), LayoutUnit::fromInt(1) });
    }
    finish();
    for (size_t row = 0; row < sizeof cases / sizeof cases[0]; ++row) {
        // Comparing two truth values checks the empty columns as well as the filled ones; eight
        // columns go past the furthest right edge, 6.
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(at(x, row) == 0xFFFF0000u, x >= cases[row].left && x < cases[row].right) << row << ":" << x;
    }
}

TEST_F(CompositorCairoTest, TransformsReadBackAndMapWholeRectangles)
{
    // Scale and offset differ between the axes, so a mix-up of x and y on the way through cairo
    // would show.
    SkMatrix matrix = SkMatrix::MakeAll(2, 0, 5, 0, 3, 7, 0, 0, 1);
    compositor->transform(matrix);
    EXPECT_EQ(compositor->getMatrix(), matrix);

    // Without the reset the scale would combine with the matrix above and the point would not land
    // on (6, 8).
    compositor->resetClipAndMatrix();
    EXPECT_TRUE(compositor->getMatrix().isIdentity());
    compositor->scale(2, 2);
    LayoutPoint point { LayoutUnit::fromInt(3), LayoutUnit::fromInt(4) };
    compositor->mapPoint(point);
    EXPECT_EQ(point, (LayoutPoint { LayoutUnit::fromInt(6), LayoutUnit::fromInt(8) }));
    // Under a scale of 2 the size doubles with the origin.
    LayoutRect rect { LayoutUnit::fromInt(1), LayoutUnit::fromInt(2), LayoutUnit::fromInt(10), LayoutUnit::fromInt(5) };
    compositor->mapRect(rect);
    EXPECT_EQ(rect, (LayoutRect { LayoutUnit::fromInt(2), LayoutUnit::fromInt(4), LayoutUnit::fromInt(20),
                        LayoutUnit::fromInt(10) }));
}

TEST_F(CompositorCairoTest, SurfacesFillTheirDestination)
{
    std::vector<uint32_t> source(4 * 2, 0xFF0000FFu);
    CanvasSurface* tile = createBufferCanvasSurface(source.data(), 4, 2, 4 * 4);
    // The 4 x 2 tile is stretched to 8 x 4, so (7, 3) is the last pixel covered and (8, 0) the
    // first one outside.
    compositor->drawSurface(tile, FloatRect { 0, 0, 8, 4 });
    // A destination without width draws nothing.
    compositor->drawSurface(tile, FloatRect { 10, 0, 0, 4 });
    // Past cairo's coordinate range nothing is drawn either.
    compositor->drawSurface(tile, FloatRect { 0, 8, 70000, 4 });
    finish();
    EXPECT_EQ(at(7, 3), 0xFF0000FFu);
    EXPECT_EQ(at(8, 0), 0u);
    EXPECT_EQ(at(10, 1), 0u);
    EXPECT_EQ(at(1, 9), 0u);
}

TEST(CompositorLimits, SoftwareCompositingFiltersNothing)
{
    EXPECT_EQ(Compositor::maximumTextureSize(RendererModeSoftware), 65535u);
    // Even a 1 x 1 layer is refused, so the answer does not depend on size.
    EXPECT_FALSE(Compositor::supportsFilterEffect(RendererModeSoftware, 1, 1));
}

} // namespace
