// One frame of a page whose boxes all run transitions (opacity, transform
// and width at once), with the view's animation clock moved 16 ms a frame:
// the frame tick, the style pass that steps every task, layout and paint.
// Beside it the same page static, each frame restyling every box and
// repainting the whole view: the passes without the animation work. The
// counters give the time per animated box (flat from 100 to 10,000 boxes
// when the engine's per-frame work grows with the number of tasks only)
// and peak RSS. Compare the two rows of one size for the ratio.
// BM_KeyframeFrame is the same with running keyframe animations (opacity,
// transform and margin from an @keyframes rule) in place of transitions.
#include "BenchSupport.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/render/Renderer.h"
#include "public/delegate/ThreadedCallHelper.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"
#include "public/delegate/WebContainerImpl.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kBoxStyle = "float:left;width:4px;height:4px;margin:1px;background:#28c;"
                                  "transition:opacity 1000s linear,transform 1000s linear,width 1000s linear;";

constexpr const char* kKeyframeSheet = "<style>@keyframes k{from{opacity:1;transform:rotate(0deg);margin-left:1px}"
                                       "to{opacity:0.2;transform:rotate(30deg);margin-left:3px}}"
                                       ".k{animation:k 1000s linear infinite}</style>";

std::string boxesPage(int count, bool keyframes = false)
{
    std::string page = "<!DOCTYPE html><html><head>";
    if (keyframes)
        page += kKeyframeSheet;
    page += "</head><body style='margin:0'>";
    for (int i = 0; i < count; ++i)
        page += std::string("<div class=") + (keyframes ? "k" : "b") + " style='" + kBoxStyle + "'></div>";
    page += "</body></html>";
    return page;
}

void onEngine(const std::function<void()>& work) { VexaDelegate::ThreadedCallHelper::instance()->runAndWait(work); }

class Page {
public:
    explicit Page(int boxes, bool keyframes = false)
        : m_pixels(800 * 600)
    {
        static bool initialized = false;
        if (!initialized) {
            char pattern[] = "/tmp/vexa-animation-bench-XXXXXX";
            VexaDelegate::Vexa::Initialize(mkdtemp(pattern));
            initialized = true;
        }
        m_container = VexaDelegate::WebContainer::CreateWithBuffer(
            m_pixels.data(), 800, 600, 800 * 4, 1.0f, "DejaVu Sans", "en-US", "UTC");
        m_container->RegisterOnPageLoadedHandler([this](VexaDelegate::WebContainer*, const std::string&) { ++m_loads; });
        m_container->LoadData(boxesPage(boxes, keyframes));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!m_loads && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_view = static_cast<VexaDelegate::WebContainerImpl*>(m_container)->view();
    }
    ~Page() { m_container->Destroy(); }

    Quendril::WebView* view() const { return m_view; }
    // The boxes of the page (on the engine thread).
    std::vector<Quendril::Element*> boxes() const
    {
        std::vector<Quendril::Element*> found;
        Quendril::Document* document = m_view->mainContext() ? m_view->mainContext()->document() : nullptr;
        Quendril::Element* body = document ? document->body() : nullptr;
        for (Quendril::Node* node = body ? body->firstChild() : nullptr; node; node = node->nextSibling()) {
            if (node->isElement())
                found.push_back(static_cast<Quendril::Element*>(node));
        }
        return found;
    }
    void render()
    {
        m_view->setNeedsRendering();
        m_view->renderer()->render();
    }

private:
    std::vector<uint32_t> m_pixels;
    VexaDelegate::WebContainer* m_container { nullptr };
    Quendril::WebView* m_view { nullptr };
    std::atomic<int> m_loads { 0 };
};

enum class Mode { Static, Transitions, Keyframes };

void frames(benchmark::State& state, Mode mode)
{
    bool animated = mode != Mode::Static;
    int count = static_cast<int>(state.range(0));
    Page page(count, mode == Mode::Keyframes);
    uint64_t time = 1000000;
    bool ok = true;
    onEngine([&] {
        Quendril::WebView* view = page.view();
        view->setAnimationTime(time);
        page.render();
        std::vector<Quendril::Element*> boxes = page.boxes();
        if (static_cast<int>(boxes.size()) != count) {
            ok = false;
            return;
        }
        if (mode == Mode::Keyframes) {
            ok = view->animationControllerCount() == 1;
        } else if (animated) {
            for (Quendril::Element* box : boxes)
                box->setAttribute("style",
                    Quendril::String::fromUTF8(std::string(kBoxStyle) + "width:6px;opacity:0.2;transform:rotate(30deg)"));
            page.render();
            ok = view->animationControllerCount() == 1;
        }
        // The frames run on the engine thread, so the view's own frame
        // pump cannot slip renderings in between them.
        for (auto _ : state) {
            time += 16;
            view->setAnimationTime(time);
            if (!animated) {
                for (Quendril::Element* box : boxes)
                    box->setNeedsStyleRecalcForced();
                view->setNeedsFullRepainting();
            }
            page.render();
        }
    });
    if (!ok)
        state.SkipWithError("the page did not load as expected");
    state.counters["boxes"] = count;
    state.counters["secondsPerBox"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peakRSS_MB"] = VexaBench::peakRSSMegabytes();
}

void BM_AnimatedFrame(benchmark::State& state) { frames(state, Mode::Transitions); }
void BM_KeyframeFrame(benchmark::State& state) { frames(state, Mode::Keyframes); }
void BM_StaticFrameBaseline(benchmark::State& state) { frames(state, Mode::Static); }

BENCHMARK(BM_AnimatedFrame)->Arg(100)->Arg(1000)->Arg(10000)->ArgName("boxes")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeyframeFrame)->Arg(100)->Arg(1000)->ArgName("boxes")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StaticFrameBaseline)->Arg(100)->Arg(1000)->Arg(10000)->ArgName("boxes")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
