// Laid-out pages painted the way the view paints them: the stacking pass
// over the frame tree, then the root element's box in its four stages.
#include "core/layout/LayoutTestSupport.h"
#include "platform/canvas/CanvasTestSupport.h"

#include "core/dom/Element.h"
#include "core/paint/PaintCulling.h"
#include "core/paint/PaintRecord.h"
#include "core/paint/StackingContext.h"
#include "core/paint/VisibleRectContext.h"
#include "platform/canvas/Canvas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

// "r,g,b,a" of a premultiplied word (opaque probes only).
std::string stageProbeColor(uint32_t word)
{
    char text[32];
    snprintf(text, sizeof text, "%u,%u,%u,%u", (word >> 16) & 255, (word >> 8) & 255, word & 255, word >> 24);
    return text;
}

class StagePaintingTest : public LayoutTest::LayoutFixture {
protected:
    FrameBox* rootBox()
    {
        Frame* frame = document()->htmlElement()->frame();
        return frame && frame->isFrameBox() ? static_cast<FrameBox*>(frame) : nullptr;
    }
    void computeStackingContexts() { documentFrame()->establishesStackingContextIfNeedsAndComputingPaintingFlags(); }
    void paintPage(VexaTest::TestCanvas& target, const LayoutRect* clip = nullptr)
    {
        computeStackingContexts();
        FrameBox* root = rootBox();
        ASSERT_NE(root, nullptr);
        Canvas& canvas = *target.canvas;
        canvas.save();
        if (clip)
            canvas.clipRect(*clip);
        canvas.translate(root->x(), root->y());
        root->paintBackgroundAndBorders(canvas);
        root->paintContentsInStages(canvas);
        canvas.restore();
        EXPECT_EQ(canvas.stateDepth(), 1u) << "saves and restores are balanced";
    }
    // The page through its root stacking context, child contexts included,
    // as the view paints it.
    void paintContexts(VexaTest::TestCanvas& target, const LayoutRect* clip = nullptr)
    {
        computeStackingContexts();
        FrameBox* root = rootBox();
        ASSERT_NE(root, nullptr);
        StackingContext* context = root->stackingContext();
        ASSERT_NE(context, nullptr);
        StackingContext::updateLayers(context);
        Canvas& canvas = *target.canvas;
        canvas.save();
        PaintRecord record;
        if (clip) {
            canvas.clipRect(*clip);
            record.damageClip = { clip->x.toFloat(), clip->y.toFloat(), clip->width.toFloat(), clip->height.toFloat() };
            record.hasDamageClip = true;
        }
        record.rootMatrix = canvas.matrix();
        canvas.translate(root->x(), root->y());
        context->paint(canvas, record);
        canvas.restore();
        EXPECT_EQ(canvas.stateDepth(), 1u) << "saves and restores are balanced";
    }
    // Paints each page whole, then tile by tile under one culling scope,
    // and expects the same pixels.
    void expectTilesPaintTheWholePage(const std::vector<const char*>& pages, bool throughContexts);
};

TEST_F(StagePaintingTest, BoxesPaintInTheirStages)
{
    struct Probe {
        int x, y;
        const char* color;
    };
    struct Case {
        const char* markup;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // Children paint over their parent, each at its position.
        { "<div style='height:60px;background:blue;border-top:10px solid red'><div style='margin-left:20px;height:20px;background:lime'></div></div>",
            { { 5, 5, "255,0,0,255" }, { 10, 15, "0,0,255,255" }, { 30, 15, "0,255,0,255" }, { 30, 45, "0,0,255,255" } } },
        // Hidden boxes paint nothing; a visible child inside one does.
        { "<div style='visibility:hidden;background:red;border:5px solid red;height:100px'>"
          "<div style='visibility:visible;background:blue;height:50px'></div></div>",
            { { 10, 10, "0,0,255,255" }, { 2, 2, "0,0,0,0" }, { 10, 80, "0,0,0,0" } } },
        // Content is clipped to the padding box of a box that clips.
        { "<div style='overflow:hidden;width:50px;height:50px;border:5px solid green'>"
          "<div style='width:100px;height:100px;background:blue'></div></div>",
            { { 25, 25, "0,0,255,255" }, { 57, 25, "0,128,0,255" }, { 75, 25, "0,0,0,0" } } },
        // A transparent colour paints nothing.
        { "<div style='height:50px;background:rgba(255,0,0,0)'></div>", { { 10, 10, "0,0,0,0" } } },
        // A float paints whole, over what came before it: its own background
        // under its blocks.
        { "<div style='float:left;width:40px;height:40px;background:red'><div style='height:20px;background:lime'></div></div>",
            { { 10, 10, "0,255,0,255" }, { 10, 30, "255,0,0,255" } } },
        // A float among lines paints under all their content, here the
        // background of an inline box it runs into.
        { "<div style='float:left;width:40px;height:40px;margin-right:-40px;background:red'></div>"
          "<span style='padding-left:30px;background:lime'>&nbsp;</span>",
            { { 10, 8, "0,255,0,255" }, { 10, 35, "255,0,0,255" } } },
    };
    measuresText = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        load(std::string("<html><body style='margin:0'>") + c.markup + "</body></html>");
        VexaTest::TestCanvas target(200, 200);
        paintPage(target);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(stageProbeColor(target.at(probe.x, probe.y)), probe.color) << probe.x << "," << probe.y;
    }
}

TEST_F(StagePaintingTest, AStackingContextHangsUnderTheNearestRealOne)
{
    struct Case {
        const char* outer;
        bool underOuter;
    };
    const Case cases[] = {
        // Positioned with z-index auto: a context of its own that groups
        // nothing.
        { "position:relative", false },
        { "position:relative; z-index:0", true },
        { "opacity:0.5", true },
        { "position:relative; overflow:hidden", true },
        // Opacity 1 makes no context at all.
        { "opacity:1", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outer);
        load(std::string("<html><body><div id=outer style='") + c.outer
            + "'><div><div id=inner style='position:relative; z-index:1'></div></div></div></body></html>");
        computeStackingContexts();
        StackingContext* root = rootBox()->stackingContext();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->parent(), nullptr);
        StackingContext* inner = boxOf("inner")->stackingContext();
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->parent(), c.underOuter ? boxOf("outer")->stackingContext() : root);
        EXPECT_EQ(inner->owner(), boxOf("inner"));
    }
}

TEST_F(StagePaintingTest, TheVisibleRectangleHoldsWhatPaints)
{
    struct Case {
        const char* markup;
        LayoutTest::Box expected;
    };
    const Case cases[] = {
        // A child overflowing a box that clips counts only inside the clip.
        { "<div style='overflow:hidden;width:50px;height:50px'><div style='width:100px;height:20px;background:red'></div></div>",
            { 0, 0, 50, 20 } },
        // A hidden box adds nothing, its visible child does.
        { "<div style='visibility:hidden;height:100px;background:red'><div style='visibility:visible;height:20px;background:blue'></div></div>",
            { 0, 0, 800, 20 } },
        { "<div style='opacity:0;height:100px;background:red'><div style='height:20px;background:blue'></div></div>", { 0, 0, 0, 0 } },
        // An outline of 2 px set 3 px off reaches 5 px beyond each side.
        { "<div style='margin:10px;width:50px;height:50px;outline:2px solid red;outline-offset:3px'></div>", { 5, 5, 60, 60 } },
        // A shadow offset 10 px to the right reaches only there.
        { "<div style='width:50px;height:50px;box-shadow:10px 0 black'></div>", { 0, 0, 60, 50 } },
        { "<div style='height:50px'></div>", { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        load(std::string("<html><body style='margin:0'>") + c.markup + "</body></html>");
        computeStackingContexts();
        SkMatrix transform;
        LayoutRect result;
        VisibleRectContext context(1, rootBox()->stackingContext(), &transform, &result);
        rootBox()->computeVisibleRect(context);
        EXPECT_EQ(LayoutTest::pixels(result.x), c.expected.x);
        EXPECT_EQ(LayoutTest::pixels(result.y), c.expected.y);
        EXPECT_EQ(LayoutTest::pixels(result.width), c.expected.width);
        EXPECT_EQ(LayoutTest::pixels(result.height), c.expected.height);
        EXPECT_TRUE(context.openBoxes.empty());
    }
}

} // namespace

// Painted tile by tile with culling, a page shows exactly what one painting
// of the whole page shows: whatever a subtree paints outside its blocks'
// boxes (overflowing text and children, outlines, shadows, floats, inline
// blocks) is inside the reach that decides whether the tile enters it.
TEST_F(StagePaintingTest, TilesWithCullingPaintWhatTheWholePagePaints)
{
    std::vector<const char*> pages = {
        "<div style='height:10px;font-size:12px'>one<br>two<br>three<br>four<br>five<br>six</div>",
        "<div style='height:5px;margin:70px;outline:4px solid red;outline-offset:50px'></div>",
        "<div style='height:10px;width:30px;background:navy;box-shadow:90px 120px 0 blue'></div>",
        "<div style='margin-top:150px'><div style='margin-top:-130px;height:10px;background:green'></div></div>",
        "<div style='height:5px'><div style='float:left;width:30px;height:150px;background:olive'></div></div>",
        "<div style='height:5px'><span style='display:inline-block;width:20px;height:5px'>"
        "<div style='height:120px;background:teal'></div></span></div>",
        "<div style='width:10px;white-space:nowrap;font-size:20px'>a long line that runs out of its box</div>",
        "<div style='height:8px;font-size:14px;text-shadow:60px 90px 0 red'>shadowed</div>",
        "<div style='height:10px'><div style='height:10px'><div style='height:10px;margin-left:150px'>"
        "<span style='border:3px solid maroon;padding:40px'>boxed</span></div></div></div>",
        // Tables, flex and grid boxes are measured through their parts: a
        // cell's overflowing child, collapsed lines half outside the cells,
        // row group and column backgrounds, a flex item and a grid item
        // moved away from their container.
        "<table style='height:10px;border-spacing:0'><tr><td style='height:5px;padding:0'>"
        "<div style='height:5px;margin-top:100px;margin-left:90px;outline:3px solid navy'></div></td></tr></table>",
        "<div style='height:30px'></div><table style='border-collapse:collapse;margin-left:45px'>"
        "<colgroup><col style='background:olive'><col></colgroup><tbody style='background:silver'>"
        "<tr><td style='border-top:30px solid teal;width:10px;height:10px'></td><td style='width:10px'></td></tr>"
        "<tr><td style='border-left:40px solid teal;height:10px'></td><td></td></tr></tbody></table>",
        "<div style='display:flex;height:5px'><div style='margin-left:120px;margin-top:80px;width:20px;"
        "height:40px;background:maroon'></div></div>",
        "<div style='display:grid;grid-template-columns:50px 50px;height:5px'><div style='grid-column:2;"
        "height:150px;background:purple'></div></div>",
    };
    expectTilesPaintTheWholePage(pages, false);
}

// The same through the stacking contexts: a child context placed by its
// offset is culled whole, with what it and the contexts inside it paint.
TEST_F(StagePaintingTest, TilesWithCullingPaintWhatTheWholePagePaintsThroughContexts)
{
    std::vector<const char*> pages = {
        "<h3 style='position:relative;height:5px;margin:0;font-size:12px'>x<span style='position:absolute;"
        "top:60px;left:100px;display:block;width:30px;height:10px;background:red'>a</span></h3>",
        "<div style='position:relative;height:5px'><div style='position:relative;top:120px;left:80px;"
        "height:10px;width:20px;background:blue'><div style='position:absolute;top:40px;width:5px;height:5px;"
        "background:olive'></div></div></div>",
        "<div style='position:relative;overflow:hidden;height:50px;width:50px;background:silver'>"
        "<div style='position:absolute;top:30px;left:30px;width:100px;height:100px;background:purple'></div></div>",
        "<div style='position:relative;z-index:0;height:5px'><div style='position:absolute;z-index:-1;top:150px;"
        "left:150px;width:20px;height:20px;background:green'></div></div>",
        "<div style='position:relative;height:5px'><div style='transform:translate(120px,130px);width:20px;"
        "height:20px;background:red'></div></div>",
        "<div style='position:relative;height:5px;opacity:0.5'><div style='height:5px;outline:3px solid navy;"
        "outline-offset:90px'></div></div>",
        "<p style='height:5px;margin:0;font-size:12px'><span style='position:relative;top:140px;left:60px;"
        "background:lime'>moved</span></p>",
    };
    expectTilesPaintTheWholePage(pages, true);
}

void StagePaintingTest::expectTilesPaintTheWholePage(const std::vector<const char*>& pages, bool throughContexts)
{
    measuresText = true;
    for (const char* markup : pages) {
        SCOPED_TRACE(markup);
        load(std::string("<html><body style='margin:0'>") + markup + "</body></html>");
        auto paint = [&](VexaTest::TestCanvas& target, const LayoutRect* clip) {
            if (throughContexts)
                paintContexts(target, clip);
            else
                paintPage(target, clip);
        };
        VexaTest::TestCanvas whole(200, 200);
        paint(whole, nullptr);
        VexaTest::TestCanvas tiled(200, 200);
        {
            PaintCullScope culling;
            for (int32_t y = 0; y < 200; y += 40) {
                for (int32_t x = 0; x < 200; x += 40) {
                    LayoutRect tile { LayoutUnit::fromInt(x), LayoutUnit::fromInt(y), LayoutUnit::fromInt(40),
                        LayoutUnit::fromInt(40) };
                    paint(tiled, &tile);
                }
            }
        }
        size_t differing = 0, painted = 0;
        for (int32_t y = 0; y < 200; ++y) {
            for (int32_t x = 0; x < 200; ++x) {
                differing += whole.at(x, y) != tiled.at(x, y);
                painted += whole.at(x, y) != 0;
            }
        }
        EXPECT_GT(painted, 0u);
        EXPECT_EQ(differing, 0u);
    }
}
