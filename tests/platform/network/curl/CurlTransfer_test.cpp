/*
 * Runs real transfers against a loopback server and checks what was sent, what was kept of the
 * response and which error code a failure maps to. A test builds a RecordingTransfer, adjusts its
 * request, calls perform() or performPreflight(), then reads the recorded body, headers and flags.
 * The /echo path answers with the request as received, while serverLog() fetches the requests seen
 * so far, which covers preflights and redirect hops. The tests share the
 * NetworkSharedResourceManager instance with its handle pool and cookies, so it is destroyed after
 * tests that would leave state behind. Two table tests, for error codes and redirect rewriting,
 * need no server.
 */
#include "LoopbackServer.h"
#include "TransferTestSupport.h"
#include "support/GCTestEnvironment.h"
#include "platform/text/StringUtilities.h"
#include "support/LogCapture.h"

#include <gc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

using namespace Quendril;
using VexaTest::LoopbackServer;
using VexaTest::RecordingTransfer;

namespace {

constexpr const char* kUserAgent = "Mozilla/5.0 (like Gecko/54.0 Firefox/54.0) Quendril/1.3.7";

// Gives each test its own plain HTTP server and a fresh shared manager. The exact pool counts and
// log sizes in the tests depend on nothing being carried over from an earlier test.
class CurlTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A transfer picks this variable up when it is constructed, so a value inherited from the
        // shell would change the tests' starting point.
        unsetenv("IGNORE_SSL_VERIFY");
        server = std::make_unique<LoopbackServer>(LoopbackServer::Mode::Http);
        ASSERT_TRUE(server->isRunning()) << "the loopback server did not start";
    }
    void TearDown() override
    {
        // The manager goes first, while the server its pooled handles were used with still exists.
        // Destroying it also drops cookies, such as the one the preflight test sets.
        NetworkSharedResourceManager::destroy();
        server.reset();
    }

    void addEngineHeadersTo(CurlRequest& request)
    {
        EngineHeaderValues values;
        values.locale = "ko_KR";
        values.userAgent = kUserAgent;
        values.host = server->host();
        addEngineHeaders(request.headers, values);
    }

    // The request blocks the server received, in order.
    std::vector<std::string> serverLog()
    {
        // This fetch is logged as well, so the result has one block more than the requests the
        // test made, and its own "GET /log" block comes last.
        RecordingTransfer log(server->url("/log"), server->host());
        EXPECT_EQ(log.transfer.perform(), 0);
        std::vector<std::string> blocks;
        size_t start = 0;
        while (start < log.body.size()) {
            // Blocks end at a blank line. When the last one has no terminator, end becomes the
            // body size, the rest is taken as a block, and start moves past the size, which ends
            // the loop.
            size_t end = log.body.find("\r\n\r\n", start);
            if (end == std::string::npos)
                end = log.body.size();
            blocks.push_back(log.body.substr(start, end - start));
            start = end + 4;
        }
        return blocks;
    }

    std::unique_ptr<LoopbackServer> server;
};

// Splits at line feeds, strips one trailing carriage return and drops empty lines. Element 0 is
// therefore the request line, but the blank line between headers and body is lost, so body checks
// have to search the raw text. An empty block gives an empty vector, which is why some callers
// assert on that before indexing.
std::vector<std::string> lines(const std::string& block)
{
    std::vector<std::string> result;
    std::istringstream stream(block);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            result.push_back(line);
    }
    return result;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(CurlTransferTest, GetCarriesEngineHeadersAndCanonicalResponseNames)
{
    RecordingTransfer get(server->url("/echo"), server->host());
    addEngineHeadersTo(get.request);
    EXPECT_EQ(get.transfer.perform(), 0);
    EXPECT_EQ(get.transfer.response->status, 200);

    std::vector<std::string> sent = lines(get.body);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "GET /echo HTTP/1.1");
    for (const std::string& expected : { std::string("Accept-Language: ko-KR , en-US , en"),
             std::string("User-Agent: ") + kUserAgent, "Host: " + server->host(), std::string("Connection: keep-alive") })
        EXPECT_NE(std::find(sent.begin(), sent.end(), expected), sent.end()) << expected;
    // curl announces the encodings it decodes; no Expect on a GET.
    EXPECT_TRUE(contains(get.body, "Accept-Encoding: "));
    EXPECT_FALSE(contains(get.body, "Expect"));

    // Response names are stored in the engine's spelling.
    EXPECT_TRUE(get.headersEnded);
    EXPECT_EQ(get.keptHeaders["Content-type"], "text/plain");
    // The kept map is case-sensitive, so a zero count shows that the common spelling was not
    // stored beside the engine's one.
    EXPECT_EQ(get.keptHeaders.count("Content-Type"), 0u);
    // A successful transfer gives its handle back for reuse.
    EXPECT_EQ(NetworkSharedResourceManager::instance()->pooledHandleCount(), 1u);
}

TEST_F(CurlTransferTest, PostAndPutSendBodiesWithoutWaitingForContinue)
{
    struct Case {
        const char* method;
        const char* expect; // a page-set Expect header, or null
    };
    // The first three rounds show that no Expect header is added for a body; the fourth shows that
    // one set by the page still goes out and the transfer completes.
    for (const Case& c : { Case { "POST", nullptr }, Case { "PUT", nullptr }, Case { "PATCH", nullptr },
             Case { "POST", "100-continue" } }) {
        RecordingTransfer send(server->url("/echo"), server->host(), c.method);
        send.request.body = "payload=1";
        if (c.expect)
            send.request.headers["Expect"] = c.expect;
        EXPECT_EQ(send.transfer.perform(), 0) << c.method;
        EXPECT_EQ(send.transfer.response->status, 200) << c.method;
        EXPECT_EQ(lines(send.body)[0], std::string(c.method) + " /echo HTTP/1.1");
        EXPECT_TRUE(contains(send.body, "\r\n\r\npayload=1")) << c.method;
        // Compares two booleans, so one line covers both directions: the header is present exactly
        // when the case set it.
        EXPECT_EQ(contains(send.body, "Expect: 100-continue"), c.expect != nullptr) << c.method;
    }
}

TEST_F(CurlTransferTest, RedirectsThatKeepTheMethodSendTheBodyAgain)
{
    // The body is large enough to be read in several pieces, so the rewind
    // must start over rather than continue where the first request ended.
    std::string payload(200000, 'b');
    // The tail differs from the filler, so the comparison covers the end of the body as well as
    // its length, 200003 bytes in all.
    payload += "end";
    for (const char* method : { "PUT", "POST" }) {
        for (int code : { 307, 308 }) {
            std::string label = std::string(method) + " " + std::to_string(code);
            RecordingTransfer send(server->url("/redirect-keep/" + std::to_string(code)), server->host(), method);
            send.request.body = payload;
            EXPECT_EQ(send.transfer.perform(), 0) << label;
            EXPECT_EQ(send.transfer.response->status, 200) << label;
            EXPECT_TRUE(send.redirected) << label;
            ASSERT_FALSE(send.body.empty()) << label;
            EXPECT_EQ(lines(send.body)[0], std::string(method) + " /echo HTTP/1.1") << label;
            size_t bodyStart = send.body.find("\r\n\r\n");
            ASSERT_NE(bodyStart, std::string::npos) << label;
            // Compares from just after the blank line to the end of the echo, so missing and
            // surplus bytes both fail. A plain truth check keeps the 200 KB text out of the
            // failure message.
            EXPECT_TRUE(send.body.compare(bodyStart + 4, std::string::npos, payload) == 0) << label;
        }
    }
}

TEST_F(CurlTransferTest, FollowsRedirectChainAndRecordsLastLocation)
{
    // The path counts down: /redirect/3 leads through 2 and 1 to 0, which answers "done".
    // lastLocation holds the header value as the server sent it, a bare path, while effectiveURL
    // is that path resolved to a full address.
    RecordingTransfer get(server->url("/redirect/3"), server->host());
    EXPECT_EQ(get.transfer.perform(), 0);
    EXPECT_EQ(get.transfer.response->status, 200);
    EXPECT_EQ(get.body, "done");
    EXPECT_TRUE(get.redirected);
    EXPECT_EQ(get.transfer.response->lastLocation, "/redirect/0");
    EXPECT_EQ(get.effectiveURL, server->url("/redirect/0"));
    // Only the final response's headers are kept.
    EXPECT_EQ(get.keptHeaders.count("Location"), 0u);

    // 128 redirects are followed; one more ends the transfer.
    RecordingTransfer longest(server->url("/redirect/128"), server->host());
    EXPECT_EQ(longest.transfer.perform(), 0);
    EXPECT_EQ(longest.body, "done");
    RecordingTransfer tooMany(server->url("/redirect/129"), server->host());
    int32_t result = tooMany.transfer.perform();
    EXPECT_EQ(result, CURLE_TOO_MANY_REDIRECTS);
    // Going over the limit has no host code of its own and falls under the general code 1.
    EXPECT_EQ(CurlTransfer::errorCodeForResult(result), 1u);
}

TEST_F(CurlTransferTest, RedirectsSendOnlyTheRefererTheEngineAsksFor)
{
    // The request sets no Referer, so none may appear on the second hop either; following a
    // redirect must not make one up from the previous address.
    RecordingTransfer plain(server->url("/redirect-to?u=/echo"), server->host());
    EXPECT_EQ(plain.transfer.perform(), 0);
    EXPECT_TRUE(plain.redirected);
    EXPECT_TRUE(contains(plain.body, "GET /echo HTTP/1.1")) << plain.body;
    EXPECT_FALSE(contains(plain.body, "Referer")) << plain.body;

    RecordingTransfer withReferer(server->url("/redirect/1"), server->host());
    withReferer.request.headers["Referer"] = "https://page.example/";
    EXPECT_EQ(withReferer.transfer.perform(), 0);
    std::vector<std::string> log = serverLog();
    // The first transfer's two requests, then /redirect/1 and /redirect/0.
    ASSERT_EQ(log.size(), 5u);
    // Entries 0 and 1 belong to the first transfer and entry 4 is the log fetch, which leaves 2
    // and 3 for the two hops that must carry the page's Referer.
    for (size_t i = 2; i < 4; ++i) {
        std::vector<std::string> sent = lines(log[i]);
        // Counting as well as finding the line catches a hop that sends the page's value together
        // with a second Referer.
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& line) { return contains(line, "Referer"); }), 1)
            << log[i];
        EXPECT_NE(std::find(sent.begin(), sent.end(), "Referer: https://page.example/"), sent.end()) << log[i];
    }
}

TEST_F(CurlTransferTest, RefusesRedirectsToOtherProtocols)
{
    // In each round the server is reached and answers with the redirect; the hop to the target is
    // what fails. After three rounds the pool still holds one handle, not three, so the handle of
    // the answering hop is reused from round to round.
    for (const char* target : { "ftp://127.0.0.1:1/file", "file:///etc/hostname", "gopher://127.0.0.1:1/" }) {
        RecordingTransfer get(server->url("/redirect-to?u=") + target, server->host());
        int32_t result = get.transfer.perform();
        EXPECT_EQ(result, CURLE_UNSUPPORTED_PROTOCOL) << target;
        EXPECT_EQ(CurlTransfer::errorCodeForResult(result), 10u) << target;
        EXPECT_TRUE(get.body.empty()) << target;
    }
    // A failed hop's handle never goes back to the pool: only the handle of
    // the hop that answered with the redirect is there.
    EXPECT_EQ(NetworkSharedResourceManager::instance()->pooledHandleCount(), 1u);
}

TEST_F(CurlTransferTest, EveryFinalStatusKeepsItsHeadersAndBody)
{
    // The transfers run one after another on pooled handles, so a bodiless
    // answer that left bytes on the kept-alive connection would break the
    // next one.
    struct Case {
        // An error status is still a completed transfer, so perform() returns 0 for 404 and 500
        // too. The 204, 304 and HEAD rows must end with an empty body, and the plain 200 row comes
        // last so that the HEAD answer also has a transfer after it.
        const char* path;
        const char* method;
        long status;
        const char* body;
    } cases[] = {
        { "/status/201", "GET", 201, "status 201" },
        { "/status/204", "GET", 204, "" },
        { "/status/304", "GET", 304, "" },
        { "/status/400", "GET", 400, "status 400" },
        { "/status/404", "GET", 404, "status 404" },
        { "/status/418", "GET", 418, "status 418" },
        { "/status/500", "GET", 500, "status 500" },
        { "/status/418", "HEAD", 418, "" },
        { "/status/200", "GET", 200, "status 200" },
    };
    for (const Case& c : cases) {
        RecordingTransfer transfer(server->url(c.path), server->host(), c.method);
        EXPECT_EQ(transfer.transfer.perform(), 0) << c.path;
        EXPECT_EQ(transfer.transfer.response->status, c.status) << c.path;
        EXPECT_EQ(transfer.body, c.body) << c.path;
        EXPECT_TRUE(transfer.headersEnded) << c.path;
        EXPECT_FALSE(transfer.redirected) << c.path;
        EXPECT_EQ(transfer.keptHeaders["X-Status-Test"], "yes") << c.path;
    }
}

TEST_F(CurlTransferTest, PreflightSendsExactlyTheEngineHeadersAndTheAccessControlLines)
{
    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    // Together with includeCredentials below, this gives the preflight a cookie it could send. The
    // exact comparison at the end fails if a Cookie line appears.
    manager->setCookieFromText("127.0.0.1", "/", "session=secret");

    RecordingTransfer put(server->url("/echo"), server->host(), "PUT");
    addEngineHeadersTo(put.request);
    put.request.headers["X-B"] = "2";
    put.request.headers["X-A"] = "1";
    // A safelisted header is sent but not announced.
    put.request.headers["Content-Type"] = "text/plain;charset=UTF-8";
    // Names are given in lower case although the map holds X-A and X-B; the announcement uses the
    // lower-case form.
    put.request.unsafeHeaderNames = { "x-a", "x-b" };
    put.request.includeCredentials = true;
    put.request.body = "never sent";
    EXPECT_EQ(put.transfer.performPreflight(), 0);
    EXPECT_EQ(put.transfer.response->status, 204);
    EXPECT_TRUE(put.transfer.preflightDone);
    EXPECT_FALSE(put.transfer.preflightInProgress);

    // The log ends with the request that fetched it.
    std::vector<std::string> log = serverLog();
    ASSERT_EQ(log.size(), 2u);
    std::vector<std::string> sent = lines(log[0]);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "OPTIONS /echo HTTP/1.1");
    // A set makes the order of the header lines irrelevant, while any extra or missing line still
    // fails the comparison. X-A, X-B and Content-Type must therefore not appear as headers of the
    // preflight itself.
    std::set<std::string> headerLines;
    for (size_t i = 1; i < sent.size(); ++i) {
        // Accept-Encoding lists what the curl library in use can decode, so its value varies
        // between machines. The prefix with its colon and space is 17 characters long.
        if (sent[i].compare(0, 17, "Accept-Encoding: ") != 0)
            headerLines.insert(sent[i]);
    }
    std::set<std::string> expected = {
        "Host: " + server->host(),
        std::string("User-Agent: ") + kUserAgent,
        "Accept-Language: ko-KR , en-US , en",
        "Connection: keep-alive",
        "Accept: */*",
        "Access-Control-Request-Method: PUT",
        "Access-Control-Request-Headers: x-a,x-b",
    };
    EXPECT_EQ(headerLines, expected);
}

TEST_F(CurlTransferTest, HeadersThatWouldNotMakeOneLineAreDropped)
{
    VexaTest::LogCapture capture;
    RecordingTransfer put(server->url("/echo"), server->host(), "PUT");
    put.request.headers["X-Good"] = "fine";
    put.request.headers["X-Crlf"] = "v\r\nInjected-Crlf: yes";
    put.request.headers["X-Lf"] = "v\nInjected-Lf: yes";
    put.request.headers["X-Name\r\nInjected-Name: yes\r\nX-Rest"] = "v";
    // The explicit length is needed because a string built from the bare literal would stop at the
    // zero byte. It counts "v", the zero byte and the 17 characters after it, 19 in all.
    put.request.headers["X-Nul"] = std::string("v\0Injected-Nul: yes", 19);
    put.request.headers["Bad Name"] = "v";
    // Every name is offered for announcement, including those whose header will be dropped, so the
    // preflight has to leave them out by itself.
    for (const auto& entry : put.request.headers)
        put.request.unsafeHeaderNames.push_back(toLowerCaseStdString(entry.first));
    EXPECT_EQ(put.transfer.performPreflight(), 0);
    EXPECT_EQ(put.transfer.perform(), 0);
    EXPECT_EQ(put.transfer.response->status, 200);
    EXPECT_TRUE(contains(put.body, "\r\nX-Good: fine\r\n")) << put.body;

    std::vector<std::string> log = serverLog();
    // The entries are the preflight, the request itself and the log fetch; the loop below looks at
    // the first two.
    ASSERT_EQ(log.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        for (const char* absent : { "Injected", "X-Crlf", "X-Lf", "X-Name", "X-Rest", "X-Nul", "Bad Name" })
            EXPECT_FALSE(contains(log[i], absent)) << absent << " in\n" << log[i];
    }
    // The preflight announces only what the request then sends.
    std::vector<std::string> preflight = lines(log[0]);
    // Matching the whole line also covers names announced in lower case, which the case-sensitive
    // search above does not look for.
    EXPECT_NE(std::find(preflight.begin(), preflight.end(), "Access-Control-Request-Headers: x-good"), preflight.end())
        << log[0];
    EXPECT_FALSE(capture.linesContaining("Dropped a request header").empty());
}

TEST_F(CurlTransferTest, AMethodThatIsNotATokenIsRefused)
{
    VexaTest::LogCapture capture;
    // Placed in a request line as it stands, this text would complete that line and start headers
    // of its own. The transfer has to fail before anything is sent, and the log shows this by
    // holding nothing but its own fetch.
    RecordingTransfer split(server->url("/echo"), server->host(), "GET / HTTP/1.1\r\nInjected: yes\r\nX-Rest:");
    EXPECT_NE(split.transfer.perform(), 0);
    EXPECT_EQ(serverLog().size(), 1u) << "only the request for the log itself";
    EXPECT_FALSE(capture.linesContaining("method is not a token").empty());
}

TEST_F(CurlTransferTest, PreflightNeverFollowsARedirect)
{
    RecordingTransfer preflight(server->url("/redirect/2"), server->host(), "DELETE");
    // The 302 is the preflight's final answer: the call succeeds and the status is left for the
    // caller to judge. A followed redirect would show up as a request for /redirect/1 in the log.
    EXPECT_EQ(preflight.transfer.performPreflight(), 0);
    EXPECT_EQ(preflight.transfer.response->status, 302);
    std::vector<std::string> log = serverLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(lines(log[0])[0], "OPTIONS /redirect/2 HTTP/1.1");
    EXPECT_EQ(lines(log[1])[0], "GET /log HTTP/1.1");
}

TEST_F(CurlTransferTest, TimeOutMapsToTimeoutErrorCode)
{
    RecordingTransfer slow(server->url("/slow?ms=3000"), server->host());
    // The limit of 200 ms is far below the 3000 ms asked of the server, so the timeout is reached
    // first even on a slow machine.
    slow.transfer.timeoutMilliseconds = 200;
    int32_t result = slow.transfer.perform();
    EXPECT_EQ(result, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(CurlTransfer::errorCodeForResult(result), 8u);
    // A handle whose transfer failed is not returned for reuse.
    EXPECT_EQ(NetworkSharedResourceManager::instance()->pooledHandleCount(), 0u);
}

TEST(CurlTransferErrorCodes, MapCurlResultsToHostErrorCodes)
{
    // Unsupported protocol, unresolved host, refused connection and timeout have codes of their
    // own; the other failures listed here share code 1, and 0 is kept for success.
    struct Case {
        int32_t curl;
        uint32_t code;
    } cases[] = { { CURLE_OK, 0 }, { CURLE_UNSUPPORTED_PROTOCOL, 10 }, { CURLE_COULDNT_RESOLVE_HOST, 2 },
        { CURLE_COULDNT_CONNECT, 6 }, { CURLE_OPERATION_TIMEDOUT, 8 }, { CURLE_FAILED_INIT, 1 },
        { CURLE_URL_MALFORMAT, 1 }, { CURLE_WRITE_ERROR, 1 }, { CURLE_ABORTED_BY_CALLBACK, 1 },
        { CURLE_PEER_FAILED_VERIFICATION, 1 } };
    for (const Case& c : cases)
        EXPECT_EQ(CurlTransfer::errorCodeForResult(c.curl), c.code) << c.curl;
}

TEST_F(CurlTransferTest, ConnectionRefusedMapsToConnectError)
{
    int port = server->port();
    // Once the server has stopped, nothing listens on its former port, so the connection is
    // refused at once and no timeout is involved.
    server->stop();
    RecordingTransfer get("http://127.0.0.1:" + std::to_string(port) + "/", "127.0.0.1:" + std::to_string(port));
    int32_t result = get.transfer.perform();
    EXPECT_EQ(result, CURLE_COULDNT_CONNECT);
    EXPECT_EQ(CurlTransfer::errorCodeForResult(result), 6u);
}

TEST_F(CurlTransferTest, AbortFlagStopsTransferMidBody)
{
    // The URL asks for 200 chunks with 20 ms between them, about four seconds in total, which
    // leaves ample time to set the flag before the body is complete.
    constexpr size_t kFullSize = 200 * 1024;
    RecordingTransfer stream(server->url("/stream?chunks=200&ms=20"), server->host());
    // The engine thread's side: it sets the flag once data has arrived.
    std::thread engine([&stream] {
        // The deadline bounds the wait. If no data arrives, the flag is set all the same, so the
        // transfer can still be stopped and the thread joined.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (stream.received.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stream.abort.store(true, std::memory_order_release);
    });
    int32_t result = stream.transfer.perform();
    // The thread holds a reference to stream, so it must be finished before stream goes out of
    // scope.
    engine.join();
    // curl reports the first result when a progress callback stops the transfer and the second
    // when a write callback refuses data. Which one notices the flag first depends on timing, so
    // both are accepted.
    EXPECT_TRUE(result == CURLE_ABORTED_BY_CALLBACK || result == CURLE_WRITE_ERROR) << result;
    EXPECT_GT(stream.received.load(), 0u);
    // Receiving less than the full 204800 bytes shows that the transfer stopped in the middle of
    // the body and did not merely report failure at its end.
    EXPECT_LT(stream.received.load(), kFullSize);
    EXPECT_EQ(NetworkSharedResourceManager::instance()->pooledHandleCount(), 0u);
}

TEST(CurlTransferTls, SelfSignedCertificateNeedsIgnoreSSLVerify)
{
    // This test does not use the fixture, so it has to set the variable, clear it again and
    // destroy the shared manager itself.
    LoopbackServer server(LoopbackServer::Mode::Https);
    ASSERT_TRUE(server.isRunning());

    unsetenv("IGNORE_SSL_VERIFY");
    {
        RecordingTransfer strict(server.url("/echo"), server.host());
        EXPECT_FALSE(strict.transfer.ignoreSSLVerify);
        int32_t result = strict.transfer.perform();
        EXPECT_EQ(result, CURLE_PEER_FAILED_VERIFICATION);
        EXPECT_EQ(CurlTransfer::errorCodeForResult(result), 1u);
    }
    // An empty value does not count.
    setenv("IGNORE_SSL_VERIFY", "", 1);
    EXPECT_FALSE(RecordingTransfer(server.url("/echo"), server.host()).transfer.ignoreSSLVerify);

    // The variable must be set before the transfer is constructed, because the constructed object
    // already holds the setting.
    setenv("IGNORE_SSL_VERIFY", "1", 1);
    {
        RecordingTransfer relaxed(server.url("/echo"), server.host());
        EXPECT_TRUE(relaxed.transfer.ignoreSSLVerify);
        EXPECT_EQ(relaxed.transfer.perform(), 0);
        EXPECT_EQ(relaxed.transfer.response->status, 200);
        EXPECT_TRUE(contains(relaxed.body, "GET /echo HTTP/1.1"));
    }
    // The environment belongs to the whole process, so a value left here would reach transfers
    // built by later tests.
    unsetenv("IGNORE_SSL_VERIFY");
    NetworkSharedResourceManager::destroy();
}

// A connection reset in the middle of the body is a failure, also when
// certificate checks are switched off.
TEST(CurlTransferErrors, ResetConnectionFailsWhateverTheCertificateSetting)
{
    for (LoopbackServer::Mode mode : { LoopbackServer::Mode::Http, LoopbackServer::Mode::Https }) {
        LoopbackServer server(mode);
        ASSERT_TRUE(server.isRunning());
        for (bool ignore : { false, true }) {
            // With checks on, the self-signed certificate would fail the handshake before the
            // reset could happen, so that pairing would prove nothing. Three combinations remain:
            // HTTP with either setting, and HTTPS with checks off.
            if (mode == LoopbackServer::Mode::Https && !ignore)
                continue;
            RecordingTransfer reset(server.url("/reset"), server.host());
            reset.transfer.ignoreSSLVerify = ignore;
            int32_t result = reset.transfer.perform();
            EXPECT_NE(result, CURLE_OK) << static_cast<int>(mode) << " " << ignore;
            EXPECT_LT(reset.body.size(), 4096u);
        }
    }
    NetworkSharedResourceManager::destroy();
}

// Transfers run on worker threads that are unknown to the collector; none of
// their work may allocate from it.
TEST_F(CurlTransferTest, WorkerThreadTransfersLeaveTheCollectorAlone)
{
    VexaTest::initializeCollectorForTests();
    GC_gcollect();
    // The collector's total counts all bytes ever allocated and does not shrink when memory is
    // freed, so an equal value afterwards means no allocation at all, not merely a balanced one.
    size_t before = GC_get_total_bytes();
    std::thread worker([this] {
        // The transfer is constructed and destroyed inside the thread, so setup, redirect hops,
        // credentials and cleanup are all covered by the measurement, not only perform().
        RecordingTransfer get(server->url("/redirect/2"), server->host());
        get.request.includeCredentials = true;
        addEngineHeadersTo(get.request);
        EXPECT_EQ(get.transfer.perform(), 0);
        RecordingTransfer preflight(server->url("/echo"), server->host(), "PUT");
        EXPECT_EQ(preflight.transfer.performPreflight(), 0);
    });
    worker.join();
    EXPECT_EQ(GC_get_total_bytes(), before);
}

namespace {

TEST(CurlRedirects, MoveTheRequestToTheNextHop)
{
    // The fields after next are the expected outcome. A 303 turns every method but HEAD into GET,
    // and 301 and 302 do so for POST, while 302 leaves PUT alone and 307 and 308 keep the method.
    // The row with port 80 counts as the same origin because that is the default port for http,
    // yet its host text keeps ":80". A change of scheme alone, as in the last row, is another
    // origin.
    struct Case {
        int64_t status;
        const char* method;
        const char* next;
        const char* method2;
        bool bodyKept;
        bool authorizationKept;
        const char* url2;
        const char* host2;
    } cases[] = {
        { 303, "DELETE", "http://a.example/x", "GET", false, true, "http://a.example/x", "a.example" },
        { 303, "PATCH", "http://a.example/x", "GET", false, true, "http://a.example/x", "a.example" },
        { 303, "HEAD", "http://a.example/x", "HEAD", true, true, "http://a.example/x", "a.example" },
        { 302, "POST", "http://a.example/x", "GET", false, true, "http://a.example/x", "a.example" },
        { 301, "POST", "http://a.example/x", "GET", false, true, "http://a.example/x", "a.example" },
        { 302, "PUT", "http://a.example/x", "PUT", true, true, "http://a.example/x", "a.example" },
        { 307, "POST", "http://a.example/x", "POST", true, true, "http://a.example/x", "a.example" },
        { 308, "DELETE", "http://a.example:80/x", "DELETE", true, true, "http://a.example:80/x", "a.example:80" },
        // Another origin: Authorization and the user information go.
        { 307, "POST", "http://u:p@b.example:81/y", "POST", true, false, "http://b.example:81/y", "b.example:81" },
        { 302, "GET", "https://a.example/x", "GET", true, false, "https://a.example/x", "a.example" },
    };
    for (const Case& c : cases) {
        CurlRequest request;
        request.url = "http://a.example/start";
        request.host = "a.example";
        request.method = c.method;
        request.body = "body";
        // The lower-case "authorization" shows that the name is found in any letter case when it
        // has to be removed. X-Kept must survive every kind of hop.
        request.headers = { { "Content-Type", "text/plain" }, { "authorization", "Basic x" }, { "X-Kept", "1" } };
        // The request is rewritten in place, and the returned hop reports what changed, including
        // the address the request had before the call.
        CurlRedirectHop hop = CurlTransfer::redirectRequest(request, c.status, c.next);
        std::string label = std::to_string(c.status) + " " + c.method + " " + c.next;
        EXPECT_EQ(request.method, c.method2) << label;
        EXPECT_EQ(request.body.empty(), !c.bodyKept) << label;
        // Content-Type describes the body, so it has to leave together with it. For "302 POST"
        // both go and becameGet is true; for "302 PUT" both stay.
        EXPECT_EQ(request.headers.count("Content-Type") == 1, c.bodyKept) << label;
        EXPECT_EQ(hop.becameGet, !c.bodyKept) << label;
        EXPECT_EQ(request.headers.count("authorization") == 1, c.authorizationKept) << label;
        EXPECT_EQ(hop.originChanged, !c.authorizationKept) << label;
        EXPECT_EQ(request.headers.count("X-Kept"), 1u) << label;
        EXPECT_EQ(request.url, c.url2) << label;
        EXPECT_EQ(request.host, c.host2) << label;
        EXPECT_EQ(hop.previousURL, "http://a.example/start") << label;
    }
}

} // namespace
