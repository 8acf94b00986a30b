/*
 * Follows a view from creation through navigation, resizing, pausing and history traversal to its
 * destruction, and checks what survives each step. Navigation notifications and traversals are
 * only queued, so a test starts them inside onEngineThread, lets the loop run with settle or
 * waitUntil, and then looks at the result in a second onEngineThread call. Objects that must
 * outlive such a call are stored in roots, where the collector sees them. Destruction is tried
 * from plain calls, from host handlers and in the middle of a rendering.
 */
#include "WebViewTestSupport.h"

#include "core/dom/Document.h"
#include "core/page/BrowsingContext.h"
#include "core/page/HistoryManager.h"
#include "core/page/Window.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/url/ResourceURL.h"
#include "support/LogCapture.h"

#include <atomic>
#include <gc.h>
#include <chrono>
#include <memory>
#include <thread>

using namespace Quendril;
using VexaTest::LogCapture;
using VexaTest::onEngineThread;
using VexaTest::waitUntil;

namespace {

class WebViewLifecycleTest : public VexaTest::WebViewFixture {
protected:
    // Lets the engine thread run what is queued, however slowly it gets
    // its turns: idle callbacks fire in the order they were added, so once
    // one added now has run, everything queued before it has run too. A few
    // rounds cover work that queues more work (a posted navigation queues
    // its notifications; a loader's idle callback posts a task). A
    // destroyed view has nothing queued.
    void settle()
    {
        for (int round = 0; round < 4; ++round) {
            // Shared with the posted function by value: if the wait below gives up, the function
            // may still run after this round's frame is gone.
            auto reached = std::make_shared<std::atomic<bool>>(false);
            bool queued = false;
            onEngineThread([&] {
                // Both are asked on the engine thread, so the view cannot be destroyed between the
                // check and the post. If nothing was queued, waiting would only run into the time
                // limit.
                queued = !view->isDestroyed()
                    && view->messageLoop()->postFunction([reached] { *reached = true; });
            });
            if (!queued)
                return;
            ASSERT_TRUE(waitUntil([&] { return reached->load(); }));
        }
    }
};

TEST_F(WebViewLifecycleTest, LiveViewCountFollowsCreationAndDestruction)
{
    onEngineThread([&] {
        EXPECT_EQ(engine->liveWebViewCount(), 1u);
        WebView* second = makeView();
        (*roots)[2] = second;
        EXPECT_EQ(engine->liveWebViewCount(), 2u);
        second->loadURL(String::fromUTF8("about:blank"));
        second->destroy();
        // A repeated destroy must not be counted: the number goes from 2 to 1 here, not to 0.
        second->destroy();
        EXPECT_EQ(engine->liveWebViewCount(), 1u);
        view->destroy();
        EXPECT_EQ(engine->liveWebViewCount(), 0u);
        EXPECT_TRUE(view->renderer()->isDestroyed());
    });
}

TEST_F(WebViewLifecycleTest, DestroyDropsWorkQueuedBeforeIt)
{
    std::atomic<int> started { 0 };
    onEngineThread([&] {
        view->setPublicHandler(OnPageStarted, [&started](void*) { ++started; });
        view->postNavigate(new ResourceURL(String::fromUTF8("about:blank")), HistoryPush,
            new ReferrerURL(String::fromUTF8("")));
        // In the same engine thread call as the post, so the loop cannot start the navigation in
        // between.
        view->destroy();
        EXPECT_EQ(view->mainContext(), nullptr);
    });
    settle();
    EXPECT_EQ(started.load(), 0);
    onEngineThread([&] { EXPECT_EQ(view->mainContext(), nullptr); });
}

TEST_F(WebViewLifecycleTest, PostsAfterDestroyAreDropped)
{
    // Static because the task is passed as a plain function pointer, and a lambda converts to one
    // only if it captures nothing. It is reset below since a static keeps its value when the test
    // is repeated in one process.
    static std::atomic<int> ran { 0 };
    ran = 0;
    MessageLoop* loop = nullptr;
    onEngineThread([&] {
        loop = view->messageLoop();
        view->destroy();
    });
    // From a thread other than the engine thread, as a worker would.
    auto task = [](MessageLoopTask*, void*) { ++ran; };
    // A null result tells the caller that no task was queued.
    EXPECT_EQ(loop->postTask(nullptr, +task, nullptr), nullptr);
    settle();
    EXPECT_EQ(ran.load(), 0);
}

TEST_F(WebViewLifecycleTest, DestroyFromTheRenderedHookWaitsForTheRenderingToEnd)
{
    // Both flags start with the opposite of what is expected, so the test also fails if the hook
    // is never called.
    bool pendingInsideHook = false;
    bool destroyedInsideHook = true;
    onEngineThread([&] {
        giveTarget();
        view->renderer()->setOnRenderedHook([&](const RenderOutcome&) {
            // The renderer is still at work here, so destroy only marks the view as pending; the
            // real destruction follows before render returns.
            view->destroy();
            pendingInsideHook = view->destroyPending();
            destroyedInsideHook = view->isDestroyed();
        });
        view->loadURL(String::fromUTF8("about:blank"));
        EXPECT_TRUE(view->renderer()->render().rendered);
        EXPECT_TRUE(view->isDestroyed());
        EXPECT_EQ(engine->liveWebViewCount(), 0u);
        // Gives the renderer a reason to render, so that the refusal below comes from the
        // destroyed view and not from a lack of work.
        view->setNeedsRendering();
        EXPECT_FALSE(view->renderer()->render().rendered);
    });
    EXPECT_TRUE(pendingInsideHook);
    EXPECT_FALSE(destroyedInsideHook);
}

TEST_F(WebViewLifecycleTest, DestroyFromHostHandlersOutsideRendering)
{
    const QuendrilPubicWebViewHandlerKind kinds[] = { OnPageStarted, OnIdle };
    for (QuendrilPubicWebViewHandlerKind kind : kinds) {
        SCOPED_TRACE(kind);
        std::atomic<bool> called { false };
        onEngineThread([&] {
            // The handler of the previous kind has destroyed the view, so this round needs a new
            // one, in the same roots slot.
            if (view->isDestroyed()) {
                view = makeView();
                (*roots)[1] = view;
            }
            view->setPublicHandler(kind, [&](void*) {
                view->destroy();
                // Set after destroy has returned, so the waiting thread goes on only once the call
                // is over.
                called = true;
            });
            view->setIdleModeCheckInterval(20);
            view->loadURL(String::fromUTF8("about:blank"));
        });
        ASSERT_TRUE(waitUntil([&] { return called.load(); }));
        settle();
        onEngineThread([&] {
            EXPECT_TRUE(view->isDestroyed());
            EXPECT_EQ(engine->liveWebViewCount(), 0u);
        });
    }
}

TEST_F(WebViewLifecycleTest, ResizeAndDevicePixelRatio)
{
    LogCapture log;
    onEngineThread([&] {
        // Before the first navigation a resize only logs.
        view->resize(100, 100);
        EXPECT_EQ(view->screenInfo().screenRect.width, 0);
        view->loadURL(String::fromUTF8("about:blank"));
        view->renderer()->setDevicePixelRatio(2.0f);
        EXPECT_FLOAT_EQ(view->renderer()->devicePixelRatio(), 2.0f);
        Window* window = view->mainContext()->window();
        // A ratio of 2 halves the size in CSS pixels, while the rectangle below counts in 1/64 of
        // a CSS pixel: 160 x 64 = 10240.
        EXPECT_EQ(window->innerWidth(), 160);
        EXPECT_EQ(window->innerHeight(), 120);
        EXPECT_EQ(view->screenInfo().availableRect.width, 160 * 64);
        // Odd sizes round up to whole CSS pixels; huge ones saturate.
        view->resize(321, 0);
        // 321 / 2 = 160.5, rounded up to 161.
        EXPECT_EQ(window->innerWidth(), 161);
        EXPECT_EQ(window->innerHeight(), 0);
        view->setDevicePixelRatio(1.0f);
        view->resize(40000000u, 10);
        // 40000000 x 64 = 2560000000 does not fit into a signed 32-bit integer, so the width stays
        // at the largest one.
        EXPECT_EQ(view->screenInfo().screenRect.width, 2147483647);
        size_t before = log.linesContaining("Renderer::resizeTo").size();
        // Asking for the size the renderer already has is not a resize and logs nothing.
        view->renderer()->resizeTo(kWidth, kHeight);
        EXPECT_EQ(log.linesContaining("Renderer::resizeTo").size(), before);
        view->renderer()->resizeTo(200, 100);
        EXPECT_EQ(view->renderer()->width(), 200u);
        EXPECT_EQ(window->innerWidth(), 200);
        // The next document is shown in the same viewport.
        view->loadURL(String::fromUTF8("about:blank"));
        Window* next = view->mainContext()->window();
        // Stops here if the window is still the old one, for which the size checks below would
        // prove nothing about a new document.
        ASSERT_NE(next, window);
        EXPECT_EQ(next->innerWidth(), 200);
        EXPECT_EQ(next->innerHeight(), window->innerHeight());
    });
    EXPECT_EQ(log.linesContaining("Renderer::resizeTo 200 100").size(), 1u);
}

TEST_F(WebViewLifecycleTest, ResumeOfAnActiveViewDoesNothing)
{
    LogCapture log;
    onEngineThread([&] {
        view->loadURL(String::fromUTF8("about:blank"));
        view->renderer()->setPreRenderingHook(
            [this] { return RenderTarget { pixels.data(), kWidth * 4, kHeight }; });
        view->renderer()->render();
        // The view has just been rendered and is active, so this call must neither ask for
        // painting nor write a log line.
        view->resume();
        EXPECT_FALSE(view->needsPainting());
        view->renderer()->pause();
        EXPECT_FALSE(view->isActive());
        view->renderer()->resume();
        EXPECT_TRUE(view->isActive());
    });
    // The one line comes from the resume after the pause, which is the only one that changed
    // anything.
    EXPECT_EQ(log.linesContaining("WebView::resume").size(), 1u);
    EXPECT_EQ(log.linesContaining("WebView::pause").size(), 1u);
}

TEST_F(WebViewLifecycleTest, CrossDocumentNavigationReplacesContextAndClearsBlobURLs)
{
    std::atomic<int> started { 0 };
    onEngineThread([&] {
        // The URL is kept where the collector sees it: not on this stack.
        view->setPublicHandler(OnPageStarted, [&](void* data) {
            (*roots)[2] = *static_cast<String**>(data);
            ++started;
        });
        view->loadURL(String::fromUTF8("about:blank"));
        BrowsingContext* first = view->mainContext();
        ASSERT_NE(first, nullptr);
        EXPECT_NE(view->vmHolder(), nullptr);
        int blob = 0;
        BlobURLEntry entry = view->registerBlobURL(&blob);
        // Only the fragment differs, yet loadURL still makes a new context and adds an entry.
        // Staying in the document is for traversals, as a later test shows.
        view->loadURL(String::fromUTF8("about:blank#second"));
        EXPECT_NE(view->mainContext(), first);
        // The registry is emptied along with the old context, although the object itself still
        // exists.
        EXPECT_FALSE(view->isBlobURLValid(entry.address, entry.token));
        EXPECT_EQ(view->sessionHistory()->length(), 2u);
        // The notifications come later, from the loop.
        EXPECT_EQ(started.load(), 0);
    });
    ASSERT_TRUE(waitUntil([&] { return started.load() == 2; }));
    onEngineThread([&] {
        EXPECT_EQ(static_cast<String*>((*roots)[2])->toUTF8String(), "about:blank#second");
        // The handler holds a reference to the local counter, so it is removed before the test
        // body ends.
        view->setPublicHandler(OnPageStarted, nullptr);
    });
}

TEST_F(WebViewLifecycleTest, PageStateSurvivesCollections)
{
    onEngineThread([&] {
        giveTarget();
        view->loadURL(String::fromUTF8("http://a.test/one"));
        view->loadURL(String::fromUTF8("http://a.test/two"));
        int blob = 0;
        BlobURLEntry entry = view->registerBlobURL(&blob);
        // Collects while both pages are in the history, so an entry, document or URL that nothing
        // reachable holds could be lost before the checks below read it.
        for (int i = 0; i < 3; ++i)
            GC_gcollect();
        EXPECT_TRUE(view->isBlobURLValid(entry.address, entry.token));
        EXPECT_EQ(view->sessionHistory()->entryAt(0)->url->urlString()->toUTF8String(),
            "http://a.test/one");
        EXPECT_EQ(view->mainContext()->document()->URL()->toUTF8String(), "http://a.test/two");
        EXPECT_TRUE(view->renderer()->render().rendered);
        // Success here means that the traversal was accepted; the document changes later from the
        // loop, which is why settle comes before the next look.
        EXPECT_TRUE(view->sessionHistory()->traverse(-1));
    });
    settle();
    onEngineThread([&] {
        GC_gcollect();
        EXPECT_EQ(view->mainContext()->document()->URL()->toUTF8String(), "http://a.test/one");
    });
}

struct TraversalCase {
    const char* name;
    const char* from;
    const char* to;
    // Whether going back from "to" to "from" keeps the browsing context.
    bool sameDocument;
};

TEST_F(WebViewLifecycleTest, TraversalStaysInTheDocumentOnlyWhenTheFragmentAloneDiffers)
{
    const TraversalCase cases[] = {
        { "fragment differs", "http://a.test/p?page=1#top", "http://a.test/p?page=1#end", true },
        { "no fragment to fragment", "http://a.test/p", "http://a.test/p#x", true },
        { "query differs", "http://a.test/p?page=1", "http://a.test/p?page=2", false },
        { "path differs", "http://a.test/p", "http://a.test/q", false },
    };
    for (const TraversalCase& c : cases) {
        SCOPED_TRACE(c.name);
        BrowsingContext* before = nullptr;
        onEngineThread([&] {
            // The cases share one view, so the history is emptied first; otherwise the length and
            // index checked at the end would include earlier cases.
            view->sessionHistory()->clear();
            view->loadURL(String::fromUTF8(c.from));
            view->loadURL(String::fromUTF8(c.to));
            // Kept in roots as well, so that the old context cannot be collected and its address
            // given to a new one, which would make the comparison below true by accident.
            before = view->mainContext();
            (*roots)[3] = before;
            ASSERT_TRUE(view->sessionHistory()->traverse(-1));
        });
        settle();
        onEngineThread([&] {
            Document* document = view->mainContext()->document();
            EXPECT_EQ(document->URL()->toUTF8String(), c.from);
            EXPECT_EQ(view->mainContext() == before, c.sameDocument);
            // A traversal never adds entries.
            EXPECT_EQ(view->sessionHistory()->length(), 2u);
            // Back on the first of the two entries; the second stays for going forward.
            EXPECT_EQ(view->sessionHistory()->currentIndex(), 0u);
        });
    }
}

} // namespace
