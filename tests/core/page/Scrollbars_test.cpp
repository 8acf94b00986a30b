// The overlay scroll bars: a scrolled box's thumb and its fade over 500 ms
// on the view's fixed clock, right-to-left and two-bar geometry, the bars
// that never show, the viewport's bars and an iframe's, painted directly
// and composited alike; the thumb of content far taller than its box; an
// iframe's reset ending only its own drags.
#include "BlankPageFixture.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/page/BrowsingContext.h"
#include "core/page/DragScrollState.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "core/paint/ScrollbarPainting.h"
#include "core/paint/StackingContext.h"

#include <string>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

// The tests scroll boxes, the viewport and iframes on white pages, render, and look for the thumb
// as dark pixels in the result. The helpers turn one column or row of pixels into text such as
// "37-62", so an expectation states position, length and absence ("") in one comparison. A pixel
// test sets the fixed clock and the paint mode before showing its page, renders once unscrolled,
// scrolls, and renders again before sampling. Most geometry uses content four times the size of
// its box, which makes the thumb a quarter of its track. The drag test reads no pixels and counts
// what the view still has registered.
class ScrollbarsTest : public VexaTest::BlankPageFixture {
protected:
    // The moment at which the scrolling happens. Later samples are given as milliseconds added to
    // it.
    static constexpr uint64_t kStart = 100000;

    // Takes bits 16 to 23 of the pixel. The thumb is a grey on white, so one channel is enough to
    // measure it. The coordinates are not checked and must lie inside the view.
    uint32_t red(uint32_t x, uint32_t y) const { return (pixels[y * kWidth + x] >> 16) & 255; }
    // The rows of column x whose red channel is below 250, as "first-last"
    // runs separated by commas.
    std::string darkRuns(uint32_t x, uint32_t from, uint32_t to) const
    {
        std::string runs;
        for (uint32_t y = from; y <= to; ++y) {
            // The limit of 250 lets almost white pixels count as background, while a row half
            // covered by the thumb still counts as dark.
            if (red(x, y) >= 250)
                continue;
            uint32_t end = y;
            while (end + 1 <= to && red(x, end + 1) < 250)
                ++end;
            runs += (runs.empty() ? "" : ",") + std::to_string(y) + "-" + std::to_string(end);
            // The loop's own increment then skips the row after the run, which is already known to
            // be light or past the range. A run of one row is written with both ends, as "0-0".
            y = end;
        }
        return runs;
    }
    // The same scan along row y, with the fixed coordinate first and both ends of the range
    // included.
    std::string darkColumns(uint32_t y, uint32_t from, uint32_t to) const
    {
        std::string runs;
        for (uint32_t x = from; x <= to; ++x) {
            if (red(x, y) >= 250)
                continue;
            uint32_t end = x;
            while (end + 1 <= to && red(end + 1, y) < 250)
                ++end;
            runs += (runs.empty() ? "" : ",") + std::to_string(x) + "-" + std::to_string(end);
            x = end;
        }
        return runs;
    }
    // Forces one way of painting, so that the same expectations can be held against both. A test
    // that does not call it leaves the view's own choice in place.
    void usePaintMode(bool composite)
    {
        view->setCompositeModeSwitch(composite ? WebView::CompositeModeSwitch::Always : WebView::CompositeModeSwitch::Never);
    }
};

// The content is 400 px in a 100 px box: the scroll range is 300 and the thumb 100 x 100 / 400 =
// 25 px. Scrolled by 150, half the range, the thumb starts half way down the 75 px left over, at
// 37.5.
const char* const kScrollBox = "<div id=box style='width:100px;height:100px;overflow:auto'><div style='height:400px'></div></div>";

TEST_F(ScrollbarsTest, AScrolledBoxShowsItsThumbAndItFadesOutOverHalfASecond)
{
    for (bool composite : { false, true }) {
        SCOPED_TRACE(composite ? "composite" : "direct");
        struct Sample {
            uint64_t after;
            // Inclusive bounds for the red channel. At full strength it is 255 - 191 x 192/255,
            // about 111; at 250 ms half of that darkening is left, about 183; at 500 ms the page
            // is white again. The margin of one either way allows for rounding.
            uint32_t low, high;
        };
        // 0x40 under opacity fade x 192/255 over white.
        const Sample samples[] = { { 0, 110, 112 }, { 250, 182, 184 }, { 500, 255, 255 } };
        for (const Sample& sample : samples) {
            SCOPED_TRACE(sample.after);
            std::string runs, wide;
            uint32_t lowest = 255, highest = 0;
            onEngineThread([&] {
                giveTarget();
                view->setAnimationTime(kStart);
                usePaintMode(composite);
                Document* document = showPage(kScrollBox);
                renderNow();
                byId(document, "box")->setScrollOffsets(0, 150);
                // A later sample first renders at the moment of the scroll, so the bar has already
                // been shown when the clock moves on. For the sample at 0 the rendering below is
                // that first one.
                if (sample.after)
                    renderNow();
                view->setAnimationTime(kStart + sample.after);
                renderNow();
                // Only rows fully inside the thumb are sampled, leaving out the half-covered rows
                // 37 and 62. Since both the lightest and the darkest pixel must fit the bounds,
                // the block has to be evenly shaded.
                for (uint32_t y = 38; y <= 61; ++y) {
                    for (uint32_t x = 96; x <= 99; ++x) {
                        lowest = std::min(lowest, red(x, y));
                        highest = std::max(highest, red(x, y));
                    }
                }
                // The scans run on to 110, past the box's edge at 100, so a bar painted outside
                // the box would also be caught.
                runs = darkRuns(97, 0, 110);
                wide = darkColumns(50, 0, 110);
            });
            EXPECT_GE(lowest, sample.low);
            EXPECT_LE(highest, sample.high);
            // 37.5 to 62.5: rows 36 and 64 stay white.
            EXPECT_EQ(runs, sample.after < 500 ? "37-62" : "");
            EXPECT_EQ(wide, sample.after < 500 ? "96-99" : "");
        }
    }
}

TEST_F(ScrollbarsTest, BarGeometryAndTheBarsThatNeverShow)
{
    struct Case {
        const char* name;
        const char* page;
        // The offsets to scroll to. A negative scrollX means the box is never scrolled; 0 and 0
        // mean it is scrolled away and back.
        double scrollX, scrollY;
        // Dark runs down column 97 (rows 0-110), across row 97 (columns
        // 0-110) and down column 1.
        const char* column97;
        // Row 97 lies in the strip along the bottom edge where a horizontal bar would be, as
        // column 97 does for a vertical bar at the right and column 1 for one at the left.
        const char* row97;
        const char* column1;
    };
    // In the right-to-left case the 25 px thumb rests at the top of the left edge, giving "0-24"
    // in column 1 and nothing at the right.
    const Case cases[] = {
        { "right to left", "<div id=box style='direction:rtl;width:100px;height:100px;overflow:auto'><div style='height:400px'></div></div>",
            0, 0, "", "", "0-24" },
        // Tracks of 96 px: scrolled to the end, the thumbs end at 95 and
        // leave the corner empty.
        { "both bars", "<div id=box style='width:100px;height:100px;overflow:auto'><div style='width:400px;height:400px'></div></div>",
            300, 300, "71-95", "71-95", "" },
        { "overflow hidden", "<div id=box style='width:100px;height:100px;overflow:hidden'><div style='height:400px'></div></div>",
            0, 150, "", "", "" },
        { "no overflow", "<div id=box style='width:100px;height:100px;overflow:auto'><div style='height:50px'></div></div>",
            0, 0, "", "", "" },
        { "never scrolled", kScrollBox, -1, -1, "", "", "" },
    };
    for (const Case& c : cases) {
        for (bool composite : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (composite ? " composite" : " direct"));
            std::string column97, row97, column1;
            onEngineThread([&] {
                giveTarget();
                view->setAnimationTime(kStart);
                usePaintMode(composite);
                Document* document = showPage(c.page);
                renderNow();
                if (c.scrollX >= 0) {
                    Element* box = byId(document, "box");
                    box->setScrollOffsets(c.scrollX, c.scrollY);
                    // Scrolling back to the start still shows the bars.
                    if (c.scrollX == 0 && c.scrollY == 0) {
                        // The box already stands at 0, so setting 0 alone would move nothing.
                        // Going to 10 first makes the return a real scroll.
                        box->setScrollOffsets(0, 10);
                        box->setScrollOffsets(0, 0);
                    }
                }
                renderNow();
                column97 = darkRuns(97, 0, 110);
                row97 = darkColumns(97, 0, 110);
                column1 = darkRuns(1, 0, 110);
            });
            EXPECT_EQ(column97, c.column97);
            EXPECT_EQ(row97, c.row97);
            EXPECT_EQ(column1, c.column1);
        }
    }
}

TEST_F(ScrollbarsTest, TheViewportShowsItsBarWhenTheDocumentScrolls)
{
    // A page four viewports tall scrolled half way: a quarter-long thumb
    // half way down its track (800x600, 2400 and 900 scaled to the view).
    for (int mode : { 0, 1, 2 }) {
        // The third mode does not touch the switch, so the view itself decides whether to
        // composite, and the result must be the same.
        SCOPED_TRACE(mode == 2 ? "automatic" : mode ? "composite" : "direct");
        std::string column, row;
        uint32_t shade = 0;
        onEngineThread([&] {
            giveTarget();
            view->setAnimationTime(kStart);
            if (mode < 2)
                usePaintMode(mode);
            Document* document = showPage("<div style='height:960px'></div>");
            renderNow();
            // The range is 960 - 240 = 720, so 360 is the middle. The thumb is 240 x 240 / 960 =
            // 60 px long and starts at (240 - 60) / 2 = 90, hence rows 90 to 149.
            static_cast<FrameDocument*>(document->frame())->setScrollPosition(LayoutUnit(), LayoutUnit::fromInt(360));
            renderNow();
            // The frames that follow at the same moment paint the bar over
            // itself no darker.
            renderNow();
            renderNow();
            column = darkRuns(kWidth - 2, 0, kHeight - 1);
            row = darkColumns(120, 0, kWidth - 1);
            shade = red(kWidth - 2, 120);
        });
        // The full-strength shade, as for a scrolled box. A second coat over the first would bring
        // it down to about 76, so the margin of one is enough to catch a bar painted over itself.
        EXPECT_NEAR(static_cast<int>(shade), 111, 1);
        EXPECT_EQ(column, "90-149");
        EXPECT_EQ(row, "316-319");
    }
}

TEST_F(ScrollbarsTest, AnIframeShowsItsViewportBarUnlessScrollingIsNo)
{
    // Scrolled by script: painted with the iframe directly; in composite
    // mode the iframe's document is a layer and its bar is drawn over it,
    // fading as the view's own bar does.
    struct Sample {
        uint64_t after;
        uint32_t low, high;
    };
    const Sample samples[] = { { 0, 110, 112 }, { 250, 182, 184 }, { 500, 255, 255 } };
    for (bool composite : { false, true }) {
        // The empty string stands for an iframe without the scrolling attribute; it is not set to
        // an empty value.
        for (const char* scrolling : { "", "no" }) {
            for (const Sample& sample : samples) {
                SCOPED_TRACE(std::string(composite ? "composite " : "direct ") + scrolling + " " + std::to_string(sample.after));
                std::string column, row;
                uint32_t shade = 0;
                bool layer = false;
                onEngineThread([&] {
                    giveTarget();
                    view->setAnimationTime(kStart);
                    usePaintMode(composite);
                    Document* document = showPage("<div style='height:20px'></div>"
                                                  "<iframe id=f style='display:block;border:0;width:200px;height:100px'></iframe>");
                    auto* frame = static_cast<HTMLIFrameElement*>(byId(document, "f"));
                    if (*scrolling)
                        frame->setAttribute("scrolling", String::fromASCII(scrolling));
                    Document* child = frame->contentDocument();
                    ASSERT_TRUE(child);
                    Element* html = child->documentElement();
                    // The iframe's document may lack a root or a body, so whichever is missing is
                    // created before the content goes in.
                    if (!html) {
                        html = child->createElement(String::fromASCII("html"));
                        child->appendChild(html);
                    }
                    Element* body = child->body();
                    if (!body) {
                        body = child->createElement(String::fromASCII("body"));
                        html->appendChild(body);
                    }
                    // Without margins the document is exactly 400 px tall, which the thumb's
                    // expected length and place depend on.
                    body->setAttribute("style", String::fromASCII("margin:0"));
                    body->setInnerHTML(String::fromASCII("<div style='height:400px'></div>"));
                    renderNow();
                    // 150 is half of the 400 - 100 = 300 px range.
                    child->window()->scrollTo(0, 150);
                    renderNow();
                    if (sample.after) {
                        view->setAnimationTime(kStart + sample.after);
                        renderNow();
                    }
                    // Looks for a composited layer that is the root of a sub-document, to make
                    // sure the composite runs really take that path and the direct ones do not.
                    for (StackingContext* context : view->layers())
                        layer = layer || (context->isSubDocumentRoot() && context->isComposited());
                    column = darkRuns(198, 0, 130);
                    row = darkColumns(70, 0, 210);
                    // Row 70 is the middle of the iframe, which spans 20 to 120, and column 198 is
                    // inside the 4 px bar at its right edge.
                    shade = red(198, 70);
                });
                // 100 of 400: a 25 px thumb half way down the iframe at 20
                // (57.5 to 82.5), along its right edge.
                bool shows = !*scrolling && sample.after < 500;
                EXPECT_EQ(column, shows ? "57-82" : "");
                EXPECT_EQ(row, shows ? "196-199" : "");
                // The shade is compared only while a bar is due. Otherwise the empty runs above
                // already say that the pixels are white.
                if (shows) {
                    EXPECT_GE(shade, sample.low);
                    EXPECT_LE(shade, sample.high);
                }
                // Holds for scrolling=no and after the fade too: whether the iframe gets a layer
                // does not depend on its bar being visible.
                EXPECT_EQ(layer, composite);
            }
        }
    }
}

// Three drags are registered with the view: one on a box of the main page, one on an element in
// the iframe and one on the iframe's window. Resetting the iframe's browsing context must drop the
// last two and keep the first.
TEST_F(ScrollbarsTest, AnIframesResetEndsOnlyItsOwnDrags)
{
    size_t states = 0;
    size_t targets = 0;
    onEngineThread([&] {
        giveTarget();
        std::string page = std::string(kScrollBox) + "<iframe id=f></iframe>";
        Document* document = showPage(page.c_str());
        Document* child = static_cast<HTMLIFrameElement*>(byId(document, "f"))->contentDocument();
        ASSERT_TRUE(child);
        Element* inner = child->createElement(String::fromASCII("div"));
        child->appendChild(inner);
        for (EventTarget* target : { static_cast<EventTarget*>(byId(document, "box")),
                 static_cast<EventTarget*>(inner), static_cast<EventTarget*>(child->window()) }) {
            // The window is the only target here that is not a node, which is why the other branch
            // can name the iframe's window directly. The two nodes are both elements, as the cast
            // requires.
            DragScrollState* state = target->isNode() ? static_cast<Element*>(target)->ensureDragScrollState()
                                                      : child->window()->dragScrollState();
            // The view keeps drag states and drag targets separately, so both are registered and
            // both are counted after the reset.
            view->addActiveDragState(state);
            view->addDragScrollTarget(target);
        }
        child->browsingContext()->reset();
        states = view->activeDragStates().size();
        targets = view->dragScrollTargetCount();
    });
    EXPECT_EQ(states, 1u);
    EXPECT_EQ(targets, 1u);
}

TEST_F(ScrollbarsTest, ContentFarTallerThanItsBoxKeepsAOnePixelThumb)
{
    struct Case {
        const char* name;
        const char* content;
        // The furthest offset is 1000000 - 100 = 999900, and 499950 is its half. A 1 px thumb has
        // 99 px to travel, so half way it covers 49.5 to 50.5 and darkens the two rows 49 and 50.
        double scroll;
        const char* runs;
    };
    // 10^6 px in a 100 px box: the ratio rounds to 0, the thumb keeps one
    // pixel, at the top, half way and at the end of its track.
    const Case cases[] = {
        { "top", "height:1000000px", 0, "0-0" },
        { "middle", "height:1000000px", 499950, "49-50" },
        { "end", "height:1000000px", 999900, "99-99" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string runs;
        FloatRect thumb {};
        onEngineThread([&] {
            giveTarget();
            view->setAnimationTime(kStart);
            std::string page = std::string("<div id=box style='width:100px;height:100px;overflow:auto'><div style='")
                + c.content + "'></div></div>";
            Document* document = showPage(page.c_str());
            renderNow();
            Element* box = byId(document, "box");
            // Moves the box first, so that the case that ends at 0 also scrolls and shows its bar.
            box->setScrollOffsets(0, 20);
            box->setScrollOffsets(0, c.scroll);
            renderNow();
            runs = darkRuns(97, 0, 110);
            // Asks the geometry code directly as well. The box must have been laid out by now,
            // since its frame is dereferenced, and only the vertical rectangle is of interest.
            thumb = scrollbarRects(*static_cast<FrameBlockBox*>(box->frame()), ComputedStyle::OverflowAuto, ComputedStyle::OverflowAuto)
                        .vertical;
        });
        // The pixels alone cannot settle the length, because the middle case darkens two rows with
        // a thumb of one pixel.
        EXPECT_EQ(thumb.height, 1.0f);
        EXPECT_GE(thumb.y, 0.0f);
        // At the end of the track the enlarged thumb must still stop at the box's bottom edge: 99
        // + 1 = 100.
        EXPECT_LE(thumb.y + thumb.height, 100.0f);
        EXPECT_EQ(runs, c.runs);
    }
}

} // namespace
