/*
 * Checks the services a view offers apart from its page: the user agent and locale defaults, the
 * registry of blob URLs, and notifications to host handlers. View calls go through onEngineThread;
 * a deferred notification runs only once that call has returned, so its effect is awaited from the
 * test thread. Counters shared by the two threads are atomic and live in the test body, because
 * the handlers hold references to them.
 */
#include "WebViewTestSupport.h"

#include "support/LogCapture.h"

#include <atomic>
#include <string>

using namespace Quendril;
using VexaTest::LogCapture;
using VexaTest::onEngineThread;
using VexaTest::waitUntil;

namespace {

class WebBaseTest : public VexaTest::WebViewFixture { };

TEST_F(WebBaseTest, UserAgentFallsBackToTheDefault)
{
    onEngineThread([&] {
        EXPECT_EQ(view->userAgent()->toUTF8String(), WebBase::kDefaultUserAgent);
        EXPECT_EQ(view->userAgent()->length(), 57u);
        view->setUserAgent(String::fromUTF8("Custom/1.0"));
        EXPECT_EQ(view->userAgent()->toUTF8String(), "Custom/1.0");
        view->setUserAgent(String::fromUTF8(""));
        EXPECT_EQ(view->userAgent()->length(), 57u);
    });
}

TEST_F(WebBaseTest, LocaleIsCanonicalOrTheDefault)
{
    LogCapture log;
    onEngineThread([&] {
        EXPECT_EQ(view->locale(), "en_US");
        // A name longer than ICU's buffer is rejected.
        std::string tooLong(600, 'a');
        ScreenInfo screen;
        WebView* other = WebView::create(engine, tooLong.c_str(), "UTC", 10, 10, 16,
            String::fromASCII("serif"), screen, String::fromUTF8(""), String::fromUTF8(""));
        (*roots)[2] = other;
        EXPECT_NE(other->locale(), tooLong);
        EXPECT_FALSE(other->locale().empty());
        other->destroy();
    });
    // The text is matched as the engine writes it, spelling included. Exactly one line is
    // expected, from the creation with the overlong name.
    EXPECT_EQ(log.linesContaining("there is an error whild parsing locale").size(), 1u);
}

TEST_F(WebBaseTest, BlobURLRegistry)
{
    onEngineThread([&] {
        int blob = 0;
        BlobURLEntry first = view->registerBlobURL(&blob);
        EXPECT_TRUE(first.found);
        EXPECT_EQ(first.address, reinterpret_cast<uintptr_t>(&blob));
        // Registering an object again gives back its existing token, so URLs handed out earlier
        // stay valid.
        EXPECT_EQ(view->registerBlobURL(&blob).token, first.token);
        EXPECT_TRUE(view->hasBlobURL(&blob));
        EXPECT_TRUE(view->isBlobURLValid(first.address, first.token));
        EXPECT_FALSE(view->isBlobURLValid(first.address, first.token + 1));

        String* url = createBlobURL(first.address, first.token, String::fromUTF8("http://a.test"));
        std::string text = url->toUTF8String();
        EXPECT_EQ(text.rfind("blob:http://a.test/", 0), 0u);
        // 36 is the length of a UUID in text: 32 hex digits and 4 hyphens.
        EXPECT_EQ(text.size(), std::string("blob:http://a.test/").size() + 36);
        uintptr_t address = 0;
        uint64_t token = 0;
        // The UUID carries both the address and the token, and each must come back unchanged,
        // since a lookup needs the pair to match.
        ASSERT_TRUE(parseBlobURLUUID(url, &address, &token));
        EXPECT_EQ(address, first.address);
        EXPECT_EQ(token, first.token);

        view->revokeBlobURL(first.address);
        EXPECT_FALSE(view->hasBlobURL(&blob));
        EXPECT_FALSE(view->blobURLEntry(&blob).found);
        BlobURLEntry second = view->registerBlobURL(&blob);
        // The address is the same after the new registration, so only a fresh token keeps a URL
        // from before the revocation from working again.
        EXPECT_NE(second.token, first.token);
        EXPECT_FALSE(view->isBlobURLValid(first.address, first.token));
    });
}

TEST_F(WebBaseTest, MalformedBlobURLsDoNotParse)
{
    onEngineThread([&] {
        // The entries fail for different reasons: one character too few, one too many, no origin,
        // no UUID. The last has the right 36 characters but a Z where a hex digit belongs.
        const char* malformed[] = {
            "blob:http://a.test/0123456-0123-0123-0123-012345678901", // 35
            "blob:http://a.test/012345678-0123-0123-0123-012345678901", // 37
            "blob:0123456789012345678901234567890123456",
            "blob:http://a.test/",
            "blob:http://a.test/0123456Z-0123-0123-0123-012345678901",
        };
        for (const char* text : malformed) {
            uintptr_t address;
            uint64_t token;
            EXPECT_FALSE(parseBlobURLUUID(String::fromUTF8(text), &address, &token)) << text;
        }
    });
}

TEST_F(WebBaseTest, DeferredNotificationLooksTheHandlerUpWhenItRuns)
{
    std::atomic<int> oldCalls { 0 };
    std::atomic<int> newCalls { 0 };
    std::atomic<void*> received { nullptr };
    int payload = 0;
    onEngineThread([&] {
        // No handler: nothing is queued or called.
        view->notifyPublicHandler(OnPageLoaded, &payload, false);
        view->setPublicHandler(OnPageLoaded, [&](void*) { ++oldCalls; });
        // Queued while the first handler is set. That handler is replaced before the loop gets a
        // turn, so the call must reach the second one and oldCalls must stay 0.
        view->notifyPublicHandler(OnPageLoaded, &payload, false);
        view->setPublicHandler(OnPageLoaded, [&](void* data) {
            received = data;
            ++newCalls;
        });
        EXPECT_TRUE(view->hasPublicHandler(OnPageLoaded));
        EXPECT_FALSE(view->hasPublicHandler(OnPageParsed));
        // Synchronous notification calls at once.
        view->notifyPublicHandler(OnPageLoaded, &payload, true);
        EXPECT_EQ(newCalls.load(), 1);
    });
    // One call was synchronous; the second is the deferred one.
    ASSERT_TRUE(waitUntil([&] { return newCalls.load() == 2; }));
    EXPECT_EQ(oldCalls.load(), 0);
    EXPECT_EQ(received.load(), &payload);
}

TEST_F(WebBaseTest, WindowHandlerNotificationsAreDeferred)
{
    std::atomic<int> calls { 0 };
    onEngineThread([&] {
        Renderer* renderer = view->renderer();
        renderer->notifyHandler(WindowHandlerShowDropdownMenu, nullptr);
        renderer->registerHandler(WindowHandlerShowDropdownMenu, [&](void*) { calls += 100; });
        renderer->notifyHandler(WindowHandlerShowDropdownMenu, nullptr);
        // Replaces the handler that adds 100. A count of 100 would mean that the handler was taken
        // when the notification was made and not when it ran.
        renderer->registerHandler(WindowHandlerShowDropdownMenu, [&](void*) { ++calls; });
        EXPECT_EQ(calls.load(), 0);
    });
    ASSERT_TRUE(waitUntil([&] { return calls.load() == 1; }));
}

} // namespace
