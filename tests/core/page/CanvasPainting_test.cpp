// A canvas element shows what its 2D context drew, and a change of its
// pixels repaints the canvas's box and nothing else.
#include "BlankPageFixture.h"

#include "core/html/HTMLCanvasElement.h"
#include "core/html/canvas/CanvasRenderingContext2D.h"
#include "core/paint/DamageMap.h"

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

} // namespace
