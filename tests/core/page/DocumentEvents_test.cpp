// The DOM inside a loaded page: queued events run later from the message
// loop, trusted; marks in the shown document reach the browsing context and
// ask the view for a rendering.
#include "WebViewTestSupport.h"
#include "core/dom/DOMTestSupport.h"
#include "core/dom/Event.h"
#include "core/dom/EventListener.h"
#include "core/dom/ExecutionContext.h"
#include "core/page/BrowsingContext.h"

#include <atomic>

using namespace VexaTest;
using namespace Quendril;

namespace {

class DocumentEventsTest : public WebViewFixture { };

// The counter and the flag are atomic because the listener sets them on the engine thread while
// the test's own thread waits for them and reads them.
TEST_F(DocumentEventsTest, QueuedEventsRunTrustedFromTheLoop)
{
    std::atomic<int> calls { 0 };
    std::atomic<bool> trusted { false };
    onEngineThread([&] {
        view->loadURL(String::fromUTF8("about:blank"));
        Document* document = view->mainContext()->document();
        auto* instance = new DOMTest::FakeBindingInstance;
        (*roots)[2] = instance;
        document->executionContext()->setScriptBindingInstance(instance);
        document->addEventListener(String::fromASCII("load"),
            EventListener::create(instance->function([&](const DOMTest::FakeCall& call) {
                auto* event = static_cast<Event*>(DOMTest::wrapperOf(call.arguments[0])->holder);
                // Stored before the count goes up, so whoever sees calls at 1 also sees the final
                // value of trusted.
                trusted = event->isTrusted();
                ++calls;
                return Kestrone::ValueRef::createUndefined();
            })),
            false);
        document->enqueueEvent(new Event(document->executionContext(), String::fromASCII("load")));
        // Still in the task that queued the event, so the loop has had no turn; a synchronous
        // dispatch would already show 1 here.
        EXPECT_EQ(calls, 0);
    });
    EXPECT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_TRUE(trusted);
}

TEST_F(DocumentEventsTest, MarksInTheShownDocumentAskForARendering)
{
    onEngineThread([&] {
        view->loadURL(String::fromUTF8("about:blank"));
        BrowsingContext* context = view->mainContext();
        Document* document = context->document();
        EXPECT_TRUE(document->isRenderedInView());
        // The load may have left the flag set, so it is cleared first: afterwards only the append
        // can account for it.
        context->clearFlags(BrowsingContext::StyleDirty);
        document->appendChild(new HTMLElement(document, String::fromASCII("html")));
        EXPECT_TRUE(context->flags() & BrowsingContext::StyleDirty);
        // The request may still be waiting or its rendering may already be under way, so either
        // state counts.
        EXPECT_TRUE(view->needsRendering() || view->inRendering());
    });
}

} // namespace
