// One composite-mode page (scrolled, with an opacity layer, a transformed
// layer and a blurred one) rendered 100 times in software and through GL on
// the system's software GL (EGL surfaceless), with the ratio of the two.
#include "core/page/WebView.h"
#include "public/delegate/ThreadedCallHelper.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"
#include "public/delegate/WebContainerImpl.h"
#include "support/EGLTestTarget.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both benchmarks go through renderPage, which differs only in the container it creates: one that
// draws into a pixel buffer or one that draws through an EGL target. It forces composite mode,
// loads and scrolls the page, waits until rendering goes quiet, then requests full repaints one at
// a time and waits for each. The handlers only raise atomic counters, which the benchmark thread
// polls. The software time is kept in a static for the GL run to divide by, so the software
// benchmark has to run first.
constexpr unsigned kWidth = 640;
constexpr unsigned kHeight = 480;

// The 3000px body leaves room to scroll in a 480px window. After scrolling by 100 the three boxes
// start at 40, 60 and 280, so all of them are still in view and are composited in each rendering.
const char* const kPage = "<!DOCTYPE html><body style='margin:0;height:3000px;background:#eef'>"
                          "<div style='position:absolute;left:20px;top:140px;width:300px;height:200px;"
                          "background:#c00;opacity:.5'>opacity</div>"
                          "<div style='position:absolute;left:340px;top:160px;width:200px;height:150px;"
                          "background:#080;transform:rotate(12deg)'>transformed</div>"
                          "<div style='position:absolute;left:60px;top:380px;width:220px;height:120px;"
                          "background:#00c;filter:blur(4px)'>blurred</div>"
                          "<p style='position:absolute;top:520px'>Text under the layers</p></body>";

// Stays 0 until the software benchmark has finished; the GL run then reports no ratio.
double s_softwareMilliseconds = 0;

// Polls on the calling thread and gives up after 10 seconds. The condition is tested before the
// clock, so one that already holds returns true without sleeping.
template<typename Done> bool waitFor(Done done)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

void initializeOnce()
{
    static bool initialized = false;
    if (initialized)
        return;
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/vexa-gl-bench-XXXXXX";
    VexaDelegate::Vexa::Initialize(mkdtemp(pattern));
    initialized = true;
}

// Renders the page in composite mode, 100 times after it settled.
void renderPage(benchmark::State& state, bool gl)
{
    initializeOnce();
    // The target and the pixels are declared ahead of the container's use so that they outlive it;
    // it is destroyed at the end of this function.
    std::unique_ptr<VexaTest::EGLTestTarget> target;
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    VexaDelegate::WebContainer* container = nullptr;
    if (gl) {
        target = std::make_unique<VexaTest::EGLTestTarget>(kWidth, kHeight);
        if (!target->usable()) {
            state.SkipWithError(("no EGL device answers: " + target->error()).c_str());
            return;
        }
        VexaDelegate::WebContainer::WebContainerArguments arguments { kWidth, kHeight, 1.0f, "DejaVu Sans", "en-US",
            "UTC" };
        container = VexaDelegate::WebContainer::CreateGL(arguments, target->configuration());
    } else {
        container = VexaDelegate::WebContainer::CreateWithBuffer(
            pixels.data(), kWidth, kHeight, kWidth * 4, 1.0f, "DejaVu Sans", "en-US", "UTC");
    }
    std::atomic<int> loads { 0 }, renderings { 0 };
    container->RegisterOnPageLoadedHandler([&](VexaDelegate::WebContainer*, const std::string&) { ++loads; });
    container->RegisterOnRenderedHandler(
        [&](VexaDelegate::WebContainer*, const VexaDelegate::WebContainer::RenderResult&) { ++renderings; });
    Quendril::WebView* view = static_cast<VexaDelegate::WebContainerImpl*>(container)->view();
    // Set on the engine thread and before the load, so the page is composited from its first
    // rendering.
    VexaDelegate::ThreadedCallHelper::instance()->runAndWait(
        [view] { view->setCompositeModeSwitch(Quendril::WebView::CompositeModeSwitch::Always); });
    container->LoadData(kPage);
    waitFor([&] { return loads > 0; });
    container->ScrollTo(0, 100);
    // Leaves the loop once 50 ms pass without a new rendering. If the count is 3 before the sleep
    // and 5 after it, another round follows; 5 and still 5 ends it. Late renderings would
    // otherwise be counted as answers to the timed requests.
    for (int seen = -1; seen != renderings;) {
        seen = renderings;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Read before the request, so a rendering that finishes at once still counts as newer.
        int before = renderings;
        container->SetNeedsFullRepainting();
        if (!waitFor([&] { return renderings > before; })) {
            state.SkipWithError("no rendering");
            break;
        }
    }
    // The divisor is the iteration count fixed at the registrations below; change them together.
    double milliseconds
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 100;
    state.counters["ms_per_render"] = milliseconds;
    if (!gl) {
        s_softwareMilliseconds = milliseconds;
    } else if (s_softwareMilliseconds > 0) {
        state.counters["gl_to_software"] = milliseconds / s_softwareMilliseconds;
        std::printf("composite page, 100 renderings: software %.3f ms, GL %.3f ms per rendering; GL / software %.2f\n",
            s_softwareMilliseconds, milliseconds, milliseconds / s_softwareMilliseconds);
    }
    container->Destroy();
    // A current context belongs to a thread, so it is released on the engine thread before the
    // target is destroyed on this one.
    if (target)
        VexaDelegate::ThreadedCallHelper::instance()->runAndWait([&] { target->releaseCurrent(); });
}

void CompositePageSoftware(benchmark::State& state) { renderPage(state, false); }
void CompositePageGL(benchmark::State& state) { renderPage(state, true); }

// Registered ahead of the GL benchmark so that its time is there for the ratio.
BENCHMARK(CompositePageSoftware)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CompositePageGL)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
