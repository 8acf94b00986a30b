/*
 * Exercises the method bodies that Canvas itself supplies, then a few services of the Cairo back
 * end built on them. RecordingCanvas stubs out the required operations and keeps the float
 * rectangles that reach its clip and fill hooks, so a test can call a LayoutRect overload of the
 * base and read what was forwarded. The later tests use real pixel buffers: a canvas is created
 * over a buffer, draws, is destroyed, and then the buffer's words are compared. They cover the
 * state stack under garbage collection, images with their own pixels, and the stretching of one
 * buffer into another.
 */
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Quendril;

namespace {

// A back end that provides only the required operations and records the
// float clips it gets, so that the base bodies show.
class RecordingCanvas final : public Canvas {
public:
    // Pushes the first state record, which the base does not do by itself. BaseStackWithoutBackEnd
    // depends on this record: it is the one left at depth 1 when restores outnumber saves.
    RecordingCanvas() { Canvas::save(); }
    void clear(const Color&) override { }
    void flush() override { }
    void scale(float, float) override { }
    void rotate(float) override { }
    void translate(double, double) override { }
    void transform(const SkMatrix&) override { }
    void setMatrix(const SkMatrix&) override { }
    SkMatrix matrix() const override { return SkMatrix(); }
    LineCap lineCap() const override { return LineCapButt; }
    void setLineCap(LineCap) override { }
    LineJoin lineJoin() const override { return LineJoinMiter; }
    void setLineJoin(LineJoin) override { }
    float miterLimit() const override { return 10; }
    void setMiterLimit(float) override { }
    // Declaring this overload hides the base's LayoutRect overload of the same name. The using
    // declaration below brings that one back, so the test can call the base body that forwards to
    // this hook.
    void clipRect(const FloatRect& rect) override { clips.push_back(rect); }
    using Canvas::clipRect;
    void undoDeviceScaleFactor() override { }
    void resetClipAndMatrix(bool) override { }
    void resetClip() override { }
    void resetMatrix(bool) override { }
    void setCompositeOperation(CompositeOperator, BlendMode) override { }
    void beginLayer(const FloatRect&, float) override { }
    void endLayer() override { }
    void setLineDash(const std::vector<double>&) override { }
    void setLineDashOffset(double) override { }
    void clearRect(const FloatRect&) override { }
    void fillRectWithGradient(const FloatRect&, NativeGradient*) override { }
    void fillRectWithEllipticalGradient(
        const FloatRect&, const GradientDescription&, NativeGradient*) override
    {
    }
    void mapPoint(LayoutPoint&) const override { }
    // The base fillRect arrives here when no shadow is set, with its rectangle already converted
    // to floats.
    void fillRectWithoutShadow(const FloatRect& rect) override { fills.push_back(rect); }
    void strokeRectWithoutShadow(const FloatRect&) override { }
    void fillPathWithoutShadow(Path*) override { }
    void strokePathWithoutShadow(Path*) override { }
    void drawImageWithoutShadow(NativeImageData*, const FloatRect&, ImageFilterQuality) override { }
    void drawImagePieceWithoutShadow(NativeImageData*, const FloatRect&, const FloatRect&,
        const ImageDrawParams&, ImageFilterQuality) override
    {
    }
    void drawImageTiled(
        NativeImageData*, const FloatRect&, bool, bool, ImageFilterQuality, float, float) override
    {
    }

    // Rectangles in the order of the calls, as passed on by the base after its unit conversion.
    std::vector<FloatRect> clips;
    std::vector<FloatRect> fills;
};

class CanvasBaseTest : public ::testing::Test {
protected:
    // The collector has to be set up before a test body creates canvases, states or images, and
    // one test calls GC_gcollect directly.
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// A LayoutUnit holds 1/64 pixel steps, so raw 64, 128, 640 and 320 reach the float hook as 1, 2,
// 10 and 5. The base returns the rectangle unchanged, while CanvasCairo returns one snapped to
// buffer pixels.
TEST_F(CanvasBaseTest, LayoutRectClipOfTheBaseBodyDividesBy64)
{
    RecordingCanvas canvas;
    LayoutRect rect { LayoutUnit::fromRaw(64), LayoutUnit::fromRaw(128), LayoutUnit::fromRaw(640),
        LayoutUnit::fromRaw(320) };
    EXPECT_EQ(canvas.clipRect(rect), rect);
    ASSERT_EQ(canvas.clips.size(), 1u);
    EXPECT_EQ(canvas.clips[0].x, 1);
    EXPECT_EQ(canvas.clips[0].y, 2);
    EXPECT_EQ(canvas.clips[0].width, 10);
    EXPECT_EQ(canvas.clips[0].height, 5);
    // Whole pixels for the LayoutRect form of fillRect.
    canvas.fillRect(LayoutRect { LayoutUnit::fromRaw(100), LayoutUnit::fromRaw(-100),
        LayoutUnit::fromRaw(127), LayoutUnit::fromRaw(63) });
    ASSERT_EQ(canvas.fills.size(), 1u);
    EXPECT_EQ(canvas.fills[0].x, 1);
    // Raw -100 is -1.5625 pixels. Truncation toward zero gives -1, where rounding down would give
    // -2.
    EXPECT_EQ(canvas.fills[0].y, -1);
    EXPECT_EQ(canvas.fills[0].width, 1);
    // Raw 63 is just under one pixel and truncates to 0. The fill hook is still called with the
    // empty rectangle.
    EXPECT_EQ(canvas.fills[0].height, 0);
}

// The base bodies of optional operations must accept null and empty arguments, log one line and
// return, so that a back end may leave them out.
TEST_F(CanvasBaseTest, MissingOperationsLogAndDoNothing)
{
    RecordingCanvas canvas;
    // The name has to be spelled as in the log message, since it is appended to the common prefix
    // and searched for there.
    struct Case {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        { "canRejectPainting", [&] { EXPECT_FALSE(canvas.canRejectPainting(LayoutRect())); } },
        { "beginPath", [&] { canvas.beginPath(); } },
        { "arcNegative", [&] { canvas.arcNegative(0, 0, 1, 0, 1); } },
        { "fill", [&] { canvas.fill(); } },
        { "clipPath", [&] { canvas.clipPath(); } },
        { "clipPath(Path)", [&] { canvas.clipPath(nullptr); } },
        { "setNeedsFastAntialias", [&] { canvas.setNeedsFastAntialias(); } },
        { "maskNativeImage", [&] { canvas.maskNativeImage(nullptr, FloatRect(), false); } },
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the lines of earlier calls out of the count. The size
        // assertion also guards the access to lines[0].
        VexaTest::LogCapture capture;
        c.call();
        auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].priority, 5);
        EXPECT_NE(lines[0].message.find(std::string("Unsupported CanvasPath function: ") + c.name),
            std::string::npos)
            << lines[0].message;
    }
    // A missing property getter is logged with the word property instead of function, and must
    // still return a usable value: here a width of 1.
    VexaTest::LogCapture capture;
    EXPECT_EQ(canvas.lineWidth(), 1);
    ASSERT_EQ(capture.linesContaining("Unsupported CanvasPath property: lineWidth").size(), 1u);
}

// Depth goes from 1 to 2 at the save and back to 1 at the first restore, which also drops the
// colour 9, 9, 9, 9.
TEST_F(CanvasBaseTest, BaseStackWithoutBackEnd)
{
    RecordingCanvas canvas;
    canvas.setLineDash({});
    canvas.setFillColor(Color::rgba(1, 2, 3, 4));
    canvas.save();
    canvas.setFillColor(Color::rgba(9, 9, 9, 9));
    canvas.restore();
    // Nothing is saved above the first record now, so this restore must leave it in place with the
    // colour 1, 2, 3, 4.
    canvas.restore();
    EXPECT_EQ(canvas.stateDepth(), 1u);
    EXPECT_EQ(canvas.fillStyle()->color, Color::rgba(1, 2, 3, 4));
}

// Styles and dash lists held by saved records must stay reachable to the collector through the
// canvas. If a record were missed, its memory could be reclaimed before the matching restore reads
// it.
TEST_F(CanvasBaseTest, StatesAndPaintsSurviveCollections)
{
    std::vector<uint32_t> pixels(4 * 4, 0);
    // The stride is in bytes: 4 pixels of 4 bytes make 16.
    CanvasCairo* canvas
        = CanvasCairo::createForBuffer(reinterpret_cast<uint8_t*>(pixels.data()), 4, 4, 16, 1);
    canvas->setFillColor(Color::rgba(255, 0, 0, 255));
    canvas->setLineDash({ 1, 2 });
    for (int i = 0; i < 5; ++i) {
        canvas->save();
        canvas->setFillColor(Color::rgba(0, 0, 255, 255));
    }
    // Six records are on the stack here, the lowest holding the red fill and the dashes that are
    // checked at the end.
    for (int i = 0; i < 3; ++i)
        GC_gcollect();
    for (int i = 0; i < 5; ++i)
        canvas->restore();
    // Collects once more after the restores, when the popped records are no longer part of the
    // stack.
    GC_gcollect();
    EXPECT_EQ(canvas->fillStyle()->color, Color::rgba(255, 0, 0, 255));
    EXPECT_EQ(canvas->lineDash(), (std::vector<double> { 1, 2 }));
    canvas->fillRect(FloatRect { 0, 0, 1, 1 });
    // Destroying the canvas finishes its drawing, so the vector may be read directly afterwards.
    Canvas::destroy(canvas);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
}

// An image without area has no surface and no bytes. A 3 x 2 image has rows of 3 * 4 = 12 bytes
// and 24 bytes in total.
TEST_F(CanvasBaseTest, BufferedImages)
{
    auto* empty = BufferedNativeImageDataImpl::create(0, 10);
    EXPECT_EQ(empty->unwrap(), nullptr);
    EXPECT_EQ(empty->bufferSize(), 0u);
    auto* image = BufferedNativeImageDataImpl::create(3, 2);
    EXPECT_EQ(image->stride(), 12u);
    EXPECT_EQ(image->bufferSize(), 24u);
    ASSERT_NE(image->unwrap(), nullptr);
    image->clearPixels();
    EXPECT_TRUE(
        std::all_of(image->data(), image->data() + 24, [](uint8_t byte) { return byte == 0; }));
    // Bound by reference, so the search after the release sees the changed list.
    auto& list = nativeImageDataList();
    EXPECT_NE(std::find(list.begin(), list.end(), image), list.end());

    // A canvas on the image draws into its pixels.
    CanvasCairo* canvas = CanvasCairo::createForNativeImageData(1.0f, image);
    canvas->clear(Color::rgba(0, 255, 0, 255));
    Canvas::destroy(canvas);
    // Word 5 is the last pixel of the 3 x 2 image, at row 1, column 2, so the clear reached the
    // far corner.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(image->data())[5], 0xFF00FF00u);

    NativeImageData::release(image);
    NativeImageData::release(empty);
    // The released image's pointer is merely compared with the entries here, not followed.
    EXPECT_EQ(std::find(list.begin(), list.end(), image), list.end());
}

// Stretches a red and a blue pixel to 8 x 2. The strides are 2 * 4 = 8 and 8 * 4 = 32 bytes. Words
// 0 and 8 are the left ends of the two rows, 7 and 15 the right ends: they must keep the pure
// source colours, which blending with transparent pixels beyond the edge would spoil.
TEST_F(CanvasBaseTest, ScaleImageBufferStretchesWithPadding)
{
    uint32_t source[2] = { 0xFFFF0000, 0xFF0000FF };
    // A filler that is neither result colour shows up any corner pixel that was not written.
    std::vector<uint32_t> destination(8 * 2, 0x12345678);
    CanvasCairo::scaleImageBuffer(reinterpret_cast<uint8_t*>(source), 2, 1, 8,
        reinterpret_cast<uint8_t*>(destination.data()), 8, 2, 32);
    EXPECT_EQ(destination[0], 0xFFFF0000u);
    EXPECT_EQ(destination[8], 0xFFFF0000u);
    EXPECT_EQ(destination[7], 0xFF0000FFu);
    EXPECT_EQ(destination[15], 0xFF0000FFu);
}

} // namespace
