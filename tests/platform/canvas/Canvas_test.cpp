/*
 * Checks CanvasCairo from the outside, through the pixels it leaves in a buffer, the values its
 * getters return and the state of its cairo context. TestCanvas owns the buffer and flushes the
 * canvas before a pixel is read. Many tests follow a doubtful call with cairo_status or with one
 * more fill, because a cairo context that has met an error ignores later drawing. Others draw with
 * a device scale of 2, which tells user units from buffer pixels. The images, masks, patterns and
 * gradients they use must also leave the state stack balanced.
 */
#include "platform/canvas/CanvasAttachableNativeImageCairo.h"
#include "platform/canvas/CanvasSurface.h"
#include "platform/canvas/NativeGradient.h"
#include "platform/canvas/NativePattern.h"
#include "platform/canvas/PathCairo.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"

#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>

using namespace Quendril;
using VexaTest::TestCanvas;

namespace {

// Premultiplied ARGB words as they stand in the buffer. At full alpha the colour bytes are
// unchanged.
constexpr uint32_t kOpaqueRed = 0xFFFF0000;
constexpr uint32_t kOpaqueBlue = 0xFF0000FF;

TEST(CanvasTest, ScaleTwoCanvasFillsTwiceTheBufferPixels)
{
    // The size is given in buffer pixels and the scale is the device scale, so the user space is
    // 50 x 25 units and a 10 unit square covers 20 x 20 pixels.
    TestCanvas test(100, 50, 2);
    ASSERT_TRUE(test.canvas);
    SkMatrix matrix = test.canvas->matrix();
    EXPECT_EQ(matrix.getScaleX(), 2);
    EXPECT_EQ(matrix.getScaleY(), 2);
    test.canvas->setFillColor(Color::rgba(255, 0, 0, 255));
    test.canvas->fillRect(FloatRect { 0, 0, 10, 10 });
    for (int32_t y = 0; y < 50; ++y) {
        for (int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(test.at(x, y), x < 20 && y < 20 ? kOpaqueRed : 0u) << x << "," << y;
    }
}

TEST(CanvasTest, NewCanvasState)
{
    TestCanvas test(4, 4);
    Canvas& canvas = *test.canvas;
    EXPECT_EQ(canvas.stateDepth(), 1u);
    EXPECT_EQ(canvas.fillStyle()->kind, CanvasPaintStyle::KindColor);
    EXPECT_EQ(canvas.fillStyle()->color, Color());
    EXPECT_EQ(canvas.strokeStyle()->color, Color());
    EXPECT_EQ(canvas.globalAlpha(), 1);
    EXPECT_EQ(canvas.compositeOperator(), CompositeSourceOver);
    EXPECT_EQ(canvas.blendMode(), BlendNormal);
    EXPECT_EQ(canvas.textBaseline(), TextBaselineAlphabetic);
    EXPECT_EQ(canvas.direction(), TextDirectionInherit);
    EXPECT_TRUE(canvas.imageSmoothingEnabled());
    EXPECT_EQ(canvas.imageSmoothingQuality(), SmoothingLow);
    EXPECT_TRUE(canvas.isVisible());
    // The flag starts out false. InvalidPaintStylesAreIgnored shows a valid style raising it.
    EXPECT_FALSE(canvas.paintDirty());
}

// The back end has to restore two things in step: the state record with alpha, dashes and
// alignment, and cairo's own state with transform, clip and line width. The current path belongs
// to neither.
TEST(CanvasTest, SaveAndRestoreBringBackStateTransformAndClipButKeepThePath)
{
    TestCanvas test(10, 10);
    CanvasCairo& canvas = *test.canvas;
    canvas.setLineDash({ 4, 2 });
    canvas.moveTo(1, 1);
    canvas.lineTo(5, 5);
    canvas.save();
    canvas.setGlobalAlpha(0.25f);
    // Replaces the list after the save. The saved record must still hold {4, 2}.
    canvas.setLineDash({ 9 });
    canvas.setTextAlign(TextAlignCenter);
    canvas.translate(3.0, 3.0);
    canvas.clipRect(FloatRect { 0, 0, 1, 1 });
    canvas.setLineWidth(7);
    canvas.restore();
    EXPECT_EQ(canvas.globalAlpha(), 1);
    EXPECT_EQ(canvas.lineDash(), (std::vector<double> { 4, 2 }));
    EXPECT_EQ(canvas.textAlign(), TextAlignStart);
    EXPECT_EQ(canvas.matrix(), SkMatrix::I());
    // 2 is cairo's default line width, in force since no width was set before the save.
    EXPECT_EQ(canvas.lineWidth(), 2);
    double x1, y1, x2, y2;
    // The clip inside the save was one unit wide, so a width of 10 shows that the whole canvas is
    // open again.
    cairo_clip_extents(canvas.context(), &x1, &y1, &x2, &y2);
    EXPECT_EQ(x2 - x1, 10);
    // cairo_save does not cover the path, so the line begun before the save is still there.
    EXPECT_TRUE(cairo_has_current_point(canvas.context()));
    // The restored paint may differ from the one last handed to cairo, so a restore must raise the
    // flag.
    EXPECT_TRUE(canvas.paintDirty());
}

// Restored records are kept for later saves, but no more than two of them, so one deep nesting
// does not hold its memory.
TEST(CanvasTest, SpareRecordsAreReusedAndTrimmed)
{
    TestCanvas test(4, 4);
    Canvas& canvas = *test.canvas;
    for (int i = 0; i < 10; ++i)
        canvas.save();
    EXPECT_EQ(canvas.stateDepth(), 11u);
    for (int i = 0; i < 10; ++i)
        canvas.restore();
    EXPECT_EQ(canvas.stateDepth(), 1u);
    EXPECT_LE(canvas.spareStateCount(), 2u);
    size_t spare = canvas.spareStateCount();
    canvas.save();
    // Saving takes a record from the spares. The subtraction needs at least one spare, since the
    // count is unsigned.
    EXPECT_EQ(canvas.spareStateCount(), spare - 1);
    canvas.restore();
}

// An extra cairo_restore would put the context into an error state and stop its drawing, so the
// canvas has to ignore the call before it gets to cairo.
TEST(CanvasTest, UnmatchedRestoreKeepsTheBaseState)
{
    TestCanvas test(8, 8, 2);
    CanvasCairo& canvas = *test.canvas;
    canvas.setFillColor(Color::rgba(255, 0, 0, 255));
    canvas.restore();
    canvas.restore();
    EXPECT_EQ(canvas.stateDepth(), 1u);
    EXPECT_EQ(cairo_status(canvas.context()), CAIRO_STATUS_SUCCESS);
    // The device scale (cairo's base state) is still in force.
    EXPECT_EQ(canvas.matrix().getScaleX(), 2);
    canvas.fillRect(FloatRect { 0, 0, 1, 1 });
    // At scale 2, one unit covers pixels 0 and 1. Pixel (1, 1) is therefore painted and (2, 2) is
    // not, which also confirms the scale.
    EXPECT_EQ(test.at(1, 1), kOpaqueRed);
    EXPECT_EQ(test.at(2, 2), 0u);
}

// Values are limited to the range 0 to 1, and NaN counts as 0.
TEST(CanvasTest, GlobalAlphaAndLayerOpacityAreClamped)
{
    struct Case {
        float given;
        float stored;
    } cases[] = { { -0.5f, 0 }, { 0.3f, 0.3f }, { 1.5f, 1 }, { NAN, 0 } };
    TestCanvas test(4, 4);
    for (const Case& c : cases) {
        test.canvas->setGlobalAlpha(c.given);
        EXPECT_EQ(test.canvas->globalAlpha(), c.stored) << c.given;
        // The layer gets the same values raised by 0.5: -0.5 gives 0, 0.3 gives 0.8, 1.5 gives 2
        // and is stored as 1, and NaN stays NaN and is stored as 0.
        test.canvas->beginLayer(FloatRect { 0, 0, 4, 4 }, c.given + 0.5f);
        EXPECT_EQ(test.canvas->currentState().layerOpacity,
            std::isnan(c.given) ? 0 : std::min(1.0f, std::max(0.0f, c.given + 0.5f)));
        // beginLayer pushes a state record, so each pass has to end its layer for the depth to be
        // 1 after the loop.
        test.canvas->endLayer();
    }
    EXPECT_EQ(test.canvas->stateDepth(), 1u);
}

TEST(CanvasTest, InvalidPaintStylesAreIgnored)
{
    TestCanvas test(4, 4);
    Canvas& canvas = *test.canvas;
    CanvasPaintStyle* before = canvas.fillStyle();
    // Without a source, none of these sub kinds yields a style that the canvas accepts.
    for (int32_t subKind : { 0, 1, -1 })
        canvas.setFillStyle(CanvasPaintStyle::fromStyleValue(subKind, nullptr));
    canvas.setStrokeStyle(new CanvasPaintStyle);
    // Compares the pointers: the earlier style object itself must still be in use, and the flag
    // must not be raised by an ignored call.
    EXPECT_EQ(canvas.fillStyle(), before);
    EXPECT_FALSE(canvas.paintDirty());
    auto* gradient = CanvasPaintStyle::fromStyleValue(CanvasPaintStyle::SubKindGradient,
        CanvasPaintSource::create(NativeGradient::createLinear(0, 0, 4, 0)));
    EXPECT_TRUE(gradient->isValid());
    canvas.setFillStyle(gradient);
    EXPECT_EQ(canvas.fillStyle(), gradient);
    EXPECT_TRUE(canvas.paintDirty());
}

// A blend mode other than normal wins over the composite operator, so copy with screen gives
// SCREEN. The two plus operators map to SOURCE, and a blend value past the known modes falls back
// to OVER.
TEST(CanvasTest, CompositeOperationMapping)
{
    struct Case {
        CompositeOperator op;
        BlendMode blend;
        cairo_operator_t expected;
    } cases[] = {
        { CompositeClear, BlendNormal, CAIRO_OPERATOR_CLEAR },
        { CompositeCopy, BlendNormal, CAIRO_OPERATOR_SOURCE },
        { CompositeSourceOver, BlendNormal, CAIRO_OPERATOR_OVER },
        { CompositeDestinationOver, BlendNormal, CAIRO_OPERATOR_DEST_OVER },
        { CompositeSourceIn, BlendNormal, CAIRO_OPERATOR_IN },
        { CompositeDestinationIn, BlendNormal, CAIRO_OPERATOR_DEST_IN },
        { CompositeSourceOut, BlendNormal, CAIRO_OPERATOR_OUT },
        { CompositeDestinationOut, BlendNormal, CAIRO_OPERATOR_DEST_OUT },
        { CompositeSourceAtop, BlendNormal, CAIRO_OPERATOR_ATOP },
        { CompositeDestinationAtop, BlendNormal, CAIRO_OPERATOR_DEST_ATOP },
        { CompositeXOR, BlendNormal, CAIRO_OPERATOR_XOR },
        { CompositeLighter, BlendNormal, CAIRO_OPERATOR_ADD },
        { CompositePlusDarker, BlendNormal, CAIRO_OPERATOR_SOURCE },
        { CompositePlusLighter, BlendNormal, CAIRO_OPERATOR_SOURCE },
        { CompositeSourceOver, BlendMultiply, CAIRO_OPERATOR_MULTIPLY },
        { CompositeCopy, BlendScreen, CAIRO_OPERATOR_SCREEN },
        { CompositeSourceOver, BlendLuminosity, CAIRO_OPERATOR_HSL_LUMINOSITY },
        { CompositeSourceOver, static_cast<BlendMode>(16), CAIRO_OPERATOR_OVER },
    };
    TestCanvas test(4, 4);
    for (const Case& c : cases) {
        test.canvas->setCompositeOperation(c.op, c.blend);
        EXPECT_EQ(cairo_get_operator(test.canvas->context()), c.expected) << c.op << "/" << c.blend;
        // The getters return what was asked for, even where several requests share one cairo
        // operator.
        EXPECT_EQ(test.canvas->compositeOperator(), c.op);
        EXPECT_EQ(test.canvas->blendMode(), c.blend);
    }
}

// The clip is returned in buffer pixels, limited to the 8 x 8 buffer. In the first case raw -64 is
// -1 pixel, so the span from -1 to 9 is cut to 0 to 8.
TEST(CanvasTest, LayoutRectClipSnapsToBufferPixels)
{
    // The field used is the rectangle the canvas should report. In the scale 2 case raw 32 is half
    // a unit and becomes 1 pixel, and raw 64 becomes 2. A rectangle without width gives the empty
    // rectangle at the origin.
    struct Case {
        float scale;
        LayoutRect rect;
        LayoutRect used;
    } cases[] = {
        { 1,
            { LayoutUnit::fromRaw(-64), LayoutUnit::fromRaw(-64), LayoutUnit::fromRaw(640),
                LayoutUnit::fromRaw(640) },
            { LayoutUnit(), LayoutUnit(), LayoutUnit::fromInt(8), LayoutUnit::fromInt(8) } },
        // Fractions grow to whole pixels; the device scale applies.
        { 2,
            { LayoutUnit::fromRaw(32), LayoutUnit::fromRaw(64), LayoutUnit::fromRaw(64),
                LayoutUnit::fromRaw(32) },
            { LayoutUnit::fromInt(1), LayoutUnit::fromInt(2), LayoutUnit::fromInt(2),
                LayoutUnit::fromInt(1) } },
        { 1,
            { LayoutUnit::fromInt(2), LayoutUnit::fromInt(2), LayoutUnit(),
                LayoutUnit::fromInt(3) },
            LayoutRect() },
        // Saturated edges stay inside the buffer.
        { 1,
            { LayoutUnit::fromRaw(LayoutUnit::kMax - 10), LayoutUnit(),
                LayoutUnit::fromRaw(LayoutUnit::kMax), LayoutUnit::fromInt(1) },
            { LayoutUnit::fromInt(8), LayoutUnit(), LayoutUnit(), LayoutUnit::fromInt(1) } },
    };
    for (const Case& c : cases) {
        TestCanvas test(8, 8, c.scale);
        LayoutRect used = test.canvas->clipRect(c.rect);
        EXPECT_EQ(used, c.used) << used.x.raw() << " " << used.y.raw() << " " << used.width.raw()
                                << " " << used.height.raw();
        test.canvas->clear(Color::rgba(0, 0, 255, 255));
        // Clearing respects the clip, so the number of blue pixels must equal the area reported.
        // An empty clip must leave the buffer untouched instead of opening it up.
        size_t inside = 0;
        for (uint32_t pixel : test.pixels)
            inside += pixel == kOpaqueBlue;
        EXPECT_EQ(inside, static_cast<size_t>(c.used.width.toInt() * c.used.height.toInt()));
    }
}

// A rectangle that merely touches the clip edge can be skipped, while an overlap of 1/64 pixel
// cannot. The clip ends at raw 640, so 640 is rejected and 639 is not. The 5 pixel side is raw
// 320, so a start of -320 ends exactly at 0 and a start of -319 reaches in by one step.
TEST(CanvasTest, CanRejectPaintingAtTheClipEdge)
{
    TestCanvas test(20, 20);
    test.canvas->clipRect(FloatRect { 0, 0, 10, 10 });
    // Takes the position in raw 1/64 units, so that the cases can differ by the smallest step.
    auto rect = [](int32_t x, int32_t y) {
        return LayoutRect { LayoutUnit::fromRaw(x), LayoutUnit::fromRaw(y), LayoutUnit::fromInt(5),
            LayoutUnit::fromInt(5) };
    };
    EXPECT_TRUE(test.canvas->canRejectPainting(rect(640, 0)));
    EXPECT_FALSE(test.canvas->canRejectPainting(rect(639, 0)));
    EXPECT_TRUE(test.canvas->canRejectPainting(rect(0, 640)));
    EXPECT_FALSE(test.canvas->canRejectPainting(rect(-319, -319)));
    EXPECT_TRUE(test.canvas->canRejectPainting(rect(-320, 0)));
}

TEST(CanvasTest, MatrixRoundTripsAndMapsPoints)
{
    TestCanvas test(10, 10, 2);
    // Maps (x, y) to (5 - y, x + 3), so the point (2, 1) goes to (4, 5).
    SkMatrix rotation = SkMatrix::MakeAll(0, -1, 5, 1, 0, 3, 0, 0, 1);
    test.canvas->setMatrix(rotation);
    // setMatrix replaces the whole transform, device scale included, so the getter returns the
    // same matrix and not one multiplied by 2.
    EXPECT_EQ(test.canvas->matrix(), rotation);
    LayoutPoint point { LayoutUnit::fromInt(2), LayoutUnit::fromInt(1) };
    test.canvas->mapPoint(point);
    SkPoint expected = rotation.mapXY(2, 1);
    EXPECT_EQ(point.x.toFloat(), expected.fX);
    EXPECT_EQ(point.y.toFloat(), expected.fY);
    // transform() acts on user coordinates before the current transform.
    test.canvas->resetMatrix(true);
    test.canvas->transform(SkMatrix::MakeTrans(1, 0));
    LayoutPoint origin;
    test.canvas->mapLocation(origin);
    // The reset with true brought the device scale back. The translation by 1 happens first and is
    // then doubled, giving 2; in the opposite order it would be 1.
    EXPECT_EQ(origin.x, LayoutUnit::fromInt(2));
    test.canvas->undoDeviceScaleFactor();
    EXPECT_EQ(test.canvas->matrix().getScaleX(), 1);
}

TEST(CanvasTest, LineDashOfZerosTurnsDashingOff)
{
    TestCanvas test(4, 4);
    cairo_t* context = test.canvas->context();
    // Set before there is a dash pattern. The canvas has to remember the offset and pass it on
    // with the lengths given next.
    test.canvas->setLineDashOffset(1.5);
    test.canvas->setLineDash({ 5, 2 });
    // An assertion, because cairo_get_dash writes as many lengths as the pattern has and the array
    // below holds two.
    ASSERT_EQ(cairo_get_dash_count(context), 2);
    double dashes[2], offset;
    cairo_get_dash(context, dashes, &offset);
    EXPECT_EQ(offset, 1.5);
    // Cairo treats a list of zeros as an error that stays on the context, so the canvas must
    // switch dashing off instead.
    test.canvas->setLineDash({ 0, 0 });
    EXPECT_EQ(cairo_get_dash_count(context), 0);
    // Lengths cairo refuses leave the context usable.
    test.canvas->setLineDash({ 3, -1 });
    EXPECT_EQ(cairo_status(context), CAIRO_STATUS_SUCCESS);
}

// While invisible, fills, clears and quads leave the pixels alone, and fill() does not use up the
// path as it otherwise would.
TEST(CanvasTest, InvisibleStateDrawsNothingAndKeepsThePath)
{
    TestCanvas test(8, 8);
    CanvasCairo& canvas = *test.canvas;
    canvas.setFillColor(Color::rgba(255, 0, 0, 255));
    canvas.setVisible(false);
    canvas.moveTo(0, 0);
    canvas.lineTo(8, 0);
    canvas.lineTo(8, 8);
    canvas.fill();
    EXPECT_TRUE(cairo_has_current_point(canvas.context()));
    canvas.fillRect(FloatRect { 0, 0, 8, 8 });
    canvas.clearRect(FloatRect { 0, 0, 8, 8 });
    canvas.fillQuad(LayoutPoint {}, LayoutPoint { LayoutUnit::fromInt(8), LayoutUnit() },
        LayoutPoint { LayoutUnit::fromInt(8), LayoutUnit::fromInt(8) }, LayoutPoint {});
    EXPECT_EQ(test.at(7, 1), 0u);
    canvas.setVisible(true);
    // Nothing was added to the path since the ignored fill, so this paints the triangle (0, 0),
    // (8, 0), (8, 8). Pixel (7, 1) lies inside it and (1, 7) outside.
    canvas.fill();
    EXPECT_EQ(test.at(7, 1), kOpaqueRed);
    EXPECT_EQ(test.at(1, 7), 0u);
}

// For a colour, its own alpha and the global alpha multiply: 128 * 0.5 = 64.
TEST(CanvasTest, ColourPaintCarriesGlobalAlphaWhileImagesCarryLayerOpacityToo)
{
    TestCanvas test(4, 2);
    test.canvas->setFillColor(Color::rgba(255, 0, 0, 128));
    test.canvas->setGlobalAlpha(0.5f);
    test.canvas->fillRect(FloatRect { 0, 0, 1, 1 });
    EXPECT_NEAR(static_cast<int>(test.at(0, 0) >> 24), 64, 1);

    auto* image = BufferedNativeImageDataImpl::create(1, 1);
    *reinterpret_cast<uint32_t*>(image->data()) = kOpaqueBlue;
    test.canvas->beginLayer(FloatRect { 0, 0, 4, 2 }, 1);
    // The global alpha of 0.5 still holds inside the layer of opacity 1, giving about 128. If
    // ending the layer applied it a second time, the result would be 64.
    test.canvas->drawImage(image, FloatRect { 2, 0, 1, 1 }, FilterNearest);
    test.canvas->endLayer();
    EXPECT_NEAR(static_cast<int>(test.at(2, 0) >> 24), 128, 1);
    EXPECT_NEAR(static_cast<int>(test.at(2, 0) & 0xff), 128, 1);
    NativeImageData::release(image);
}

TEST(CanvasTest, MaskIsLaidOverItsRectangle)
{
    // The mask's left column is opaque, its right column transparent; laid
    // over {4, 4, 8, 8} only the left half of that square keeps the fill.
    TestCanvas test(16, 16);
    auto* mask = BufferedNativeImageDataImpl::create(2, 2);
    auto* maskPixels = reinterpret_cast<uint32_t*>(mask->data());
    maskPixels[0] = maskPixels[2] = 0xFF000000;
    maskPixels[1] = maskPixels[3] = 0;
    cairo_surface_mark_dirty(mask->unwrap());
    CanvasCairo& canvas = *test.canvas;
    // The mask belongs to the current state record. It takes effect at the matching restore, when
    // what was drawn since is laid down through it.
    canvas.save();
    canvas.maskNativeImage(mask, FloatRect { 4, 4, 8, 8 }, true);
    // An assertion, as the filter call below needs the pattern.
    ASSERT_NE(canvas.currentState().maskPattern, nullptr);
    // Whole mask pixels, so that the expectation is exact.
    cairo_pattern_set_filter(canvas.currentState().maskPattern, CAIRO_FILTER_NEAREST);
    canvas.setFillColor(Color::rgba(255, 0, 0, 255));
    canvas.fillRect(FloatRect { 0, 0, 16, 16 });
    canvas.restore();
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            // Two mask pixels stretched over 8 units are 4 units wide each. The opaque left column
            // keeps x from 4 to 7, over the rectangle's full height from 4 to 11.
            bool kept = x >= 4 && x < 8 && y >= 4 && y < 12;
            ASSERT_EQ(test.at(x, y), kept ? kOpaqueRed : 0u) << x << "," << y;
        }
    }
    EXPECT_EQ(canvas.stateDepth(), 1u);
}

TEST(CanvasTest, MaskWithoutSurfaceIsIgnoredAndMasksDoNotReachLaterStates)
{
    TestCanvas test(4, 4);
    // An image of width 0 has no surface, so there is nothing to build a mask from and the state
    // must stay without one.
    auto* empty = BufferedNativeImageDataImpl::create(0, 3);
    test.canvas->save();
    test.canvas->maskNativeImage(empty, FloatRect { 0, 0, 2, 2 }, false);
    EXPECT_EQ(test.canvas->currentState().maskPattern, nullptr);
    test.canvas->restore();

    auto* mask = BufferedNativeImageDataImpl::create(1, 1);
    test.canvas->save();
    test.canvas->maskNativeImage(mask, FloatRect { 0, 0, 4, 4 }, false);
    EXPECT_NE(test.canvas->currentState().maskPattern, nullptr);
    // A nested save starts without the outer mask. If the record inherited it, both restores would
    // apply the mask.
    test.canvas->save();
    EXPECT_EQ(test.canvas->currentState().maskPattern, nullptr);
    EXPECT_EQ(test.canvas->currentState().maskImage, nullptr);
    // The destructor finishes the pending mask.
    test.finish();
    // Released after the canvas has ended, because the mask was still pending until then.
    NativeImageData::release(mask);
    NativeImageData::release(empty);
}

// The source and destination spans overlap by two pixels. Without a copy, the red written to pixel
// 1 could be read again for pixel 2 and smear along the row.
TEST(CanvasTest, DrawingACanvasOntoItselfReadsACopy)
{
    TestCanvas test(4, 1);
    CanvasCairo& canvas = *test.canvas;
    canvas.setFillColor(Color::rgba(255, 0, 0, 255));
    canvas.fillRect(FloatRect { 0, 0, 1, 1 });
    auto* self = CanvasAttachableNativeImageCairo::create(&canvas);
    EXPECT_TRUE(self->isCanvasBacked());
    EXPECT_FALSE(self->drawsItself());
    // The image reports the size of the canvas buffer: 4 pixels * 1 row * 4 bytes.
    EXPECT_EQ(self->bufferSize(), 16u);
    // Each destination pixel reads the pixel to its left as it was before.
    canvas.drawImagePiece(
        self, FloatRect { 0, 0, 3, 1 }, FloatRect { 1, 0, 3, 1 }, ImageDrawParams(), FilterNearest);
    // The row starts as red and three empty pixels. Pixel 1 takes the old pixel 0, and pixel 2
    // takes the old pixel 1, which was empty.
    EXPECT_EQ(test.at(1, 0), kOpaqueRed);
    EXPECT_EQ(test.at(2, 0), 0u);
}

// Images that cannot be mapped onto their destination (an empty source, a
// zero tile scale, a canvas without backing store, a shrinking beyond what
// pixman's matrix holds) draw nothing, and the canvas keeps drawing
// afterwards.
TEST(CanvasTest, UnmappableImagesDrawNothingAndLeaveTheCanvasUsable)
{
    auto* image = BufferedNativeImageDataImpl::create(2, 2);
    // Squeezing 30000 pixels into half a pixel takes a factor of 60000, more than pixman's 16.16
    // fixed point numbers can hold.
    auto* wide = BufferedNativeImageDataImpl::create(30000, 1);
    memset(wide->data(), 0xff, wide->bufferSize());
    // The size is refused, so the surface has no pixels, yet a canvas and an image on top of it
    // can still be created.
    auto* unbacked = CanvasSurfaceSimple::create(1.0f, 65536, 65536, 1);
    CanvasCairo* empty = CanvasCairo::createForSurface(1.0f, unbacked, 0);
    auto* emptyImage = CanvasAttachableNativeImageCairo::create(empty);
    const FloatRect to { 0, 0, 2, 2 };
    // One lambda for each kind of failure, with the index printed on a mismatch. They capture the
    // images by reference, which are therefore released after the loop.
    const std::function<void(Canvas&)> draws[] = {
        [&](Canvas& c) { c.drawImage(emptyImage, to, FilterDefault); },
        [&](Canvas& c) {
            c.drawImagePiece(image, FloatRect { 0, 0, 0, 2 }, to, ImageDrawParams(), FilterDefault);
        },
        [&](Canvas& c) {
            c.drawImagePiece(image, FloatRect { 0, 0, -1, 2 }, to, ImageDrawParams(), FilterDefault);
        },
        [&](Canvas& c) {
            c.drawImagePiece(image, FloatRect { 0, 0, 2, 2 }, to, ImageDrawParams { 0, 1, 1, 1 },
                FilterDefault);
        },
        [&](Canvas& c) {
            c.drawImageTiled(image, to, true, true, FilterDefault, INFINITY, 2);
        },
        [&](Canvas& c) { c.drawImage(wide, FloatRect { 0, 0, 0.5f, 1 }, FilterDefault); },
    };
    for (size_t i = 0; i < std::size(draws); ++i) {
        // A new canvas for each case keeps an error or a stray pixel from reaching the next one.
        TestCanvas test(4, 2);
        draws[i](*test.canvas);
        test.canvas->setFillColor(Color::rgba(255, 0, 0, 255));
        // Painted at x = 3, outside the 2 x 2 destination, so it tests that the canvas still works
        // without covering up what the image call may have drawn at (0, 0).
        test.canvas->fillRect(FloatRect { 3, 0, 1, 1 });
        EXPECT_EQ(cairo_status(test.canvas->context()), CAIRO_STATUS_SUCCESS) << i;
        EXPECT_EQ(test.at(0, 0), 0u) << i;
        EXPECT_EQ(test.at(3, 0), kOpaqueRed) << i;
    }
    // The canvas goes first, since it was created on the surface that is released next.
    Canvas::destroy(empty);
    CanvasSurface::release(unbacked);
    NativeImageData::release(image);
    NativeImageData::release(wide);
}

// The pattern must copy the source pixels when it is created. Clearing the source to blue
// afterwards must not show in the target.
TEST(CanvasTest, PatternOfACanvasIsASnapshot)
{
    TestCanvas source(2, 2);
    source.canvas->setFillColor(Color::rgba(255, 0, 0, 255));
    source.canvas->fillRect(FloatRect { 0, 0, 2, 2 });
    auto pattern = NativePattern::create(
        CanvasAttachableNativeImageCairo::create(source.canvas), true, true);
    source.canvas->clear(Color::rgba(0, 0, 255, 255));

    TestCanvas target(4, 4);
    target.canvas->setFillStyle(CanvasPaintStyle::fromStyleValue(
        CanvasPaintStyle::SubKindPattern, CanvasPaintSource::create(pattern)));
    target.canvas->fillRect(FloatRect { 0, 0, 4, 4 });
    // The 2 x 2 pattern repeats in both directions, so (3, 3) is read from the second tile each
    // way.
    EXPECT_EQ(target.at(3, 3), kOpaqueRed);
}

TEST(CanvasTest, GradientZeroSize)
{
    auto description = std::make_unique<GradientDescription>();
    description->type = GradientDescription::Radial;
    description->x0 = description->x1 = 10;
    description->y0 = description->y1 = 10;
    description->r1 = 50;
    description->stops = { { Color::rgba(255, 0, 0, 255), 0 }, { Color::rgba(0, 0, 255, 255), 1 } };
    auto radial = NativeGradient::initialize(std::move(description));
    int stops = 0;
    // Looks into the cairo pattern itself to see that the stops of the description were passed on.
    cairo_pattern_get_color_stop_count(
        static_cast<NativeGradientCairo*>(radial.get())->pattern(), &stops);
    EXPECT_EQ(stops, 2);
    EXPECT_FALSE(radial->isZeroSize());
    // The two circles share centre and radius, so no area lies between them. A linear gradient has
    // zero size when its end points coincide.
    EXPECT_TRUE(NativeGradient::createRadial(10, 10, 5, 10, 10, 5)->isZeroSize());
    EXPECT_TRUE(NativeGradient::createLinear(0, 0, 0, 0)->isZeroSize());
    EXPECT_FALSE(NativeGradient::createLinear(0, 0, 1, 0)->isZeroSize());
}

// An elliptical gradient with a zero width paints as a very thin ellipse
// (the last stop around it) and later drawing still reaches the canvas.
TEST(CanvasTest, FlatGradientEllipsesKeepTheCanvasUsable)
{
    // One pass flattens the ellipse along x with a width of exactly 0, the other along y with a
    // height of 1e-30. A scale factor of 0 or nearly 0 has no usable inverse, which cairo would
    // report as an error.
    for (bool zeroWidth : { true, false }) {
        GradientDescription description;
        description.type = GradientDescription::Radial;
        description.x0 = description.x1 = 2;
        description.r1 = 4;
        description.ellipseWidth = zeroWidth ? 0 : 8;
        description.ellipseHeight = zeroWidth ? 8 : 1e-30f;
        description.stops
            = { { Color::rgba(255, 0, 0, 255), 0 }, { Color::rgba(0, 0, 255, 255), 1 } };
        // Given a copy, because the fill call below needs the description as well.
        auto gradient = NativeGradient::initialize(std::make_unique<GradientDescription>(description));
        TestCanvas test(4, 2);
        test.canvas->fillRectWithEllipticalGradient(FloatRect { 0, 0, 3, 2 }, description, gradient.get());
        test.canvas->setFillColor(Color::rgba(255, 0, 0, 255));
        test.canvas->fillRect(FloatRect { 3, 0, 1, 1 });
        EXPECT_EQ(cairo_status(test.canvas->context()), CAIRO_STATUS_SUCCESS) << zeroWidth;
        // Pixel (0, 0) lies outside the flat ellipse in both passes and so takes the last stop,
        // blue.
        EXPECT_EQ(test.at(0, 0), kOpaqueBlue) << zeroWidth;
        EXPECT_EQ(test.at(3, 0), kOpaqueRed) << zeroWidth;
    }
}

// The path's 2 x 1 units become 4 x 2 pixels at scale 2. Pixel (3, 1) is the last one inside, and
// (4, 1) and (3, 2) are the first ones outside.
TEST(CanvasTest, ReferencePathFillsAPathInTheCanvasUserSpace)
{
    TestCanvas test(8, 8, 2);
    Path* path = Path::create();
    path->rect(0, 0, 2, 1);
    test.canvas->setFillColor(Color::rgba(255, 0, 0, 255));
    test.canvas->fillPath(path);
    EXPECT_EQ(test.at(3, 1), kOpaqueRed);
    EXPECT_EQ(test.at(4, 1), 0u);
    EXPECT_EQ(test.at(3, 2), 0u);
    // Filling a path object must not leave its outline behind as the canvas's current path, where
    // a later fill() would paint it again.
    EXPECT_FALSE(cairo_has_current_point(test.canvas->context()));
}

} // namespace
