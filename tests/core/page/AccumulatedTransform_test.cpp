// The accumulated transforms of a box in their four modes (to the view, to
// the nearest composited layer's owner, to the document frame, to the layer
// above the box) and the absolute overflow rectangle built on mode 0.
#include "BlankPageFixture.h"
#include "support/LogCapture.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/layout/FrameBox.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/paint/BoxPainting.h"

#include <cmath>
#include <functional>
#include <string>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

// Adds lookup of an element's box and page scrolling to the blank page fixture.
class AccumulatedTransformTest : public VexaTest::BlankPageFixture {
public:
    using BlankPageFixture::byId;

    // Returns null when the id is unknown, the element has no frame or the frame is not a box, so
    // callers assert on the result before using it.
    FrameBox* boxOf(Document* document, const char* id)
    {
        Element* element = byId(document, id);
        Frame* frame = element ? element->frame() : nullptr;
        return frame && frame->isFrameBox() ? static_cast<FrameBox*>(frame) : nullptr;
    }
    void scrollPage(Document* document, int y)
    {
        // Uses the document's frame without a null check, so the page has to be rendered before
        // this is called. The horizontal position is set to zero.
        static_cast<FrameDocument*>(document->frame())->setScrollPosition(LayoutUnit(), LayoutUnit::fromInt(y));
    }
};

// Turns a mapped point into text such as "35,100", which makes a failed comparison easy to read.
std::string mapped(const SkMatrix& matrix, float x, float y)
{
    SkPoint point = matrix.mapXY(x, y);
    auto text = [](float v) {
        // Two decimals are kept, so float noise from a rotation, say 174.99999, still compares
        // equal to 175.
        float rounded = std::round(v * 100) / 100;
        std::string out = std::to_string(rounded);
        // std::to_string writes six decimals, so 100 starts as "100.000000", loses its zeros down
        // to "100." and then its point. The zeros before the point are protected by the point
        // itself.
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.')
            out.pop_back();
        // A tiny negative value rounds to minus zero, which is made equal to plain zero here.
        return out == "-0" ? std::string("0") : out;
    };
    return text(point.fX) + "," + text(point.fY);
}

// Maps two points of a box through all four modes, with scrolling, positioning, a rotation and a
// composited layer in between.
TEST_F(AccumulatedTransformTest, FourModesOverScrollingPositioningTransformsAndLayers)
{
    struct Case {
        const char* name;
        const char* page;
        bool composite;
        // Applied after the first render; null when the case has nothing to scroll.
        std::function<void(AccumulatedTransformTest&, Document*)> change;
        const char* id;
        // Where the box's (0, 0) and (10, 0) land in modes 0 to 3.
        const char* origin[4];
        // A second point shows direction and scale, which the origin alone cannot: under the
        // rotation, ten pixels to the right become ten pixels down.
        const char* tenRight[4];
    };
    // Scrolled box: 20 margin plus 50 above it less 100 scrolled is -30. Absolute box: 10 plus 7
    // is 17, as the scroller is not its containing block. Rotation: the parent's centre is
    // (150,25), the corner (100,0) lies (-50,-25) from it, turns to (25,-50) and lands on
    // (175,-25). Composited page: 400 less 300 scrolled is 100 in the view, but 400 to the
    // document.
    const Case cases[] = {
        { "box in a scrolled overflow:auto box",
            "<div id=s style='overflow:auto;width:100px;height:100px;margin-top:20px'><div style='height:50px'></div>"
            "<div id=b style='height:20px'></div><div style='height:400px'></div></div>",
            false, [](AccumulatedTransformTest& t, Document* d) { t.byId(d, "s")->setScrollOffsets(0, 100); }, "b",
            { "0,-30", "0,-30", "0,-30", "0,-30" }, { "10,-30", "10,-30", "10,-30", "10,-30" } },
        { "fixed box on a scrolled page",
            "<div id=b style='position:fixed;left:10px;top:20px;width:5px;height:5px'></div><div style='height:2000px'></div>",
            false, [](AccumulatedTransformTest& t, Document* d) { t.scrollPage(d, 300); }, "b",
            { "10,20", "10,20", "10,20", "10,20" }, { "20,20", "20,20", "20,20", "20,20" } },
        { "absolute box whose containing block is outside a scrolled static box",
            "<div style='position:relative;margin-top:10px'><div id=s style='overflow:auto;height:100px'>"
            "<div id=b style='position:absolute;left:5px;top:7px;width:5px;height:5px'></div><div style='height:500px'></div></div></div>",
            false, [](AccumulatedTransformTest& t, Document* d) { t.byId(d, "s")->setScrollOffsets(0, 50); }, "b",
            { "5,17", "5,17", "5,17", "5,17" }, { "15,17", "15,17", "15,17", "15,17" } },
        { "parent rotated 90 degrees about its centre",
            "<div style='margin-left:100px;width:100px;height:50px;transform:rotate(90deg)'><div id=b style='width:10px;height:10px'></div></div>",
            false, nullptr, "b", { "175,-25", "175,-25", "175,-25", "175,-25" },
            { "175,-15", "175,-15", "175,-15", "175,-15" } },
        // The page scrolls; the layer's box is composited, so modes 1 and 3
        // stop at it; mode 2 stops at the document frame (no page scroll).
        { "box in a composited layer on a scrolled page",
            "<div id=l style='will-change:transform;position:relative;left:30px;top:400px;width:100px;height:100px'>"
            "<div id=b style='margin-left:5px;width:10px;height:10px'></div></div><div style='height:2000px'></div>",
            true, [](AccumulatedTransformTest& t, Document* d) { t.scrollPage(d, 300); }, "b",
            { "35,100", "5,0", "35,400", "5,0" }, { "45,100", "15,0", "45,400", "15,0" } },
        { "the composited box itself",
            "<div id=l style='will-change:transform;position:relative;left:30px;top:400px;width:100px;height:100px'></div>"
            "<div style='height:2000px'></div>",
            true, [](AccumulatedTransformTest& t, Document* d) { t.scrollPage(d, 300); }, "l",
            { "30,100", "0,0", "30,400", "30,400" }, { "40,100", "10,0", "40,400", "40,400" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string origin[4], tenRight[4];
        onEngineThread([&] {
            giveTarget();
            // Compositing is forced on or off, so whether a box gets a composited layer does not
            // depend on a default.
            view->setCompositeModeSwitch(c.composite ? WebView::CompositeModeSwitch::Always : WebView::CompositeModeSwitch::Never);
            Document* document = showPage(c.page);
            renderNow();
            if (c.change) {
                // Scrolling works on a laid-out page, hence the render before it. The second
                // render brings layout and layers up to date before the transforms are read.
                c.change(*this, document);
                renderNow();
            }
            FrameBox* box = boxOf(document, c.id);
            // A failed assertion leaves the lambda, not the test; the strings then stay empty and
            // the comparisons below fail as well.
            ASSERT_TRUE(box);
            for (int mode = 0; mode < 4; ++mode) {
                SkMatrix matrix = computeAccumulatedTransform(*box, mode);
                origin[mode] = mapped(matrix, 0, 0);
                tenRight[mode] = mapped(matrix, 10, 0);
            }
            // The four entry points are the four modes.
            EXPECT_EQ(mapped(box->accumulatedTransform(), 0, 0), origin[0]);
            EXPECT_EQ(mapped(box->accumulatedPaintTransform(), 0, 0), origin[1]);
            EXPECT_EQ(mapped(box->accumulatedTransformToDocument(), 0, 0), origin[2]);
            EXPECT_EQ(mapped(box->accumulatedTransformToLayer(), 0, 0), origin[3]);
        });
        for (int mode = 0; mode < 4; ++mode) {
            EXPECT_EQ(origin[mode], c.origin[mode]) << "mode " << mode;
            EXPECT_EQ(tenRight[mode], c.tenRight[mode]) << "mode " << mode;
        }
    }
}

// A box made without node or style cannot be asked whether it scrolls. The transform falls back to
// the box's own x and y and logs a warning.
TEST_F(AccumulatedTransformTest, ABoxWithoutStyleWarnsAndGetsItsOwnPosition)
{
    VexaTest::LogCapture capture;
    std::string origin;
    onEngineThread([&] {
        auto* box = new FrameBlockBox(nullptr, nullptr);
        box->setX(LayoutUnit::fromInt(7));
        box->setY(LayoutUnit::fromInt(9));
        origin = mapped(computeAccumulatedTransform(*box, 0), 0, 0);
    });
    EXPECT_EQ(origin, "7,9");
    // One box is walked, so the warning appears once.
    EXPECT_EQ(capture.linesContaining("Wrong frame is used for checking scrollable").size(), 1u);
}

// Checks the rectangle that covers a box with its outline or scrollable overflow, in view
// coordinates and after transforms.
TEST_F(AccumulatedTransformTest, AbsoluteOverflowRectangles)
{
    struct Case {
        const char* name;
        const char* page;
        const char* id;
        LayoutRect expected;
    };
    // Builds a rectangle from whole pixels, so the table can be read in CSS units.
    auto px = [](int x, int y, int w, int h) {
        return LayoutRect { LayoutUnit::fromInt(x), LayoutUnit::fromInt(y), LayoutUnit::fromInt(w), LayoutUnit::fromInt(h) };
    };
    // Outline: 10 less 5 is 5, and 100 plus twice 5 is 110. Scaled: the local span from -5 to 105
    // doubles to -10 to 210, and the offset of 10 moves it to 0 to 220.
    const Case cases[] = {
        { "outline", "<div id=b style='position:absolute;left:10px;top:10px;width:100px;height:100px;outline:5px solid black'></div>", "b",
            px(5, 5, 110, 110) },
        { "outline scaled twice from the corner",
            "<div id=b style='position:absolute;left:10px;top:10px;width:100px;height:100px;outline:5px solid black;"
            "transform:scale(2);transform-origin:0 0'></div>",
            "b", px(0, 0, 220, 220) },
        { "the root: its scrollable overflow", "<div style='width:500px;height:2000px'></div>", nullptr, px(0, 0, 500, 2000) },
        // A singular ancestor: an empty rectangle, never NaN.
        { "under scale(0)", "<div style='transform:scale(0)'><div id=b style='width:50px;height:50px'></div></div>", "b", LayoutRect() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutRect rect;
        onEngineThread([&] {
            giveTarget();
            // No compositing, so no layer boundary comes between the box and the view.
            view->setCompositeModeSwitch(WebView::CompositeModeSwitch::Never);
            Document* document = showPage(c.page);
            renderNow();
            // A null id selects the root element, whose frame is cast without the checks of boxOf.
            FrameBox* box = c.id ? boxOf(document, c.id) : static_cast<FrameBox*>(document->documentElement()->frame());
            ASSERT_TRUE(box);
            rect = box->absoluteOverflowRect();
        });
        // The raw fixed-point values are compared, so a difference smaller than a pixel fails too.
        EXPECT_EQ(rect.x.raw(), c.expected.x.raw());
        EXPECT_EQ(rect.y.raw(), c.expected.y.raw());
        EXPECT_EQ(rect.width.raw(), c.expected.width.raw());
        EXPECT_EQ(rect.height.raw(), c.expected.height.raw());
    }
}

} // namespace
