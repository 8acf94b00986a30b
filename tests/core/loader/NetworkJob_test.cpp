/*
 * Runs loads through the network stack against a loopback server and checks three sides of them:
 * the request the server saw, the events and result recorded in a Journal, and the errors reported
 * to the host. A test usually calls load, which opens and sends the request on the engine thread,
 * waits for the journal to end and settles; the journal is read after that. The server's /echo and
 * /allow answer with the request they received, so journal.body shows the headers sent, and /log
 * tells which requests arrived. Requests and other collected objects are touched on the engine
 * thread.
 */
#include "support/LoopbackLoadingFixture.h"

#include "core/loader/NetworkURLResourceRequestJobDelegate.h"
#include "core/page/WebView.h"
#include "platform/network/curl/NetworkSharedResourceManager.h"
#include "platform/threading/Mutex.h"
#include "support/CollectFromHere.h"
#include "support/LogCapture.h"

#include <gc.h>

#include <algorithm>
#include <memory>

using namespace Quendril;
using VexaTest::Journal;
using VexaTest::LoopbackServer;
using VexaTest::onEngineThread;

namespace {

using Events = std::vector<std::string>;

// Counts the places where prefix starts a line, that is, at the start of text or right after a
// line feed. In "Origin: a\r\nX-Origin: b" the prefix "Origin:" counts once. A prefix that ends in
// "\r\n" matches whole lines, so such a count of 1 also rules out a repeated header.
size_t countLines(const std::string& text, const std::string& prefix)
{
    size_t count = 0;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        if (at == 0 || text[at - 1] == '\n')
            ++count;
    }
    return count;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Adds to the loopback fixture a record of the host's errors and the helpers that send one
// request. Slot 3 of roots holds the request of the latest start, which keeps it from the
// collector and lets a test look at it after the load.
class NetworkJobTest : public VexaTest::LoopbackLoadingFixture {
protected:
    void setUpOnEngineThread() override
    {
        view->setPublicHandler(OnReceivedError, [this](void* data) {
            auto* record = static_cast<ReceivedErrorRecord*>(data);
            hostErrors.push_back(std::to_string(record->errorCode) + " " + record->url->toUTF8String());
        });
    }

    // The two hooks act at different moments: configure goes to openRequest and works on the
    // RequestData, while beforeSend gets the opened request just before send, the place to add
    // headers or a timeout.
    ResourceRequest* start(const std::string& url, Journal& journal, const std::function<void(RequestData*)>& configure = nullptr,
        const std::function<void(ResourceRequest*)>& beforeSend = nullptr)
    {
        ResourceRequest* request = nullptr;
        onEngineThread([&] {
            request = openRequest(page, url, journal, RequestSyncModeAsynchronous, configure);
            (*roots)[3] = request;
            if (beforeSend)
                beforeSend(request);
            // The body comes from the fixture, not from a parameter, so it goes with every later
            // start until a test changes or clears it.
            request->send(String::fromUTF8(sendBody), true);
        });
        return request;
    }

    // Blocks until the journal has ended, so it suits requests that are sure to finish. A test
    // that has to act during the transfer does so from journal.onEvent.
    void load(const std::string& url, Journal& journal, const std::function<void(RequestData*)>& configure = nullptr,
        const std::function<void(ResourceRequest*)>& beforeSend = nullptr)
    {
        start(url, journal, configure, beforeSend);
        waitForEnd(journal);
        settle();
    }

    // The body start sends.
    std::string sendBody;
    // Entries pile up over the loads of one test. A test that compares the whole list clears it
    // before each load.
    std::vector<std::string> hostErrors;
};

TEST_F(NetworkJobTest, SameOriginLoadCarriesTheEngineHeaders)
{
    Journal journal;
    load(sameOrigin("/echo"), journal);
    EXPECT_EQ(journal.status, 200u);
    EXPECT_EQ(journal.errorCode, 0u);
    EXPECT_EQ(journal.mimeType, "text/plain");
    // Four events are compared at the front and three at the back, so seven are needed for the
    // ranges not to overlap. How many come in between is left open, because it depends on how the
    // data arrives.
    ASSERT_GE(journal.events.size(), 7u);
    EXPECT_EQ(Events(journal.events.begin(), journal.events.begin() + 4),
        (Events { "Opened", "LoadStart", "HeadersReceived", "Loading" }));
    EXPECT_EQ(Events(journal.events.end() - 3, journal.events.end()), (Events { "Done", "Load", "LoadEnd" }));

    const std::string& sent = journal.body;
    EXPECT_TRUE(contains(sent, "GET /echo HTTP/1.1\r\n")) << sent;
    EXPECT_EQ(countLines(sent, "User-Agent: Mozilla/5.0 (like Gecko/54.0 Firefox/54.0) Quendril/1.3.7\r\n"), 1u) << sent;
    EXPECT_EQ(countLines(sent, "Host: " + server->host() + "\r\n"), 1u) << sent;
    EXPECT_EQ(countLines(sent, "Accept-Language: en-US , en-US , en\r\n"), 1u) << sent;
    // The page's own URL is the default referrer; same-origin loads send no
    // Origin.
    EXPECT_EQ(countLines(sent, "Referer: " + sameOrigin("/page.html") + "\r\n"), 1u) << sent;
    EXPECT_EQ(countLines(sent, "Origin:"), 0u) << sent;
    EXPECT_TRUE(hostErrors.empty());
}

TEST_F(NetworkJobTest, CorsDecidesOnTheFinalResponse)
{
    // The expected outcome: errorCode is 0 when the page gets the response, and status is 0 when
    // the response is refused, whatever status the server sent.
    struct Case {
        std::string url;
        int32_t destination;
        int32_t credentials;
        uint32_t errorCode;
        uint32_t status;
    } cases[] = {
        // A cross-origin error page without permission is refused like any
        // other response.
        { crossOrigin("/status/404"), DestinationEmpty, RequestCredentialsSameOrigin, ResourceErrorUnknown, 0 },
        // So is a redirect status that is not followed (no Location): it is
        // the final response and its body would reach the page.
        { crossOrigin("/status/300"), DestinationEmpty, RequestCredentialsSameOrigin, ResourceErrorUnknown, 0 },
        { crossOrigin("/status/302"), DestinationEmpty, RequestCredentialsSameOrigin, ResourceErrorUnknown, 0 },
        { crossOrigin("/allow"), DestinationEmpty, RequestCredentialsSameOrigin, 0, 200 },
        // Credentials need Access-Control-Allow-Credentials as well.
        { crossOrigin("/allow"), DestinationEmpty, RequestCredentialsInclude, ResourceErrorUnknown, 0 },
        // A same-origin URL that redirects to another origin is checked
        // there.
        { sameOrigin("/redirect-to?u=" + crossOrigin("/echo")), DestinationEmpty, RequestCredentialsSameOrigin,
            ResourceErrorUnknown, 0 },
        { sameOrigin("/redirect-to?u=" + crossOrigin("/allow")), DestinationEmpty, RequestCredentialsSameOrigin, 0, 200 },
        { sameOrigin("/redirect-to?u=/echo"), DestinationEmpty, RequestCredentialsSameOrigin, 0, 200 },
        // Subresources (images here) are not under CORS control.
        { crossOrigin("/status/404"), DestinationImage, RequestCredentialsSameOrigin, 0, 404 },
    };
    for (const Case& c : cases) {
        Journal journal;
        hostErrors.clear();
        load(c.url, journal, [&c](RequestData* data) {
            data->destination = c.destination;
            data->credentials = c.credentials;
        });
        EXPECT_EQ(journal.errorCode, c.errorCode) << c.url << " " << c.credentials;
        EXPECT_EQ(journal.status, c.status) << c.url;
        if (c.errorCode) {
            // The host is told the URL that was asked for, not the one a redirect led to: for the
            // refused redirect to /echo it is still the same-origin /redirect-to address.
            EXPECT_EQ(hostErrors, (std::vector<std::string> { "1 " + c.url })) << c.url;
            // The body of a refused response must not reach the page, not even in part.
            EXPECT_TRUE(journal.body.empty());
        }
    }
}

TEST_F(NetworkJobTest, CrossOriginResponsesAreTypedCorsAndSendOneOrigin)
{
    Journal journal;
    ResponseData* response = nullptr;
    load(crossOrigin("/allow"), journal, nullptr, [&](ResourceRequest* request) {
        // A form submission sets an Origin of its own.
        request->addRequestHeader(String::fromASCII("Origin"), String::fromUTF8(server->url("")));
        // The response object exists before the request is sent and is the same one the load fills
        // in, so the pointer taken here shows the final type later.
        response = request->response();
    });
    // The Origin set above and the one a cross-origin load needs must end up as a single line.
    EXPECT_EQ(countLines(journal.body, "Origin: "), 1u) << journal.body;
    onEngineThread([&] {
        EXPECT_EQ(response->type, ResponseTypeCors);
        EXPECT_EQ(static_cast<ResourceRequest*>((*roots)[3])->requestData()->responseTainting, 1);
    });
}

TEST_F(NetworkJobTest, ReferrersLeaveUserInformationAndFragmentBehind)
{
    Journal journal;
    // Carries everything a Referer must not show: user name, password and fragment. The policy set
    // below is the one that sends the full URL even so, which leaves /x?q to be sent.
    std::string page = "http://u:p@" + server->host() + "/x?q#f";
    load(sameOrigin("/echo"), journal, [&page](RequestData* data) {
        data->referrer = new ReferrerURL(String::fromUTF8(page), ReferrerPolicyUnsafeURL);
    });
    EXPECT_EQ(countLines(journal.body, "Referer: " + sameOrigin("/x?q") + "\r\n"), 1u) << journal.body;
    EXPECT_FALSE(contains(journal.body, "u:p@"));
    EXPECT_FALSE(contains(journal.body, "#f"));

    // A page-set Referer stands.
    Journal own;
    load(sameOrigin("/echo"), own, nullptr, [](ResourceRequest* request) {
        request->addRequestHeader(String::fromASCII("Referer"), String::fromASCII("http://chosen/"));
    });
    // The chosen value takes the place of the default one; a second Referer line would mean that
    // both were sent.
    EXPECT_EQ(countLines(own.body, "Referer: "), 1u);
    EXPECT_TRUE(contains(own.body, "Referer: http://chosen/\r\n"));
}

TEST_F(NetworkJobTest, SynchronousTransfersReportAfterCurlWithTheMutexFree)
{
    Journal journal;
    std::vector<bool> mutexFree;
    // If the request's mutex were held while an event is reported, tryLock would fail here. A
    // mutex taken by this probe is given back at once, or the transfer would find it locked.
    journal.onEvent = [&mutexFree](ResourceRequest* request, const std::string&) {
        bool free = request->mutex()->tryLock();
        if (free)
            request->mutex()->unlock();
        mutexFree.push_back(free);
    };
    onEngineThread([&] {
        ResourceRequest* request = openRequest(page, sameOrigin("/stream?chunks=4&ms=1"), journal, RequestSyncModeSynchronous);
        // A synchronous send returns when the transfer is over, so there is no wait for the
        // journal and no slot in roots.
        request->send(String::emptyString, false);
    });
    // The server sends 1024 bytes for each chunk, so chunks=4 gives 4 * 1024 = 4096. The last
    // recorded event is still LoadStart: the body is filled in without later events.
    EXPECT_EQ(journal.body, std::string(4096, 'x'));
    EXPECT_EQ(journal.events.back(), "LoadStart");
    EXPECT_EQ(std::count(mutexFree.begin(), mutexFree.end(), false), 0);
}

TEST_F(NetworkJobTest, PreflightGoesFirstForUnsafeCrossOriginRequests)
{
    Journal journal;
    // Three things come together to call for a preflight: another origin, unsafeRequest, and a
    // method or header outside the simple ones, here both PUT and X-Custom.
    load(crossOrigin("/allow"), journal, [](RequestData* data) {
        data->unsafeRequest = true;
        data->method = String::fromASCII("PUT");
    }, [](ResourceRequest* request) {
        request->addRequestHeader(String::fromASCII("X-Custom"), String::fromASCII("1"));
    });
    EXPECT_EQ(journal.status, 200u);
    EXPECT_TRUE(contains(journal.body, "PUT /allow HTTP/1.1")) << journal.body;

    Journal log;
    load(sameOrigin("/log"), log);
    // The log lists requests in the order they arrived, so comparing positions in its text
    // compares times. The assert comes first because npos is no position.
    size_t preflight = log.body.find("OPTIONS /allow HTTP/1.1");
    ASSERT_NE(preflight, std::string::npos) << log.body;
    EXPECT_LT(preflight, log.body.find("PUT /allow HTTP/1.1"));

    // After a preflight, a redirected request fails, with no error code of
    // its own.
    Journal redirected;
    // A 307 keeps the method, so PUT would go on to /allow. The load ends with an Error event
    // instead, while errorCode and status stay 0.
    load(crossOrigin("/redirect-keep/307?to=/allow"), redirected, [](RequestData* data) {
        data->unsafeRequest = true;
        data->method = String::fromASCII("PUT");
    });
    EXPECT_NE(std::find(redirected.events.begin(), redirected.events.end(), "Error"), redirected.events.end());
    EXPECT_EQ(redirected.errorCode, 0u);
    EXPECT_EQ(redirected.status, 0u);
}

TEST_F(NetworkJobTest, FailuresMapToHostErrorCodes)
{
    Journal timedOut;
    // The server waits 5000 ms and the request allows 300, so the timeout comes long before any
    // answer.
    load(sameOrigin("/slow?ms=5000"), timedOut, nullptr, [](ResourceRequest* request) { request->setTimeoutMilliseconds(300); });
    EXPECT_EQ(timedOut.errorCode, ResourceErrorTimeout);
    EXPECT_NE(std::find(timedOut.events.begin(), timedOut.events.end(), "Timeout"), timedOut.events.end());

    // Error statuses complete with Load, with their headers and body.
    for (uint32_t status : { 404u, 400u, 418u, 500u }) {
        Journal journal;
        load(sameOrigin("/status/" + std::to_string(status)), journal);
        EXPECT_EQ(journal.errorCode, 0u);
        EXPECT_EQ(journal.status, status);
        EXPECT_EQ(journal.body, "status " + std::to_string(status));
        // Slot 3 still holds the request that load has just finished, and its header table is read
        // on the engine thread.
        onEngineThread([&] {
            HeaderTable* headers = static_cast<ResourceRequest*>((*roots)[3])->responseHeaders();
            EXPECT_NE(headers->find("X-Status-Test"), nullptr) << status;
        });
    }

    // The port is read while the server still runs. After stop nothing listens there, so the
    // connection is refused; the test can use the server no more, which is why this part comes
    // last.
    int port = server->port();
    server->stop();
    Journal refused;
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    load(url, refused);
    EXPECT_EQ(refused.errorCode, ResourceErrorConnect);
    // The loads above may have left entries of their own, so just the newest one is compared.
    EXPECT_EQ(hostErrors.back(), "6 " + url);
}

TEST_F(NetworkJobTest, AbortWhileDataArrivesStopsTheTransfer)
{
    Journal journal;
    bool aborted = false;
    // Aborts from inside the event that reports data, so the transfer is cut off while it is
    // delivering. The flag keeps a further Progress event from aborting a second time.
    journal.onEvent = [&aborted](ResourceRequest* request, const std::string& name) {
        if (name == "Progress" && !aborted) {
            aborted = true;
            request->abort(true);
        }
    };
    // 200 chunks at 20 ms take about 4 seconds, so the transfer is far from done when its first
    // Progress event arrives.
    load(sameOrigin("/stream?chunks=200&ms=20"), journal);
    ASSERT_TRUE(aborted);
    // Nothing follows the abort: the late completion finds the transfer
    // abandoned.
    auto abort = std::find(journal.events.begin(), journal.events.end(), "Abort");
    ASSERT_NE(abort, journal.events.end());
    EXPECT_EQ(Events(abort, journal.events.end()), (Events { "Abort", "Done", "LoadEnd", "Unsent(false)" }));
    // An abort is the page's own doing and is not reported to the host as an error.
    EXPECT_TRUE(hostErrors.empty());
}

TEST_F(NetworkJobTest, AbortingAContextsRequestsEndsEveryOneInFlight)
{
    Journal first;
    Journal second;
    // Opening, sending and aborting share one piece of engine-thread work, and the server holds
    // its answers back for 3000 ms, so the abort meets both requests in flight.
    onEngineThread([&] {
        (*roots)[3] = openRequest(page, sameOrigin("/slow?ms=3000"), first);
        (*roots)[4] = openRequest(page, sameOrigin("/slow?ms=3000"), second);
        static_cast<ResourceRequest*>((*roots)[3])->send(String::emptyString, true);
        static_cast<ResourceRequest*>((*roots)[4])->send(String::emptyString, true);
        ExecutionContext* context = page->executionContext();
        EXPECT_EQ(context->resourceRequests().size(), 2u);
        context->abortAllResourceRequests();
        // The requests leave the context's list while it is being aborted, so
        // abortAllResourceRequests has to cope with a list that shrinks under it.
        EXPECT_EQ(context->resourceRequests().size(), 0u);
        for (Journal* journal : { &first, &second })
            EXPECT_EQ(journal->events, (Events { "Opened", "LoadStart", "Abort", "Done", "LoadEnd", "Unsent(false)" }));
    });
    // Gives the abandoned transfers time to come back; even then they must not report an error to
    // the host.
    settle();
    EXPECT_TRUE(hostErrors.empty());
}

// Every way a transfer can run: the network pool, a thread of its own for an
// event stream, the engine thread for synchronous requests, and the host's
// HTTP/2 thread (which synchronous requests never use).
TEST_F(NetworkJobTest, TransfersRunOnTheThreadTheirKindNeeds)
{
    LoopbackServer http2(LoopbackServer::Mode::Http2);
    ASSERT_TRUE(http2.isRunning());
    // The environment belongs to the whole process, so the variable is set before the first
    // transfer and removed at the end, where later tests no longer see it.
    setenv("IGNORE_SSL_VERIFY", "1", 1);
    // The HTTP/2 server is on a port of its own and so is another origin for the page. Images are
    // not under CORS control, which lets its answers through without permission headers.
    auto asImage = [](RequestData* data) { data->destination = DestinationImage; };
    struct Case {
        std::string url;
        bool useHttp2;
        int32_t syncMode;
        const char* header;
        std::string body;
        // The value of multiThreadCount after the row has run. The synchronous HTTP/2 row stands
        // before the asynchronous one, so a thread it started by mistake would show as 1 where 0
        // is expected.
        size_t multiThreads;
    } cases[] = {
        { sameOrigin("/status/200"), false, RequestSyncModeAsynchronous, nullptr, "status 200", 0 },
        { sameOrigin("/status/200"), false, RequestSyncModeAsynchronous, "text/event-stream", "status 200", 0 },
        { sameOrigin("/status/200"), false, RequestSyncModeSynchronous, nullptr, "status 200", 0 },
        { http2.url("/a.txt"), true, RequestSyncModeSynchronous, nullptr, "first", 0 },
        { http2.url("/b.txt"), true, RequestSyncModeAsynchronous, nullptr, "second", 1 },
    };
    for (const Case& c : cases) {
        Journal journal;
        onEngineThread([&] {
            // The switch belongs to the view, which all rows share, so each row sets it before it
            // opens its request.
            view->setUseHttp2(c.useHttp2);
            ResourceRequest* request = openRequest(page, c.url, journal, c.syncMode, asImage);
            (*roots)[3] = request;
            if (c.header)
                request->addRequestHeader(String::fromASCII("Accept"), String::fromASCII(c.header));
            request->send(String::emptyString, true);
        });
        waitForEnd(journal);
        EXPECT_EQ(journal.errorCode, 0u) << c.url;
        EXPECT_EQ(journal.body, c.body) << c.url;
        EXPECT_EQ(NetworkSharedResourceManager::instance()->multiThreadCount(), c.multiThreads) << c.url;
    }
    onEngineThread([&] { view->setUseHttp2(false); });
    unsetenv("IGNORE_SSL_VERIFY");
}

// Nothing but the running transfer and the loop's records holds these
// requests: full collections while they run must not end them.
TEST_F(NetworkJobTest, RunningRequestsSurviveCollections)
{
    Journal network;
    Journal local;
    // Collects from inside the event handlers as well, when a request is in the middle of
    // reporting.
    network.onEvent = [](ResourceRequest*, const std::string&) { GC_gcollect(); };
    local.onEvent = network.onEvent;
    onEngineThread([&] {
        // The pointer from openRequest is used for send and then dropped; it goes neither into
        // roots nor into a variable.
        openRequest(page, sameOrigin("/stream?chunks=20&ms=5"), network)->send(String::emptyString, true);
        openRequest(page, "data:,kept", local)->send(String::emptyString, true);
        GC_gcollect();
    });
    // Adds collections between events, at most 20, and stops early once the network load has
    // ended. The waits below do the real waiting.
    for (int i = 0; i < 20 && !network.ended; ++i)
        onEngineThread([] { GC_gcollect(); });
    waitForEnd(network);
    waitForEnd(local);
    EXPECT_EQ(network.body, std::string(20 * 1024, 'x'));
    EXPECT_EQ(local.body, "kept");
}

TEST_F(NetworkJobTest, AClosedViewIsCollectedAfterItsTransfers)
{
    // The easy-handle pool's clean-up timer is set on the view of the last
    // transfer: once that view is closed and dropped, nothing on the network
    // side may keep it (and its documents) alive.
    void** link = static_cast<void**>(std::malloc(sizeof(void*)));
    Journal journal;
    // The fixture's view is swapped for a new one while the request is set up and put back within
    // the same work, so the fixture keeps no pointer to the view that is to be collected.
    WebView* fixtureView = view;
    onEngineThread([&] {
        view = makeView();
        ResourceRequest* request = openRequest(makeDocument(sameOrigin("/page.html")), sameOrigin("/echo"), journal);
        *link = view;
        // The link lies in malloc memory, which the collector does not scan, so it does not keep
        // the view alive. When the view is collected, the collector sets the link to null, and
        // that is what the loop below looks for.
        GC_general_register_disappearing_link(link, view);
        request->send(String::emptyString, true);
        view = fixtureView;
    });
    waitForEnd(journal);
    settle();
    // The view is reached through the link and held in a local of this lambda, so no pointer to it
    // is left in the test's own variables.
    onEngineThread([&] {
        auto* closed = static_cast<WebView*>(*link);
        ASSERT_TRUE(closed);
        closed->destroy();
    });
    bool collected = false;
    // The collector is conservative and may take a leftover word on a stack for a pointer, so one
    // failed try proves nothing; five are allowed.
    for (int i = 0; i < 5 && !collected; ++i) {
        onEngineThread([&] {
            // Stale words in the loop's frames decide nothing.
            VexaTest::collectFromHere();
            collected = !*link;
        });
    }
    EXPECT_TRUE(collected);
    // A link that is still registered has to be withdrawn before the memory is freed, or the
    // collector could later write null into it.
    if (!collected)
        onEngineThread([&] { GC_unregister_disappearing_link(link); });
    std::free(link);
}

// Redirects are followed hop by hop: each hop's method, body, credentials
// and engine headers are decided for its own URL.
TEST_F(NetworkJobTest, RedirectsRedecideEachHop)
{
    std::string port = std::to_string(server->port());
    struct Case {
        const char* label;
        std::string url;
        const char* method;
        const char* body;
        // Lines the final request must and must not carry.
        std::vector<std::string> present;
        // Matched anywhere in the echoed request, not just at line starts: "DELETE" here rules out
        // the old method and "payload" the old body.
        std::vector<std::string> absent;
    } cases[] = {
        { "303 after DELETE", sameOrigin("/redirect-keep/303?to=/echo"), "DELETE", "payload",
            { "GET /echo HTTP/1.1" }, { "payload", "DELETE", "Content-Length" } },
        { "303 after PUT", sameOrigin("/redirect-keep/303?to=/echo"), "PUT", "payload",
            { "GET /echo HTTP/1.1" }, { "payload", "Content-Length" } },
        { "302 after POST", sameOrigin("/redirect-keep/302?to=/echo"), "POST", "a=b",
            { "GET /echo HTTP/1.1" }, { "a=b", "Content-Type", "Content-Length" } },
        { "301 after POST", sameOrigin("/redirect-keep/301?to=/echo"), "POST", "a=b",
            { "GET /echo HTTP/1.1" }, { "a=b", "Content-Type" } },
        { "307 keeps POST", sameOrigin("/redirect-keep/307?to=/echo"), "POST", "a=b",
            { "POST /echo HTTP/1.1", "a=b", "Content-Type: text/plain" }, {} },
        { "302 after GET", sameOrigin("/redirect-keep/302?to=/echo"), "GET", "",
            { "GET /echo HTTP/1.1" }, {} },
        // A hop to another origin: its own Host, an Origin, no Authorization,
        // no user information and a Referer cut to the page's origin.
        { "to another origin", sameOrigin("/redirect-to?u=http://u:p@localhost:" + port + "/allow"), "GET", "",
            { "Host: localhost:" + port, "Origin: http://127.0.0.1:" + port, "Referer: http://127.0.0.1:" + port },
            { "Authorization", "Host: 127.0.0.1", "page.html" } },
        // Back at the page's origin the Referer is whole again.
        { "same origin", sameOrigin("/redirect-to?u=/echo"), "GET", "",
            { "Authorization: Bearer t", "Referer: " + sameOrigin("/page.html") }, { "Origin" } },
    };
    for (const Case& c : cases) {
        Journal journal;
        sendBody = c.body;
        load(c.url, journal, [&c](RequestData* data) {
            data->method = String::fromASCII(c.method);
            // about:client stands for the page's own URL. The policy sends that URL whole to the
            // same origin and cuts it to the origin for another one, which gives the two Referer
            // forms in the table.
            data->referrer = new ReferrerURL(String::fromASCII("about:client"), ReferrerPolicyStrictOriginWhenCrossOrigin);
        }, [&c](ResourceRequest* request) {
            request->addRequestHeader(String::fromASCII("Authorization"), String::fromASCII("Bearer t"));
            // Rows without a body set no Content-Type. In the others the header must vanish
            // together with the body when the hop turns into a GET, and stay with it after a 307.
            if (*c.body)
                request->addRequestHeader(String::fromASCII("Content-Type"), String::fromASCII("text/plain"));
        });
        EXPECT_EQ(journal.errorCode, 0u) << c.label;
        EXPECT_EQ(journal.status, 200u) << c.label;
        for (const std::string& line : c.present)
            EXPECT_TRUE(contains(journal.body, line)) << c.label << ": " << line << "\n" << journal.body;
        for (const std::string& part : c.absent)
            EXPECT_FALSE(contains(journal.body, part)) << c.label << ": " << part << "\n" << journal.body;
    }
    // The fixture's body would otherwise go with any load added after the loop.
    sendBody.clear();
}

TEST_F(NetworkJobTest, CredentialsAreDecidedForEveryHop)
{
    // A navigation may send and store cookies of another origin and is read without CORS
    // permission, so it can plant a cookie there and later show which ones are kept.
    auto navigate = [](RequestData* data) { data->mode = RequestModeNavigate; };
    Journal setCookie;
    load(crossOrigin("/set-cookie?c=there=1"), setCookie, navigate);
    // Without this cookie the checks for its absence below would pass for the wrong reason.
    ASSERT_EQ(setCookie.status, 200u);

    // A same-origin request carries no cookie of the origin it is sent on
    // to; a navigation does.
    std::string toThere = sameOrigin("/redirect-to?u=" + crossOrigin("/allow"));
    Journal redirected;
    // Opened with the default mode and credentials. The same URL is loaded again as a navigation,
    // so the mode alone accounts for the difference in cookies.
    load(toThere, redirected);
    EXPECT_EQ(redirected.status, 200u);
    EXPECT_FALSE(contains(redirected.body, "there=1")) << redirected.body;
    Journal navigated;
    load(toThere, navigated, navigate);
    EXPECT_TRUE(contains(navigated.body, "Cookie: there=1")) << navigated.body;

    // Nor is a cookie that the other origin sets there kept.
    Journal refused;
    load(sameOrigin("/redirect-to?u=" + crossOrigin("/set-cookie?c=kept=1")), refused);
    Journal check;
    load(crossOrigin("/echo"), check, navigate);
    EXPECT_FALSE(contains(check.body, "kept=1")) << check.body;
    // Seeing there=1 proves that cookies were sent with this request, so the missing kept=1 means
    // it was not stored.
    EXPECT_TRUE(contains(check.body, "there=1")) << check.body;
}

TEST_F(NetworkJobTest, UnsafeRequestsAreNotRedirectedToAnotherOriginUnpreflighted)
{
    Journal journal;
    sendBody = "payload";
    // A 307 would carry PUT and its body on to the other origin, where a preflight would have been
    // due. The first hop is same-origin and had none, so the load is refused at the redirect.
    load(sameOrigin("/redirect-keep/307?to=" + crossOrigin("/allow")), journal, [](RequestData* data) {
        data->unsafeRequest = true;
        data->method = String::fromASCII("PUT");
    });
    // Cleared before the next load so that the request for the log carries no body.
    sendBody.clear();
    EXPECT_EQ(journal.errorCode, ResourceErrorUnknown);
    EXPECT_EQ(journal.status, 0u);
    Journal log;
    load(sameOrigin("/log"), log);
    // The page's error alone would not show that nothing was sent; the server's log does.
    EXPECT_FALSE(contains(log.body, "PUT /allow")) << log.body;
}

// Uses no fixture, since originOfURL is static and works on text alone. Scheme and host come out
// in lower case and a scheme's default port is dropped, so http on 80 has no port while https on
// 8443 keeps it. An ftp URL and text that is no URL both give "null".
TEST(NetworkOrigins, OriginOfURL)
{
    struct Case {
        const char* url;
        const char* origin;
    } cases[] = {
        { "http://A.example:80/x", "http://a.example" },
        { "https://a.example:443/", "https://a.example" },
        { "https://a.example:8443/p?q", "https://a.example:8443" },
        { "HTTP://127.0.0.1:5000", "http://127.0.0.1:5000" },
        { "ftp://a.example/", "null" },
        { "not a url", "null" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetworkURLResourceRequestJobDelegate::originOfURL(c.url), c.origin) << c.url;
}

} // namespace
