/*
 * Drives a real web view and checks what its renderer writes into a host pixel buffer, and when it
 * writes at all. Engine work runs in lambdas passed to onEngineThread, while the test thread
 * waits, sleeps and reads the results, so counters shared by both are atomic. A load or request
 * marks work as due; a frame then comes from the frame pump or from a direct render() call, which
 * asks the pre-rendering hook for a target and reports a RenderOutcome. Pixels are filled with
 * kUntouched first, so a skipped frame can be told from a painted one.
 */
#include "WebViewTestSupport.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/page/BrowsingContext.h"
#include "platform/canvas/Color.h"
#include "platform/canvas/font/FontFaceImplCairo.h"
#include "platform/canvas/font/FontImplCairo.h"
#include "platform/canvas/font/FontSelector.h"
#include "support/LogCapture.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace Quendril;
using VexaTest::LogCapture;
using VexaTest::onEngineThread;
using VexaTest::waitUntil;

namespace {

// loadAndWait is called from the test thread, because it polls and enters the engine thread
// itself. makeBufferedBlankView is the opposite and expects to be on the engine thread already.
class WebViewRenderingTest : public VexaTest::WebViewFixture {
protected:
    // Loads `url` and waits until the load is over: the load event has
    // fired and the rendering it asked for has run. On a loaded machine the
    // load may otherwise still be going on while a test counts renderings.
    void loadAndWait(const char* url)
    {
        onEngineThread([&] { view->loadURL(String::fromUTF8(url)); });
        // A failed ASSERT here leaves only this helper; the calling test is marked as failed but
        // goes on running.
        ASSERT_TRUE(waitUntil([&] {
            bool over = false;
            onEngineThread([&] {
                // Both conditions are needed: a complete document may still have a frame pump
                // scheduled, and a pump id of -1 alone says nothing about the load.
                over = view->mainContext()->document()->readyState() == Document::ReadyStateComplete
                    && view->renderer()->pendingFramePumpId() == uint64_t(-1);
            });
            return over;
        }));
    }
    // On the engine thread, with the engine in `mode`: a second view that
    // paints into the fixture's pixels, showing about:blank.
    WebView* makeBufferedBlankView(int32_t mode)
    {
        // The mode has to be set before the view is made, because the point of the callers is
        // which renderer a new view gets. The engine keeps this mode afterwards.
        engine->setRendererMode(mode);
        // The view goes into slot 2 of the roots, as SetUp uses slots 0 and 1 for the engine and
        // its own view. A later call overwrites the slot, so a caller destroys its view before
        // asking for the next one.
        WebView* other = makeView();
        (*roots)[2] = other;
        // giveTarget() serves only the fixture's own view, so this one needs a hook of its own
        // with the same stride of 320 x 4 = 1280 bytes.
        other->renderer()->setPreRenderingHook(
            [this] { return RenderTarget { pixels.data(), kWidth * 4, kHeight }; });
        other->loadURL(String::fromUTF8("about:blank"));
        return other;
    }
};

TEST_F(WebViewRenderingTest, SoftwareRenderingOfAboutBlankFillsTheViewWithTheBackground)
{
    const Color background = Color::rgba(10, 20, 30, 255);
    RenderOutcome outcome;
    std::atomic<int> hookCalls { 0 };
    HostCallbacksScope callbacks(this);
    onEngineThread([&] {
        giveTarget();
        view->setBackgroundColor(background);
        view->renderer()->setOnRenderedHook([&](const RenderOutcome&) { ++hookCalls; });
        view->loadURL(String::fromUTF8("about:blank"));
        // Rendering in the same engine turn as the load means that the frame pump has had no
        // chance to paint first, so this outcome describes the first frame.
        outcome = view->renderer()->render();
    });
    EXPECT_TRUE(outcome.rendered);
    EXPECT_EQ(outcome.updatedX, 0);
    EXPECT_EQ(outcome.updatedY, 0);
    // The outcome counts 64 units to a pixel: 320 pixels give 20480 and 240 give 15360.
    EXPECT_EQ(outcome.updatedWidth, int32_t(kWidth * 64));
    EXPECT_EQ(outcome.updatedHeight, int32_t(kHeight * 64));
    EXPECT_EQ(outcome.damageWidth, int32_t(kWidth * 64));
    EXPECT_EQ(outcome.damageHeight, int32_t(kHeight * 64));
    EXPECT_EQ(hookCalls.load(), 1);
    // 0xAARRGGBB in native order: blue, green, red, alpha in memory.
    EXPECT_EQ(countPixels(0xFF0A141Eu), pixels.size());

    // Nothing changed since: the next rendering request paints nothing.
    onEngineThread([&] {
        // setNeedsRendering() asks for a frame but invalidates nothing, unlike
        // setNeedsFullRepainting(). With no painting due, render() reports false and the rendered
        // hook stays silent.
        view->setNeedsRendering();
        outcome = view->renderer()->render();
    });
    EXPECT_FALSE(outcome.rendered);
    EXPECT_EQ(hookCalls.load(), 1);
}

TEST_F(WebViewRenderingTest, TheWholeViewIsPaintedAtAnyDevicePixelRatio)
{
    for (float ratio : { 0.5f, 2.0f, 3.0f }) {
        SCOPED_TRACE(ratio);
        // Without this refill the white pixels of the previous ratio would satisfy the count below
        // even if nothing was painted.
        pixels.assign(pixels.size(), kUntouched);
        RenderOutcome outcome;
        onEngineThread([&] {
            giveTarget();
            view->renderer()->setDevicePixelRatio(ratio);
            view->loadURL(String::fromUTF8("about:blank"));
            outcome = view->renderer()->render();
        });
        // The host hears the painted rectangle in device pixels.
        EXPECT_EQ(outcome.updatedWidth, int32_t(kWidth * 64));
        // The expected size is the same for all three ratios, 240 x 64 = 15360, because the ratio
        // must not scale the reported rectangle.
        EXPECT_EQ(outcome.updatedHeight, int32_t(kHeight * 64));
        EXPECT_EQ(countPixels(0xFFFFFFFFu), pixels.size());
    }
}

TEST_F(WebViewRenderingTest, FramePumpRendersOnceForSeveralRequests)
{
    std::atomic<int> rendered { 0 };
    HostCallbacksScope callbacks(this);
    // The value -1 stands for "no pump pending", so it also serves as the starting value here.
    uint64_t pump = uint64_t(-1);
    onEngineThread([&] {
        giveTarget();
        view->renderer()->setOnRenderedHook([&](const RenderOutcome&) { ++rendered; });
        view->loadURL(String::fromUTF8("about:blank"));
        // The load alone has already scheduled a pump. The two requests that follow must join it,
        // which shows as an unchanged id.
        pump = view->renderer()->pendingFramePumpId();
        EXPECT_NE(pump, uint64_t(-1));
        view->setNeedsFullRepainting();
        view->setNeedsRendering();
        EXPECT_EQ(view->renderer()->pendingFramePumpId(), pump);
    });
    ASSERT_TRUE(waitUntil([&] { return rendered.load() == 1; }));
    // The wait above ends as soon as the count reaches 1. The extra 30 ms give a surplus frame
    // time to show up before the count is checked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(rendered.load(), 1);
    // The pump that rendered is gone; the page's load, which goes on, may
    // have asked for a new one since.
    onEngineThread([&] { EXPECT_NE(view->renderer()->pendingFramePumpId(), pump); });
    EXPECT_EQ(countPixels(0xFFFFFFFFu), pixels.size());
}

TEST_F(WebViewRenderingTest, ZeroSizedRendererOnlyWarns)
{
    // The capture starts before the load, so that the warning can't be logged before anyone
    // listens.
    LogCapture log;
    onEngineThread([&] {
        giveTarget();
        view->renderer()->resizeTo(0, kHeight);
        view->loadURL(String::fromUTF8("about:blank"));
    });
    // No render() is called here: the warning comes from the scheduled frame, at a time the test
    // doesn't control, hence the polling.
    ASSERT_TRUE(waitUntil([&] { return !log.linesContaining("Renderer size error").empty(); }));
    EXPECT_EQ(countPixels(kUntouched), pixels.size());
}

// Each case breaks one thing and leaves the rest usable: no hook, no buffer, a stride of 1276
// bytes where 1280 are needed, or 239 rows for a height of 240. No usable target may come before
// the null buffer case, since a null answer falls back to an earlier target if there is one.
TEST_F(WebViewRenderingTest, UnusableTargetsSkipTheFrameWithAWarning)
{
    struct Case {
        const char* name;
        bool hook;
        bool nullBuffer;
        size_t stride;
        uint32_t rows;
    };
    const Case cases[] = {
        { "no pre-rendering hook", false, false, kWidth * 4, kHeight },
        { "null buffer", true, true, kWidth * 4, kHeight },
        { "stride below width x 4", true, false, kWidth * 4 - 4, kHeight },
        { "fewer rows than the height", true, false, kWidth * 4, kHeight - 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture per case keeps the warning of an earlier case from satisfying the check
        // of a later one.
        LogCapture log;
        RenderOutcome outcome;
        onEngineThread([&] {
            view->renderer()->setPreRenderingHook(nullptr);
            if (c.hook) {
                // The hook stays on the renderer after this engine turn, so it holds copies of the
                // values and not a reference to the loop's case.
                void* buffer = c.nullBuffer ? nullptr : pixels.data();
                size_t stride = c.stride;
                uint32_t rows = c.rows;
                view->renderer()->setPreRenderingHook(
                    [buffer, stride, rows] { return RenderTarget { buffer, stride, rows }; });
            }
            view->loadURL(String::fromUTF8("about:blank"));
            // An unusable target must be reported through the outcome and the log; an exception
            // reaching the host would be a failure.
            EXPECT_NO_THROW(outcome = view->renderer()->render());
        });
        EXPECT_FALSE(outcome.rendered);
        EXPECT_EQ(countPixels(kUntouched), pixels.size());
        EXPECT_FALSE(log.linesContaining("frame skipped").empty());
    }
    // A usable target later gets the whole view.
    RenderOutcome outcome;
    onEngineThread([&] {
        giveTarget();
        // A plain request is enough here: the skipped frames didn't use up the painting that was
        // due, so the first usable target receives the whole view.
        view->setNeedsRendering();
        outcome = view->renderer()->render();
    });
    EXPECT_TRUE(outcome.rendered);
    EXPECT_EQ(countPixels(0xFFFFFFFFu), pixels.size());
}

TEST_F(WebViewRenderingTest, NullAnswerKeepsThePreviousTargetWhileItHoldsTheView)
{
    RenderOutcome first;
    RenderOutcome second;
    RenderOutcome grown;
    onEngineThread([&] {
        giveTarget();
        view->loadURL(String::fromUTF8("about:blank"));
        first = view->renderer()->render();
    });
    // The rest depends on the renderer having seen one usable target, so there is no sense in
    // going on without it.
    ASSERT_TRUE(first.rendered);
    // The first frame left the buffer white; resetting it proves that the second frame wrote to
    // the same memory.
    std::fill(pixels.begin(), pixels.end(), kUntouched);
    onEngineThread([&] {
        // An empty RenderTarget carries no buffer. The renderer then reuses the target of the
        // first frame, provided that it still fits the view.
        view->renderer()->setPreRenderingHook([] { return RenderTarget {}; });
        view->setNeedsFullRepainting();
        second = view->renderer()->render();
    });
    EXPECT_TRUE(second.rendered);
    EXPECT_EQ(countPixels(0xFFFFFFFFu), pixels.size());

    // The view grew past the rows the previous target holds: skipped.
    LogCapture log;
    std::fill(pixels.begin(), pixels.end(), kUntouched);
    onEngineThread([&] {
        // The new height is 240 + 16 = 256 rows, while the remembered target holds 240. The
        // warning checked below names both numbers.
        view->renderer()->resizeTo(kWidth, kHeight + 16);
        view->setNeedsFullRepainting();
        grown = view->renderer()->render();
    });
    EXPECT_FALSE(grown.rendered);
    EXPECT_EQ(countPixels(kUntouched), pixels.size());
    EXPECT_FALSE(log.linesContaining("previous target of 240 rows is shorter than height 256").empty());
}

TEST_F(WebViewRenderingTest, PausedViewAndVetoedRendererRenderNothing)
{
    std::atomic<bool> allowed { false };
    HostCallbacksScope callbacks(this);
    onEngineThread([&] {
        giveTarget();
        view->loadURL(String::fromUTF8("about:blank"));
        view->pause();
        // The load has left painting due, so it is the pause alone that stops this frame.
        EXPECT_FALSE(view->renderer()->render().rendered);
        // Resume asks for a full repaint of the document.
        view->resume();
        EXPECT_TRUE(view->needsPainting());
        view->renderer()->setCanRenderingHandler([&allowed](Renderer*) { return allowed.load(); });
        // isActive() takes the handler's answer into account, so a veto makes the view inactive
        // although it has been resumed.
        EXPECT_FALSE(view->isActive());
        EXPECT_FALSE(view->renderer()->render().rendered);
        allowed = true;
        // The handler is set again after the flag flips, so the checks that follow don't depend on
        // a changed answer being noticed by itself.
        view->renderer()->setCanRenderingHandler([&allowed](Renderer*) { return allowed.load(); });
        EXPECT_TRUE(view->isActive());
        // The vetoed frame painted nothing, so the full repaint asked for by resume() is still due
        // and this frame has something to draw.
        view->setNeedsRendering();
        EXPECT_TRUE(view->renderer()->render().rendered);
    });
}

TEST_F(WebViewRenderingTest, IdleModeIsEnteredOnceUntilTheNextRendering)
{
    std::atomic<int> idleCalls { 0 };
    HostCallbacksScope callbacks(this);
    LogCapture log;
    onEngineThread([&] {
        giveTarget();
        // The handler runs on the engine thread and gets no data with this notice, hence the null
        // check.
        view->setPublicHandler(OnIdle, [&idleCalls](void* data) {
            EXPECT_EQ(data, nullptr);
            ++idleCalls;
        });
    });
    // A rendering the page's load asks for late would leave idle mode.
    loadAndWait("about:blank");
    onEngineThread([&] {
        view->renderer()->render();
        // The short interval is set only after the load has settled, since a late frame of the
        // load would count as activity and lead to a second idle notice.
        view->setIdleModeCheckInterval(40);
    });
    ASSERT_TRUE(waitUntil([&] { return idleCalls.load() == 1; }));
    EXPECT_EQ(log.linesContaining("enter idle mode").size(), 1u);
    // 200 ms cover about five checks at 40 ms. Idle mode must not be announced again while nothing
    // has been rendered.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(idleCalls.load(), 1);
    onEngineThread([&] {
        EXPECT_TRUE(view->isIdle());
        EXPECT_FALSE(view->renderedSinceIdle());
        // Idle mode dropped the drawn buffers: the next rendering repaints.
        EXPECT_TRUE(view->needsPainting());
        view->setNeedsRendering();
        EXPECT_TRUE(view->renderer()->render().rendered);
        EXPECT_FALSE(view->isIdle());
    });
    // The rendering above ended idle mode and the 40 ms checks go on, so the next quiet period is
    // announced as a second entry.
    ASSERT_TRUE(waitUntil([&] { return idleCalls.load() == 2; }));
}

TEST_F(WebViewRenderingTest, DocumentFontsUseTheViewsFacesWhichIdleModeCloses)
{
    onEngineThread([&] {
        view->loadURL(String::fromUTF8("about:blank"));
        FontSelector* selector = view->mainContext()->document()->fontSelector();
        ASSERT_NE(selector, nullptr);
        // A second call returns the same selector, so the document keeps one instead of making one
        // per call.
        EXPECT_EQ(view->mainContext()->document()->fontSelector(), selector);
        EXPECT_EQ(selector->platformFontCache(), view->platformFontCache());
        String* family = String::fromUTF8("sans-serif");
        FontImplCairo* font = selector->loadFont(&family, 1, 0, 4, 0, 16, 0);
        ASSERT_FALSE(font->faces->items.empty());
        auto* face = static_cast<FontFaceImplCairo*>(font->faces->items[0]);
        // Looking up a glyph is what needs the open face; index 0 would mean that the font has no
        // glyph for the letter.
        EXPECT_NE(font->findGlyph('a').glyphIndex, 0u);
        EXPECT_TRUE(face->isOpen());
        // With this job value, entering idle mode closes the face but leaves the font object
        // usable: the next lookup opens the same face again. Code that keeps a font across idle
        // periods relies on this.
        view->setIdleModeJob(8);
        view->enterIdleMode();
        EXPECT_FALSE(face->isOpen());
        EXPECT_NE(font->findGlyph('a').glyphIndex, 0u);
        EXPECT_TRUE(face->isOpen());
    });
}

TEST_F(WebViewRenderingTest, IdleCheckIntervalKeepsOneTimer)
{
    onEngineThread([&] {
        EXPECT_EQ(view->idleModeCheckInterval(), WebView::kDefaultIdleModeCheckInterval);
        // A new view already has its idle timer running; -1 would mean that there is none.
        uint32_t first = view->idleTimerId();
        EXPECT_NE(first, uint32_t(-1));
        view->setIdleModeCheckIntervalIfChanged(WebView::kDefaultIdleModeCheckInterval);
        EXPECT_EQ(view->idleTimerId(), first);
        // Setting the same interval kept the timer. A different one replaces it, so an id stored
        // earlier is stale after this call.
        view->setIdleModeCheckIntervalIfChanged(500);
        EXPECT_NE(view->idleTimerId(), first);
        EXPECT_EQ(view->idleModeCheckInterval(), 500u);
    });
}

TEST_F(WebViewRenderingTest, StyleSheetDelayShowsOnlyTheBackgroundUnlessForced)
{
    LogCapture log;
    onEngineThread([&] {
        giveTarget();
        view->loadURL(String::fromUTF8("about:blank"));
        // One sheet is reported as pending without any sheet being loaded, which puts the view
        // into the delayed state directly.
        view->mainContext()->setPendingStyleSheetCount(1);
        // The argument tells whether to force painting. With false the frame counts as rendered
        // and covers the whole view, but it holds only the background, and the page's painting
        // stays due.
        RenderOutcome delayed = view->rendering(false);
        EXPECT_TRUE(delayed.rendered);
        EXPECT_EQ(delayed.updatedWidth, int32_t(kWidth * 64));
        EXPECT_FALSE(view->needsRendering());
        // Painting is still due.
        EXPECT_TRUE(view->needsPainting());
        // The delayed frame used up the rendering request though not the painting, so the request
        // has to be made again.
        view->setNeedsRendering();
        EXPECT_TRUE(view->rendering(true).rendered);
        EXPECT_FALSE(view->needsPainting());
        // The page's load goes on and asks for renderings of its own: they
        // must not find the sheet pending.
        view->mainContext()->setPendingStyleSheetCount(0);
    });
    // Only the unforced frame logs a delay. The count is exact because both frames and the reset
    // of the sheet count share one engine turn.
    EXPECT_EQ(log.linesContaining("delay rendering due to pending stylesheet").size(), 1u);
    EXPECT_EQ(countPixels(0xFFFFFFFFu), pixels.size());
}

// An animation-frame callback that asks for the next frame until its
// count runs out.
struct FrameChain {
    // Has to be set before the first request, since step() reaches the timer through it.
    WebView* view;
    std::atomic<int> calls { 0 };
    // The total number of calls, the first one included.
    int wanted { 0 };
    static void step(void* data)
    {
        auto* chain = static_cast<FrameChain*>(data);
        // With wanted at 3, calls 1 and 2 ask for another frame and call 3 doesn't.
        // HostCallbacksScope doesn't cancel these requests, so a test must let the chain run out
        // before the struct goes out of scope.
        if (++chain->calls < chain->wanted)
            chain->view->timer()->requestAnimationFrame(nullptr, &FrameChain::step, chain);
    }
};

TEST_F(WebViewRenderingTest, AnimationFramesKeepTheFramePumpGoing)
{
    FrameChain chain;
    chain.wanted = 3;
    std::atomic<int> rendered { 0 };
    HostCallbacksScope callbacks(this);
    onEngineThread([&] {
        giveTarget();
        chain.view = view;
        view->renderer()->setOnRenderedHook([&](const RenderOutcome&) { ++rendered; });
        view->loadURL(String::fromUTF8("about:blank"));
        view->timer()->requestAnimationFrame(nullptr, &FrameChain::step, &chain);
    });
    ASSERT_TRUE(waitUntil([&] { return chain.calls.load() == 3; }));
    // The third call is counted in the middle of a frame. Entering the engine thread lets that
    // frame finish before the animation state is read.
    onEngineThread([&] {
        EXPECT_FALSE(view->keepsAnimating());
        // While a view animates, the collector's free space divisor is lowered to 1, which makes
        // collections rarer. It must return to the engine's own value once the animation ends.
        EXPECT_EQ(GC_get_free_space_divisor(), engine->gcFrequency());
    });
    // Only the first frame had anything to paint.
    EXPECT_EQ(rendered.load(), 1);
}

TEST_F(WebViewRenderingTest, HostSchedulingCallbackIsAskedAgainWhileAnimating)
{
    FrameChain chain;
    chain.wanted = 2;
    std::atomic<int> asked { 0 };
    HostCallbacksScope callbacks(this);
    onEngineThread([&] {
        giveTarget();
        chain.view = view;
        // With this callback set, the host takes over the scheduling: the load asks it once and
        // leaves no frame pump pending.
        view->renderer()->setSetNeedsRenderingCallback([&](Renderer*) { ++asked; });
        view->loadURL(String::fromUTF8("about:blank"));
        EXPECT_EQ(asked.load(), 1);
        EXPECT_EQ(view->renderer()->pendingFramePumpId(), uint64_t(-1));
        view->timer()->requestAnimationFrame(nullptr, &FrameChain::step, &chain);
        // This frame runs step() for the first time. It asks for one more frame, so the view
        // counts as animating afterwards.
        EXPECT_TRUE(view->renderer()->render().rendered);
        EXPECT_TRUE(view->keepsAnimating());
        EXPECT_EQ(GC_get_free_space_divisor(), 1u);
    });
    // The next pump tick asks the host once more.
    ASSERT_TRUE(waitUntil([&] { return asked.load() >= 2; }));
    onEngineThread([&] {
        // The second step() runs inside this render() and not in the pump tick, which only asked
        // the host. With wanted at 2 the chain ends here.
        view->renderer()->render();
        EXPECT_EQ(chain.calls.load(), 2);
        EXPECT_FALSE(view->keepsAnimating());
    });
}

TEST_F(WebViewRenderingTest, AHostThatRendersInsideItsCallbackGetsTheFullRepaintItAskedFor)
{
    std::vector<RenderOutcome> outcomes;
    HostCallbacksScope callbacks(this);
    onEngineThread([&] {
        giveTarget();
        view->loadURL(String::fromUTF8("about:blank"));
        // Paints what the load left due, so that the outcome recorded below can come only from the
        // full repaint.
        view->renderer()->render();
        view->renderer()->setSetNeedsRenderingCallback(
            [&](Renderer* renderer) { outcomes.push_back(renderer->render()); });
        // The callback runs inside this call and renders at once. The repaint must therefore be
        // marked before the host is asked, or the nested render() would find nothing to paint.
        view->setNeedsFullRepainting();
        // Only the request above is counted: later work of the engine
        // thread would otherwise add outcomes while this thread reads them.
        view->renderer()->setSetNeedsRenderingCallback(nullptr);
    });
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].rendered);
    EXPECT_EQ(outcomes[0].updatedWidth, int32_t(kWidth * 64));
    EXPECT_EQ(outcomes[0].updatedHeight, int32_t(kHeight * 64));
}

TEST_F(WebViewRenderingTest, EveryEngineModeGetsARendererThatPaintsIntoTheBuffer)
{
    for (int32_t mode : { RendererModeGL, RendererModeSoftware, RendererModeHeadless }) {
        SCOPED_TRACE(mode);
        pixels.assign(pixels.size(), kUntouched);
        onEngineThread([&] {
            WebView* other = makeBufferedBlankView(mode);
            EXPECT_TRUE(other->renderer()->render().rendered);
            // TearDown destroys only the fixture's own view, so the extra one is destroyed here.
            other->destroy();
        });
        EXPECT_EQ(countPixels(0xFFFFFFFFu), pixels.size());
    }
}

TEST_F(WebViewRenderingTest, EveryEngineModeCompositesAPageTallerThanTheView)
{
    // A page that scrolls is composited; the software renderer composites
    // in software in every mode (a GL engine paints through it too).
    for (int32_t mode : { RendererModeGL, RendererModeSoftware, RendererModeHeadless }) {
        SCOPED_TRACE(mode);
        pixels.assign(pixels.size(), kUntouched);
        bool composite = false;
        onEngineThread([&] {
            WebView* other = makeBufferedBlankView(mode);
            other->resize(kWidth, kHeight);
            Document* document = other->mainContext()->document();
            Element* html = document->createElement(String::fromASCII("html"));
            document->appendChild(html);
            Element* body = document->createElement(String::fromASCII("body"));
            html->appendChild(body);
            // The default body margin would leave a white border, and the count of lime pixels
            // below would miss the full buffer.
            body->setAttribute("style", String::fromASCII("margin:0"));
            body->setInnerHTML(String::fromUTF8("<div style='height:2000px;background:lime'></div>"));
            EXPECT_TRUE(other->renderer()->render().rendered);
            // Read after the frame, which settles the mode, and before destroy(). The 2000px box
            // in a view of 240 rows is what makes the page scroll.
            composite = other->compositeMode();
            other->destroy();
        });
        EXPECT_TRUE(composite);
        EXPECT_EQ(countPixels(0xFF00FF00u), pixels.size());
    }
}

} // namespace
