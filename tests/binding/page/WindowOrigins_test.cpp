// Which documents may script each other, and what a script sees of a window
// of another origin through its proxy.
#include "core/dom/Document.h"
#include "core/page/BrowsingContext.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"
#include "public/delegate/WebContainerImpl.h"
#include "support/EngineThread.h"
#include "support/TemporaryFolder.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Quendril;
using VexaDelegate::WebContainer;

// Checks the same-origin rules at three levels: canAccess between bare documents, the domain a
// window's document reports, and script in one window reaching into others through their proxies.
// The fixture starts the engine and waits for a first page, because the window tests hang their
// child contexts off that view's main context. Engine objects are built inside onEngineThread
// closures. The window tests carry plain strings out of the closure and compare them with an
// ordered list, so a source and its expectation must be edited together.
ResourceURL* url(const char* text) { return ResourceURL::create(String::fromUTF8(text)); }

// Gives each test its own engine and container. Initialize comes before Create, and TearDown
// undoes them in reverse, destroying the container before Finalize.
class WindowOrigins : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string dataFolder = VexaTest::makeTemporaryFolder("vexa-origins");
        ASSERT_FALSE(dataFolder.empty());
        VexaDelegate::Vexa::Initialize(dataFolder.c_str());
        container = WebContainer::Create(64, 48, 1, "DejaVu Sans", "en-US", "UTC");
        container->LoadData("<p>");
        // Evaluating 1 is a readiness probe: the test body starts only once the page can run
        // script, and a wait that ends without that fails SetUp.
        ASSERT_TRUE(VexaTest::waitUntil([&] { return container->EvaluateJavaScript("1") == "1"; }));
    }
    void TearDown() override
    {
        container->Destroy();
        VexaDelegate::Vexa::Finalize();
    }
    // The downcast is unchecked and relies on Create having returned a WebContainerImpl.
    WebView* view() { return static_cast<VexaDelegate::WebContainerImpl*>(container)->view(); }

    WebContainer* container { nullptr };
};

// Each row is asked both ways round, so access must be symmetric. Scheme, host and port all have
// to agree. A missing port counts as the scheme's default, so https with and without :443 match,
// while http with and without :8080 do not.
TEST_F(WindowOrigins, DocumentCanAccess)
{
    struct Case {
        const char* accessing;
        const char* other;
        bool expected;
    };
    const Case cases[] = {
        { "http://example.com/a", "http://example.com/b?q", true },
        { "https://example.com/", "https://example.com:443/x", true },
        // Hosts that share their last two labels are still other sites.
        { "http://a.co.uk/", "http://b.co.uk/", false },
        { "http://www.example.com/", "http://example.com/", false },
        { "http://example.com/", "http://example.com:8080/", false },
        { "http://example.com/", "https://example.com/", false },
        { "file:///tmp/a.html", "file:///tmp/b.html", false },
        { "about:blank", "about:blank", false },
        { "data:text/html,a", "http://example.com/", false },
    };
    VexaTest::onEngineThread([&] {
        for (const Case& c : cases) {
            auto* accessing = new HTMLDocument(nullptr, url(c.accessing));
            auto* other = new HTMLDocument(nullptr, url(c.other));
            EXPECT_EQ(accessing->canAccess(other), c.expected) << c.accessing << " -> " << c.other;
            EXPECT_EQ(other->canAccess(accessing), c.expected) << c.other << " -> " << c.accessing;
            // This holds for the opaque rows too: two about:blank documents refuse each other
            // although their URLs are equal, yet each may access itself. Equal URL text is
            // therefore not enough for an opaque origin.
            EXPECT_TRUE(accessing->canAccess(accessing)) << c.accessing;
        }
        EXPECT_FALSE((new HTMLDocument(nullptr, url("http://example.com/")))->canAccess(nullptr));
    });
}

// document.domain is the origin's host as it stands (an address is never
// cut to its last labels), empty for an opaque origin.
TEST_F(WindowOrigins, DocumentDomainIsTheOriginsHost)
{
    VexaTest::EngineRoots<Window> windows;
    std::vector<std::string> results;
    // results is filled by reference in the closure and read right after the call, so the test
    // relies on onEngineThread returning only when the closure has finished.
    VexaTest::onEngineThread([&] {
        BrowsingContext* main = view()->mainContext();
        const char* const urls[] = { "http://192.168.1.10/", "https://a.b.example.com:8443/x", "data:text/html,a" };
        // The bound is written by hand and must follow the length of urls.
        for (size_t i = 0; i < 3; ++i) {
            windows[i] = new Window(BrowsingContext::createChild(main, nullptr), url(urls[i]));
            results.push_back(windows[i]->document()->domain()->toUTF8String());
        }
    });
    EXPECT_EQ(results, (std::vector<std::string> { "192.168.1.10", "a.b.example.com:8443", "" }));
}

// Window a (http://a.example) holds the proxies of window b (another site)
// and window c (a's own origin).
TEST_F(WindowOrigins, CrossOriginAccessThroughTheProxy)
{
    VexaTest::EngineRoots<Window> windows;
    std::vector<std::string> results;
    VexaTest::onEngineThread([&] {
        BrowsingContext* main = view()->mainContext();
        windows[0] = new Window(BrowsingContext::createChild(main, nullptr), url("http://a.example/"));
        windows[1] = new Window(BrowsingContext::createChild(main, nullptr), url("http://b.example/"));
        windows[2] = new Window(BrowsingContext::createChild(main, nullptr), url("http://a.example/page"));
        ScriptBindingWindowInstance* instance = windows[0]->bindingInstance();
        // Unary plus turns the lambda into a plain function pointer, which rules out captures. The
        // two proxies therefore arrive as extra arguments and become globals of window a, where
        // the sources below find them by name.
        Kestrone::Evaluator::EvaluatorResult result = Kestrone::Evaluator::execute(
            instance->context(),
            +[](Kestrone::ExecutionStateRef* state, Kestrone::ObjectRef* other, Kestrone::ObjectRef* sibling)
                -> Kestrone::ValueRef* {
                Kestrone::GlobalObjectRef* global = state->context()->globalObject();
                global->set(state, Kestrone::StringRef::createFromASCII("other", 5), other);
                global->set(state, Kestrone::StringRef::createFromASCII("sibling", 7), sibling);
                return Kestrone::ValueRef::createUndefined();
            },
            windows[1]->scriptObject(), windows[2]->scriptObject());
        if (result.stackTraceData.data)
            GC_FREE(result.stackTraceData.data);
        const char* const sources[] = {
            "other.closed",
            "other.location",
            "other.document",
            "other.window",
            "other.name = 1",
            "other.postMessage = 1",
            "other[0]",
            "sibling.document === sibling.document && sibling.window === sibling",
            "window.document === document",
        };
        for (const char* source : sources) {
            // A source that throws still yields one string, so results keeps one entry per source.
            // String() runs inside the try, so a failure while converting the value is caught as
            // well. The text also records whether the error is a DOMException as window a knows
            // it.
            std::string wrapped = std::string("(() => { try { return String(") + source
                + "); } catch (e) { return e.name + ': ' + e.message + ' ' + (e instanceof DOMException) + ' ' + e.code; } })()";
            Kestrone::ValueRef* value
                = instance->evaluateString(String::fromUTF8(wrapped), String::fromUTF8("origins"));
            results.push_back(instance->valueToString(value)->toUTF8String());
        }
    });
    // Name, message, the instanceof result and the code, joined as the wrapper above does it; 18
    // is the DOM's legacy code for SecurityError.
    const char* const insecure = "SecurityError: The operation is insecure. true 18";
    // Entries pair with sources by position. Property reads, writes and the index lookup on other
    // fail alike, while sibling shows that a same-origin proxy gives stable identities.
    const std::vector<std::string> expected = {
        "undefined",
        // The location object is handed out; its text is not.
        insecure,
        insecure,
        insecure,
        insecure,
        insecure,
        insecure,
        "true",
        "true",
    };
    EXPECT_EQ(results, expected);
}

} // namespace
