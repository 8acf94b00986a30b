// Same-document navigation and the browser objects of a window, on pages
// served by the loopback server: a followed fragment link, history entries
// made by script and their "popstate", Location's parts and its fragment
// setter, the frame's content window and the view's resource cache.
#include "LoopbackPageFixture.h"

#include "core/dom/DOMException.h"
#include "core/fetch/HeaderTable.h"
#include "core/html/HTMLElement.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/loader/ResourceLoader.h"
#include "core/page/History.h"
#include "core/page/HostNotificationRecords.h"
#include "core/page/HistoryManager.h"
#include "core/page/Location.h"
#include "core/dom/PopStateEvent.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/Window.h"
#include "core/page/WindowProxy.h"
#include "platform/url/ResourceURL.h"

#include <cairo.h>

namespace {

using namespace Quendril;
using VexaTest::onEngineThread;
using VexaTest::waitUntil;

// Short ways to the current page's window, URL and script values. They touch engine objects
// without changing threads, so they are called on the engine thread.
class WindowNavigation : public VexaTest::LoopbackPageFixture {
protected:
    // Looked up anew at each call, so that after a navigation it answers for the current page and
    // not for an earlier one.
    Window* window() { return view->mainContext()->window(); }
    std::string url() { return document()->url()->urlString()->toUTF8String(); }
    // The value as JSON text, through the page's own script context.
    std::string json(Kestrone::ValueRef* value)
    {
        ScriptBindingWindowInstance* instance = window()->bindingInstance();
        // The script's value is the arrow function itself, which is then called with the value. A
        // state of null comes back as the text "null".
        Kestrone::ValueRef* stringify = instance->evaluateString(String::fromUTF8("(v) => JSON.stringify(v)"), nullptr);
        Kestrone::ValueRef* text = instance->callFunction(stringify, Kestrone::ValueRef::createUndefined(), 1, &value);
        return instance->valueToString(text)->toUTF8String();
    }
    Kestrone::ValueRef* evaluate(const char* source)
    {
        return window()->bindingInstance()->evaluateString(String::fromUTF8(source), nullptr);
    }
    // Records "popstate <state as JSON>" for every popstate at the window.
    void listenForPopState()
    {
        // Relies on slot 2 of the roots holding the fake binding instance. A test that roots
        // objects of its own has to use another slot.
        auto* instance = static_cast<DOMTest::FakeBindingInstance*>((*roots)[2]);
        window()->addEventListener(String::fromASCII("popstate"),
            EventListener::create(instance->function([this](const DOMTest::FakeCall& call) {
                // The cast holds because this listener is registered for popstate alone.
                auto* event = static_cast<PopStateEvent*>(DOMTest::wrapperOf(call.arguments[0])->holder);
                // The state is turned into text on the engine thread while the event is being
                // handled; the test thread only searches the journal for that text.
                record("popstate " + json(event->state()));
                return Kestrone::ValueRef::createUndefined();
            })),
            false);
    }
};

TEST_F(WindowNavigation, AFragmentLinkScrollsToItsTargetAndFiresHashchange)
{
    // The box above the target is 2000px high and the link adds one line, so the target starts a
    // little below 2000. The second box leaves enough page under it for the target to reach the
    // top of the view.
    writeFile("fragment.html",
        "<!DOCTYPE html><body style='margin:0'><a id=link href='#t'>go</a>"
        "<div style='height:2000px'></div><p id=t>target</p><div style='height:2000px'></div></body>");
    ASSERT_TRUE(load(fileURL("fragment.html")));
    onEngineThread([&] {
        listen(window(), "hashchange", "window");
        view->resize(kWidth, kHeight);
        // Scrolling to the target needs its position, so the page gets a size and a layout before
        // the click.
        view->layoutIfNeeded(false);
        static_cast<HTMLElement*>(byId("link"))->click();
        // The URL, target element, scroll position and history have all changed by the time
        // click() returns. Only the hashchange event comes later and has to be waited for.
        EXPECT_EQ(url(), fileURL("fragment.html") + "#t");
        EXPECT_EQ(window()->targetElement(), byId("t"));
        EXPECT_GE(window()->scrollY(), 2000.0);
        EXPECT_LT(window()->scrollY(), 2100.0);
        // One entry for the load and one for the followed fragment.
        EXPECT_EQ(window()->history()->length(), 2u);
    });
    EXPECT_TRUE(waitUntil([&] { return journalHas("window hashchange"); }));
    // The page was not loaded again.
    EXPECT_EQ(requestsFor("/files/fragment.html"), 1u);
}

TEST_F(WindowNavigation, APageOpensAtItsFragmentsElement)
{
    // The anchor has a name and no id, so the fragment has to be matched against the name
    // attribute too.
    writeFile("opened.html",
        "<!DOCTYPE html><body style='margin:0'><div style='height:2000px'></div><a name=n>n</a>"
        "<div style='height:2000px'></div></body>");
    writeFile("first.html", "<!DOCTYPE html><body>first</body>");
    // The view gets its size on a first page; the next one takes it.
    ASSERT_TRUE(load(fileURL("first.html")));
    onEngineThread([&] { view->resize(kWidth, kHeight); });
    ASSERT_TRUE(load(fileURL("opened.html") + "#n"));
    onEngineThread([&] {
        Element* anchor = window()->targetElement();
        ASSERT_TRUE(anchor);
        EXPECT_EQ(anchor->getAttribute("name")->toUTF8String(), "n");
        // Nothing here lays out or scrolls the page after the load: opening it has to do both.
        EXPECT_GE(window()->scrollY(), 2000.0);
    });
}

// Goes back through the entries one by one: from "#two" to the state {a: 1} at "#one", then to the
// loaded page, whose state is null. The popstate event reports the state of the entry that is
// reached, not of the one that is left.
TEST_F(WindowNavigation, PushedStatesComeBackWithPopstate)
{
    writeFile("state.html", "<!DOCTYPE html><body>state</body>");
    ASSERT_TRUE(load(fileURL("state.html")));
    onEngineThread([&] {
        listenForPopState();
        History* history = window()->history();
        history->pushState(evaluate("({a: 1})"), nullptr, String::fromUTF8("#one"));
        history->pushState(evaluate("({b: [2]})"), nullptr, String::fromUTF8("#two"));
        // The loaded page counts as the first entry, so two pushes make three.
        EXPECT_EQ(history->length(), 3u);
        EXPECT_EQ(json(history->state()), "{\"b\":[2]}");
        HistoryManager* manager = view->sessionHistory();
        EXPECT_EQ(manager->currentEntry()->url->urlString()->toUTF8String(), fileURL("state.html") + "#two");
        // The document's own URL does not change.
        EXPECT_EQ(url(), fileURL("state.html"));
        // The event is not expected at once but waited for outside this turn, as the engine thread
        // has to be free to deliver it.
        history->back();
    });
    ASSERT_TRUE(waitUntil([&] { return journalHas("popstate {\"a\":1}"); }));
    onEngineThread([&] {
        // Pushing left the document's URL alone; going back to an entry does give the document
        // that entry's URL.
        EXPECT_EQ(url(), fileURL("state.html") + "#one");
        window()->history()->back();
    });
    EXPECT_TRUE(waitUntil([&] { return journalHas("popstate null"); }));
    // Going back between pushed states stays within the document, so the server has seen just the
    // first load.
    EXPECT_EQ(requestsFor("/files/state.html"), 1u);
}

TEST_F(WindowNavigation, StateURLsAreResolvedAndMustKeepTheOrigin)
{
    // The page lies in a subfolder so that "y" shows whether relative text is resolved against the
    // page's folder: it must give dir/y.
    writeFile("dir/origin.html", "<!DOCTYPE html><body>origin</body>");
    ASSERT_TRUE(load(fileURL("dir/origin.html")));
    onEngineThread([&] {
        History* history = window()->history();
        HistoryManager* manager = view->sessionHistory();
        struct Case {
            const char* text;
            // The expected absolute URL. The cases run in order and build on one history: "#f"
            // follows "y" and still gives dir/origin.html#f, so the base is the document's URL and
            // not the current entry's. The last case, "?q=1", is the entry that replaceState works
            // on below.
            std::string url;
        } cases[] = {
            { "/x", server->url("/x") },
            { "y", fileURL("dir/y") },
            { "#f", fileURL("dir/origin.html#f") },
            { "?q=1", fileURL("dir/origin.html?q=1") },
        };
        for (const Case& c : cases) {
            history->pushState(Kestrone::ValueRef::createNull(), nullptr, String::fromUTF8(c.text));
            EXPECT_EQ(manager->currentEntry()->url->urlString()->toUTF8String(), c.url) << c.text;
        }
        // No URL keeps the current entry's.
        history->replaceState(evaluate("7"), nullptr, nullptr);
        EXPECT_EQ(manager->currentEntry()->url->urlString()->toUTF8String(), fileURL("dir/origin.html?q=1"));
        EXPECT_EQ(json(history->state()), "7");
        // Taken before the refused calls, to show that a refused URL adds no entry.
        uint32_t length = history->length();
        // The first URL differs from the page in its host, the second in its scheme and port while
        // the host is the same.
        for (const char* other : { "http://other.example/x", "https://127.0.0.1/" }) {
            try {
                history->pushState(Kestrone::ValueRef::createNull(), nullptr, String::fromUTF8(other));
                // Reached only if pushState accepted the foreign URL, which has to fail the test.
                ADD_FAILURE() << other;
            } catch (DOMException* error) {
                // DOMException is thrown as a pointer, so it has to be caught as one.
                EXPECT_EQ(error->code(), DOMException::SecurityError) << other;
                EXPECT_EQ(error->message()->toUTF8String(), "Invalid URL");
            }
        }
        EXPECT_EQ(history->length(), length);
        // Without a current entry the document's URL stands in.
        manager->clear();
        history->pushState(Kestrone::ValueRef::createNull(), nullptr, nullptr);
        // The result has no "?q=1", although that was the last entry before the history was
        // cleared: pushed URLs never reached the document.
        EXPECT_EQ(manager->currentEntry()->url->urlString()->toUTF8String(), fileURL("dir/origin.html"));
    });
}

TEST_F(WindowNavigation, LocationReadsTheDocumentURLAndSetsItsFragmentInPlace)
{
    writeFile("where.html", "<!DOCTYPE html><body style='margin:0'><div style='height:3000px'></div><p id=end>e</p>");
    ASSERT_TRUE(load(fileURL("where.html") + "?k=v"));
    onEngineThread([&] {
        Location* location = window()->location();
        // The port is known only at run time, so the expected texts are put together from it.
        std::string port = std::to_string(server->port());
        EXPECT_EQ(location->href()->toUTF8String(), fileURL("where.html") + "?k=v");
        // Location's parts keep their punctuation: the protocol ends in a colon and the search
        // starts with "?". host() includes the port, while hostname() leaves it out.
        EXPECT_EQ(location->protocol()->toUTF8String(), "http:");
        EXPECT_EQ(location->host()->toUTF8String(), "127.0.0.1:" + port);
        EXPECT_EQ(location->hostname()->toUTF8String(), "127.0.0.1");
        EXPECT_EQ(location->port()->toUTF8String(), port);
        EXPECT_EQ(location->pathname()->toUTF8String(), "/files/where.html");
        EXPECT_EQ(location->search()->toUTF8String(), "?k=v");
        EXPECT_EQ(location->hash()->toUTF8String(), "");
        EXPECT_EQ(location->origin()->toUTF8String(), "http://127.0.0.1:" + port);
        // Setting the hash must leave this length unchanged, whereas following a fragment link
        // adds an entry.
        uint32_t length = window()->history()->length();
        view->resize(kWidth, kHeight);
        // As with a followed link, the element's position must be known before the fragment is
        // set.
        view->layoutIfNeeded(false);
        location->setHash(String::fromUTF8("#end"));
        EXPECT_EQ(location->href()->toUTF8String(), fileURL("where.html") + "?k=v#end");
        // The target is at the end of the page and can't reach the top of the view. The furthest
        // scroll position is at least 3000 - 240 = 2760.
        EXPECT_GE(window()->scrollY(), 3000.0 - kHeight);
        EXPECT_EQ(window()->history()->length(), length);
    });
    // The query belongs to the requested path. One request means that the new fragment didn't load
    // the page again.
    EXPECT_EQ(requestsFor("/files/where.html?k=v"), 1u);
}

TEST_F(WindowNavigation, LocationChangesAreProbedBeforeTheyLoad)
{
    writeFile("from.html", "<!DOCTYPE html><body>from</body>");
    writeFile("to.html", "<!DOCTYPE html><body>to</body>");
    ASSERT_TRUE(load(fileURL("from.html")));
    // The first load has already set the flag. Without this reset waitLoaded() would be satisfied
    // before the new page arrives.
    loaded = false;
    onEngineThread([&] { window()->location()->setHref(String::fromUTF8("to.html")); });
    ASSERT_TRUE(waitLoaded());
    onEngineThread([&] { EXPECT_EQ(url(), fileURL("to.html")); });
    std::string log = fetchLog(server.get());
    // The probe is a HEAD request for the same URL; the count of one below stands for the load
    // that follows it.
    EXPECT_NE(log.find("HEAD /files/to.html "), std::string::npos);
    EXPECT_EQ(requestsFor("/files/to.html"), 1u);
}

// replace() resolves relative text against the document and loads it in
// place of the current entry, without a probe.
TEST_F(WindowNavigation, LocationReplaceResolvesRelativeTextAndKeepsTheHistoryLength)
{
    writeFile("first.html", "<!DOCTYPE html><body>first</body>");
    writeFile("second.html", "<!DOCTYPE html><body>second</body>");
    ASSERT_TRUE(load(fileURL("first.html")));
    uint32_t length = 0;
    // The length before the navigation is read on the engine thread and kept, since the new page's
    // history is compared with it.
    onEngineThread([&] { length = window()->history()->length(); });
    // Reset before replace() starts, for otherwise the wait would end on the load of first.html.
    loaded = false;
    onEngineThread([&] { window()->location()->replace(String::fromUTF8("second.html")); });
    ASSERT_TRUE(waitLoaded());
    onEngineThread([&] {
        EXPECT_EQ(url(), fileURL("second.html"));
        EXPECT_EQ(window()->history()->length(), length);
    });
    // Unlike setHref(), replace() must leave no HEAD request in the server's log.
    EXPECT_EQ(fetchLog(server.get()).find("HEAD /files/second.html "), std::string::npos);
}

// Feeds made-up response headers to the probe's client and records what the host hears. "override
// N" shows the record's navigateIfNotOverridden: 1 if the window would navigate, 0 if not. A
// download notice adds URL, disposition, type and length. The PDF case, for example, gives
// "override 0;", then an empty disposition, the type in its original case and -1 for the absent
// length.
TEST_F(WindowNavigation, TheProbesHeadersDecideBetweenDownloadHostAndNavigation)
{
    writeFile("probe.html", "<!DOCTYPE html><body>probe</body>");
    ASSERT_TRUE(load(fileURL("probe.html")));
    struct Case {
        std::vector<std::pair<std::string, std::string>> headers;
        const char* target;
        std::string expected;
    } cases[] = {
        { { { "Content-type", "Application/PDF" } }, "http://127.0.0.1/a.pdf",
            "override 0;download http://127.0.0.1/a.pdf||Application/PDF|-1" },
        { { { "Content-type", "text/html" }, { "Content-Disposition", "attachment; filename=x" },
              { "Content-Length", "12" } },
            "http://127.0.0.1/x", "override 0;download http://127.0.0.1/x|attachment; filename=x|text/html|12" },
        { { { "Content-type", "text/html" }, { "Content-Disposition", "Attachment" } }, "http://127.0.0.1/y",
            "override 1;" },
        // The type is looked up by its exact stored name.
        { { { "content-type", "application/zip" } }, "http://127.0.0.1/z", "override 1;" },
        { { { "Content-type", "text/html" } }, "custom:thing", "override 0;" },
    };
    for (const Case& c : cases) {
        std::string seen;
        std::atomic<int> notices { 0 };
        onEngineThread([&] {
            view->setPublicHandler(ShouldOverrideUrlLoading, [&](void* data) {
                seen += "override " + std::to_string(static_cast<UrlLoadingRecord*>(data)->navigateIfNotOverridden) + ";";
                // The text is extended before the atomic counter goes up, so a test thread that
                // sees the count also sees the finished text.
                ++notices;
            });
            view->setPublicHandler(OnDownloadStart, [&](void* data) {
                // The download handler takes ownership of its record and frees it; the override
                // handler above only reads its own.
                std::unique_ptr<DownloadStartRecord> record(static_cast<DownloadStartRecord*>(data));
                seen += "download " + record->url + "|" + record->contentDisposition + "|" + record->mimeType + "|"
                    + std::to_string(record->contentLength);
                ++notices;
            });
            HeaderTable* headers = HeaderTable::create();
            for (const auto& header : c.headers)
                headers->set(header.first, header.second);
            auto* target = new ResourceURL(String::fromUTF8(c.target));
            // The client is built and called by hand, so no request goes out and the headers alone
            // decide the outcome.
            HeaderResourceClient client(nullptr, window()->location(), target, new ReferrerURL(*document()->url()), false);
            client.didReceiveResponse(headers);
        });
        // A download brings two notices, the override question and the download itself; the other
        // outcomes bring one.
        int wanted = c.expected.find("download") != std::string::npos ? 2 : 1;
        EXPECT_TRUE(waitUntil([&] { return notices.load() >= wanted; })) << c.target;
        onEngineThread([&] {
            // The handlers capture variables of this loop pass, so they are removed before those
            // go away. Entering the engine thread also means that no handler is still running when
            // the text is compared.
            view->setPublicHandler(ShouldOverrideUrlLoading, nullptr);
            view->setPublicHandler(OnDownloadStart, nullptr);
        });
        EXPECT_EQ(seen, c.expected) << c.target;
    }
}

// Script may keep a frame's content window for long, so the proxy must stay the same object while
// the window behind it changes.
TEST_F(WindowNavigation, AFramesContentWindowIsTheProxyOfItsWindowAndOutlivesNavigations)
{
    writeFile("child.html", "<!DOCTYPE html><body>child</body>");
    writeFile("other.html", "<!DOCTYPE html><body>other</body>");
    writeFile("parent.html", "<!DOCTYPE html><body><iframe id=f src=child.html></iframe></body>");
    ASSERT_TRUE(load(fileURL("parent.html")));
    WindowProxy* first = nullptr;
    onEngineThread([&] {
        auto* frame = static_cast<HTMLIFrameElement*>(byId("f"));
        ASSERT_TRUE(frame->childContext());
        first = frame->contentWindow();
        ASSERT_TRUE(first);
        // The proxy forwards to the child context's current window; it is not the window itself.
        EXPECT_EQ(first->window(), frame->childContext()->window());
        frame->setAttribute("src", String::fromUTF8("other.html"));
        // Checked right after the change of src, in the same engine turn: the proxy is kept, and
        // it matches the child's window without waiting for other.html.
        EXPECT_EQ(frame->contentWindow(), first);
        EXPECT_EQ(first->window(), frame->childContext()->window());
        frame->remove();
        // A frame taken out of the document has no content window any more.
        EXPECT_EQ(frame->contentWindow(), nullptr);
    });
}

TEST_F(WindowNavigation, AFrameKeepsASessionHistoryOfItsOwn)
{
    writeFile("child.html", "<!DOCTYPE html><body><a id=next href=other.html>next</a></body>");
    writeFile("other.html", "<!DOCTYPE html><body>other</body>");
    writeFile("parent.html", "<!DOCTYPE html><body><iframe id=f src=child.html></iframe></body>");
    ASSERT_TRUE(load(fileURL("parent.html")));
    // Used over several engine turns, so the element is also stored in the roots once it has been
    // found; slot 4 keeps clear of the binding instance in slot 2.
    HTMLIFrameElement* frame = nullptr;
    // The frame's document URL, once it has one.
    auto frameURL = [&] {
        std::string text;
        onEngineThread([&] {
            // During a navigation the frame may lack a child context, a document or a URL. The
            // result is then an empty text, which matches no expected URL, and the polling goes
            // on.
            Document* child = frame->childContext() ? frame->childContext()->document() : nullptr;
            text
                = child && child->url() ? child->url()->urlString()->toUTF8String() : std::string();
        });
        return text;
    };
    onEngineThread([&] {
        frame = static_cast<HTMLIFrameElement*>(byId("f"));
        (*roots)[4] = frame;
        // The frame's first document is its history's first entry; the
        // frame's window sees that history.
        ASSERT_NE(frame->sessionHistory(), nullptr);
        EXPECT_EQ(frame->sessionHistory()->length(), 1u);
        EXPECT_EQ(frame->childContext()->sessionHistory(), frame->sessionHistory());
        EXPECT_EQ(frame->childContext()->window()->history()->length(), 1u);
        EXPECT_EQ(view->sessionHistory()->length(), 1u);
        Element* link = frame->childContext()->document()->getElementById(String::fromUTF8("next"));
        ASSERT_NE(link, nullptr);
        // The link is inside the frame, so the frame navigates and the parent page stays.
        static_cast<HTMLElement*>(link)->click();
    });
    ASSERT_TRUE(waitUntil([&] { return frameURL() == fileURL("other.html"); }));
    onEngineThread([&] {
        // The frame's navigation went into its own history, not the view's.
        EXPECT_EQ(frame->sessionHistory()->length(), 2u);
        EXPECT_EQ(view->sessionHistory()->length(), 1u);
        // Had the frame's step gone into the view's history, the view could now go back.
        EXPECT_FALSE(view->sessionHistory()->canGo(-1));
        EXPECT_TRUE(frame->sessionHistory()->traverse(-1));
    });
    ASSERT_TRUE(waitUntil([&] { return frameURL() == fileURL("child.html"); }));
    onEngineThread([&] {
        // Going back only moves the index from 1 to 0; the entry for other.html stays ahead.
        EXPECT_EQ(frame->sessionHistory()->length(), 2u);
        EXPECT_EQ(frame->sessionHistory()->currentIndex(), 0u);
        // The parent page has kept its URL through both of the frame's navigations.
        EXPECT_EQ(url(), fileURL("parent.html"));
    });
}

// A solid PNG of the size, written where the server serves files.
std::string pngBytes(int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    std::string bytes;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* out, const unsigned char* data, unsigned int length) {
            // cairo takes a plain function pointer, so the lambda can't capture and gets the
            // string through the closure argument. The data may come in several pieces, so each
            // one is appended.
            static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    // The surface belongs to the caller and is released once the stream has been written.
    cairo_surface_destroy(surface);
    return bytes;
}

TEST_F(WindowNavigation, CachePruningKeepsTheImagesAFrameStillShows)
{
    // Each image decodes to 4 MB: past both thresholds.
    for (const char* name : { "a.png", "b.png", "c.png" })
        writeFile(name, pngBytes(1000, 1000));
    // The frame shows the same b.png as the page, so that one cached image has users in two
    // documents.
    writeFile("child.html", "<!DOCTYPE html><body><img src=b.png></body>");
    writeFile("page.html",
        "<!DOCTYPE html><body><img id=a src=a.png><img id=b src=b.png><iframe src=child.html></iframe></body>");
    ASSERT_TRUE(load(fileURL("page.html")));
    // Asks the main document's loader, even for the image that only the frame still shows. It
    // enters the engine thread itself, so it can be called from the test thread.
    auto cached = [&](const char* name) {
        bool found = false;
        onEngineThread([&] { found = document()->resourceLoader()->cachedImage(String::fromUTF8(fileURL(name))); });
        return found;
    };
    // Confirms the starting point: without it, a missing a.png later on could mean that it was
    // never cached.
    EXPECT_TRUE(cached("a.png"));
    EXPECT_TRUE(cached("b.png"));
    onEngineThread([&] {
        // Neither image is in the page any more; the frame still shows b.
        byId("a")->remove();
        // Takes away only the page's own use of b; the frame's image element is untouched.
        byId("b")->remove();
        Element* c = document()->createElement(String::fromASCII("img"));
        c->setAttribute("src", String::fromUTF8("c.png"));
        document()->body()->appendChild(c);
    });
    // The new image's bytes start the next prune.
    ASSERT_TRUE(waitUntil([&] {
        onEngineThread([&] { view->layoutIfNeeded(false); });
        // The disappearance of a.png is the sign that a prune has run. Before that, finding b and
        // c in the cache would prove nothing.
        return !cached("a.png");
    }));
    // The main document no longer uses b, so the prune must have taken the frame's document into
    // account; otherwise b would have gone together with a.
    EXPECT_TRUE(cached("b.png"));
    EXPECT_TRUE(cached("c.png"));
}

} // namespace
