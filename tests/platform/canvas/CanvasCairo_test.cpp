/*
 * Checks that the Cairo canvas and the Cairo compositor draw exactly the expected pixels into a
 * caller's buffer. The fixture fills a 20 x 10 buffer with a marker value and wraps it in a
 * surface whose rows are longer than the visible width. Each drawing test destroys its canvas or
 * compositor first and compares the words afterwards, so that pending drawing has arrived.
 */
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/CanvasSurface.h"
#include "platform/canvas/CompositorImplCairo.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Quendril;

namespace {

constexpr size_t kWidth = 20;
constexpr size_t kHeight = 10;
// Differs from the colours drawn and from the 0 left by clearRect, so an untouched pixel can be
// told from a cleared one.
constexpr uint32_t kBlank = 0x11223344;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kRed = 0xFFFF0000;

class CanvasCairoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VexaTest::initializeCollectorForTests();
        // Rows padded by two pixels: the stride is honoured.
        pixels.assign((kWidth + 2) * kHeight, kBlank);
        // The stride is (20 + 2) * 4 = 88 bytes, while the surface is told of 20 pixels a row.
        surface = createBufferCanvasSurface(pixels.data(), kWidth, kHeight, (kWidth + 2) * 4);
    }
    uint32_t at(size_t x, size_t y) const { return pixels[y * (kWidth + 2) + x]; }

    std::vector<uint32_t> pixels;
    CanvasSurface* surface { nullptr };
};

// The clip is set after the translation, so {0, 0, 3, 5} covers columns 4 to 6 and rows 2 to 6 of
// the buffer.
TEST_F(CanvasCairoTest, ClearKeepsToTheTranslatedClipUntilRestore)
{
    CanvasCairo* canvas = CanvasCairo::createForSurface(1.0f, surface, 0);
    ASSERT_NE(canvas, nullptr);
    canvas->save();
    canvas->translate(LayoutUnit::fromInt(4), LayoutUnit::fromInt(2));
    canvas->clipRect(FloatRect { 0, 0, 3, 5 });
    canvas->clear(Color::rgba(0, 255, 0, 255));
    canvas->restore();
    // An unbalanced restore is ignored.
    canvas->restore();
    Canvas::destroy(canvas);
    for (size_t y = 0; y < kHeight; ++y) {
        // Runs over the two padding columns as well, which must keep the marker.
        for (size_t x = 0; x < kWidth + 2; ++x) {
            bool inside = x >= 4 && x < 7 && y >= 2 && y < 7;
            uint32_t expected = inside ? kGreen : kBlank;
            ASSERT_EQ(pixels[y * (kWidth + 2) + x], expected) << x << "," << y;
        }
    }
}

TEST_F(CanvasCairoTest, UnusableStrideGivesNoCanvas)
{
    // A row of 20 pixels needs 80 bytes, so a stride of 6 cannot hold it.
    CanvasSurface* narrow = createBufferCanvasSurface(pixels.data(), kWidth, kHeight, 6);
    EXPECT_EQ(CanvasCairo::createForSurface(1.0f, narrow, 0), nullptr);
}

TEST_F(CanvasCairoTest, CompositorClearsFillsAndRestoresItsState)
{
    auto* compositor = new CompositorImplCairo(1.0f, surface);
    compositor->clear(Color::rgba(0, 255, 0, 255));
    compositor->save();
    compositor->translate(LayoutUnit::fromInt(10), LayoutUnit::fromInt(0));
    compositor->setColor(Color::rgba(255, 0, 0, 255));
    compositor->fillRect(FloatRect { 0, 0, 2, 2 });
    compositor->restore();
    // This second restore has no matching save, and the depth must stay at 1.
    compositor->restore();
    compositor->clearRect(FloatRect { 0, 9, 1, 1 });
    EXPECT_EQ(compositor->saveDepth(), 1);
    Compositor::destroy(compositor);
    EXPECT_EQ(at(10, 0), kRed);
    EXPECT_EQ(at(11, 1), kRed);
    EXPECT_EQ(at(12, 0), kGreen);
    EXPECT_EQ(at(9, 0), kGreen);
    EXPECT_EQ(at(0, 9), 0u);
    // The padding past the width is left alone.
    EXPECT_EQ(pixels[kWidth], kBlank);
}

} // namespace
