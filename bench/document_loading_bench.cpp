// Loading a page: a generated 5 MB file through LoadURL (the file job, the
// document builder's decoding and the parse) to the page-loaded notice,
// against parsing the same text from a string (DOMParser's HTML path); and
// the collected heap after the load per byte of page text.
#include "core/dom/Document.h"
#include "core/html/DOMParser.h"
#include "platform/stubs/hostlibs/brix/brix_surface.h"
#include "platform/text/String.h"
#include "public/delegate/ThreadedCallHelper.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

const std::string& generatedPage()
{
    static std::string page;
    if (!page.empty())
        return page;
    page = "<!DOCTYPE html><html><head><title>Bench</title></head><body>";
    // The size is tested before each article, so the page passes 5,242,880 bytes by at most one
    // article and the closing tags.
    for (int i = 0; page.size() < 5 * 1024 * 1024; ++i) {
        std::string n = std::to_string(i);
        page += "<div class=\"article\" id=\"a" + n + "\"><h2>Heading " + n + "</h2>";
        page += "<p>Some <b>bold</b> and <i>italic</i> text with a <a href=\"/link/" + n
            + "\">link</a> &amp; an entity, caf\xC3\xA9.</p>";
        // The li, td and tr elements here and in the table below lack end tags, so the parser has
        // to close them implicitly.
        page += "<ul><li>one<li>two<li>three</ul>";
        page += "<table><tr><td>cell " + n + "<td>cell<tr><td>row<td>two</table>";
        page += "<!-- comment " + n + " --></div>\n";
    }
    page += "</body></html>";
    return page;
}

struct Engine {
    std::string directory;
    std::string pagePath;

    Engine()
    {
        char pattern[] = "/tmp/vexa-bench-XXXXXX";
        directory = mkdtemp(pattern);
        pagePath = directory + "/page.html";
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before a load can read it.
        std::ofstream(pagePath, std::ios::binary) << generatedPage();
        VexaDelegate::Vexa::Initialize(directory.c_str());
    }
};

Engine& engine()
{
    // Never deleted, so no destructor runs at exit, and the engine is initialised once however
    // often the library calls the benchmarks.
    static Engine* shared = new Engine();
    return *shared;
}

void BM_LoadURLToPageLoaded(benchmark::State& state)
{
    Engine& shared = engine();
    brix_surface_h image = brix_surface_create(320, 240, BRIX_FORMAT_ARGB8888);
    VexaDelegate::WebContainer::WebContainerArguments arguments { 320, 240, 1.0f, "DejaVu Sans", "en-US", "UTC" };
    auto* container = VexaDelegate::WebContainer::CreateWithPlatformImage(
        arguments, [image] { return VexaDelegate::WebContainer::ExternalImageInfo { image }; },
        [](VexaDelegate::WebContainer*, bool) {});
    std::atomic<int> loads { 0 };
    container->RegisterOnPageLoadedHandler([&loads](VexaDelegate::WebContainer*, const std::string&) { ++loads; });
    size_t peakHeap = 0;
    for (auto _ : state) {
        // Read before LoadURL, so a notice that arrives before the wait starts still counts: with
        // before at 3, the loop ends once loads is 4. The polling can add about 200 µs to a
        // measured load.
        int before = loads;
        container->LoadURL(shared.pagePath);
        while (loads == before)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.PauseTiming();
        // Reads the heap size on the engine thread with the timer stopped; runAndWait returns only
        // after the lambda is done, so peakHeap can be captured by reference without a lock.
        VexaDelegate::ThreadedCallHelper::instance()->runAndWait([&] {
            peakHeap = std::max(peakHeap, GC_get_heap_size());
        });
        state.ResumeTiming();
    }
    // The container goes first: its callback hands out the image, and its handler holds loads by
    // reference.
    container->Destroy();
    brix_surface_destroy(image);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * generatedPage().size()));
    state.counters["peakHeapPerTextByte"] = static_cast<double>(peakHeap) / static_cast<double>(generatedPage().size());
}
// Wall time, because the load runs on other threads while this one sleeps.
BENCHMARK(BM_LoadURLToPageLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseFromString(benchmark::State& state)
{
    engine();
    VexaDelegate::ThreadedCallHelper* helper = VexaDelegate::ThreadedCallHelper::instance();
    Quendril::Document** root = nullptr;
    Quendril::String** text = nullptr;
    helper->runAndWait([&] {
        // One uncollectable block with two slots: the document in root[0] and the string in
        // root[1], which is where text points. The collector scans the block, so both objects stay
        // alive between calls, and the single GC_FREE at the end gives up both slots; text must
        // not be used after it.
        root = static_cast<Quendril::Document**>(GC_MALLOC_UNCOLLECTABLE(2 * sizeof(void*)));
        text = reinterpret_cast<Quendril::String**>(root + 1);
        *text = Quendril::String::fromUTF8(generatedPage());
        root[0] = new Quendril::HTMLDocument(nullptr, nullptr);
    });
    for (auto _ : state) {
        helper->runAndWait([&] {
            auto* parser = new Quendril::DOMParser(root[0]);
            benchmark::DoNotOptimize(parser->parseFromString(*text, Quendril::String::fromASCII("text/html")));
        });
    }
    helper->runAndWait([&] { GC_FREE(root); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * generatedPage().size()));
}
BENCHMARK(BM_ParseFromString)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
