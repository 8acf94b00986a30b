// Box decorations painted onto a Cairo canvas: boxes whose geometry is set
// by hand, styles from real CSS, and pixel probes or reviewed images.
#include "core/style/StyleResolverTestSupport.h"
#include "platform/canvas/CanvasTestSupport.h"

#include "core/dom/Element.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/NativeGradientCache.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

// "r,g,b,a" of a premultiplied pixel word, unpremultiplied.
std::string rgba(uint32_t word)
{
    unsigned a = word >> 24, r = (word >> 16) & 255, g = (word >> 8) & 255, b = word & 255;
    if (a && a != 255) {
        r = (r * 255 + a / 2) / a;
        g = (g * 255 + a / 2) / a;
        b = (b * 255 + a / 2) / a;
    }
    char text[32];
    snprintf(text, sizeof text, "%u,%u,%u,%u", r, g, b, a);
    return text;
}

class BoxPaintingTest : public StyleTest::ResolverFixture {
protected:
    void SetUp() override
    {
        ResolverFixture::SetUp();
        html = add(document(), "html");
        body = add(html, "body");
    }

    // A block box for a new div with the inline style, of the border-box
    // size, its borders and padding taken from the style's fixed widths.
    FrameBlockBox* box(const char* style, float width, float height, Element* parent = nullptr)
    {
        Element* element = add(parent ? parent : body, "div", { { "style", style } });
        resolver()->resolveDOMStyle(document(), true);
        auto* made = new FrameBlockBox(element, nullptr);
        made->setWidth(LayoutUnit::fromFloat(width));
        made->setHeight(LayoutUnit::fromFloat(height));
        ComputedStyle* computed = element->computedStyle();
        LayoutBoxExtent border;
        if (const auto* data = computed->rareRecord<BorderData>(RareDataKind::Border)) {
            LayoutUnit* sides[4] = { &border.top, &border.right, &border.bottom, &border.left };
            for (int i = 0; i < 4; ++i) {
                if (data->sides[i].style() > 1)
                    *sides[i] = LayoutUnit::fromFloat(data->sides[i].width.value());
            }
        }
        made->setBorder(border);
        LayoutBoxExtent padding;
        LayoutUnit* paddings[4] = { &padding.top, &padding.right, &padding.bottom, &padding.left };
        for (int i = 0; i < 4; ++i)
            *paddings[i] = LayoutUnit::fromFloat(computed->paddingSide(i).value());
        made->setPadding(padding);
        return made;
    }

    // Paints the box's decorations with its corner at (x, y).
    static void paint(VexaTest::TestCanvas& target, FrameBox* box, float x = 0, float y = 0)
    {
        target.canvas->save();
        target.canvas->translate(x, y);
        box->paintBackgroundAndBorders(*target.canvas);
        target.canvas->restore();
        EXPECT_EQ(target.canvas->stateDepth(), 1u) << "saves and restores are balanced";
    }

    Element* html { nullptr };
    Element* body { nullptr };
};

TEST_F(BoxPaintingTest, BorderStylesPaintTheirShades)
{
    struct Probe {
        int x, y;
        const char* color;
    };
    struct Case {
        const char* style;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // Inset: the top is darkened (black gives grey 171), the bottom lit
        // (black gives 238).
        { "border: 10px inset black", { { 50, 5, "171,171,171,255" }, { 50, 95, "238,238,238,255" },
                                          { 5, 50, "171,171,171,255" }, { 95, 50, "238,238,238,255" } } },
        { "border: 10px outset black", { { 50, 5, "238,238,238,255" }, { 50, 95, "171,171,171,255" } } },
        // Groove: the outer half of the top is the dark shade.
        { "border-top: 10px groove red", { { 50, 2, "170,0,0,255" }, { 50, 7, "255,0,0,255" } } },
        { "border-top: 10px ridge red", { { 50, 2, "255,0,0,255" }, { 50, 7, "170,0,0,255" } } },
        // Double: two outer thirds, the middle third empty.
        { "border-top: 9px double blue", { { 50, 1, "0,0,255,255" }, { 50, 4, "0,0,0,0" }, { 50, 7, "0,0,255,255" } } },
        { "border: 4px hidden red", { { 50, 1, "0,0,0,0" } } },
        { "border: 4px solid rgba(0, 0, 255, 0)", { { 50, 1, "0,0,0,0" } } },
        // Unequal sides meet on the diagonal from the outer corner to the
        // inner one: top 10 px, left 20 px.
        { "border-top: 10px solid red; border-left: 20px solid blue",
            { { 12, 3, "255,0,0,255" }, { 3, 3, "0,0,255,255" }, { 17, 9, "0,0,255,255" }, { 19, 5, "255,0,0,255" } } },
        // Solid sides of one colour meet without a lighter seam on their
        // shared diagonal, also when another side has no border.
        { "border: 3px solid navy", { { 1, 98, "0,0,128,255" } } },
        { "border: 3px solid navy; border-top-style: none", { { 1, 98, "0,0,128,255" }, { 50, 1, "0,0,0,0" } } },
        // A side without a colour of its own paints in the current colour,
        // square or rounded.
        { "color: lime; border-top: 10px solid", { { 50, 5, "0,255,0,255" } } },
        { "color: lime; border: 10px solid; border-left-color: blue",
            { { 50, 95, "0,255,0,255" }, { 5, 50, "0,0,255,255" } } },
        { "color: lime; border: 10px solid; border-radius: 20px", { { 50, 5, "0,255,0,255" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        VexaTest::TestCanvas target(100, 100);
        paint(target, box(c.style, 100, 100));
        for (const Probe& probe : c.probes)
            EXPECT_EQ(rgba(target.at(probe.x, probe.y)), probe.color) << probe.x << "," << probe.y;
    }
}

TEST_F(BoxPaintingTest, DottedSidesPlaceTheirDotsAlongTheSide)
{
    VexaTest::TestCanvas target(100, 20);
    paint(target, box("border-top: 4px dotted blue", 100, 20));
    // Dot centres on the row through their middle: runs of blue.
    std::vector<int> centres;
    int start = -1;
    for (int x = 0; x <= 100; ++x) {
        bool blue = x < 100 && (target.at(x, 2) >> 24) > 128;
        if (blue && start < 0)
            start = x;
        if (!blue && start >= 0) {
            centres.push_back((start + x - 1) / 2);
            start = -1;
        }
    }
    ASSERT_EQ(centres.size(), 13u);
    for (size_t i = 1; i < centres.size(); ++i)
        EXPECT_NEAR(centres[i] - centres[i - 1], 8, 1) << i;
}

TEST_F(BoxPaintingTest, RadiiAreFittedToTheBox)
{
    // Radii of 50 on a 100 x 50 box become 25: a half-circle at each end.
    VexaTest::TestCanvas target(100, 50);
    paint(target, box("border-radius: 50px; background-color: green", 100, 50));
    EXPECT_EQ(rgba(target.at(1, 25)), "0,128,0,255");
    EXPECT_EQ(rgba(target.at(50, 1)), "0,128,0,255");
    EXPECT_EQ(rgba(target.at(4, 4)), "0,0,0,0");
    EXPECT_EQ(rgba(target.at(95, 45)), "0,0,0,0");
}

TEST_F(BoxPaintingTest, BackgroundColourFollowsVisibilityAndAlpha)
{
    struct Case {
        const char* style;
        const char* centre;
    };
    const Case cases[] = {
        { "background-color: red", "255,0,0,255" },
        { "background-color: rgba(255, 0, 0, 0)", "0,0,0,0" },
        { "background-color: red; visibility: hidden", "0,0,0,0" },
        // The colour fills the clip box of the bottom layer.
        { "background-color: red; padding: 5px; background-clip: content-box", "255,0,0,255" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        VexaTest::TestCanvas target(20, 20);
        paint(target, box(c.style, 20, 20));
        EXPECT_EQ(rgba(target.at(10, 10)), c.centre);
    }
    VexaTest::TestCanvas clipped(20, 20);
    paint(clipped, box("background-color: red; padding: 5px; background-clip: content-box", 20, 20));
    EXPECT_EQ(rgba(clipped.at(2, 2)), "0,0,0,0");
}

TEST_F(BoxPaintingTest, OutlinesRingTheBox)
{
    VexaTest::TestCanvas target(40, 40);
    FrameBlockBox* outlined = box("outline: 2px solid blue; outline-offset: 3px", 20, 20);
    target.canvas->save();
    target.canvas->translate(10, 10);
    outlined->paintOutline(*target.canvas);
    target.canvas->restore();
    // The ring lies 3 to 5 px outside the box.
    EXPECT_EQ(rgba(target.at(6, 20)), "0,0,255,255");
    EXPECT_EQ(rgba(target.at(4, 20)), "0,0,0,0");
    EXPECT_EQ(rgba(target.at(8, 20)), "0,0,0,0");
    EXPECT_EQ(rgba(target.at(20, 20)), "0,0,0,0");

    // Without a colour of its own the outline takes the current colour.
    VexaTest::TestCanvas current(40, 40);
    FrameBlockBox* plain = box("color: lime; outline: 2px solid; outline-offset: 3px", 20, 20);
    current.canvas->save();
    current.canvas->translate(10, 10);
    plain->paintOutline(*current.canvas);
    current.canvas->restore();
    EXPECT_EQ(rgba(current.at(6, 20)), "0,255,0,255");
}

TEST_F(BoxPaintingTest, ShadowsPaintLastFirst)
{
    // The first shadow is on top where both fall.
    VexaTest::TestCanvas target(60, 60);
    paint(target, box("box-shadow: 10px 10px red, 20px 20px blue", 30, 30), 5, 5);
    EXPECT_EQ(rgba(target.at(40, 40)), "255,0,0,255");
    EXPECT_EQ(rgba(target.at(52, 52)), "0,0,255,255");
    // Under the box itself nothing is painted (no background).
    EXPECT_EQ(rgba(target.at(20, 20)), "0,0,0,0");
}

TEST_F(BoxPaintingTest, InsetShadowsLieInsideThePaddingBox)
{
    VexaTest::TestCanvas target(40, 40);
    paint(target, box("box-shadow: inset 5px 5px green; border: 2px solid black", 40, 40));
    EXPECT_EQ(rgba(target.at(4, 20)), "0,128,0,255");
    EXPECT_EQ(rgba(target.at(20, 20)), "0,0,0,0");
    EXPECT_EQ(rgba(target.at(1, 20)), "0,0,0,255");
}

TEST_F(BoxPaintingTest, AGradientTileIsRenderedOnceForEqualBoxes)
{
    // A vertical gradient is rendered one pixel wide, and a second box of
    // the same size reuses the image.
    VexaTest::TestCanvas target(300, 600);
    const char* style = "background-image: linear-gradient(to bottom, red, blue)";
    paint(target, box(style, 300, 300));
    paint(target, box(style, 300, 300), 0, 300);
    NativeGradientCache* cache = document()->nativeGradientCache();
    ASSERT_EQ(cache->size(), 1u);
    NativeImageData* image = cache->cachedNativeGradient(cache->keyInUseOrder(0)).image;
    EXPECT_EQ(image->width(), 1u);
    EXPECT_EQ(image->height(), 300u);
    EXPECT_EQ(rgba(target.at(150, 1)), rgba(target.at(10, 301)));
    EXPECT_GT((target.at(150, 1) >> 16) & 255, 240u);
    EXPECT_GT(target.at(150, 298) & 255, 240u);
}

TEST_F(BoxPaintingTest, CachedGradientImagesStayWithinTheSideLimit)
{
    // A diagonal gradient whose box passes the limit on one side only.
    VexaTest::TestCanvas target(100, 100);
    paint(target, box("background-image: linear-gradient(45deg, red, blue)", 8000, 500));
    NativeGradientCache* cache = document()->nativeGradientCache();
    ASSERT_EQ(cache->size(), 1u);
    NativeImageData* image = cache->cachedNativeGradient(cache->keyInUseOrder(0)).image;
    EXPECT_LE(image->width(), 512u);
    EXPECT_LE(image->height(), 512u);
    EXPECT_EQ(target.at(50, 50) >> 24, 255u);
}

TEST_F(BoxPaintingTest, RepeatedGradientTilesCoverTheArea)
{
    // Tiles of 50 px starting at -10 px still cover the last 10 px.
    VexaTest::TestCanvas target(100, 20);
    paint(target, box("background: linear-gradient(to right, red, red) -10px 0 / 50px 20px", 100, 20));
    for (int x : { 0, 45, 95, 99 })
        EXPECT_EQ(rgba(target.at(x, 10)), "255,0,0,255") << x;
}

TEST_F(BoxPaintingTest, VisualOverflowReachesWhatTheBoxPaints)
{
    struct Case {
        const char* style;
        // How far the rectangle reaches past each side: left, top, right,
        // bottom (px).
        int left, top, right, bottom;
        bool decorated;
    };
    const Case cases[] = {
        { "", 0, 0, 0, 0, false },
        { "outline: 2px solid red; outline-offset: 3px", 5, 5, 5, 5, true },
        { "box-shadow: 10px 0 red", 0, 0, 10, 0, true },
        { "box-shadow: inset 10px 0 red", 0, 0, 0, 0, true },
        { "box-shadow: 10px 0 transparent", 0, 0, 10, 0, false },
        { "border: 0 solid red", 0, 0, 0, 0, false },
        { "background-color: red", 0, 0, 0, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        FrameBlockBox* made = box(c.style, 20, 20);
        LayoutRect rect = visualOverflowRect(*made);
        EXPECT_EQ(-rect.x.toInt(), c.left);
        EXPECT_EQ(-rect.y.toInt(), c.top);
        EXPECT_EQ(rect.maxX().toInt() - 20, c.right);
        EXPECT_EQ(rect.maxY().toInt() - 20, c.bottom);
        EXPECT_EQ(hasVisibleBoxDecorations(*made), c.decorated);
    }
}

TEST_F(BoxPaintingTest, TransformedRectanglesEncloseTheMappedCorners)
{
    LayoutRect rect { LayoutUnit::fromInt(10), LayoutUnit::fromInt(20), LayoutUnit::fromInt(30), LayoutUnit::fromInt(40) };
    // A quarter turn: (x, y) -> (-y, x).
    LayoutRect turned = transformLayoutRect(rect, SkMatrix::MakeAll(0, -1, 0, 1, 0, 0, 0, 0, 1));
    EXPECT_EQ(turned.x.toInt(), -60);
    EXPECT_EQ(turned.y.toInt(), 10);
    EXPECT_EQ(turned.width.toInt(), 40);
    EXPECT_EQ(turned.height.toInt(), 30);
    LayoutRect moved = transformLayoutRect(rect, SkMatrix::MakeTrans(0.5f, 0));
    EXPECT_EQ(moved.x.raw(), rect.x.raw() + 32);
    EXPECT_EQ(moved.width, rect.width);
}

// Peak memory of a child process that paints one case: the guard runs the
// case in a fresh process and exits 0 when its peak stays under the cap.
void runUnderMemoryCap(const std::function<void()>& paintCase, long capMegabytes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            paintCase();
            struct rusage usage {};
            getrusage(RUSAGE_SELF, &usage);
            long peakMegabytes = usage.ru_maxrss / 1024;
            fprintf(stderr, "peak %ld MB\n", peakMegabytes);
            _exit(peakMegabytes < capMegabytes ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(BoxPaintingTest, HugeBoxesPaintOnlyWhatTheClipShows)
{
    // A blurred shadow of a box 10^6 px tall with unequal radii (one image
    // of the whole shape), and 2 px gradient tiles over 20000 px: both
    // stay small and still show inside the canvas.
    runUnderMemoryCap(
        [this] {
            VexaTest::TestCanvas target(200, 200);
            paint(target, box("box-shadow: 0 0 20px 10px black; border-radius: 5px 30px", 150, 1000000), 25, 25);
            if ((target.at(12, 100) >> 24) == 0)
                _exit(2);
            VexaTest::TestCanvas tiles(200, 200);
            paint(tiles, box("background: linear-gradient(red, blue) 0 0 / 2px 2px", 20000, 20000));
            if ((tiles.at(100, 100) >> 24) != 255)
                _exit(3);
        },
        200);
}

TEST_F(BoxPaintingTest, ReviewedImages)
{
    struct Scene {
        const char* name;
        float scale;
    };
    for (const Scene& scene : { Scene { "box-decorations", 1 }, Scene { "box-decorations-scale-2", 2 } }) {
        VexaTest::TestCanvas target(static_cast<int32_t>(240 * scene.scale), static_cast<int32_t>(160 * scene.scale), scene.scale);
        const char* styles[] = {
            "border: 6px dashed red",
            "border: 6px dotted blue",
            "border: 9px double green",
            "border: 8px groove orange",
            "border: 8px ridge orange",
            "border: 8px inset gray",
            "border-width: 4px 8px 12px 16px; border-style: solid; border-color: red green blue purple; border-radius: 12px",
            "background: linear-gradient(45deg, yellow, navy); border-radius: 20px 5px",
            "background: radial-gradient(circle, white, teal); box-shadow: 4px 4px 6px black",
            "box-shadow: inset 3px 3px 5px 2px maroon; border: 2px solid black",
            "background: linear-gradient(to right, red, white) 0 0 / 12px 12px; outline: 2px solid teal",
            "box-shadow: 0 0 8px 2px rgba(0, 0, 128, 0.6); border-radius: 10px; background-color: lightblue",
        };
        int index = 0;
        for (const char* style : styles) {
            SCOPED_TRACE(style);
            FrameBlockBox* decorated = box(style, 44, 36);
            float x = 10.0f + static_cast<float>(index % 4) * 58, y = 10.0f + static_cast<float>(index / 4) * 50;
            paint(target, decorated, x, y);
            target.canvas->save();
            target.canvas->translate(x, y);
            decorated->paintOutline(*target.canvas);
            target.canvas->restore();
            ++index;
        }
        EXPECT_TRUE(VexaTest::matchesExpectedImage(scene.name, target.rendered(), 2));
    }
}

} // namespace
