/*
 * Sends XMLHttpRequests, nearly all of them to loopback servers, and checks the events, status,
 * headers, body and exceptions that scripts would see. An observer attached to both the request
 * and its upload object writes their events into one Recording. Asynchronous tests go through
 * run(), which opens, configures and sends on the engine thread while the test thread waits for
 * the request's own loadend. Results are then read in a further engine-thread task. Set-up errors
 * and synchronous sends are checked inside a single task, because they finish before the call
 * returns.
 */
#include "support/LoopbackLoadingFixture.h"
#include "support/LogCapture.h"

#include "core/dom/DOMException.h"
#include "core/dom/Event.h"
#include "core/fileapi/Blob.h"
#include "core/xhr/XMLHttpRequest.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

using namespace Quendril;
using VexaTest::LoopbackServer;
using VexaTest::onEngineThread;

namespace XMLHttpRequestTests {

using Events = std::vector<std::string>;

String* s(const char* text) { return String::fromUTF8(text); }
String* s(const std::string& text) { return String::fromUTF8(text); }
// Null becomes "(null)", so a comparison can tell a header that is absent from one that is empty.
std::string text(String* value) { return value ? value->toUTF8String() : "(null)"; }
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What the two targets of one request dispatched: "rs<readyState>" for
// readystatechange, the event type for progress events, "upload." before
// those of the upload object.
struct Recording {
    // A plain vector without a lock: the engine thread fills it, and the test thread reads it only
    // after run() has returned.
    Events events;
    // Atomic because the observer sets it during dispatch while the test thread polls it directly
    // in run().
    std::atomic<bool> ended { false };
    // Optional hook, called during dispatch once the event is recorded. It may call back into the
    // request, even abort(), which makes the observer run again nested inside the outer call.
    std::function<void(XMLHttpRequest*, const std::string&)> onEvent;
};

// Holds bare pointers to the request and the recording, so the Recording on the test's stack has
// to outlive any event the request may still dispatch.
class RecordingObserver final : public XMLHttpRequestObserver {
public:
    RecordingObserver(XMLHttpRequest* request, Recording* recording)
        : m_request(request)
        , m_recording(recording)
    {
    }
    void onEvent(XMLHttpRequestEventTarget* target, Event* event) override
    {
        std::string name = text(event->type());
        // The number is the request's state at the moment of dispatch, so a state that lasts only
        // for one event, such as 4 during an abort, still shows up in the list.
        if (name == "readystatechange")
            name = "rs" + std::to_string(m_request->readyState());
        if (target != m_request)
            name = "upload." + name;
        m_recording->events.push_back(name);
        if (m_recording->onEvent)
            m_recording->onEvent(m_request, name);
        // By now an upload event carries its prefix, so "upload.loadend" does not match and only
        // the request's own loadend ends the wait in run().
        if (name == "loadend")
            m_recording->ended = true;
    }

private:
    XMLHttpRequest* m_request;
    Recording* m_recording;
};

Events without(const Events& events, const std::string& prefix)
{
    Events kept;
    for (const std::string& event : events) {
        // compare() cuts the range to the event's length, so a name shorter than the prefix, such
        // as "rs1" against "upload.", counts as different and is kept.
        if (event.compare(0, prefix.size(), prefix) != 0)
            kept.push_back(event);
    }
    return kept;
}

Events tail(const Events& events, size_t count)
{
    // The min keeps the iterator inside the vector: asking for the last 4 of 2 events returns
    // both, and the caller's comparison then fails readably.
    return Events(events.end() - std::min(count, events.size()), events.end());
}

// The failure a call threw: "code message", or "" when it threw none.
std::string failure(const std::function<void()>& call)
{
    // Only DOMException is turned into text, for example "11 InvalidStateError". Any other
    // exception type passes through to the caller.
    try {
        call();
    } catch (DOMException* exception) {
        return std::to_string(exception->code()) + " " + text(exception->message());
    }
    return "";
}

// Adds the two steps the tests share: create() makes an observed request, and run() takes one
// through a whole load.
class XMLHttpRequestTest : public VexaTest::LoopbackLoadingFixture {
protected:
    // A new request with an observer (engine thread).
    XMLHttpRequest* create(Recording& recording)
    {
        // The request belongs to whichever document page holds at this moment, so a test that
        // needs another origin replaces page first.
        auto* request = new XMLHttpRequest(page->executionContext());
        (*roots)[3] = request;
        // One observer serves both targets, so their events land in a single list in true dispatch
        // order.
        auto* observer = new RecordingObserver(request, &recording);
        request->setObserver(observer);
        request->upload()->setObserver(observer);
        return request;
    }

    // Opens, lets configure run, sends and waits for loadend.
    XMLHttpRequest* run(const std::string& method, const std::string& url, Recording& recording,
        const std::function<void(XMLHttpRequest*)>& configure = nullptr, const char* body = nullptr)
    {
        XMLHttpRequest* request = nullptr;
        onEngineThread([&] {
            request = create(recording);
            // configure has to run between open and send: setting a request header before open
            // throws, and after the load the setters for credentials and response type throw as
            // well.
            request->open(s(method), s(url));
            if (configure)
                configure(request);
            request->send(body ? s(body) : nullptr);
        });
        // A load that never ends fails this expectation after 60 seconds and the test carries on,
        // so later checks may fail too.
        EXPECT_TRUE(VexaTest::waitUntil([&] { return recording.ended.load(); }, std::chrono::milliseconds(60000))) << url;
        // The ended flag flips while loadend is still being dispatched. Settling comes before the
        // caller looks at the events, which also leaves room for upload events that follow the
        // request's own loadend.
        settle();
        return request;
    }

};

// The events of a successful asynchronous load, in order, on the request
// and on its upload object.
void expectLoadEventsInOrder(const Recording& recording)
{
    Events own = without(recording.events, "upload.");
    // The five leading and four trailing events checked below need nine entries to be disjoint,
    // and begin() + 5 must not pass the end. How many "rs3" and "progress" events lie between them
    // depends on how the body arrives, so the middle is left open. A failed ASSERT leaves this
    // helper only, not the calling test.
    ASSERT_GE(own.size(), 9u);
    EXPECT_EQ(Events(own.begin(), own.begin() + 5), (Events { "rs1", "loadstart", "rs2", "rs3", "progress" }));
    EXPECT_EQ(tail(own, 4), (Events { "progress", "rs4", "load", "loadend" }));
    // Every progress-kind event reaches the upload object too.
    Events upload;
    // The 7 is the length of "upload.", which is stripped so that both lists use the same names.
    for (const std::string& event : recording.events) {
        if (event.compare(0, 7, "upload.") == 0)
            upload.push_back(event.substr(7));
    }
    Events progressKind;
    for (const std::string& event : own) {
        if (event.compare(0, 2, "rs") != 0)
            progressKind.push_back(event);
    }
    // Equality also proves that the upload object gets no readystatechange: an "upload.rs3" would
    // appear here as "rs3", while the request's own list has had those removed.
    EXPECT_EQ(upload, progressKind);
}

TEST_F(XMLHttpRequestTest, AsynchronousLoadEventsInOrder)
{
    Recording recording;
    XMLHttpRequest* request = run("GET", sameOrigin("/echo"), recording);
    expectLoadEventsInOrder(recording);
    onEngineThread([&] {
        EXPECT_EQ(request->status(), 200);
        EXPECT_EQ(text(request->statusText()), "OK");
        EXPECT_TRUE(contains(text(request->responseText()), "GET /echo HTTP/1.1"));
        // The odd capitals check that response header names are looked up without regard to case.
        EXPECT_EQ(text(request->getResponseHeader(s("content-TYPE"))), "text/plain");
    });

    Recording stream;
    XMLHttpRequest* streamed = run("GET", sameOrigin("/stream?chunks=20&ms=20"), stream);
    // Counting stops at "rs4", so only states reported while the body was arriving count. At least
    // two are required rather than twenty, since several chunks may be delivered together.
    auto done = std::find(stream.events.begin(), stream.events.end(), "rs4");
    EXPECT_GE(std::count(stream.events.begin(), done, "rs3"), 2);
    onEngineThread([&] { EXPECT_EQ(text(streamed->responseText()), std::string(20 * 1024, 'x')); });
}

// A page served over TLS sees the same events, and so does one whose view
// loads over HTTP/2.
TEST_F(XMLHttpRequestTest, SecurePagesSeeTheSameEvents)
{
    // The variable covers both servers below and is removed at the end, so tests that run later in
    // this process do not inherit it.
    setenv("IGNORE_SSL_VERIFY", "1", 1);
    struct Case {
        LoopbackServer::Mode mode;
        const char* path;
        const char* body;
    } cases[] = {
        { LoopbackServer::Mode::Https, "/echo", "GET /echo HTTP/1.1" },
        { LoopbackServer::Mode::Http2, "/a.txt", "first" },
    };
    for (const Case& c : cases) {
        LoopbackServer secure(c.mode);
        ASSERT_TRUE(secure.isRunning());
        onEngineThread([&] {
            view->setUseHttp2(c.mode == LoopbackServer::Mode::Http2);
            // The page is moved to the new server's origin before the request is created, which
            // makes the load same-origin. Without this it would need permission headers and could
            // fail for another reason.
            page = makeDocument(secure.url("/page.html"));
            (*roots)[2] = page;
        });
        Recording recording;
        XMLHttpRequest* request = run("GET", secure.url(c.path), recording);
        // Failures inside the shared helper report the helper's own lines; the trace adds which
        // server and path they belong to.
        SCOPED_TRACE(secure.url(c.path));
        expectLoadEventsInOrder(recording);
        onEngineThread([&] {
            EXPECT_EQ(request->status(), 200);
            EXPECT_TRUE(contains(text(request->responseText()), c.body)) << text(request->responseText());
        });
    }
    onEngineThread([&] { view->setUseHttp2(false); });
    unsetenv("IGNORE_SSL_VERIFY");
}

TEST_F(XMLHttpRequestTest, EveryStatusLoadsWithItsHeadersAndBody)
{
    // Error statuses such as 404 and 500 still end in load, not error, because a response did
    // arrive. 204 and 304 come without a body and must finish with empty text instead of waiting
    // for one.
    struct Case {
        const char* path;
        int status;
        const char* body;
    } cases[] = {
        { "/status/201", 201, "status 201" }, { "/status/204", 204, "" }, { "/status/304", 304, "" },
        { "/status/404", 404, "status 404" }, { "/status/418", 418, "status 418" },
        { "/status/500", 500, "status 500" },
    };
    for (const Case& c : cases) {
        Recording recording;
        XMLHttpRequest* request = run("GET", sameOrigin(c.path), recording);
        EXPECT_EQ(tail(without(recording.events, "upload."), 3), (Events { "rs4", "load", "loadend" })) << c.path;
        onEngineThread([&] {
            EXPECT_EQ(request->status(), c.status) << c.path;
            EXPECT_EQ(text(request->responseText()), c.body) << c.path;
            EXPECT_EQ(text(request->getResponseHeader(s("x-status-test"))), "yes") << c.path;
        });
    }
}

TEST_F(XMLHttpRequestTest, TextGrowsWithEachDelivery)
{
    Recording recording;
    std::vector<size_t> lengths;
    // Runs inside the dispatch, so it sees the text as a script's handler would at that moment.
    // Characters and body bytes can be compared one to one because the streamed body is plain "x"
    // characters.
    recording.onEvent = [&lengths](XMLHttpRequest* request, const std::string& name) {
        if (name == "rs3") {
            EXPECT_EQ(request->responseText()->length(), request->request()->response()->body.size());
            lengths.push_back(request->responseText()->length());
        }
    };
    run("GET", sameOrigin("/stream?chunks=8&ms=30"), recording);
    // Has to stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(lengths.empty());
    EXPECT_TRUE(std::is_sorted(lengths.begin(), lengths.end()));
    // Eight chunks of 1024 bytes: the last "rs3" must already expose the complete text, before the
    // state moves to 4.
    EXPECT_EQ(lengths.back(), 8u * 1024);
}

TEST_F(XMLHttpRequestTest, ResponseTypes)
{
    std::string json = sameOrigin("/page?h=Content-Type:application/json&b=[1,2]");
    // Each type is read through its own accessor: JSON comes back as unparsed text, and
    // "arraybuffer" shares the blob accessor with "blob". An ASSERT inside a check leaves only
    // that lambda, so the remaining types are still tried.
    struct Case {
        const char* type;
        std::function<void(XMLHttpRequest*)> check;
    } cases[] = {
        { "", [](XMLHttpRequest* r) { EXPECT_EQ(text(r->responseText()), "[1,2]"); } },
        { "text", [](XMLHttpRequest* r) { EXPECT_EQ(text(r->responseText()), "[1,2]"); } },
        { "json", [](XMLHttpRequest* r) { EXPECT_EQ(text(r->responseJSONText()), "[1,2]"); } },
        { "arraybuffer", [](XMLHttpRequest* r) {
             ASSERT_TRUE(r->responseBlob());
             EXPECT_EQ(r->responseBlob()->bytes(), "[1,2]");
         } },
        { "blob", [](XMLHttpRequest* r) {
             ASSERT_TRUE(r->responseBlob());
             // The body [1,2] is five bytes long, and the blob takes its type from the
             // Content-Type header requested in the URL.
             EXPECT_EQ(r->responseBlob()->size(), 5u);
             EXPECT_EQ(text(r->responseBlob()->type()), "application/json");
         } },
    };
    for (const Case& c : cases) {
        Recording recording;
        XMLHttpRequest* request = run("GET", json, recording, [&c](XMLHttpRequest* r) { r->setResponseType(s(c.type)); });
        onEngineThread([&] {
            SCOPED_TRACE(c.type);
            EXPECT_EQ(text(request->responseType()), c.type);
            c.check(request);
        });
    }

    // An XML response becomes a document; text stays empty.
    Recording xml;
    XMLHttpRequest* request = run("GET", sameOrigin("/page?h=Content-Type:application/xml&b=<a><b/></a>"), xml);
    onEngineThread([&] {
        Document* document = request->responseXML();
        ASSERT_TRUE(document);
        EXPECT_TRUE(document->isXMLDocument());
        EXPECT_EQ(text(request->responseText()), "");
    });
}

TEST_F(XMLHttpRequestTest, SetUpFailures)
{
    onEngineThread([&] {
        Recording recording;
        XMLHttpRequest* request = create(recording);
        // The cases share one request and run in order, each building on the state left by those
        // before it, so they cannot be reordered freely. For example, "header before open" needs
        // an unopened request, and the header cases further down need the successful asynchronous
        // "open".
        struct Case {
            const char* label;
            std::function<void()> call;
            const char* thrown;
        } cases[] = {
            { "header before open", [&] { request->setRequestHeader(s("X-A"), s("1")); }, "11 InvalidStateError" },
            { "TRACE", [&] { request->open(s("TRACE"), s("/echo")); }, "18 SECURITY_ERR" },
            { "connect", [&] { request->open(s("connect"), s("/echo")); }, "18 SECURITY_ERR" },
            { "GE T", [&] { request->open(s("GE T"), s("/echo")); }, "12 SYNTAX_ERR" },
            { "timeout then synchronous", [&] {
                 // A timeout and a synchronous open exclude each other in either order. Here the
                 // timeout of 10 comes first and open throws; the next case resets it to 0 so that
                 // open succeeds, and then setting a timeout throws.
                 request->setTimeout(10);
                 request->open(s("GET"), s("/echo"), false);
             },
                "15 InvalidAccessError" },
            { "synchronous open", [&] {
                 request->setTimeout(0);
                 request->open(s("GET"), s("/echo"), false);
             },
                "" },
            { "timeout after synchronous open", [&] { request->setTimeout(10); }, "15 InvalidAccessError" },
            { "response type of a synchronous request", [&] { request->setResponseType(s("text")); },
                "15 Failed to set the 'responseType' property on 'XMLHttpRequest': The response type cannot be changed "
                "for synchronous requests made from a document." },
            { "open", [&] { request->open(s("get"), s("/echo")); }, "" },
            { "spaces for a name", [&] { request->setRequestHeader(s("  "), s("1")); }, "12 InvalidStateError" },
            { "name not a token", [&] { request->setRequestHeader(s("X:A"), s("1")); }, "12 SYNTAX_ERR" },
            { "line break in a value", [&] { request->setRequestHeader(s("X-A"), s("1\r\nX-B: 2")); }, "12 SYNTAX_ERR" },
            { "NUL in a value", [&] {
                 // Built from UTF-16 units with an explicit length of 3, because a C string passed
                 // to s() would end at the NUL and the value would be just "a".
                 char16_t nul[] = { u'a', 0, u'b' };
                 request->setRequestHeader(s("X-A"), String::fromUTF16(nul, 3));
             },
                "12 SYNTAX_ERR" },
            { "JSON in capitals", [&] { request->setResponseType(s("JSON")); }, "" },
            { "text of a JSON request", [&] {
                 // Nothing has been sent yet: the response type alone decides that reading the
                 // text throws.
                 request->setResponseType(s("json"));
                 request->responseText();
             },
                "11 Failed to read the 'responseText' property from 'XMLHttpRequest': The value is only accessible if "
                "the object's 'responseType' is '' or 'text'" },
            { "document of a text request", [&] {
                 request->setResponseType(s("text"));
                 request->responseXML();
             },
                "11 Failed to read the 'responseXML' property from 'XMLHttpRequest': The value is only accessible if "
                "the object's 'responseType' is '' or 'document'" },
        };
        // Capturing starts before the loop because the "JSON" case throws nothing; its only
        // visible effect is a log line.
        VexaTest::LogCapture log;
        for (const Case& c : cases)
            EXPECT_EQ(failure(c.call), c.thrown) << c.label;
        EXPECT_EQ(log.linesContaining("setResponseType: Invalid value given: JSON").size(), 1u);
        // The last successful open used "get", so this checks that the method is stored in
        // capitals and that the later failing calls left it alone.
        EXPECT_EQ(text(request->request()->requestData()->method), "GET");
    });
}

TEST_F(XMLHttpRequestTest, UnsafeHeadersAreRefusedAndUnsent)
{
    VexaTest::LogCapture log;
    Recording recording;
    // Refusal is silent to the caller: setRequestHeader returns normally and logs a line, so the
    // load still goes ahead without those headers.
    XMLHttpRequest* request = run("GET", sameOrigin("/echo"), recording, [](XMLHttpRequest* r) {
        for (const char* name : { "Cookie", "Sec-X", "Proxy-Y" })
            r->setRequestHeader(s(name), s("v"));
        // The surrounding spaces are to be trimmed, so the echoed request must contain "X-Kept: v"
        // directly followed by the line break.
        r->setRequestHeader(s("X-Kept"), s(" v "));
    });
    for (const char* name : { "Cookie", "Sec-X", "Proxy-Y" })
        EXPECT_EQ(log.linesContaining(std::string("Refused to set unsafe header \"") + name + "\"").size(), 1u) << name;
    onEngineThread([&] {
        std::string sent = text(request->responseText());
        EXPECT_TRUE(contains(sent, "X-Kept: v\r\n")) << sent;
        EXPECT_FALSE(contains(sent, "Sec-X")) << sent;
        EXPECT_FALSE(contains(sent, "Proxy-Y")) << sent;
        // Looks for the refused value and not for the bare name, so a Cookie header with some
        // other content would not fail the test.
        EXPECT_FALSE(contains(sent, "Cookie: v")) << sent;
        // Sent once: a second send needs a new open.
        EXPECT_EQ(failure([&] { request->send(nullptr); }), "11 InvalidStateError");
        EXPECT_EQ(failure([&] { request->setWithCredentials(true); }), "11 InvalidStateError");
        EXPECT_EQ(failure([&] { request->overrideMimeType(s("text/plain")); }),
            "11 The override MIME type cannot be set if the object's state is LOADING or DONE.");
        EXPECT_EQ(failure([&] { request->setResponseType(s("text")); }),
            "11 The response type cannot be set if the object's state is LOADING or DONE.");
    });
}

TEST_F(XMLHttpRequestTest, FailuresEndWithErrorOrTimeout)
{
    // In these failures "rs4" comes before the final "progress", the reverse of a successful load.
    // The first row times out because its 200 ms limit is far below the 3000 ms asked of the
    // server.
    struct Case {
        std::string url;
        uint32_t timeout;
        Events ending;
        bool withCredentials;
        // The response header a refused cross-origin load's log line names.
        const char* blamed;
    } cases[] = {
        { sameOrigin("/slow?ms=3000"), 200, { "rs4", "progress", "timeout", "loadend" }, false, nullptr },
        { sameOrigin("/close-early"), 0, { "rs4", "progress", "error", "loadend" }, false, nullptr },
        { sameOrigin("/reset"), 0, { "rs4", "progress", "error", "loadend" }, false, nullptr },
        { sameOrigin("/headers?n=100000"), 0, { "rs4", "progress", "error", "loadend" }, false, nullptr },
        // Cross-origin responses without permission: none at all, and one
        // that allows the origin but not credentials.
        { crossOrigin("/echo"), 0, { "rs4", "progress", "error", "loadend" }, false, "Access-Control-Allow-Origin" },
        { crossOrigin("/allow"), 0, { "rs4", "progress", "error", "loadend" }, true,
            "Access-Control-Allow-Credentials" },
    };
    for (const Case& c : cases) {
        VexaTest::LogCapture log;
        Recording recording;
        XMLHttpRequest* request = run("GET", c.url, recording, [&c](XMLHttpRequest* r) {
            r->setTimeout(c.timeout);
            r->setWithCredentials(c.withCredentials);
        });
        EXPECT_EQ(tail(without(recording.events, "upload."), 4), c.ending) << c.url;
        onEngineThread([&] {
            // A failed load must look the same whatever the cause: status 0 and no headers, even
            // where a cross-origin server did answer.
            EXPECT_EQ(request->status(), 0) << c.url;
            EXPECT_EQ(text(request->getAllResponseHeaders()), "") << c.url;
        });
        // Only the two cross-origin rows name a header; null skips the log check for the
        // same-origin failures.
        if (c.blamed) {
            EXPECT_EQ(log.linesContaining("Failed to load " + c.url
                              + " : request doesn't pass CORS check, please check " + c.blamed + " header in reponse")
                          .size(),
                1u)
                << c.url;
        }
    }
}

TEST_F(XMLHttpRequestTest, AbortWhileLoading)
{
    Recording recording;
    // Aborts from inside the first "rs3" dispatch. The resulting "rs4" and "loadend" are recorded
    // in nested observer calls, and it is the nested loadend that releases run(). Fifty chunks
    // leave plenty of the body outstanding at that point.
    recording.onEvent = [](XMLHttpRequest* request, const std::string& name) {
        if (name == "rs3" && request->readyState() == 3)
            request->abort();
    };
    XMLHttpRequest* request = run("GET", sameOrigin("/stream?chunks=50&ms=20"), recording);
    auto abortedAt = std::find(recording.events.begin(), recording.events.end(), "rs3");
    ASSERT_NE(abortedAt, recording.events.end());
    // Everything after the first "rs3" must be exactly these two events, so neither further data
    // nor a progress event may follow the abort.
    EXPECT_EQ(without(Events(abortedAt + 1, recording.events.end()), "upload."), (Events { "rs4", "loadend" }));
    onEngineThread([&] {
        // State 4 is visible only while the abort's events are dispatched; afterwards the request
        // is back at 0 with its text dropped.
        EXPECT_EQ(request->readyState(), 0);
        EXPECT_EQ(text(request->responseText()), "");
        // abort() on a new object fires only loadend.
        Recording fresh;
        // Uses create() and not run(), since there is no send to wait for: loadend is recorded
        // before abort() returns.
        XMLHttpRequest* unsent = create(fresh);
        unsent->abort();
        EXPECT_EQ(without(fresh.events, "upload."), (Events { "loadend" }));
        EXPECT_EQ(unsent->readyState(), 0);
    });
}

TEST_F(XMLHttpRequestTest, SynchronousNetworkFailureThrowsAfterLoadEnd)
{
    // The port is read while the server is still running, then the server is stopped so that the
    // connection has nothing to answer it.
    int port = server->port();
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    server->stop();
    onEngineThread([&] {
        Recording recording;
        XMLHttpRequest* request = create(recording);
        request->open(s("GET"), s(url), false);
        // The send blocks and throws, but its events are recorded first; that is why the list
        // below can be checked straight after the exception.
        EXPECT_EQ(failure([&] { request->send(nullptr); }), "19 NetworkError");
        Events own = without(recording.events, "upload.");
        // Unlike an asynchronous failure, there is no loadstart, progress or error event, only the
        // state changes and loadend.
        EXPECT_EQ(own, (Events { "rs1", "rs4", "loadend" }));
        EXPECT_EQ(request->readyState(), 4);
        // The request is done with: a new open works.
        request->open(s("GET"), s("data:,x"), false);
        // A data: URL needs no network, so the second send works although the server is stopped.
        // The text is ready as soon as the synchronous call returns.
        request->send(nullptr);
        EXPECT_EQ(text(request->responseText()), "x");
    });
}

TEST_F(XMLHttpRequestTest, HiddenResponseHeaders)
{
    std::string port = std::to_string(server->port());
    Recording cookies;
    XMLHttpRequest* request = run("GET", sameOrigin("/set-cookie?c=a=b"), cookies);
    onEngineThread([&] {
        EXPECT_EQ(request->getResponseHeader(s("set-cookie")), nullptr);
        EXPECT_FALSE(contains(text(request->getAllResponseHeaders()), "Set-Cookie"));
        // Another header is still listed, which shows that the cookie header was filtered out and
        // the list is not simply empty.
        EXPECT_TRUE(contains(text(request->getAllResponseHeaders()), "Content-Length: 7\r\n"));
    });

    Recording cross;
    // Each h parameter becomes a response header. X-Custom and X-Listed are both sent, but only
    // the latter is exposed, and in lower case, so matching has to ignore case.
    XMLHttpRequest* other = run("GET",
        crossOrigin("/page?h=Access-Control-Allow-Origin:*&h=X-Custom:1&h=X-Listed:2&h=Access-Control-Expose-Headers:x-listed"),
        cross);
    onEngineThread([&] {
        EXPECT_EQ(other->status(), 200);
        EXPECT_EQ(other->getResponseHeader(s("X-Custom")), nullptr);
        EXPECT_EQ(text(other->getResponseHeader(s("X-Listed"))), "2");
        // Content-Type is readable across origins without being listed in
        // Access-Control-Expose-Headers.
        EXPECT_EQ(text(other->getResponseHeader(s("Content-Type"))), "text/html");
        std::string all = text(other->getAllResponseHeaders());
        EXPECT_FALSE(contains(all, "X-Custom")) << all;
        EXPECT_TRUE(contains(all, "X-Listed: 2\r\n")) << all;
    });
}

TEST_F(XMLHttpRequestTest, CrossOriginPreflights)
{
    // The other origin holds a cookie, which a credentialed request carries
    // there and the preflighted PUT without credentials must not.
    Recording cookie;
    // The results of this load and the next are not checked here; what counts is what the server
    // received, which is read back from /log at the end.
    run("GET", crossOrigin("/set-cookie?c=there=1"), cookie, [](XMLHttpRequest* r) { r->setWithCredentials(true); });
    Recording credentialed;
    run("GET", crossOrigin("/echo?with"), credentialed, [](XMLHttpRequest* r) { r->setWithCredentials(true); });

    // Capturing starts after the two credentialed loads, so the single line expected below can
    // only come from the PUT or the PATCH.
    VexaTest::LogCapture log;
    Recording put;
    // Both the PUT method and the X-A header call for a preflight across origins, and /allow
    // grants them, so the real request follows.
    XMLHttpRequest* request = run("PUT", crossOrigin("/allow"), put, [](XMLHttpRequest* r) { r->setRequestHeader(s("X-A"), s("1")); }, "body");
    onEngineThread([&] { EXPECT_EQ(request->status(), 200); });

    Recording patch;
    // The preflight answer does not cover PATCH, so the request ends in error with status 0.
    XMLHttpRequest* refused = run("PATCH", crossOrigin("/allow"), patch);
    EXPECT_EQ(tail(without(patch.events, "upload."), 2), (Events { "error", "loadend" }));
    onEngineThread([&] { EXPECT_EQ(refused->status(), 0); });
    EXPECT_EQ(log.linesContaining("Failed to load " + crossOrigin("/allow")
                      + " : Request doesn't pass CORS Preflight request, please check Access-Control-Allow-Methods "
                        "header in reponse")
                  .size(),
        1u);

    Recording logged;
    XMLHttpRequest* serverLog = run("GET", sameOrigin("/log"), logged);
    onEngineThread([&] {
        std::string seen = text(serverLog->responseText());
        size_t withCookie = seen.find("GET /echo?with");
        ASSERT_NE(withCookie, std::string::npos) << seen;
        // The search is cut at the blank line that ends this request's headers; otherwise a Cookie
        // header of a later request in the log could satisfy it.
        EXPECT_TRUE(contains(seen.substr(withCookie, seen.find("\r\n\r\n", withCookie) - withCookie), "Cookie: there=1"))
            << seen;
        size_t preflight = seen.find("OPTIONS /allow");
        ASSERT_NE(preflight, std::string::npos) << seen;
        // The header was set as X-A but has to be announced to the server in lower case.
        EXPECT_TRUE(contains(seen.substr(preflight), "Access-Control-Request-Headers: x-a\r\n")) << seen;
        size_t put = seen.find("PUT /allow");
        ASSERT_NE(put, std::string::npos) << seen;
        // Cut to the PUT's own headers for the same reason, since the later /log request may carry
        // cookies of its own.
        EXPECT_FALSE(contains(seen.substr(put, seen.find("\r\n\r\n", put) - put), "Cookie:")) << seen;
        // Only the OPTIONS request went out for the refused method; the PATCH itself must not
        // reach the server.
        EXPECT_FALSE(contains(seen, "PATCH /allow")) << seen;
    });
}

} // namespace XMLHttpRequestTests
