// Network bodies: 100 MB from the loopback server through XMLHttpRequest
// (the whole body held for the response) and through fetch's stream (read
// as it arrives), each with the time and the peak resident memory it added;
// and a body of 1 to 10 MB delivered to a stream in 1 KiB pieces and read in
// chunks, whose time must grow linearly with the size.
#include "LoopbackServer.h"

#include "Quendril.h"
#include "binding/KestroneQuendrilPlatform.h"
#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/fetch/FetchOperation.h"
#include "core/fetch/ReadableStream.h"
#include "core/fetch/Response.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/xhr/XMLHttpRequest.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"
#include "public/delegate/ThreadedCallHelper.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace Quendril;

constexpr uint64_t kLargeBody = 100ull * 1000 * 1000;

// Resets the peak resident size to the current one.
void resetPeak()
{
    if (FILE* reset = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", reset);
        std::fclose(reset);
    }
}

void onEngineThread(const std::function<void()>& work)
{
    VexaDelegate::ThreadedCallHelper::instance()->runAndWait(work);
}

void waitFor(const std::atomic<bool>& flag)
{
    while (!flag.load())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// One engine with one view and a document of the loopback server's origin.
struct Loopback {
    VexaTest::LoopbackServer server { VexaTest::LoopbackServer::Mode::Http };
    std::string directory;
    void** roots { nullptr };
    Document* document { nullptr };

    Loopback()
    {
        char pattern[] = "/tmp/vexa-bench-XXXXXX";
        directory = mkdtemp(pattern);
        auto* helper = VexaDelegate::ThreadedCallHelper::instance();
        helper->initialize(true);
        onEngineThread([this] {
            VexaBench::startCollector();
            KestroneQuendrilPlatform::initialize();
            roots = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(4 * sizeof(void*)));
            StartupOptions options { directory.c_str(), 12, true, "flutter", RendererModeSoftware };
            auto* engine = new ::Quendril::Quendril(options);
            roots[0] = engine;
            ScreenInfo screen;
            WebView* view = WebView::create(engine, "en-US", "UTC", 320, 240, 16, String::fromASCII("sans-serif"), screen,
                String::fromUTF8(""), String::fromUTF8(""));
            roots[1] = view;
            BrowsingContext* context = BrowsingContext::create(view);
            document = context->createDocument(new ResourceURL(String::fromUTF8(server.url("/page.html"))));
            roots[2] = document;
        });
    }
    ExecutionContext* context() const { return document->executionContext(); }
    void keep(void* object) { roots[3] = object; }
};

Loopback& loopback()
{
    static Loopback* shared = new Loopback();
    return *shared;
}

class EndObserver final : public XMLHttpRequestObserver {
public:
    explicit EndObserver(std::atomic<bool>* ended)
        : m_ended(ended)
    {
    }
    void onEvent(XMLHttpRequestEventTarget*, Event* event) override
    {
        if (event->type()->equals("loadend"))
            *m_ended = true;
    }

private:
    std::atomic<bool>* m_ended;
};

// Loads the large body once per iteration and reports the time, the rate
// and the peak resident memory the loads added. On the engine thread,
// `start` begins one load (whatever it makes is kept through the load) and
// sets `ended` at its end, counting the bytes into `received` as it goes or
// in `count` afterwards.
void timeLargeLoads(benchmark::State& state,
    const std::function<void(const std::string& url, std::atomic<bool>* ended, uint64_t* received)>& start,
    const std::function<void(uint64_t* received)>& count = nullptr)
{
    Loopback& shared = loopback();
    std::string url = shared.server.url("/bytes?n=" + std::to_string(kLargeBody));
    long before = VexaBench::readStatusKiB("VmRSS:");
    resetPeak();
    for (auto _ : state) {
        std::atomic<bool> ended { false };
        uint64_t received = 0;
        onEngineThread([&] { start(url, &ended, &received); });
        waitFor(ended);
        onEngineThread([&] {
            if (count)
                count(&received);
            shared.keep(nullptr);
        });
        if (received != kLargeBody)
            state.SkipWithError("short body");
    }
    state.counters["peakAddedRSSMB"] = static_cast<double>(VexaBench::readStatusKiB("VmHWM:") - before) / 1024.0;
    state.counters["MBps"] = benchmark::Counter(static_cast<double>(kLargeBody) / 1e6,
        benchmark::Counter::kIsIterationInvariantRate);
}

void BM_XMLHttpRequest100MB(benchmark::State& state)
{
    Loopback& shared = loopback();
    timeLargeLoads(
        state,
        [&](const std::string& url, std::atomic<bool>* ended, uint64_t*) {
            auto* request = new XMLHttpRequest(shared.context());
            shared.keep(request);
            request->setObserver(new EndObserver(ended));
            request->open(String::fromASCII("GET"), String::fromUTF8(url));
            request->send(nullptr);
        },
        [&](uint64_t* received) { *received = static_cast<XMLHttpRequest*>(shared.roots[3])->request()->loaded(); });
}
BENCHMARK(BM_XMLHttpRequest100MB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Reads every chunk as it comes and asks for the next.
class DrainingRead final : public ReadRequest {
public:
    DrainingRead(ReadableStreamDefaultReader* reader, uint64_t* read, std::atomic<bool>* ended)
        : m_reader(reader)
        , m_read(read)
        , m_ended(ended)
    {
    }
    void chunkSteps(const char*, size_t size) override
    {
        *m_read += size;
        m_reader->read(this);
    }
    void closeSteps() override { *m_ended = true; }
    void errorSteps(String*) override { *m_ended = true; }

private:
    ReadableStreamDefaultReader* m_reader;
    uint64_t* m_read;
    std::atomic<bool>* m_ended;
};

class StartReading final : public FetchCallback {
public:
    StartReading(uint64_t* read, std::atomic<bool>* ended)
        : m_read(read)
        , m_ended(ended)
    {
    }
    void resolved(Response* response) override
    {
        ReadableStreamDefaultReader* reader = response->body()->getStream()->getReader();
        reader->read(new DrainingRead(reader, m_read, m_ended));
    }
    void rejected(String*) override { *m_ended = true; }

private:
    uint64_t* m_read;
    std::atomic<bool>* m_ended;
};

void BM_FetchStream100MB(benchmark::State& state)
{
    Loopback& shared = loopback();
    timeLargeLoads(state, [&](const std::string& url, std::atomic<bool>* ended, uint64_t* received) {
        shared.keep(FetchOperation::fetch(shared.context(), String::fromUTF8(url), nullptr, new StartReading(received, ended)));
    });
}
BENCHMARK(BM_FetchStream100MB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

class CountingRead final : public ReadRequest {
public:
    explicit CountingRead(uint64_t* read)
        : m_read(read)
    {
    }
    void chunkSteps(const char*, size_t size) override { *m_read += size; }
    void closeSteps() override { }
    void errorSteps(String*) override { }

private:
    uint64_t* m_read;
};

// state.range(0) MB arrive in 1 KiB deliveries, all before any read (the
// worst case for a buffer that moves its rest after each read), then are
// read out in chunks.
void BM_StreamSmallDeliveries(benchmark::State& state)
{
    loopback();
    const uint64_t size = static_cast<uint64_t>(state.range(0)) * 1024 * 1024;
    std::string piece(1024, 'x');
    for (auto _ : state) {
        uint64_t read = 0;
        onEngineThread([&] {
            auto* stream = new ReadableStream(nullptr);
            for (uint64_t sent = 0; sent < size; sent += piece.size())
                stream->enqueue(piece.data(), piece.size());
            stream->finish();
            auto* request = new CountingRead(&read);
            while (stream->state() == ReadableStream::Readable)
                stream->read(request);
        });
        if (read != size)
            state.SkipWithError("short body");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StreamSmallDeliveries)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace
