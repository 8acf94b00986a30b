// Incremental painting: after a change made through the DOM the view
// repaints only what the change touched, and what it shows then equals a
// full painting of the final state.
#include "BlankPageFixture.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/layout/FrameDocument.h"
#include "core/page/BrowsingContext.h"
#include "core/paint/LayoutRepaintTracker.h"

#include <functional>
#include <string>
#include <vector>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

class PaintDamageTest : public VexaTest::BlankPageFixture {
};

// Boxes of every kind the damage walk meets: plain blocks, an absolutely
// positioned box, stacking contexts of z-index -1 and 2 and with opacity,
// a box and a line inside a clipping scroller, a float and a line of text.
const char* const kPage = "<div id=abs style='position:absolute;left:200px;top:10px;width:50px;height:40px;background:red'></div>"
                          "<div id=block style='margin:20px 0 0 20px;width:60px;height:30px;background:blue'></div>"
                          "<div id=low style='position:relative;z-index:-1;left:30px;width:40px;height:40px;background:lime'></div>"
                          "<div id=high style='position:relative;z-index:2;top:-30px;width:40px;height:40px;background:navy'>"
                          "<div id=highText style='margin-left:12px;color:yellow'>x</div></div>"
                          "<div id=scroller style='overflow:hidden;width:100px;height:50px'>"
                          "<div style='width:300px;height:25px;background:olive'></div>"
                          "<div id=inner style='width:300px;height:25px;background:teal'></div>"
                          "<div style='width:300px;height:100px;background:maroon'></div>"
                          "<div style='width:300px;color:white'>in <b id=scrolledBold>the</b> scroller</div></div>"
                          "<div id=float style='float:right;width:30px;height:30px;background:purple'></div>"
                          "<p id=text style='margin:0;color:black'>Some <span id=span style='color:red'>words</span> here</p>"
                          "<div id=shadowed style='position:absolute;left:260px;top:150px;width:20px;height:20px;background:gray;"
                          "box-shadow:12px 12px 6px black;outline:3px solid orange'></div>";

TEST_F(PaintDamageTest, IncrementalPaintingEqualsAFullPaintingOfTheFinalState)
{
    struct Case {
        const char* name;
        std::function<void(Document*)> change;
        // Less than the whole view is repainted (a group whose opacity
        // changed repaints everything).
        bool partial = true;
    };
    auto style = [this](const char* id, const char* value) {
        return [this, id, value](Document* document) { byId(document, id)->setAttribute("style", String::fromUTF8(value)); };
    };
    const std::vector<Case> cases = {
        { "colour", style("block", "margin:20px 0 0 20px;width:60px;height:30px;background:green") },
        { "move", style("block", "margin:40px 0 0 90px;width:60px;height:30px;background:blue") },
        { "grow", style("abs", "position:absolute;left:200px;top:10px;width:90px;height:90px;background:red") },
        { "opacity", style("high", "position:relative;z-index:2;top:-30px;width:40px;height:40px;background:navy;opacity:0.5"), false },
        { "z-index", style("high", "position:relative;z-index:-2;top:-30px;width:40px;height:40px;background:navy") },
        { "new stacking context moved",
            style("block", "position:relative;z-index:1;left:100px;margin:20px 0 0 20px;width:60px;height:30px;background:blue") },
        { "new stacking context by opacity", style("block", "margin:60px 0 0 120px;width:60px;height:30px;background:blue;opacity:0.5"), false },
        { "hidden", style("low", "position:relative;z-index:-1;left:30px;width:40px;height:40px;background:lime;visibility:hidden") },
        { "text colour", style("span", "color:blue") },
        { "remove", [this](Document* document) { Element* gone = byId(document, "float"); gone->parentNode()->removeChild(gone); } },
        { "add",
            [](Document* document) {
                Element* box = document->createElement(String::fromASCII("div"));
                box->setAttribute("style", String::fromASCII("position:absolute;left:150px;top:150px;width:20px;height:20px;background:fuchsia"));
                document->body()->appendChild(box);
            } },
        { "scroll", [this](Document* document) { byId(document, "scroller")->setScrollOffsets(30, 20); } },
        // The lines of a scrolled box move with its scroll offset.
        { "text in a scrolled box",
            [this](Document* document) {
                byId(document, "scroller")->setScrollOffsets(10, 140);
                byId(document, "scrolledBold")->firstChild()->setTextContent(String::fromUTF8("THE"));
            } },
        { "text", [this](Document* document) { byId(document, "span")->firstChild()->setTextContent(String::fromUTF8("WORDS")); } },
        // The text's damage reaches past its advance by a fraction of a
        // pixel: the pixels at the damage's edge are repainted whole.
        { "text line removed from a stacking context",
            [this](Document* document) {
                Element* gone = byId(document, "highText");
                gone->parentNode()->removeChild(gone);
            } },
        // What a box paints outside its border box is repainted when it
        // goes or comes.
        { "shadow and outline gone", style("shadowed", "position:absolute;left:260px;top:150px;width:20px;height:20px;background:gray") },
        { "shadow added", style("block", "margin:20px 0 0 20px;width:60px;height:30px;background:blue;box-shadow:-15px 20px 8px 4px green") },
        // The root background covers the whole view, below the content's
        // bottom too, whichever element it comes from.
        { "body background",
            [](Document* document) { document->body()->setAttribute("style", String::fromASCII("margin:0;background:black")); }, false },
        { "html background",
            [](Document* document) { document->documentElement()->setAttribute("style", String::fromASCII("background:navy")); }, false },
        { "new body with a background",
            [](Document* document) {
                Element* body = document->createElement(String::fromASCII("body"));
                body->setAttribute("style", String::fromASCII("margin:0;background:maroon"));
                body->setInnerHTML(String::fromASCII("<div style='height:20px;background:white'></div>"));
                document->documentElement()->replaceChild(body, document->body());
            },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> incremental;
        RenderOutcome full, after;
        bool asked = false;
        onEngineThread([&] {
            giveTarget();
            Document* document = showPage(kPage);
            full = renderNow();
            c.change(document);
            // The change itself asks for a rendering.
            asked = view->needsRendering();
            after = renderNow();
            incremental = pixels;
            pixels.assign(pixels.size(), kUntouched);
            view->setNeedsFullRepainting();
            renderNow();
        });
        EXPECT_EQ(full.updatedWidth, int32_t(kWidth * 64));
        EXPECT_TRUE(asked);
        ASSERT_TRUE(after.rendered);
        if (c.partial) {
            EXPECT_LT(int64_t(after.updatedWidth) * after.updatedHeight, int64_t(kWidth * 64) * (kHeight * 64));
        }
        size_t differing = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            differing += incremental[i] != pixels[i];
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(PaintDamageTest, AColourChangeRepaintsTheBoxGrownByOnePixel)
{
    RenderOutcome outcome;
    LayoutRect full;
    LayoutRect damage;
    onEngineThread([&] {
        giveTarget();
        Document* document = showPage("<div id=box style='margin:20px 0 0 30px;width:60px;height:40px;background:blue'></div>");
        renderNow();
        full = damageOf(view->damage(), 0);
        byId(document, "box")->setAttribute("style", String::fromASCII("margin:20px 0 0 30px;width:60px;height:40px;background:red"));
        outcome = renderNow();
        damage = damageOf(view->damage(), 0);
    });
    // A full repaint covers the viewport and one pixel around it.
    EXPECT_EQ(full, (LayoutRect { LayoutUnit::fromInt(-1), LayoutUnit::fromInt(-1), LayoutUnit::fromInt(kWidth + 2),
                         LayoutUnit::fromInt(kHeight + 2) }));
    EXPECT_EQ(damage, (LayoutRect { LayoutUnit::fromInt(29), LayoutUnit::fromInt(19), LayoutUnit::fromInt(62), LayoutUnit::fromInt(42) }));
    EXPECT_EQ(outcome.updatedX, 29 * 64);
    EXPECT_EQ(outcome.updatedWidth, 62 * 64);
    EXPECT_EQ(countPixels(0xFFFF0000u), 60u * 40u);
}

TEST_F(PaintDamageTest, ATextChangeThatKeepsItsWidthRepaintsTheText)
{
    RenderOutcome outcome;
    std::vector<uint32_t> incremental;
    onEngineThread([&] {
        giveTarget();
        // Digits share one advance: the line keeps its geometry.
        Document* document = showPage("<p id=text style='margin:0'>Box 7</p>");
        renderNow();
        byId(document, "text")->firstChild()->setTextContent(String::fromUTF8("Box 8"));
        outcome = renderNow();
        incremental = pixels;
        view->setNeedsFullRepainting();
        renderNow();
    });
    EXPECT_TRUE(outcome.rendered);
    EXPECT_GT(outcome.updatedWidth, 0);
    EXPECT_EQ(incremental, pixels);
}

// The lines of each block are matched with the block's lines of the layout
// before, wherever the block now stands among the others.
TEST_F(PaintDamageTest, AmongManyParagraphsOnlyTheChangedLinesAreRepainted)
{
    struct Case {
        const char* name;
        const char* id;
        // Removed, or its text changed to one of the same width.
        bool remove;
        // The most rows the repainted area may span.
        int32_t rows;
    };
    const Case cases[] = {
        { "text of the fifth", "p5", false, 24 },
        { "text of the last", "p8", false, 24 },
        { "second removed", "p2", true, 200 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderOutcome outcome;
        std::vector<uint32_t> incremental;
        onEngineThread([&] {
            giveTarget();
            std::string page;
            for (int i = 1; i <= 8; ++i)
                page += "<p id=p" + std::to_string(i) + " style='margin:0'>Box " + std::to_string(i) + " <b>bold</b></p>";
            Document* document = showPage(page.c_str());
            renderNow();
            Element* target = byId(document, c.id);
            if (c.remove)
                target->parentNode()->removeChild(target);
            else
                target->firstChild()->setTextContent(String::fromUTF8("Box 0 "));
            outcome = renderNow();
            incremental = pixels;
            view->setNeedsFullRepainting();
            renderNow();
        });
        EXPECT_TRUE(outcome.rendered);
        EXPECT_GT(outcome.updatedHeight, 0);
        EXPECT_LE(outcome.updatedHeight, c.rows * 64);
        EXPECT_EQ(incremental, pixels);
    }
}

// A frame tree too large to track repaints the whole view after a change
// (its box moved off a place the tracker never recorded); once it is small
// again, the layout after the one that shrank it is tracked as before.
TEST_F(PaintDamageTest, APageTooLargeToTrackRepaintsTheWholeViewUntilItShrinks)
{
    const std::string moved = "position:absolute;left:200px;top:60px;width:60px;height:30px;background:blue";
    const std::string start = "position:absolute;left:20px;top:20px;width:60px;height:30px;background:blue";
    std::vector<RenderOutcome> outcomes;
    std::vector<uint32_t> incremental;
    std::vector<uint32_t> fullAfterMove;
    onEngineThread([&] {
        giveTarget();
        std::string page = "<div id=box style='" + start + "'></div><div id=many style='height:10px;overflow:hidden'>";
        for (size_t i = 0; i <= LayoutRepaintTracker::maximumTrackedFrames; ++i)
            page += "<div></div>";
        page += "</div>";
        Document* document = showPage(page.c_str());
        renderNow();
        Element* box = byId(document, "box");
        box->setAttribute("style", String::fromUTF8(moved.c_str()));
        outcomes.push_back(renderNow());
        incremental = pixels;
        pixels.assign(pixels.size(), kUntouched);
        view->setNeedsFullRepainting();
        renderNow();
        fullAfterMove = pixels;
        Element* many = byId(document, "many");
        many->parentNode()->removeChild(many);
        outcomes.push_back(renderNow());
        box->setAttribute("style", String::fromUTF8(start.c_str()));
        outcomes.push_back(renderNow());
    });
    ASSERT_EQ(outcomes.size(), 3u);
    const int64_t wholeView = int64_t(kWidth * 64) * (kHeight * 64);
    EXPECT_EQ(outcomes[0].updatedWidth, int32_t(kWidth * 64));
    EXPECT_EQ(outcomes[0].updatedHeight, int32_t(kHeight * 64));
    EXPECT_EQ(incremental, fullAfterMove);
    // The layout that shrank the tree had no records to compare with.
    EXPECT_EQ(int64_t(outcomes[1].updatedWidth) * outcomes[1].updatedHeight, wholeView);
    EXPECT_TRUE(outcomes[2].rendered);
    EXPECT_LT(int64_t(outcomes[2].updatedWidth) * outcomes[2].updatedHeight, wholeView);
}

TEST_F(PaintDamageTest, NothingChangedRepaintsNothing)
{
    RenderOutcome outcome;
    onEngineThread([&] {
        giveTarget();
        // The translucent group keeps its fractional opacity between
        // renderings, so it does not count as changed either.
        Document* document = showPage("<div id=box style='width:60px;height:40px;background:blue'></div>"
                                      "<div style='width:60px;height:40px;background:red;opacity:0.3'></div>");
        renderNow();
        // The same value again: layout runs, nothing moves.
        byId(document, "box")->setAttribute("style", String::fromASCII("width:60px;height:40px;background:blue"));
        outcome = renderNow();
    });
    EXPECT_FALSE(outcome.rendered);
    EXPECT_EQ(outcome.updatedWidth, 0);
}

TEST_F(PaintDamageTest, AScrolledPageMovesItsContentButNotItsFixedBoxes)
{
    onEngineThread([&] {
        giveTarget();
        Document* document = showPage("<div style='height:100px;background:red'></div>"
                                      "<div style='height:100px;background:lime'></div>"
                                      "<div style='position:fixed;left:100px;top:10px;width:20px;height:20px;background:blue'></div>"
                                      "<div style='height:2000px'></div>");
        renderNow();
        auto* frame = static_cast<FrameDocument*>(document->frame());
        frame->setScrollPosition(LayoutUnit(), LayoutUnit::fromInt(100));
        view->setNeedsFullRepainting();
        renderNow();
    });
    auto at = [this](uint32_t x, uint32_t y) { return pixels[y * kWidth + x]; };
    EXPECT_EQ(at(5, 5), 0xFF00FF00u);
    EXPECT_EQ(at(5, 150), 0xFFFFFFFFu);
    EXPECT_EQ(at(105, 15), 0xFF0000FFu);
}

} // namespace
