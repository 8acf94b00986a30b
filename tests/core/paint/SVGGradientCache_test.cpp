// Gradient fills of SVG shapes through the document's native-gradient
// cache: shapes of one gradient, size and placement share one rendered
// image, a repaint renders nothing again, and a rotated shape (whose
// gradient an image cannot hold) is drawn directly, with the same colours.
#include "core/layout/LayoutTestSupport.h"
#include "platform/canvas/CanvasTestSupport.h"

#include "core/dom/Element.h"
#include "core/layout/svg/FrameSVGSVGBox.h"
#include "core/paint/NativeGradientCache.h"
#include "platform/canvas/Canvas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace Quendril;

namespace {

// Loads small SVG documents, paints the svg box straight onto a test canvas, then checks both the
// number of cached gradients and the painted pixels. Layout done by load() must come first, since
// paintSVG() takes the frame of the element with id "s".
class SVGGradientCacheTest : public LayoutTest::LayoutFixture {
protected:
    void paintSVG(VexaTest::TestCanvas& target)
    {
        auto* svg = static_cast<FrameSVGSVGBox*>(byId("s")->frame());
        ASSERT_NE(svg, nullptr);
        svg->paintReplaced(*target.canvas);
    }
    size_t cached() { return document()->nativeGradientCache()->size(); }
};

// With no x1 or x2 given, the ramp runs left to right across the box of the shape it fills, so
// shape width matters.
const char* const kStops = "<linearGradient id=g><stop offset=0 stop-color='rgb(255,0,0)' />"
                           "<stop offset=1 stop-color='rgb(0,0,255)' /></linearGradient>";

TEST_F(SVGGradientCacheTest, ShapesShareOneRenderedGradient)
{
    load(std::string("<body style='margin:0'><svg id=s width=200 height=100>") + kStops
        + "<rect width=100 height=10 fill='url(#g)' /><rect y=20 width=100 height=10 fill='url(#g)' />"
          "<rect y=40 width=50 height=10 fill='url(#g)' /></svg>");
    VexaTest::TestCanvas target(200, 100);
    paintSVG(target);
    // Three shapes give two entries: both 100 x 10 rects match although their y differs, while the
    // 50 wide one does not.
    EXPECT_EQ(cached(), 2u) << "the two rects of one size share an image; the narrower one has its own";
    paintSVG(target);
    EXPECT_EQ(cached(), 2u) << "a repaint renders nothing again";
    // Row 25 lies in the second rect, so this also checks that the shared image lands at that
    // shape's own place. Pixel 98 has its centre at 98.5%, giving blue near 251, hence the margin
    // down to 240.
    uint32_t left = target.at(1, 25), right = target.at(98, 25);
    EXPECT_GT((left >> 16) & 255, 240u) << std::hex << left;
    EXPECT_GT(right & 255, 240u) << std::hex << right;
}

TEST_F(SVGGradientCacheTest, RotatedAndRepeatingGradientsAreDrawnDirectly)
{
    const char* cases[] = {
        "<rect width=100 height=10 fill='url(#g)' transform='rotate(90 50 50)' />",
        "<linearGradient id=r href='#g' spreadMethod=repeat x2=0.5><stop offset=0 stop-color=red /></linearGradient>"
        "<rect width=100 height=10 fill='url(#r)' />",
    };
    for (const char* content : cases) {
        load(std::string("<body style='margin:0'><svg id=s width=200 height=100>") + kStops + content + "</svg>");
        VexaTest::TestCanvas target(200, 100);
        paintSVG(target);
        EXPECT_EQ(cached(), 0u) << content;
    }
    // An empty cache would also result from painting nothing, so the rotated shape is painted
    // again and its pixels read.
    load(std::string("<body style='margin:0'><svg id=s width=200 height=100>") + kStops
        + "<rect width=100 height=10 fill='url(#g)' transform='rotate(90 50 50)' /></svg>");
    VexaTest::TestCanvas target(200, 100);
    paintSVG(target);
    // Rotated about (50, 50): the ramp now runs down x = 90..100.
    EXPECT_GT((target.at(95, 1) >> 16) & 255, 240u);
    // The rotation sends (x, y) to (100 - y, x), so the blue end at (98, 5) lands on (95, 98).
    EXPECT_GT(target.at(95, 98) & 255, 240u);
}

} // namespace
