// Typing into a focused text area through the public container: the cost of
// one key press (the keyboard events, the edit at the caret, the "input"
// event and the relayout it asks for), in runs of 1,000 keys into a text
// area that starts empty each run.
#include "core/dom/Document.h"
#include "core/html/HTMLTextAreaElement.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "platform/text/String.h"
#include "public/delegate/InputValues.h"
#include "public/delegate/ThreadedCallHelper.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"
#include "public/delegate/WebContainerImpl.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The benchmark thread drives a real container, while everything that touches the DOM goes through
// onEngine, which blocks until the work has run. Page writes the test page, waits for its load and
// focuses the text area, which must happen before the first key. The benchmark then dispatches
// keys and polls the text length to learn when a run is complete.
constexpr unsigned kWidth = 320;
constexpr unsigned kHeight = 240;
constexpr int kKeysPerRun = 1000;

void onEngine(const std::function<void()>& work) { VexaDelegate::ThreadedCallHelper::instance()->runAndWait(work); }

struct Page {
    std::vector<uint32_t> buffer;
    VexaDelegate::WebContainer* container { nullptr };
    std::atomic<int> loads { 0 };

    Page()
    {
        char pattern[] = "/tmp/vexa-bench-forms-XXXXXX";
        std::string directory = mkdtemp(pattern);
        VexaDelegate::Vexa::Initialize(directory.c_str());
        std::string file = directory + "/page.html";
        FILE* out = std::fopen(file.c_str(), "w");
        std::fputs("<!DOCTYPE html><body style='margin:0'><textarea id=t style='width:300px;height:200px'>"
                   "</textarea></body>",
            out);
        std::fclose(out);
        // The container draws through a raw pointer into this vector, so it must not be resized
        // afterwards. A row is 320 * 4 = 1280 bytes.
        buffer.assign(kWidth * kHeight, 0);
        container = VexaDelegate_WebContainer_CreateWithBuffer(
            buffer.data(), kWidth, kHeight, kWidth * 4, 1.0f, "DejaVu Sans", "en-US", "UTC");
        // Registered before the load starts, so the count polled below cannot miss it.
        container->RegisterOnPageLoadedHandler([this](VexaDelegate::WebContainer*, const std::string&) { ++loads; });
        container->LoadURL("file://" + file);
        while (!loads)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        onEngine([this] { textArea()->focus(); });
    }
    // Callers run this inside onEngine. The cast relies on id t belonging to the textarea in the
    // page written above.
    Quendril::HTMLTextAreaElement* textArea()
    {
        Quendril::WebView* view = static_cast<VexaDelegate::WebContainerImpl*>(container)->view();
        Quendril::Element* element
            = view->mainContext()->document()->getElementById(Quendril::String::fromASCII("t"));
        return static_cast<Quendril::HTMLTextAreaElement*>(element);
    }
    size_t length()
    {
        size_t count = 0;
        onEngine([&] { count = textArea()->textLength(); });
        return count;
    }
};

void BM_TextAreaKeyPresses(benchmark::State& state)
{
    // Made once and kept, since the library may call this function several times while it settles
    // on an iteration count.
    static Page* page = new Page();
    for (auto _ : state) {
        state.PauseTiming();
        onEngine([] { page->textArea()->setValue(Quendril::String::emptyString); });
        state.ResumeTiming();
        // Keys 49, 99 and so on up to 999 are Enter, so a run is 980 letters and 20 line breaks.
        for (int i = 0; i < kKeysPerRun; ++i)
            page->container->DispatchKeyDownEvent(i % 50 == 49 ? Vexa::KeyEnter : Vexa::KeyLowerA);
        // The timing covers the edits, not just the dispatching: the run ends when all 1,000
        // characters are in the text area.
        while (page->length() < static_cast<size_t>(kKeysPerRun))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    state.SetItemsProcessed(state.iterations() * kKeysPerRun);
}
// Real time, because CPU time of the benchmark thread would leave out work done on the engine
// thread.
BENCHMARK(BM_TextAreaKeyPresses)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
