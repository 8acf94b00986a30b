/*
 * Checks how canvas surfaces obtain, size, count and give back their pixel buffers. Logical sizes
 * and the scale determine the pixel sizes, and a process-wide counter of allocated bytes is
 * compared before and after each step to find missed or surplus accounting. Surfaces may also
 * exist without a buffer, either because none was asked for yet or because the size was refused,
 * and mapping them gives null pixels. The last test covers a surface over memory that the caller
 * owns.
 */
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/CanvasSurface.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Quendril;

namespace {

class CanvasSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

TEST_F(CanvasSurfaceTest, SurfaceWithoutBufferYet)
{
    uint64_t before = totalAllocatedCanvasSurfaceSize();
    // SIZE_MAX for both sides asks for a surface without a buffer. Mapping gives null, and the
    // counter does not move.
    CanvasSurface* surface = Canvas::create(1.0f, SIZE_MAX, SIZE_MAX, 5, 1);
    EXPECT_EQ(surface->mapBuffer(0, 0, 1, 1).pixels, nullptr);
    EXPECT_EQ(totalAllocatedCanvasSurfaceSize(), before);
    CanvasSurface::release(surface);
}

TEST_F(CanvasSurfaceTest, PixelSizesFollowScaleAndTheCounter)
{
    struct Case {
        size_t width, height;
        float scale;
        size_t pixelWidth, pixelHeight;
    } cases[] = {
        { 100, 50, 2, 200, 100 },
        { 0, 0, 1, 1, 1 },
        { 3, 3, 0.1f, 1, 1 },
        { 7, 5, 1.5f, 10, 7 },
    };
    // Sides are multiplied by the scale, cut to whole pixels and raised to at least 1: 7 * 1.5 =
    // 10.5 gives 10, and 3 * 0.1 = 0.3 gives 1.
    for (const Case& c : cases) {
        uint64_t before = totalAllocatedCanvasSurfaceSize();
        CanvasSurface* surface = Canvas::create(1.0f, c.width, c.height, 0, c.scale);
        EXPECT_EQ(surface->width(), c.width);
        EXPECT_EQ(surface->height(), c.height);
        EXPECT_EQ(surface->pixelWidth(), c.pixelWidth);
        EXPECT_EQ(surface->pixelHeight(), c.pixelHeight);
        EXPECT_EQ(surface->stride(), c.pixelWidth * 4);
        // Compared as a difference, as surfaces made elsewhere in the process may count too. For
        // 100 x 50 at scale 2 it is 200 * 100 * 4 = 80000 bytes.
        EXPECT_EQ(totalAllocatedCanvasSurfaceSize() - before, c.pixelWidth * c.pixelHeight * 4);
        MappedBuffer mapped = surface->mapBuffer(0, 0, 0, 0);
        ASSERT_NE(mapped.pixels, nullptr);
        EXPECT_EQ(mapped.originX, 0u);
        // A new buffer must start out transparent, so its bytes are checked one by one.
        for (size_t i = 0; i < c.pixelWidth * c.pixelHeight * 4; ++i)
            ASSERT_EQ(static_cast<uint8_t*>(mapped.pixels)[i], 0);
        CanvasSurface::release(surface);
        EXPECT_EQ(totalAllocatedCanvasSurfaceSize(), before);
    }
}

TEST_F(CanvasSurfaceTest, AttachingTheSameSizeKeepsThePixels)
{
    CanvasSurface* surface = Canvas::create(1.0f, 4, 4, 5, 1);
    static_cast<uint8_t*>(surface->mapBuffer(0, 0, 4, 4).pixels)[5] = 7;
    // False means that the current buffer was kept, as the marker byte 7 confirms. A different
    // size returns true and gives a zeroed buffer.
    EXPECT_FALSE(surface->attachNativeBuffer(4, 4, 0));
    EXPECT_EQ(static_cast<uint8_t*>(surface->mapBuffer(0, 0, 4, 4).pixels)[5], 7);
    EXPECT_TRUE(surface->attachNativeBuffer(5, 4, 0));
    EXPECT_EQ(static_cast<uint8_t*>(surface->mapBuffer(0, 0, 5, 4).pixels)[5], 0);
    surface->detachNativeBuffer();
    EXPECT_EQ(surface->width() + surface->height() + surface->pixelWidth() + surface->pixelHeight()
            + surface->stride(),
        0u);
    uint64_t before = totalAllocatedCanvasSurfaceSize();
    // After a detach, attaching 0 x 0 allocates nothing, unlike create(), which turns 0 x 0 into
    // one pixel.
    EXPECT_FALSE(surface->attachNativeBuffer(0, 0, 0));
    EXPECT_EQ(totalAllocatedCanvasSurfaceSize(), before);
    CanvasSurface::release(surface);
}

// A refused size must keep its logical width, count no bytes and still allow a canvas whose
// drawing is dropped. The cases reach the limits by one long side, by total size, by the scale and
// by overflow: 16000 at scale 2 means 32000 pixels a side, about 4 GB.
TEST_F(CanvasSurfaceTest, OversizedSurfacesHaveNoBackingStoreAndCanvasesOnThemDrawNothing)
{
    struct Case {
        size_t width, height;
        float scale;
    } cases[] = {
        // 32-bit pixel arithmetic would wrap this one to 0 bytes.
        { 65536, 65536, 1 },
        { 40000, 1, 1 },
        { 1, 40000, 1 },
        { 20000, 20000, 1 },
        { 16000, 16000, 2 },
        { SIZE_MAX / 2, 2, 1 },
    };
    for (const Case& c : cases) {
        uint64_t before = totalAllocatedCanvasSurfaceSize();
        auto* surface = CanvasSurfaceSimple::create(1.0f, c.width, c.height, c.scale);
        EXPECT_FALSE(surface->hasBackingStore()) << c.width << "x" << c.height;
        EXPECT_EQ(surface->width(), c.width);
        EXPECT_EQ(surface->mapBuffer(0, 0, 1, 1).pixels, nullptr);
        EXPECT_EQ(totalAllocatedCanvasSurfaceSize(), before);
        CanvasCairo* canvas = CanvasCairo::createForSurface(1.0f, surface, 0);
        ASSERT_NE(canvas, nullptr);
        canvas->setFillColor(Color::rgba(255, 0, 0, 255));
        canvas->fillRect(FloatRect { 0, 0, 100, 100 });
        canvas->clear(Color::rgba(0, 0, 255, 255));
        // A cairo context keeps its first error for good, so this shows that neither draw call
        // caused one.
        EXPECT_EQ(cairo_status(canvas->context()), CAIRO_STATUS_SUCCESS);
        Canvas::destroy(canvas);
        // A later size that fits gets a buffer.
        EXPECT_TRUE(surface->attachNativeBuffer(2, 2, 0));
        EXPECT_TRUE(surface->hasBackingStore());
        CanvasSurface::release(surface);
    }
}

TEST_F(CanvasSurfaceTest, HostTargetReportsItsStride)
{
    std::vector<uint32_t> pixels(1024 * 2);
    // The given stride of 4096 bytes is reported as it is, although 1000 pixels need just 4000.
    CanvasSurface* target = createBufferCanvasSurface(pixels.data(), 1000, 2, 4096);
    EXPECT_EQ(target->stride(), 4096u);
    EXPECT_EQ(target->pixelWidth(), 1000u);
    EXPECT_EQ(target->scale(), 1);
    CanvasSurface::release(target);
}

} // namespace
