/*
 * Checks canvas shadows for rectangles, strokes, paths, quads and images by reading single pixels.
 * Most tests place the shadow at an offset that separates it from its shape, or paint the shape
 * with a transparent colour, so that a pixel shows the shadow alone. The blurred rectangle is
 * checked in full against an image built directly with ShadowBlur, once for each of two drawing
 * methods. Pixels are premultiplied ARGB words, so a colour channel of a translucent shadow is
 * scaled by its alpha.
 */
#include "platform/canvas/Path.h"
#include "platform/canvas/ShadowBlur.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"

#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace Quendril;
using VexaTest::TestCanvas;

namespace {

uint32_t alphaOf(uint32_t pixel) { return pixel >> 24; }

// Sets the four shadow values together. Black with full alpha is the default, so the alpha channel
// alone is enough for many checks.
void setShadow(
    Canvas& canvas, float blur, float offsetX, float offsetY, Color color = Color(0, 0, 0, 255))
{
    canvas.setShadowBlur(blur);
    canvas.setShadowOffsetX(offsetX);
    canvas.setShadowOffsetY(offsetY);
    canvas.setShadowColor(color);
}

TEST(CanvasShadowTest, UnblurredShadowIsTheShapeAtTheOffset)
{
    TestCanvas target(40, 40);
    setShadow(*target.canvas, 0, 5, 5);
    target.canvas->setFillColor(Color(255, 0, 0, 255));
    // The shape truncates to columns 10 to 19, which puts the shadow on 15 to 24. Without
    // truncation the right edge would be 21.6 + 5 = 26.6 and column 25 would be covered.
    target.canvas->fillRect(FloatRect { 10.7f, 10, 10.9f, 10 });
    EXPECT_EQ(target.at(12, 12), 0xFFFF0000u);
    EXPECT_EQ(target.at(24, 24), 0xFF000000u);
    EXPECT_EQ(target.at(25, 24), 0u) << "the shadow is placed from the truncated rectangle";
    EXPECT_EQ(target.at(5, 5), 0u);

    // A transparent shadow colour draws no shadow.
    TestCanvas clear(40, 40);
    // Pixel (24, 24) lies in the area that an opaque shadow would cover, so its 0 comes from the
    // colour's alpha, in spite of the blur and the offset.
    setShadow(*clear.canvas, 4, 5, 5, Color(0, 0, 0, 0));
    clear.canvas->setFillColor(Color(255, 0, 0, 255));
    clear.canvas->fillRect(FloatRect { 10, 10, 10, 10 });
    EXPECT_EQ(clear.at(24, 24), 0u);

    // A translucent colour paint makes its unblurred shadow translucent.
    TestCanvas faint(40, 40);
    setShadow(*faint.canvas, 0, 20, 0);
    faint.canvas->setFillColor(Color(255, 0, 0, 128));
    // The shadow covers columns 20 to 29, clear of the shape. Its alpha is 255 * 128 / 255 = 128,
    // give or take a rounding step.
    faint.canvas->fillRect(FloatRect { 0, 0, 10, 10 });
    EXPECT_NEAR(static_cast<int>(alphaOf(faint.at(25, 5))), 128, 1);
}

// The blurred shadow of a filled w x h rectangle computed directly: the
// rectangle in an image with the margins, blurred, as alpha values.
std::vector<uint8_t> referenceShadow(int w, int h, float blur, int& side, int& inset)
{
    // The cap limits the margins, which would otherwise grow with the blur. With blur 10, side is
    // 20 for both margins together and inset is 10 for one, so a 100 x 50 shape gets a 120 x 70
    // image.
    float clamped = std::min(blur, 500.0f);
    side = static_cast<int>(std::ceil(2 * clamped));
    inset = static_cast<int>(std::ceil(clamped));
    int width = w + side, height = h + side;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    for (int y = inset; y < inset + h; ++y) {
        // Byte 3 of a pixel is its alpha, which is what the caller compares. The colour bytes stay
        // 0.
        for (int x = inset; x < inset + w; ++x)
            pixels[(y * width + x) * 4 + 3] = 255;
    }
    ShadowBlur shadowBlur(pixels.data(), static_cast<size_t>(width) * 4, width, height);
    shadowBlur.process(blur / 2);
    shadowBlur.release();
    return pixels;
}

TEST(CanvasShadowTest, NinePieceAndWholeImageShadowsMatchTheBlurredShape)
{
    struct Case {
        float blur;
        const char* method;
    };
    // Blur 10 on 100 x 50 uses the nine pieces, 30 the whole image.
    for (const Case& c : { Case { 10, "nine pieces" }, Case { 30, "whole image" } }) {
        TestCanvas target(220, 180);
        // Shifts the shadow down by 60, so the shape's row 40 appears at 100. With blur 30 the
        // shadow image covers rows 70 to 179 and still fits the 180 rows.
        setShadow(*target.canvas, c.blur, 0, 60);
        // A transparent fill leaves just the shadow on the canvas. With a blur, the shadow keeps
        // its full strength in spite of the paint's alpha.
        target.canvas->setFillColor(Color(0, 0, 0, 0));
        target.canvas->fillRect(FloatRect { 50, 40, 100, 50 });
        int side = 0, inset = 0;
        std::vector<uint8_t> expected = referenceShadow(100, 50, c.blur, side, inset);
        int width = 100 + side;
        int worst = 0;
        for (int y = 0; y < 50 + side; ++y) {
            for (int x = 0; x < width; ++x) {
                // Position (0, 0) of the reference includes the margin, so it maps to the shifted
                // shape's corner minus the inset.
                int actual = static_cast<int>(alphaOf(target.at(50 - inset + x, 100 - inset + y)));
                worst = std::max(worst, std::abs(actual - expected[(y * width + x) * 4 + 3]));
            }
        }
        EXPECT_LE(worst, 8) << c.method;
        EXPECT_EQ(alphaOf(target.at(100, 30)), 0u) << c.method;
    }
}

TEST(CanvasShadowTest, HugeShapesBlurOnlyWhatReachesTheClip)
{
    // Shadow images as large as these shapes could not be allocated; only
    // the part near the 64 x 64 canvas is drawn.
    TestCanvas stroke(64, 64);
    setShadow(*stroke.canvas, 4, 3, 3);
    stroke.canvas->setStrokeColor(Color(0, 0, 0, 0));
    // The shifted left edge of the stroke runs along column 3, where its shadow shows. Pixel (32,
    // 32) lies in the hollow middle and stays empty.
    stroke.canvas->strokeRect(FloatRect { 0, 0, 1e6f, 1e6f });
    EXPECT_GT(alphaOf(stroke.at(3, 30)), 0u);
    EXPECT_EQ(alphaOf(stroke.at(32, 32)), 0u);

    TestCanvas fill(64, 64);
    setShadow(*fill.canvas, 1e6f, 0, 0);
    fill.canvas->setFillColor(Color(0, 0, 0, 0));
    fill.canvas->fillRect(FloatRect { 0, 0, 1e6f, 1e6f });
    EXPECT_GT(alphaOf(fill.at(32, 32)), 0u);
    // Coordinates past any integer are saturated, not wrapped.
    TestCanvas far(16, 16);
    setShadow(*far.canvas, 0, 4, 4);
    far.canvas->fillRect(FloatRect { -1e30f, -1e30f, 2e30f, 2e30f });
    EXPECT_EQ(far.at(8, 8), 0u);
}

TEST(CanvasShadowTest, PathAndImageShadowsFollowTheirShape)
{
    TestCanvas target(60, 60);
    setShadow(*target.canvas, 2, 30, 0, Color(0, 0, 255, 255));
    Path* triangle = Path::create();
    triangle->moveTo(0, 0);
    triangle->lineTo(20, 0);
    triangle->lineTo(0, 20);
    triangle->closePath();
    target.canvas->setFillColor(Color(0, 0, 0, 0));
    target.canvas->fillPath(triangle);
    // Moved back by the offset, this is (3, 3), well inside the triangle.
    EXPECT_GT(alphaOf(target.at(33, 3)), 200u);
    // In premultiplied form, pure blue has a blue channel equal to its alpha.
    EXPECT_EQ(target.at(33, 3) & 0xFF, alphaOf(target.at(33, 3))) << "blue";
    // This matches (18, 18) of the shape, beyond the slanted edge x + y = 20 but within the
    // bounding box. A shadow made from the box would fail here.
    EXPECT_EQ(alphaOf(target.at(48, 18)), 0u);

    // Quads (box painting) cast the same shadow as paths.
    TestCanvas quad(40, 20);
    setShadow(*quad.canvas, 0, 20, 0);
    quad.canvas->setFillColor(Color(255, 0, 0, 255));
    quad.canvas->fillQuad(LayoutPoint { LayoutUnit::fromInt(0), LayoutUnit::fromInt(0) },
        LayoutPoint { LayoutUnit::fromInt(10), LayoutUnit::fromInt(0) },
        LayoutPoint { LayoutUnit::fromInt(10), LayoutUnit::fromInt(10) },
        LayoutPoint { LayoutUnit::fromInt(0), LayoutUnit::fromInt(10) });
    EXPECT_EQ(quad.at(5, 5), 0xFFFF0000u);
    EXPECT_EQ(quad.at(25, 5), 0xFF000000u);

    // An image shadow without blur is the image's alpha in the shadow colour.
    BufferedNativeImageDataImpl* image = BufferedNativeImageDataImpl::create(2, 1);
    auto* pixels = reinterpret_cast<uint32_t*>(image->data());
    pixels[0] = 0xFFFFFFFF;
    pixels[1] = 0x00000000;
    TestCanvas picture(20, 10);
    setShadow(*picture.canvas, 0, 10, 0, Color(0, 255, 0, 128));
    // The two source pixels become 2 x 2 squares: columns 0 and 1 opaque, 2 and 3 transparent.
    // Shifted by 10, the shadow must fill column 11 and leave 13 empty.
    picture.canvas->drawImage(image, FloatRect { 0, 0, 4, 2 }, FilterNearest);
    EXPECT_EQ(picture.at(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(picture.at(3, 1), 0u);
    EXPECT_NEAR(static_cast<int>(alphaOf(picture.at(11, 1))), 128, 1);
    // Full green at alpha 128 is stored premultiplied, so the green byte is also about 128.
    EXPECT_NEAR(static_cast<int>((picture.at(11, 1) >> 8) & 0xFF), 128, 1);
    EXPECT_EQ(picture.at(13, 1), 0u);
    image->releaseResources();
}

} // namespace
