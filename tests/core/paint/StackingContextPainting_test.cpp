// Stacking contexts in z-order: the lists a parent keeps, the order in which
// a page's contexts paint, opacity groups, clips of positioned boxes, and
// hit testing in the reverse of painting order.
#include "core/layout/LayoutTestSupport.h"
#include "platform/canvas/CanvasTestSupport.h"

#include "core/dom/Element.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/paint/ClippingAncestorChain.h"
#include "core/paint/PaintRecord.h"
#include "core/paint/StackingContext.h"
#include "platform/canvas/Canvas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

// "r,g,b,a" of a premultiplied word.
std::string layerProbeColor(uint32_t word)
{
    char text[32];
    snprintf(text, sizeof text, "%u,%u,%u,%u", (word >> 16) & 255, (word >> 8) & 255, word & 255, word >> 24);
    return text;
}

class StackingContextTest : public LayoutTest::LayoutFixture {
protected:
    FrameBox* rootBox()
    {
        Frame* frame = document()->htmlElement()->frame();
        return frame && frame->isFrameBox() ? static_cast<FrameBox*>(frame) : nullptr;
    }
    StackingContext* buildStackingContexts()
    {
        documentFrame()->establishesStackingContextIfNeedsAndComputingPaintingFlags();
        StackingContext* root = rootBox()->stackingContext();
        StackingContext::updateLayers(root);
        return root;
    }
    void paintPage(VexaTest::TestCanvas& target)
    {
        StackingContext* root = buildStackingContexts();
        ASSERT_NE(root, nullptr);
        Canvas& canvas = *target.canvas;
        PaintRecord record;
        record.rootMatrix = canvas.matrix();
        canvas.save();
        canvas.translate(rootBox()->x(), rootBox()->y());
        root->paint(canvas, record);
        canvas.restore();
        EXPECT_EQ(canvas.stateDepth(), 1u) << "saves and restores are balanced";
    }
    std::string idOf(Frame* frame)
    {
        for (; frame; frame = frame->parent()) {
            Node* node = frame->node();
            if (node && node->nodeType() == Node::ElementNode) {
                String* id = static_cast<Element*>(node)->getAttribute("id");
                return id ? id->toUTF8String() : std::string(static_cast<Element*>(node)->localName()->toUTF8String());
            }
        }
        return "";
    }
};

TEST_F(StackingContextTest, ChildListsAreOrderedByZIndex)
{
    load("<html><body>"
         "<div id=a style='position:relative;z-index:2'></div>"
         "<div id=b style='position:relative'></div>"
         "<div id=c style='position:relative;z-index:-1'></div>"
         "<div id=d style='position:absolute;z-index:2'></div>"
         // z-index without positioning applies to nothing.
         "<div id=e style='opacity:0.5;z-index:7'></div>"
         "</body></html>");
    StackingContext* root = buildStackingContexts();
    ASSERT_NE(root, nullptr);
    std::vector<std::string> lists;
    for (const auto& list : root->zOrderLists()) {
        std::string members = std::to_string(list.zIndex) + ":";
        for (StackingContext* context : list.contexts)
            members += idOf(context->owner());
        lists.push_back(members);
    }
    EXPECT_EQ(lists, (std::vector<std::string> { "-1:c", "0:be", "2:ad" }));
}

TEST_F(StackingContextTest, ContextsPaintInZOrder)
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
        // Negative z-index paints under the parent's in-flow blocks, auto
        // and positive over them, positive last.
        { "<div style='height:100px;background:blue'></div>"
          "<div style='position:absolute;left:0;top:0;width:50px;height:150px;background:red;z-index:-1'></div>"
          "<div style='position:absolute;left:20px;top:0;width:50px;height:50px;background:lime;z-index:2'></div>"
          "<div style='position:absolute;left:40px;top:0;width:50px;height:60px;background:yellow'></div>",
            { { 10, 10, "0,0,255,255" }, { 10, 120, "255,0,0,255" }, { 30, 10, "0,255,0,255" },
                { 80, 10, "255,255,0,255" }, { 60, 55, "255,255,0,255" } } },
        // Within one list the later sibling wins; a relatively positioned
        // box paints over a following static block.
        { "<div style='position:relative;top:10px;height:50px;background:red'></div>"
          "<div style='height:50px;background:blue'></div>",
            { { 5, 55, "255,0,0,255" }, { 5, 70, "0,0,255,255" } } },
        // Positioned descendants of a z-index context stay inside it: the
        // child's z-index 5 does not lift it over a sibling context at 1.
        { "<div style='position:relative;z-index:0;height:40px'>"
          "<div style='position:absolute;z-index:5;width:40px;height:40px;background:red'></div></div>"
          "<div style='position:absolute;z-index:1;left:0;top:0;width:40px;height:40px;background:lime'></div>",
            { { 20, 20, "0,255,0,255" } } },
        // A positioned box escapes the clip of a static ancestor but not of
        // its containing block.
        { "<div style='overflow:hidden;width:20px;height:20px'>"
          "<div style='position:absolute;left:0;top:0;width:60px;height:60px;background:lime'></div></div>"
          "<div style='position:relative;overflow:hidden;width:20px;height:20px;margin-top:80px'>"
          "<div style='position:absolute;left:0;top:0;width:60px;height:60px;background:blue'></div></div>",
            { { 50, 50, "0,255,0,255" }, { 10, 110, "0,0,255,255" }, { 50, 110, "0,0,0,0" } } },
        // A transform moves the context and its content.
        { "<div style='transform:translate(100px,0);width:20px;height:20px;background:lime'></div>",
            { { 110, 10, "0,255,0,255" }, { 10, 10, "0,0,0,0" } } },
        // A singular transform hides the context.
        { "<div style='transform:scale(0);width:20px;height:20px;background:red'></div>", { { 10, 10, "0,0,0,0" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        load(std::string("<html><body style='margin:0'>") + c.markup + "</body></html>");
        VexaTest::TestCanvas target(200, 200);
        paintPage(target);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(layerProbeColor(target.at(probe.x, probe.y)), probe.color) << probe.x << "," << probe.y;
    }
}

TEST_F(StackingContextTest, OpacityPaintsThroughAGroup)
{
    struct Case {
        const char* markup;
        uint32_t alpha;
    };
    const Case cases[] = {
        { "<div style='opacity:0.5;height:50px;background:black'></div>", 128 },
        { "<div style='opacity:0.5'><div style='opacity:0.5;height:50px;background:black'></div></div>", 64 },
        // Overlapping children of one group do not show through each other.
        { "<div style='opacity:0.5;height:50px;background:black'><div style='height:50px;background:black'></div></div>",
            128 },
        { "<div style='opacity:0;height:50px;background:black'></div>", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        load(std::string("<html><body style='margin:0'>") + c.markup + "</body></html>");
        VexaTest::TestCanvas target(100, 100);
        paintPage(target);
        EXPECT_EQ(target.at(10, 10) >> 24, c.alpha);
    }
}

TEST_F(StackingContextTest, TheClippingChainFollowsContainingBlocks)
{
    struct Case {
        const char* markup;
        // Per ancestor id: clips.
        std::vector<std::pair<const char*, bool>> clips;
    };
    const Case cases[] = {
        { "<div id=o style='overflow:hidden'><div id=i style='overflow:hidden'><div id=t></div></div></div>",
            { { "i", true }, { "o", true } } },
        { "<div id=p style='position:relative;overflow:hidden'><div id=s style='overflow:hidden'>"
          "<div id=t style='position:absolute'></div></div></div>",
            { { "s", false }, { "p", true } } },
        { "<div id=p style='position:relative;overflow:hidden'><div id=t style='position:fixed'></div></div>",
            { { "p", false } } },
        { "<div id=p style='transform:translate(1px);overflow:hidden'><div id=t style='position:fixed'></div></div>",
            { { "p", true } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        load(std::string("<html><body>") + c.markup + "</body></html>");
        ClippingAncestorChain chain;
        chain.compute(boxOf("t"));
        for (const auto& expected : c.clips) {
            const ClippingAncestor* entry = chain.find(boxOf(expected.first));
            ASSERT_NE(entry, nullptr) << expected.first;
            EXPECT_EQ(entry->clips, expected.second) << expected.first;
        }
    }
}

TEST_F(StackingContextTest, HitTestingFollowsReversePaintOrder)
{
    struct Probe {
        float x, y;
        const char* element;
    };
    struct Case {
        const char* markup;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // z-index 1 over the parent's content over z-index -1; below all
        // content the html element.
        { "<div id=parent><div id=content style='height:20px'></div>"
          "<div id=under style='position:absolute;z-index:-1;left:0;top:0;width:100px;height:100px'></div>"
          "<div id=over style='position:absolute;z-index:1;left:50px;top:0;width:100px;height:100px'></div></div>",
            { { 60, 5, "over" }, { 10, 5, "content" }, { 10, 60, "under" }, { 300, 300, "html" } } },
        // Within one list the later sibling wins.
        { "<div id=first style='position:absolute;left:0;top:0;width:50px;height:50px'></div>"
          "<div id=second style='position:absolute;left:20px;top:0;width:50px;height:50px'></div>",
            { { 30, 10, "second" }, { 10, 10, "first" } } },
        // A hidden box hides its visible children too.
        { "<div id=hidden style='visibility:hidden;position:relative;z-index:1;height:100px'>"
          "<div id=shown style='visibility:visible;height:50px'></div></div>",
            { { 10, 10, "body" } } },
        // Inline-level boxes on a line, and blocks under them.
        { "<p id=para style='margin:0'><span id=inl style='display:inline-block;width:30px;height:10px'></span></p>"
          "<div id=block style='height:40px'></div>",
            { { 5, 5, "inl" }, { 50, 5, "para" }, { 5, 30, "block" } } },
        // Text gives the element whose box holds it; the line beside it
        // gives the block.
        { "<p id=para style='margin:0'><span id=word>ab</span></p>",
            { { 2, 5, "word" }, { 700, 5, "para" } } },
        // A transform is undone before the test.
        { "<div id=moved style='transform:translate(100px,0);width:20px;height:20px'></div>",
            { { 110, 10, "moved" }, { 10, 10, "body" } } },
    };
    measuresText = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        load(std::string("<!DOCTYPE html><html><body style='margin:0'>") + c.markup + "</body></html>");
        for (const Probe& probe : c.probes) {
            Element* element = document()->elementFromPoint(probe.x, probe.y);
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(idOf(element->frame()), probe.element) << probe.x << "," << probe.y;
        }
    }
}

TEST_F(StackingContextTest, ScrollOffsetsAreClampedToTheContent)
{
    load("<html><body style='margin:0'>"
         "<div id=box style='overflow:scroll;width:200px;height:100px'><div style='width:500px;height:10px'></div></div>"
         "<div style='height:2000px'></div></body></html>");
    auto* box = static_cast<FrameBlockBox*>(boxOf("box"));
    struct Case {
        int requestX, requestY, x, y;
    };
    // Content 500 px wide in a 200 px box allows 300; a negative offset
    // becomes 0; the content fits vertically.
    const Case boxCases[] = { { 100, 0, 100, 0 }, { 400, 50, 300, 0 }, { -50, -5, 0, 0 } };
    for (const Case& c : boxCases) {
        LayoutPoint clamped = clampScrollOffset(*box, { LayoutUnit::fromInt(c.requestX), LayoutUnit::fromInt(c.requestY) });
        EXPECT_EQ(LayoutTest::pixels(clamped.x), c.x) << c.requestX;
        EXPECT_EQ(LayoutTest::pixels(clamped.y), c.y) << c.requestY;
    }
    // The document scrolls over its 2100 px in a 600 px viewport.
    auto* frame = static_cast<FrameDocument*>(documentFrame());
    const Case documentCases[] = { { 0, 100, 0, 100 }, { 50, 5000, 0, 1500 }, { -10, -64, 0, 0 } };
    for (const Case& c : documentCases) {
        frame->setScrollPosition(LayoutUnit::fromInt(c.requestX), LayoutUnit::fromInt(c.requestY));
        EXPECT_EQ(LayoutTest::pixels(frame->scrollPositionX()), c.x) << c.requestX;
        EXPECT_EQ(LayoutTest::pixels(frame->scrollPositionY()), c.y) << c.requestY;
    }
}

TEST_F(StackingContextTest, StoredElementOffsetsAreClampedAfterEachLayout)
{
    load("<html><body style='margin:0'>"
         "<div id=box style='overflow:scroll;width:200px;height:100px'><div id=content style='width:500px;height:300px'></div></div>"
         "</body></html>");
    Element* box = byId("box");
    struct Case {
        double requestX, requestY;
        double x, y;
    };
    // Content 500 x 300 in a 200 x 100 box allows 300 x 200; below zero
    // is zero.
    const Case cases[] = { { 100, 50, 100, 50 }, { 400, 500, 300, 200 }, { -50, -5, 0, 0 } };
    for (const Case& c : cases) {
        box->setScrollOffsets(c.requestX, c.requestY);
        EXPECT_EQ(box->scrollLeft(false), c.x) << c.requestX;
        EXPECT_EQ(box->scrollTop(false), c.y) << c.requestY;
    }
    // Shorter content lowers the stored offset at the next layout.
    box->setScrollOffsets(300, 200);
    byId("content")->setAttribute("style", str("width:250px;height:150px"));
    relayout();
    EXPECT_EQ(box->scrollLeft(false), 50);
    EXPECT_EQ(box->scrollTop(false), 50);
    // Overflow visible drops the stored offsets.
    box->setAttribute("style", str("width:200px;height:100px"));
    relayout();
    EXPECT_EQ(box->scrollLeft(false), 0);
    EXPECT_EQ(box->scrollTop(false), 0);
}

TEST_F(StackingContextTest, ScrolledContentPaintsAndIsHitAtItsScrolledPlace)
{
    // A scroller holding a plain block and a positioned one, and a page
    // scrolled under a fixed box.
    load("<html><body style='margin:0'>"
         "<div id=scroller style='position:relative;overflow:hidden;width:100px;height:100px'>"
         "<div id=top style='height:50px;background:red'></div>"
         "<div id=middle style='height:50px;background:lime'></div>"
         "<div id=placed style='position:absolute;left:0;top:100px;width:100px;height:50px;background:blue'></div>"
         "<div style='height:200px'></div></div>"
         "<div id=fixed style='position:fixed;left:200px;top:10px;width:50px;height:50px;background:yellow'></div>"
         "<div style='height:2000px'></div></body></html>");
    byId("scroller")->setScrollOffsets(0, 50);
    auto* frame = static_cast<FrameDocument*>(documentFrame());
    frame->setScrollPosition(LayoutUnit(), LayoutUnit::fromInt(500));
    struct Probe {
        float x, y;
        const char* element;
    };
    // Points in document coordinates: the fixed box shows at its viewport
    // place, 500 px further down the document.
    const Probe probes[] = { { 10, 10, "middle" }, { 10, 60, "placed" }, { 210, 515, "fixed" }, { 210, 15, "body" } };
    for (const Probe& probe : probes) {
        Element* element = document()->elementFromPoint(probe.x, probe.y);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(idOf(element->frame()), probe.element) << probe.x << "," << probe.y;
    }
    frame->setScrollPosition(LayoutUnit(), LayoutUnit());
    VexaTest::TestCanvas target(300, 200);
    paintPage(target);
    EXPECT_EQ(layerProbeColor(target.at(10, 10)), "0,255,0,255");
    EXPECT_EQ(layerProbeColor(target.at(10, 60)), "0,0,255,255");
    EXPECT_EQ(layerProbeColor(target.at(210, 20)), "255,255,0,255");
}

} // namespace
