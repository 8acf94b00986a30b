// A canvas element shows what its 2D context drew, and a change of its
// pixels repaints the canvas's box and nothing else; a canvas whose box owns
// a layer is composited from its own surface and repaints no tile.
#include "BlankPageFixture.h"

#include "core/html/HTMLCanvasElement.h"
#include "core/html/canvas/CanvasRenderingContext2D.h"
#include "core/layout/FrameBox.h"
#include "core/page/WebView.h"
#include "core/paint/DamageMap.h"
#include "core/paint/LayerTiles.h"
#include "core/paint/StackingContext.h"
#include "platform/canvas/CanvasSurface.h"

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

class CanvasPaintingTest : public VexaTest::BlankPageFixture {
protected:
    uint32_t at(size_t x, size_t y) const { return pixels[y * kWidth + x]; }
};

TEST_F(CanvasPaintingTest, TheCanvasShowsItsPixelsAndRepaintsOnlyItsBox)
{
    uint32_t drawn = 0, blank = 0, cleared = 0;
    LayoutRect damage;
    onEngineThread([&] {
        giveTarget();
        Document* document = showPage("<canvas id=c width=20 height=20 style='position:absolute;left:0;top:0'></canvas>"
                                      "<div style='position:absolute;left:100px;top:100px;width:10px;height:10px;background:blue'></div>");
        auto* canvas = static_cast<HTMLCanvasElement*>(byId(document, "c"));
        auto* context = static_cast<CanvasRenderingContext2D*>(canvas->getContext(String::fromASCII("2d")));
        context->setFillStyle(CanvasStyleValue::fromText(String::fromASCII("#ff0000")));
        context->fillRect(0, 0, 10, 10);
        renderNow();
        drawn = at(5, 5);
        blank = at(15, 15);
        context->clearRect(0, 0, 10, 10);
        renderNow();
        cleared = at(5, 5);
        damage = damageOf(view->damage(), 0);
    });
    EXPECT_EQ(drawn, 0xffff0000u);
    EXPECT_EQ(blank, 0xffffffffu);
    EXPECT_EQ(cleared, 0xffffffffu);
    // The canvas's box grown by one pixel on each side.
    EXPECT_EQ(damage, (LayoutRect { LayoutUnit::fromInt(-1), LayoutUnit::fromInt(-1), LayoutUnit::fromInt(22),
                          LayoutUnit::fromInt(22) }));
}

TEST_F(CanvasPaintingTest, ACanvasWithALayerOfItsOwnIsCompositedFromItsSurface)
{
    uint32_t red = 0, clear = 0, border = 0, tileBorder = 0, tileContent = 0, lime = 0, half = 0;
    uint64_t tilesPainted = 0;
    bool composited = false;
    onEngineThread([&] {
        giveTarget();
        view->setCompositeModeSwitch(WebView::CompositeModeSwitch::Always);
        // 20 x 20 canvas pixels over a 40 x 40 content box inside a 2 px
        // border, at (10, 10).
        Document* document = showPage("<canvas id=c width=20 height=20 style='position:absolute;left:10px;top:10px;"
                                      "width:40px;height:40px;border:2px solid blue;will-change:transform'></canvas>");
        auto* canvas = static_cast<HTMLCanvasElement*>(byId(document, "c"));
        auto* context = static_cast<CanvasRenderingContext2D*>(canvas->getContext(String::fromASCII("2d")));
        context->setFillStyle(CanvasStyleValue::fromText(String::fromASCII("#ff0000")));
        context->fillRect(0, 0, 10, 10);
        context->setFillStyle(CanvasStyleValue::fromText(String::fromASCII("rgba(0, 0, 255, 0.5)")));
        context->fillRect(0, 10, 10, 10);
        renderNow();
        composited = view->compositeMode();
        red = at(20, 20);
        clear = at(40, 40);
        border = at(11, 30);
        half = at(20, 40);
        // The layer's own tile holds the border, not the canvas's pixels.
        auto* box = static_cast<FrameBox*>(canvas->frame());
        StackingContext* layer = box->stackingContext();
        ASSERT_TRUE(layer && layer->isComposited() && layer->tiles() && layer->tiles()->surface(0));
        CanvasSurface* tile = layer->tiles()->surface(0);
        MappedBuffer mapped = tile->mapBuffer(0, 0, tile->pixelWidth(), tile->pixelHeight());
        ASSERT_TRUE(mapped.pixels);
        auto tilePixel = [&](size_t x, size_t y) {
            return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(mapped.pixels) + y * mapped.stride)[x];
        };
        tileBorder = tilePixel(1, 20);
        tileContent = tilePixel(10, 10);
        // Drawing again composites the layer again from the surface.
        uint64_t before = StackingContext::paintedTileCount();
        context->setFillStyle(CanvasStyleValue::fromText(String::fromASCII("#00ff00")));
        context->fillRect(10, 10, 10, 10);
        renderNow();
        tilesPainted = StackingContext::paintedTileCount() - before;
        lime = at(40, 40);
    });
    EXPECT_TRUE(composited);
    EXPECT_EQ(red, 0xffff0000u);
    EXPECT_EQ(clear, 0xffffffffu);
    EXPECT_EQ(border, 0xff0000ffu);
    // Drawn once over the white page: half blue, not blended twice.
    EXPECT_NEAR(static_cast<int>((half >> 16) & 255), 127, 2);
    EXPECT_EQ(half & 255, 255u);
    EXPECT_EQ(tileBorder, 0xff0000ffu);
    EXPECT_EQ(tileContent, 0u);
    EXPECT_EQ(tilesPainted, 0u);
    EXPECT_EQ(lime, 0xff00ff00u);
}

} // namespace
