// What needs a styled page among the element classes: the stop records a
// gradient collects from its stops' computed colours, and the path a path
// element builds from its computed d.
#include "core/layout/LayoutTestSupport.h"

#include "core/svg/SVGGradientElements.h"
#include "core/svg/SVGPathElement.h"
#include "core/svg/SVGStopElement.h"
#include "platform/canvas/Path.h"

using namespace LayoutTest;

namespace {

class SVGStyledElementsTest : public LayoutFixture {
public:
    Element* byId(const char* id) { return document()->getElementById(str(id)); }
};

TEST_F(SVGStyledElementsTest, StopRecordsTakeTheComputedColourAndOpacity)
{
    load("<body><svg><linearGradient id=g>"
         "<stop offset=50% stop-color=red stop-opacity=0.5></stop>"
         "<g><stop offset=0.1 stop-color=blue></stop></g>"
         "<stop offset=1 style='stop-color: rgba(0, 0, 255, 0.2)'></stop></linearGradient></svg>");
    auto* gradient = static_cast<SVGGradientElement*>(byId("g"));
    ASSERT_TRUE(gradient && gradient->isSVGLinearGradientElement());
    GCVector<SVGGradientStop*> stops = gradient->collectGradientStops();
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_FLOAT_EQ(stops[0]->offset, 0.5f);
    EXPECT_EQ(stops[0]->color.red, 255);
    EXPECT_EQ(stops[0]->color.alpha, 127);
    // The colour's own alpha gives way to stop-opacity (1 here).
    EXPECT_EQ(stops[1]->color.blue, 255);
    EXPECT_EQ(stops[1]->color.alpha, 255);
}

TEST_F(SVGStyledElementsTest, ThePathFollowsTheComputedD)
{
    load("<body><svg><path id=p d='M0 0 L10 0 L10 10 Z'></path></svg>");
    auto* path = static_cast<SVGPathElement*>(byId("p"));
    ASSERT_TRUE(path && path->isSVGPathElement());
    EXPECT_FALSE(path->path()->isEmpty());
    FloatRect bounds = path->path()->boundingRect();
    EXPECT_FLOAT_EQ(bounds.width, 10);
    path->setAttribute(str("d"), str("M0 0 L30 0 L30 5 Z"));
    relayout();
    bounds = path->path()->boundingRect();
    EXPECT_FLOAT_EQ(bounds.width, 30);
    path->removeAttribute(str("d"));
    relayout();
    EXPECT_TRUE(path->path()->isEmpty());
}

} // namespace
