#include "support/LoopbackLoadingFixture.h"

#include "core/dom/DOMException.h"
#include "core/fetch/Body.h"
#include "core/fetch/FetchOperation.h"
#include "core/fetch/HeaderTable.h"
#include "core/fetch/Headers.h"
#include "core/fetch/ReadableStream.h"
#include "core/fetch/Request.h"
#include "core/fetch/Response.h"
#include "core/fileapi/Blob.h"
#include "platform/threading/MainThread.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace Quendril;
using VexaTest::LoopbackServer;
using VexaTest::onEngineThread;

namespace FetchTests {

// Collected strings are made on the engine thread only: the collector
// neither locks for nor scans the test's own thread.
String* s(const std::string& text)
{
    if (!isMainThread())
        throw std::logic_error("a collected string made off the engine thread");
    return String::fromUTF8(text);
}
std::string text(String* value) { return value ? value->toUTF8String() : "(null)"; }
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// How one fetch settled. Written on the engine thread.
struct Outcome {
    std::atomic<bool> settled { false };
    Response* response { nullptr };
    std::string rejection;
    bool wasStreaming { false };
    // A root cell that keeps the response alive for the test.
    void** keep { nullptr };
};

class RecordingCallback final : public FetchCallback {
public:
    explicit RecordingCallback(Outcome* outcome)
        : m_outcome(outcome)
    {
    }
    void resolved(Response* response) override
    {
        m_outcome->response = response;
        if (m_outcome->keep)
            *m_outcome->keep = response;
        m_outcome->wasStreaming = !response->body()->getStream()->isFinished();
        m_outcome->settled = true;
    }
    void rejected(String* message) override
    {
        m_outcome->rejection = text(message);
        m_outcome->settled = true;
    }

private:
    Outcome* m_outcome;
};

// What a consumption of a body gave.
struct Consumed {
    std::atomic<bool> done { false };
    std::string value;
    std::string failure;
};

class RecordingConsumer final : public BodyConsumer {
public:
    explicit RecordingConsumer(Consumed* consumed)
        : m_consumed(consumed)
    {
    }
    void resolveText(String* value) override { finish(text(value)); }
    void resolveJSON(String* value) override { finish("json:" + text(value)); }
    void resolveBytes(const char* data, size_t size) override { finish(std::string(data, size)); }
    void resolveBlob(Blob* blob) override { finish(blob->bytes() + "|" + text(blob->type())); }
    void reject(Failure failure, String* message) override
    {
        static const char* const names[] = { "TypeError", "SyntaxError", "RangeError" };
        m_consumed->failure = std::string(names[failure]) + " " + text(message);
        m_consumed->done = true;
    }

private:
    void finish(const std::string& value)
    {
        m_consumed->value = value;
        m_consumed->done = true;
    }
    Consumed* m_consumed;
};

// Reads a body through its reader, checking the /bytes pattern and how far
// the transfer runs ahead of the reader.
struct ReadLog {
    std::atomic<bool> ended { false };
    std::string error;
    uint64_t read { 0 };
    size_t largestChunk { 0 };
    bool patternIntact { true };
    uint64_t furthestAhead { 0 };
    size_t chunks { 0 };
    // Collect every byte (small bodies only).
    bool keep { false };
    std::string bytes;
};

class PatternReader final : public ReadRequest {
public:
    PatternReader(ReadableStreamDefaultReader* reader, ResourceRequest* request, ReadLog* log)
        : m_reader(reader)
        , m_request(request)
        , m_log(log)
    {
    }
    void chunkSteps(const char* data, size_t size) override
    {
        for (size_t i = 0; i < size && m_log->patternIntact; ++i)
            m_log->patternIntact = static_cast<unsigned char>(data[i]) == (m_log->read + i) % 251;
        if (m_log->keep)
            m_log->bytes.append(data, size);
        m_log->read += size;
        m_log->largestChunk = std::max(m_log->largestChunk, size);
        ++m_log->chunks;
        noteDistance(m_request, m_log);
        m_reader->read(this);
    }
    void closeSteps() override { m_log->ended = true; }
    void errorSteps(String* message) override
    {
        m_log->error = text(message);
        m_log->ended = true;
    }
    // Bytes curl received that the reader has not had yet.
    static void noteDistance(ResourceRequest* request, ReadLog* log)
    {
        uint64_t loaded = request->loaded();
        if (loaded > log->read)
            log->furthestAhead = std::max(log->furthestAhead, loaded - log->read);
    }

private:
    ReadableStreamDefaultReader* m_reader;
    ResourceRequest* m_request;
    ReadLog* m_log;
};

// Notes the distance at every delivery, read or not.
class DeliveryWatcher final : public ResourceRequestClient {
public:
    explicit DeliveryWatcher(ReadLog* log)
        : m_log(log)
    {
    }
    void onProgressEvent(ResourceRequest* request, bool) override
    {
        if (request->progressState() == ResourceRequest::Progress)
            PatternReader::noteDistance(request, m_log);
    }
    void onReadyStateChange(ResourceRequest*, bool) override { }

private:
    ReadLog* m_log;
};

class FetchTest : public VexaTest::LoopbackLoadingFixture {
protected:
    ExecutionContext* context() const { return page->executionContext(); }
    // Cells 4 to 7 of the roots, in turn.
    void** nextRoot() { return &(*roots)[4 + (m_nextRoot++ % 4)]; }

    // Fills in a fetch's init, on the engine thread.
    using InitBuilder = std::function<void(RequestInit&)>;

    // Starts a fetch (engine thread) and waits until it settles. The init
    // is built there too, where the collector sees what it holds.
    FetchOperation* run(const std::string& url, Outcome& outcome, const InitBuilder& build = nullptr)
    {
        FetchOperation* operation = nullptr;
        outcome.keep = nextRoot();
        onEngineThread([&] {
            RequestInit init;
            if (build)
                build(init);
            operation = FetchOperation::fetch(
                context(), s(url), build ? &init : nullptr, new RecordingCallback(&outcome));
            (*roots)[3] = operation;
        });
        EXPECT_TRUE(VexaTest::waitUntil([&] { return outcome.settled.load(); }, std::chrono::milliseconds(30000))) << url;
        return operation;
    }

    // The whole body as text (or the failure).
    std::string consume(Response* response, Body::ConsumeType type = Body::TextType)
    {
        Consumed consumed;
        onEngineThread([&] { response->body()->consume(type, new RecordingConsumer(&consumed)); });
        EXPECT_TRUE(VexaTest::waitUntil([&] { return consumed.done.load(); }, std::chrono::milliseconds(30000)));
        return consumed.failure.empty() ? consumed.value : consumed.failure;
    }

    // Starts reading the body through its reader.
    void startReading(FetchOperation* operation, ReadLog& log)
    {
        onEngineThread([&] {
            ReadableStream* stream = operation->response()->body()->getStream();
            // A stream that has already failed gives no reader: its own
            // reader still reports the failure.
            ReadableStreamDefaultReader* reader = stream->getReader();
            if (!reader)
                reader = stream->reader();
            reader->read(new PatternReader(reader, operation->resourceRequest(), &log));
        });
    }

    std::string serverLog()
    {
        Outcome outcome;
        FetchOperation* operation = run(sameOrigin("/log"), outcome);
        return consume(operation->response());
    }

    size_t m_nextRoot { 0 };
};

TEST_F(FetchTest, ResolvesWithStatusHeadersAndBody)
{
    // Every status resolves with its own headers and body; only 2xx is ok.
    struct Case {
        const char* path;
        uint16_t status;
        const char* statusText;
        bool ok;
        const char* body;
    } cases[] = {
        { "/status/404", 404, "Not Found", false, "status 404" },
        { "/status/201", 201, "OK/Created", true, "status 201" },
        { "/status/204", 204, "OK/No Content", true, "" },
        { "/status/304", 304, "Not Modified", false, "" },
        { "/status/418", 418, "", false, "status 418" },
        { "/status/500", 500, "Internal Server Error", false, "status 500" },
        // The bodiless answers leave the kept-alive connection usable.
        { "/status/204", 204, "OK/No Content", true, "" },
    };
    for (const Case& c : cases) {
        Outcome outcome;
        run(sameOrigin(c.path), outcome);
        ASSERT_TRUE(outcome.response) << c.path << " " << outcome.rejection;
        onEngineThread([&] {
            Response* response = outcome.response;
            EXPECT_EQ(response->status(), c.status) << c.path;
            EXPECT_EQ(text(response->statusText()), c.statusText) << c.path;
            EXPECT_EQ(response->ok(), c.ok) << c.path;
            EXPECT_EQ(text(response->url()), sameOrigin(c.path));
            EXPECT_EQ(text(response->headers()->get(s("x-status-test"))), "yes") << c.path;
        });
        EXPECT_EQ(consume(outcome.response), c.body) << c.path;
    }
    Outcome echo;
    run(sameOrigin("/echo"), echo);
    ASSERT_TRUE(echo.response) << echo.rejection;
    onEngineThread([&] { EXPECT_TRUE(echo.response->ok()); });

    Outcome outcome;
    run(sameOrigin("/page?h=Content-Type:application/json&b=[1,2]"), outcome);
    ASSERT_TRUE(outcome.response);
    onEngineThread([&] {
        EXPECT_EQ(text(outcome.response->headers()->get(s("content-type"))), "application/json");
        EXPECT_EQ(text(outcome.response->type()), "default");
    });
    EXPECT_EQ(consume(outcome.response, Body::JSONType), "json:[1,2]");
    // The body is consumed once.
    EXPECT_EQ(consume(outcome.response), "TypeError Body is locked");
}

TEST_F(FetchTest, BodyConsumptionByType)
{
    struct Case {
        std::string path;
        Body::ConsumeType type;
        std::string expected;
    } cases[] = {
        { "/page?h=Content-Type:application/json&b=[1,2]", Body::BlobType, "[1,2]|application/json" },
        { "/page?h=Content-Type:application/json&b=[1,2]", Body::ArrayBufferType, "[1,2]" },
        { "/page?h=Content-Type:application/json&b={bad", Body::JSONType, "SyntaxError Unexpected token in JSON" },
        // An empty body gives no bytes to every type, and is no JSON.
        { "/page?b=", Body::ArrayBufferType, "" },
        { "/page?b=", Body::BlobType, "|text/html" },
        { "/page?b=", Body::TextType, "" },
        { "/page?b=", Body::JSONType, "SyntaxError Unexpected token in JSON" },
        // The charset of the content type decodes the text.
        { "/page?h=Content-Type:text/plain;charset=iso-8859-1&b=%E9", Body::TextType, "\xC3\xA9" },
    };
    for (const Case& c : cases) {
        Outcome outcome;
        run(sameOrigin(c.path), outcome);
        ASSERT_TRUE(outcome.response) << c.path;
        EXPECT_EQ(consume(outcome.response, c.type), c.expected) << c.path << " as " << c.type;
    }
}

TEST_F(FetchTest, FailedLoadsReject)
{
    std::string closedPort;
    {
        LoopbackServer other(LoopbackServer::Mode::Http);
        closedPort = other.url("/echo");
    }
    Outcome unreachable;
    run(closedPort, unreachable);
    EXPECT_EQ(unreachable.rejection, "Failed to fetch");
    EXPECT_FALSE(unreachable.response);

    // A preflighted request that the server redirects fails too (the
    // transfer gives no error code for it).
    Outcome redirected;
    run(crossOrigin("/redirect-keep/307"), redirected, [](RequestInit& init) { init.method = s("PUT"); });
    EXPECT_EQ(redirected.rejection, "Failed to fetch");

    // A failure after the headers fails the reads (or the fetch itself,
    // when the failure comes before any byte was handed over).
    Outcome early;
    FetchOperation* operation = run(sameOrigin("/close-early"), early);
    if (!early.response) {
        EXPECT_EQ(early.rejection, "Failed to fetch");
        return;
    }
    ReadLog log;
    startReading(operation, log);
    ASSERT_TRUE(VexaTest::waitUntil([&] { return log.ended.load(); }, std::chrono::milliseconds(30000)));
    EXPECT_EQ(log.error, "Failed to fetch");
    EXPECT_LT(log.read, 4096u);
}

TEST_F(FetchTest, RequestBodiesAndMethods)
{
    Outcome sent;
    run(sameOrigin("/echo"), sent, [](RequestInit& post) {
        post.method = s("post");
        post.body = BodyInit::fromText(s("a=1"));
    });
    ASSERT_TRUE(sent.response);
    std::string echoed = consume(sent.response);
    EXPECT_TRUE(contains(echoed, "POST /echo HTTP/1.1")) << echoed;
    EXPECT_TRUE(contains(echoed, "content-type: text/plain;charset=UTF-8")) << echoed;
    EXPECT_EQ(echoed.substr(echoed.size() - 3), "a=1");

    // Without a body a POST goes out empty instead of never.
    for (const char* method : { "POST", "DELETE" }) {
        Outcome sentEmpty;
        run(sameOrigin("/echo"), sentEmpty, [method](RequestInit& bodiless) { bodiless.method = s(method); });
        ASSERT_TRUE(sentEmpty.response) << method << " " << sentEmpty.rejection;
        echoed = consume(sentEmpty.response);
        EXPECT_TRUE(contains(echoed, std::string(method) + " /echo HTTP/1.1")) << echoed;
    }

    // Bytes cannot be sent as text: the fetch fails rather than hang.
    Outcome refused;
    run(sameOrigin("/echo"), refused, [](RequestInit& bytes) {
        bytes.method = s("POST");
        bytes.body = BodyInit::fromBlob(Blob::create(std::string("\xFF\x00", 2), s("x/y")));
    });
    EXPECT_EQ(refused.rejection, "Failed to fetch");

    // A Request given as input is loaded as it is; an init is not applied.
    Outcome asIs;
    asIs.keep = nextRoot();
    onEngineThread([&] {
        auto* request = new Request(context(), s(sameOrigin("/echo")));
        FetchOperation::fetch(context(), request, new RecordingCallback(&asIs));
    });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return asIs.settled.load(); }));
    ASSERT_TRUE(asIs.response);
    EXPECT_TRUE(contains(consume(asIs.response), "GET /echo HTTP/1.1"));
}

TEST_F(FetchTest, CrossOriginRulesApply)
{
    // An unsafe method with a custom header is preflighted; the text body's
    // safelisted Content-Type (text/plain;charset=UTF-8) is not announced.
    Outcome outcome;
    run(crossOrigin("/allow"), outcome, [](RequestInit& put) {
        put.method = s("PUT");
        put.headerList.kind = HeadersInit::RecordKind;
        put.headerList.record.emplace_back(s("X-A"), s("1"));
        put.body = BodyInit::fromText(s("text"));
    });
    ASSERT_TRUE(outcome.response) << outcome.rejection;
    std::string log = serverLog();
    EXPECT_TRUE(contains(log, "OPTIONS /allow HTTP/1.1")) << log;
    EXPECT_TRUE(contains(log, "Access-Control-Request-Headers: x-a\r\n")) << log;
    EXPECT_TRUE(contains(log, "content-type: text/plain;charset=UTF-8\r\n")) << log;

    // Set-Cookie never reaches script; a cross-origin response shows only
    // the headers it exposes.
    Outcome cookie;
    run(sameOrigin("/set-cookie?c=a=1"), cookie);
    ASSERT_TRUE(cookie.response);
    onEngineThread([&] { EXPECT_FALSE(cookie.response->headers()->has(s("set-cookie"))); });
    Outcome cross;
    run(crossOrigin("/allow"), cross);
    ASSERT_TRUE(cross.response);
    onEngineThread([&] {
        EXPECT_EQ(text(cross.response->type()), "cors");
        EXPECT_FALSE(cross.response->headers()->has(s("access-control-allow-origin")));
        EXPECT_TRUE(cross.response->headers()->has(s("content-type")));
    });
}

TEST_F(FetchTest, ResolvesAtTheHeadersAndStreams)
{
    Outcome outcome;
    FetchOperation* operation = run(sameOrigin("/stream?chunks=20&ms=20"), outcome);
    ASSERT_TRUE(outcome.response);
    EXPECT_TRUE(outcome.wasStreaming);
    // A clone made while the body arrives gets all of it too.
    Response* clone = nullptr;
    onEngineThread([&] {
        clone = outcome.response->clone();
        *nextRoot() = clone;
    });
    ReadLog log;
    log.keep = true;
    startReading(operation, log);
    ASSERT_TRUE(VexaTest::waitUntil([&] { return log.ended.load(); }, std::chrono::milliseconds(30000)));
    EXPECT_EQ(log.error, "");
    EXPECT_EQ(log.bytes, std::string(20 * 1024, 'x'));
    EXPECT_GE(log.chunks, 2u);
    EXPECT_EQ(consume(clone), std::string(20 * 1024, 'x'));
}

TEST_F(FetchTest, LargeBodyStaysBoundedBetweenSocketAndReader)
{
    const uint64_t size = 104857600;
    // The transfer pauses once the bytes waiting for the reader reach the
    // pause threshold. Bytes the engine thread has taken from the network
    // but not yet handed to the stream are counted again only when the
    // stream reports them, so up to one more threshold may arrive
    // meanwhile (a busy engine thread), besides what curl holds.
    const uint64_t bound = 2 * ResourceRequest::kPauseAboveBytes + 256 * 1024;
    Outcome outcome;
    FetchOperation* operation = run(sameOrigin("/bytes?n=" + std::to_string(size)), outcome);
    ASSERT_TRUE(outcome.response);
    ReadLog log;
    onEngineThread([&] { operation->resourceRequest()->addClient(new DeliveryWatcher(&log)); });
    // Nobody reads for a second: the transfer must hold back meanwhile.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    uint64_t loadedWhileUnread = 0;
    onEngineThread([&] { loadedWhileUnread = operation->resourceRequest()->loaded(); });
    EXPECT_LE(loadedWhileUnread, bound);
    startReading(operation, log);
    ASSERT_TRUE(VexaTest::waitUntil([&] { return log.ended.load(); }, std::chrono::milliseconds(120000)));
    EXPECT_EQ(log.error, "");
    EXPECT_EQ(log.read, size);
    EXPECT_TRUE(log.patternIntact);
    EXPECT_LE(log.largestChunk, ReadableStream::kChunkSize);
    EXPECT_LE(log.furthestAhead, bound);
}

TEST_F(FetchTest, CancelStopsTheTransfer)
{
    Outcome outcome;
    FetchOperation* operation = run(sameOrigin("/bytes?n=104857600"), outcome);
    ASSERT_TRUE(outcome.response);
    bool cancelled = false;
    onEngineThread([&] { cancelled = operation->response()->body()->getStream()->cancel(); });
    EXPECT_TRUE(cancelled);
    ResourceRequest::ReadyState state = ResourceRequest::Loading;
    uint64_t loaded = 0;
    onEngineThread([&] {
        state = operation->resourceRequest()->readyState();
        loaded = operation->resourceRequest()->loaded();
    });
    EXPECT_EQ(state, ResourceRequest::Unsent);
    EXPECT_LT(loaded, 104857600u);
    // Later reads end at once.
    ReadLog log;
    onEngineThread([&] {
        ReadableStreamDefaultReader* reader = operation->response()->body()->getStream()->reader();
        reader->read(new PatternReader(reader, operation->resourceRequest(), &log));
    });
    EXPECT_TRUE(log.ended);
    EXPECT_EQ(log.read, 0u);
}

} // namespace FetchTests
