// What the interaction properties do to a shown page: a box that takes no
// pointer events lets the point through to the box under it, and
// will-change asks for a compositing layer as a 3D transform does.
#include "BlankPageFixture.h"

#include "core/dom/Document.h"
#include "core/layout/Frame.h"

#include <string>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

class InteractionStyleTest : public VexaTest::BlankPageFixture {
protected:
    // A null element and an element without an id both give "no id", so a hit test that finds
    // nothing shows up as a failed comparison and not as a crash.
    static std::string idOf(Element* element)
    {
        String* id = element ? element->getAttribute("id") : nullptr;
        return id ? id->toUTF8String() : "no id";
    }
};

TEST_F(InteractionStyleTest, ABoxWithoutPointerEventsIsHitThrough)
{
    std::string hit, hitWithEvents;
    onEngineThread([&] {
        giveTarget();
        const char* page = "<div id=green style='position:absolute;left:0;top:0;width:100px;height:100px;background:green'></div>"
                           "<div id=over style='position:absolute;left:0;top:0;width:100px;height:100px;pointer-events:none'></div>";
        // Both boxes cover the same square and the second is painted over the first, so the point
        // (50,50) lies in both and only pointer-events decides which one answers.
        Document* document = showPage(page);
        renderNow();
        Element* element = document->elementFromPoint(50, 50);
        hit = idOf(element);
        // Setting the attribute replaces the whole inline style, which is how pointer-events goes
        // away. The rendering after it brings the new style into effect before the second hit
        // test.
        byId(document, "over")->setAttribute("style", String::fromASCII("position:absolute;left:0;top:0;width:100px;height:100px"));
        renderNow();
        element = document->elementFromPoint(50, 50);
        hitWithEvents = idOf(element);
    });
    EXPECT_EQ(hit, "green");
    EXPECT_EQ(hitWithEvents, "over");
}

TEST_F(InteractionStyleTest, WillChangeOfTransformOrOpacityMakesALayerCandidate)
{
    struct Case {
        const char* style;
        bool layer;
    };
    // The last three are near misses: auto asks for nothing, contents and left are hints that need
    // no layer, and a 2D translate is no 3D transform.
    const Case cases[] = {
        { "will-change:transform", true },
        { "will-change:opacity", true },
        { "transform:translateZ(0)", true },
        { "will-change:auto", false },
        { "will-change:contents, left", false },
        { "transform:translate(1px)", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // Starts as the opposite of what is expected. A failed ASSERT_TRUE leaves only the lambda,
        // and the comparison after it then fails as well instead of passing on a leftover value.
        bool layer = !c.layer;
        bool stacking = false;
        onEngineThread([&] {
            giveTarget();
            std::string page = std::string("<div id=box style='width:50px;height:50px;") + c.style + "'></div>";
            Document* document = showPage(page.c_str());
            renderNow();
            Frame* frame = byId(document, "box")->frame();
            ASSERT_TRUE(frame);
            layer = frame->hasFlag(Frame::NeedsCompositingLayer);
            stacking = frame->hasFlag(Frame::EstablishesStackingContext);
        });
        EXPECT_EQ(layer, c.layer);
        // Stacking is checked only together with a layer, because a 2D transform also makes a
        // stacking context while asking for no layer.
        if (c.layer) {
            EXPECT_TRUE(stacking);
        }
    }
}

} // namespace
