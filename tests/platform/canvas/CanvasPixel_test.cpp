/*
 * Renders small scenes through the public Canvas calls and compares them with stored images. Each
 * scene is a function that draws in a 48 x 48 user space; the Scene table pairs it with a name and
 * a device scale, and the parameterized test runs the pairs. A scene sets its state step by step
 * on one canvas, so the order of its calls is part of the expected picture. The test ends the
 * canvas before it takes the picture for comparison.
 */
#include "platform/canvas/NativeGradient.h"
#include "platform/canvas/NativePattern.h"
#include "platform/canvas/Path.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"

#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

using namespace Quendril;

namespace {

// A 4 x 4 checker image: red and blue cells of 2 x 2, the top-left red.
NativeImageData* checkerImage()
{
    auto* image = BufferedNativeImageDataImpl::create(4, 4);
    auto* pixels = reinterpret_cast<uint32_t*>(image->data());
    for (int y = 0; y < 4; ++y) {
        // Integer division groups the pixels by two. At (2, 0) the sum is 1 and gives blue; at (2,
        // 2) it is 2 and gives red again.
        for (int x = 0; x < 4; ++x)
            pixels[y * 4 + x] = ((x / 2 + y / 2) % 2) ? 0xFF0000FF : 0xFFFF0000;
    }
    // The pixels were written behind cairo's back, and cairo must be told before it uses the
    // surface as a source.
    cairo_surface_mark_dirty(image->unwrap());
    // The caller must release the image, as images() does at its end.
    return image;
}

CanvasPaintStyle* gradientStyle(std::shared_ptr<NativeGradient> gradient)
{
    return CanvasPaintStyle::fromStyleValue(
        CanvasPaintStyle::SubKindGradient, CanvasPaintSource::create(gradient));
}

void strokesAndFills(Canvas& canvas)
{
    canvas.clear(Color::rgba(255, 255, 255, 255));
    // An even-odd ring.
    canvas.setFillColor(Color::rgba(0, 128, 0, 255));
    // False selects the even-odd rule here, and true below puts the nonzero rule back for the
    // shapes that follow.
    canvas.setFillRule(false);
    canvas.arc(16, 16, 12, 0, 2 * M_PI);
    canvas.closePath();
    canvas.arcNegative(16, 16, 6, 2 * M_PI, 0);
    canvas.closePath();
    canvas.fill();
    canvas.setFillRule(true);
    // A dashed curve with round caps.
    canvas.setStrokeColor(Color::rgba(0, 0, 255, 255));
    canvas.setLineWidth(3);
    canvas.setLineCap(LineCapRound);
    // Round caps add 1.5 units at both ends of a dash of width 3, so the gap of 4 shows as about
    // 1.
    canvas.setLineDash({ 6, 4 });
    canvas.moveTo(4, 44);
    canvas.quadraticCurveTo(24, 20, 44, 44);
    canvas.stroke();
    // The dash list stays in the state until replaced, and the zig-zag below has to be solid.
    canvas.setLineDash({});
    // A mitred zig-zag from a path object.
    Path* path = Path::create();
    path->moveTo(34, 4);
    path->lineTo(44, 10);
    path->lineTo(34, 16);
    canvas.setLineJoin(LineJoinMiter);
    canvas.setLineCap(LineCapButt);
    canvas.setStrokeColor(Color::rgba(200, 0, 0, 255));
    canvas.strokePath(path);
    canvas.setFillColor(Color::rgba(255, 160, 0, 255));
    // The last two corners are the same point, so this quad is the triangle (30, 24), (46, 24),
    // (46, 30).
    canvas.fillQuad(LayoutPoint { LayoutUnit::fromInt(30), LayoutUnit::fromInt(24) },
        LayoutPoint { LayoutUnit::fromInt(46), LayoutUnit::fromInt(24) },
        LayoutPoint { LayoutUnit::fromInt(46), LayoutUnit::fromInt(30) },
        LayoutPoint { LayoutUnit::fromInt(46), LayoutUnit::fromInt(30) });
}

void gradients(Canvas& canvas)
{
    // The axis spans the 48 units of the strip filled below, so both end colours fall on its
    // edges.
    auto linear = NativeGradient::createLinear(0, 0, 48, 0);
    linear->addColorStop(0, Color::rgba(255, 0, 0, 255));
    linear->addColorStop(1, Color::rgba(0, 0, 255, 255));
    canvas.setFillStyle(gradientStyle(linear));
    canvas.fillRect(FloatRect { 0, 0, 48, 16 });

    // An ellipse twice as wide as high: the paint space is squeezed to half
    // height, so the centre (24, 68) lands on (24, 34).
    auto description = std::make_unique<GradientDescription>();
    description->type = GradientDescription::Radial;
    description->x0 = description->x1 = 24;
    description->y0 = description->y1 = 68;
    // The radius is 22 along x and, squeezed by half, 11 along y. The ellipse covers rows 23 to 45
    // and lies inside the filled rectangle.
    description->r1 = 22;
    description->ellipseWidth = 44;
    description->ellipseHeight = 22;
    description->stops
        = { { Color::rgba(255, 255, 0, 255), 0 }, { Color::rgba(0, 128, 0, 128), 1 } };
    // Copied before the move below, since initialize takes over the description and the fill call
    // needs its values too.
    GradientDescription shape = *description;
    auto radial = NativeGradient::initialize(std::move(description));
    canvas.fillRectWithEllipticalGradient(FloatRect { 0, 20, 48, 28 }, shape, radial.get());
}

void images(Canvas& canvas)
{
    NativeImageData* image = checkerImage();
    canvas.clear(Color::rgba(255, 255, 255, 255));
    // Enlarged four times, each 2 x 2 cell becomes 8 x 8. Nearest filtering keeps the cell borders
    // sharp.
    canvas.drawImage(image, FloatRect { 0, 0, 16, 16 }, FilterNearest);
    // Repeating covers the area from the current origin; its position only
    // anchors the grid.
    canvas.save();
    canvas.translate(20.0, 0.0);
    canvas.drawImageTiled(image, FloatRect { 2, 1, 28, 12 }, true, true, FilterNearest, 8, 8);
    canvas.restore();
    canvas.drawImageTiled(image, FloatRect { 20, 14, 28, 6 }, true, false, FilterNearest, 4, 4);
    ImageDrawParams round { 1, 1, 2, 0 };
    canvas.drawImagePiece(
        image, FloatRect { 0, 0, 4, 2 }, FloatRect { 0, 24, 18, 8 }, round, FilterNearest);
    canvas.save();
    // Set between save and restore so that the half alpha does not carry over to the pattern fill.
    canvas.setGlobalAlpha(0.5f);
    canvas.drawImage(image, FloatRect { 24, 24, 20, 20 }, FilterNearest);
    canvas.restore();
    auto pattern = NativePattern::create(image, true, false);
    canvas.setFillStyle(CanvasPaintStyle::fromStyleValue(
        CanvasPaintStyle::SubKindPattern, CanvasPaintSource::create(pattern)));
    // A pattern repeated along x only paints the band of its first row.
    canvas.translate(0.0, 38.0);
    // The image is 4 units high, so of the 10 rows asked for, those from 38 to 41 are painted.
    canvas.fillRect(FloatRect { 0, 0, 20, 10 });
    NativeImageData::release(image);
}

void layersAndCompositing(Canvas& canvas)
{
    canvas.setFillColor(Color::rgba(0, 0, 255, 255));
    canvas.fillRect(FloatRect { 0, 0, 48, 48 });
    canvas.beginLayer(FloatRect { 4, 4, 40, 20 }, 0.5f);
    canvas.setFillColor(Color::rgba(255, 0, 0, 255));
    // Larger than the layer's 40 x 20 rectangle, so the picture also records what happens to
    // drawing outside the layer's bounds.
    canvas.fillRect(FloatRect { 0, 0, 48, 48 });
    canvas.endLayer();
    canvas.save();
    // Destination-out keeps the backdrop times one minus the source alpha. The opaque circle
    // therefore cuts a hole, and its black colour has no effect.
    canvas.setCompositeOperation(CompositeDestinationOut, BlendNormal);
    canvas.setFillColor(Color::rgba(0, 0, 0, 255));
    canvas.arc(12, 36, 8, 0, 2 * M_PI);
    canvas.fill();
    canvas.restore();
    canvas.save();
    // Multiplying yellow (1, 1, 0) by the blue backdrop (0, 0, 1) gives black.
    canvas.setCompositeOperation(CompositeSourceOver, BlendMultiply);
    canvas.setFillColor(Color::rgba(255, 255, 0, 255));
    canvas.fillRect(FloatRect { 26, 28, 18, 16 });
    canvas.restore();
    canvas.clearRect(FloatRect { 40, 0, 8, 8 });
}

void transformsAndClips(Canvas& canvas)
{
    canvas.clear(Color::rgba(255, 255, 255, 255));
    canvas.save();
    Path* clip = Path::create();
    clip->arc(false, 16, 16, 14, 0, 2 * M_PI);
    // Clipped before the translation and rotation, so the circle stays in the outer coordinates
    // while the square turns under it. The square's half diagonal is about 14.1 against a radius
    // of 14, so its corners are just trimmed.
    canvas.clipPath(clip);
    canvas.translate(16.0, 16.0);
    canvas.rotate(M_PI / 6);
    canvas.setFillColor(Color::rgba(128, 0, 128, 255));
    canvas.fillRect(FloatRect { -10, -10, 20, 20 });
    canvas.restore();
    canvas.save();
    canvas.translate(LayoutUnit::fromInt(24), LayoutUnit::fromInt(24));
    canvas.scale(0.5f, 0.5f);
    // In buffer pixels the clip ends at 24 + 40 * 0.5 = 44, while the stroked square runs from 28
    // to 48. Its right and bottom edges are cut off.
    canvas.clipRect(FloatRect { 0, 0, 40, 40 });
    canvas.setStrokeColor(Color::rgba(0, 0, 0, 255));
    canvas.setLineWidth(4);
    canvas.strokeRect(FloatRect { 8, 8, 40, 40 });
    canvas.restore();
}

// The scale enlarges the buffer and the device scale together, so one draw function serves both
// densities: 48 units fill 96 pixels at scale 2.
struct Scene {
    const char* name;
    float scale;
    std::function<void(Canvas&)> draw;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the parameter.
void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

class CanvasPixelTest : public ::testing::TestWithParam<Scene> { };

TEST_P(CanvasPixelTest, MatchesExpectedImage)
{
    const Scene& scene = GetParam();
    VexaTest::TestCanvas test(static_cast<int32_t>(48 * scene.scale),
        static_cast<int32_t>(48 * scene.scale), scene.scale);
    ASSERT_TRUE(test.canvas);
    scene.draw(*test.canvas);
    // Some scenes end with changed transforms or styles. Finishing restores the states and
    // flushes, and the pixels remain for rendered().
    test.finish();
    EXPECT_TRUE(VexaTest::matchesExpectedImage(scene.name, test.rendered(), 2));
}

INSTANTIATE_TEST_SUITE_P(Scenes, CanvasPixelTest,
    ::testing::Values(Scene { "strokes-and-fills", 1, strokesAndFills },
        Scene { "gradients", 1, gradients }, Scene { "images", 1, images },
        Scene { "layers-and-compositing", 1, layersAndCompositing },
        Scene { "transforms-and-clips", 1, transformsAndClips },
        Scene { "strokes-and-fills-scale-2", 2, strokesAndFills }),
    [](const ::testing::TestParamInfo<Scene>& info) {
        // GoogleTest allows letters, digits and underscores in parameter names, so
        // "layers-and-compositing" becomes "layers_and_compositing". The results must stay unique,
        // which the suffix of the scale 2 entry ensures.
        std::string name = info.param.name;
        for (char& c : name) {
            if (c == '-')
                c = '_';
        }
        return name;
    });

} // namespace
