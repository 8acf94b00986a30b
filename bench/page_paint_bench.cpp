// Painting a page through a software container: a full repaint of a page
// of decorated boxes (rounded borders, blurred outer and inset shadows,
// gradients, text) at 800x600 and 1920x1080, device ratio 1 and 2, against
// the same boxes plain (colour and square solid border) as the baseline of
// the same run; and the frame after one box's text changes (the script
// bindings reach text but not yet attributes or styles), with the area it
// repainted; and a frame of a page scroll in composite mode, with the layer
// tiles it repainted, with its fading scroll bar and without. Accumulated
// transform queries over a 5,000-box page beside the damage collector's
// walk of the same page. Peak RSS is reported beside each time.
#include "BenchSupport.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/layout/FrameDocument.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/layout/FrameBox.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/PaintDamageCollector.h"
#include "core/paint/StackingContext.h"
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

std::string decoratedPage(bool plain)
{
    std::string page = "<!DOCTYPE html><html><body style='margin:0'>";
    for (int i = 0; i < 120; ++i) {
        std::string n = std::to_string(i);
        std::string style = plain ? "background:#cde;border:4px solid #222"
                                  : "background:linear-gradient(45deg,#fc0,#028);border:4px solid #222;"
                                    "border-radius:12px;box-shadow:4px 4px 10px rgba(0,0,0,.5),inset 0 0 6px 1px #800";
        page += "<div id=b" + n + " style='float:left;width:120px;height:80px;margin:10px;" + style + "'>Box " + n
            + "</div>";
    }
    page += "</body></html>";
    return page;
}

void initializeOnce()
{
    static bool initialized = false;
    if (!initialized) {
        char pattern[] = "/tmp/vexa-paint-bench-XXXXXX";
        VexaDelegate::Vexa::Initialize(mkdtemp(pattern));
        initialized = true;
    }
}

class Page {
public:
    Page(unsigned width, unsigned height, float ratio, bool plain)
        : m_pixels(static_cast<size_t>(width) * height)
    {
        initializeOnce();
        m_container = VexaDelegate::WebContainer::CreateWithBuffer(
            m_pixels.data(), width, height, width * 4, ratio, "DejaVu Sans", "en-US", "UTC");
        m_container->RegisterOnPageLoadedHandler([this](VexaDelegate::WebContainer*, const std::string&) { ++m_loads; });
        m_container->RegisterOnRenderedHandler([this](VexaDelegate::WebContainer*, const VexaDelegate::WebContainer::RenderResult& result) {
            m_updatedArea = static_cast<double>(result.updatedWidth) * static_cast<double>(result.updatedHeight);
            ++m_renderings;
        });
        m_container->LoadData(decoratedPage(plain));
        waitFor([this] { return m_loads > 0; });
        settle();
    }
    ~Page() { m_container->Destroy(); }

    // Lets the renderings the load asked for run out.
    void settle()
    {
        int seen = -1;
        while (seen != m_renderings) {
            seen = m_renderings;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Asks for something and waits (at most ten seconds) for the rendering
    // it causes; false when none came.
    template<typename Ask> bool renderAfter(Ask ask)
    {
        int before = m_renderings;
        ask();
        return waitFor([&] { return m_renderings > before; });
    }
    VexaDelegate::WebContainer* container() const { return m_container; }
    double updatedArea() const { return m_updatedArea; }

private:
    template<typename Done> static bool waitFor(Done done)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }

    std::vector<uint32_t> m_pixels;
    VexaDelegate::WebContainer* m_container { nullptr };
    std::atomic<int> m_loads { 0 };
    std::atomic<int> m_renderings { 0 };
    std::atomic<double> m_updatedArea { 0 };
};

void fullPaint(benchmark::State& state, bool plain)
{
    float ratio = static_cast<float>(state.range(2));
    unsigned width = static_cast<unsigned>(state.range(0) * state.range(2));
    unsigned height = static_cast<unsigned>(state.range(1) * state.range(2));
    Page page(width, height, ratio, plain);
    for (auto _ : state) {
        if (!page.renderAfter([&] { page.container()->SetNeedsFullRepainting(); })) {
            state.SkipWithError("no rendering");
            break;
        }
    }
    state.counters["peakRSS_MB"] = VexaBench::peakRSSMegabytes();
}

void BM_FullPaintDecorated(benchmark::State& state) { fullPaint(state, false); }
void BM_FullPaintPlainBaseline(benchmark::State& state) { fullPaint(state, true); }

void sizes(benchmark::internal::Benchmark* benchmark)
{
    for (int ratio : { 1, 2 }) {
        benchmark->Args({ 800, 600, ratio });
        benchmark->Args({ 1920, 1080, ratio });
    }
    benchmark->ArgNames({ "width", "height", "ratio" })->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_FullPaintDecorated)->Apply(sizes);
BENCHMARK(BM_FullPaintPlainBaseline)->Apply(sizes);

// Times the frames that follow one change each on an 800x600 view at the
// benchmark's ratio; `change` makes the change of the frame numbered by its
// argument.
template<typename Change> void timeFramesAfterChanges(benchmark::State& state, Page& page, Change change)
{
    float ratio = static_cast<float>(state.range(0));
    int flip = 0;
    for (auto _ : state) {
        ++flip;
        if (!page.renderAfter([&] { change(flip); })) {
            state.SkipWithError("no rendering");
            break;
        }
    }
    state.counters["updatedDevicePixels"] = page.updatedArea();
    state.counters["viewDevicePixels"] = 800.0 * 600.0 * ratio * ratio;
    state.counters["peakRSS_MB"] = VexaBench::peakRSSMegabytes();
}

// One box's text changes: the frame repaints that text only.
void BM_FrameAfterOneTextChange(benchmark::State& state)
{
    float ratio = static_cast<float>(state.range(0));
    Page page(static_cast<unsigned>(800 * ratio), static_cast<unsigned>(600 * ratio), ratio, false);
    timeFramesAfterChanges(state, page, [&](int flip) {
        std::string text = flip % 2 ? "Box A" : "Box B";
        page.container()->EvaluateJavaScript("document.getElementById('b7').firstChild.textContent = '" + text + "'");
    });
}
BENCHMARK(BM_FrameAfterOneTextChange)->Arg(1)->Arg(2)->ArgName("ratio")->Unit(benchmark::kMillisecond)->UseRealTime();

// One box's background colour changes through its style attribute: the
// frame repaints that box (grown by a pixel) only.
void BM_FrameAfterOneColourChange(benchmark::State& state)
{
    float ratio = static_cast<float>(state.range(0));
    Page page(static_cast<unsigned>(800 * ratio), static_cast<unsigned>(600 * ratio), ratio, false);
    auto* view = static_cast<VexaDelegate::WebContainerImpl*>(page.container())->view();
    timeFramesAfterChanges(state, page, [&](int flip) {
        const char* colour = flip % 2 ? "#c00" : "#0c0";
        VexaDelegate::ThreadedCallHelper::instance()->runAndWait([&] {
            Quendril::Document* document = view->mainContext() ? view->mainContext()->document() : nullptr;
            Quendril::Element* box = document ? document->getElementById(Quendril::String::fromUTF8("b7")) : nullptr;
            if (box)
                box->setAttribute("style", Quendril::String::fromUTF8(
                    (std::string("float:left;width:120px;height:80px;margin:10px;border:4px solid #222;background:") + colour).c_str()));
        });
    });
}
BENCHMARK(BM_FrameAfterOneColourChange)->Arg(1)->Arg(2)->ArgName("ratio")->Unit(benchmark::kMillisecond)->UseRealTime();

// The page (taller than the view, so painted from layer tiles) scrolls by
// 40 CSS pixels a frame, down to its end and back to the top. With
// repaintRequest the scroll also asks for a full repaint (all tiles in
// sight are painted again: the baseline); without, the view finds the
// scroll itself and paints only the tiles it brings into sight. Between
// frames the view renders once with nothing to paint, as it does when it
// waits. With bars the viewport's bar shows after each scroll and fades
// (composited over the layers); without, the view hides its bars.
void BM_ScrollFrameComposited(benchmark::State& state)
{
    float ratio = static_cast<float>(state.range(0));
    bool repaintRequest = state.range(1);
    bool bars = state.range(2);
    Page page(static_cast<unsigned>(800 * ratio), static_cast<unsigned>(600 * ratio), ratio, false);
    auto* view = static_cast<VexaDelegate::WebContainerImpl*>(page.container())->view();
    auto onEngine = [](const std::function<void()>& work) { VexaDelegate::ThreadedCallHelper::instance()->runAndWait(work); };
    onEngine([&] { view->setScrollbarVisible(bars); });
    auto documentFrame = [view]() -> Quendril::FrameDocument* {
        Quendril::Document* document = view->mainContext() ? view->mainContext()->document() : nullptr;
        Quendril::Frame* frame = document ? document->frame() : nullptr;
        return frame && frame->isFrameDocument() ? static_cast<Quendril::FrameDocument*>(frame) : nullptr;
    };
    bool composite = false;
    onEngine([&] { composite = view->compositeMode(); });
    if (!composite) {
        state.SkipWithError("the page is not composited");
        return;
    }
    int y = 0, step = 40;
    uint64_t scrollFrameTiles = 0, tilesBefore = 0;
    for (auto _ : state) {
        bool rendered = page.renderAfter([&] {
            onEngine([&] {
                tilesBefore = Quendril::StackingContext::paintedTileCount();
                Quendril::FrameDocument* frame = documentFrame();
                if (!frame)
                    return;
                if (!frame->setScrollPosition(Quendril::LayoutUnit(), Quendril::LayoutUnit::fromInt(y + step))) {
                    step = -step;
                    frame->setScrollPosition(Quendril::LayoutUnit(), Quendril::LayoutUnit::fromInt(y + step));
                }
                y = frame->scrollPositionY().toInt();
                if (repaintRequest)
                    view->setNeedsFullRepainting();
                else
                    view->setNeedsRendering();
            });
        });
        if (!rendered) {
            state.SkipWithError("no rendering");
            break;
        }
        state.PauseTiming();
        onEngine([&] {
            scrollFrameTiles += Quendril::StackingContext::paintedTileCount() - tilesBefore;
            view->setNeedsRendering();
            view->renderer()->render();
        });
        state.ResumeTiming();
    }
    state.counters["tilesPerScrollFrame"]
        = benchmark::Counter(static_cast<double>(scrollFrameTiles), benchmark::Counter::kAvgIterations);
    state.counters["peakRSS_MB"] = VexaBench::peakRSSMegabytes();
}
BENCHMARK(BM_ScrollFrameComposited)
    ->ArgsProduct({ { 1, 2 }, { 1, 0 }, { 1, 0 } })
    ->ArgNames({ "ratio", "repaintRequest", "bars" })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A page of 5,000 boxes, 50 rows of 100, each row a scrolled box inside a
// positioned, transformed column: every box's mode-0 accumulated transform
// (to the view) is asked once per iteration; the baseline is the damage
// collector's walk of the same page with everything damaged (which maps
// each box as it descends).
std::string manyBoxesPage()
{
    std::string page = "<!DOCTYPE html><html><body style='margin:0'>"
                       "<div style='position:relative;transform:translateX(3px)'>";
    for (int row = 0; row < 50; ++row) {
        page += "<div style='overflow:auto;height:40px'><div>";
        for (int i = 0; i < 100; ++i)
            page += "<div style='display:inline-block;width:6px;height:6px;background:#" + std::string(i % 2 ? "c00" : "00c") + "'></div>";
        page += "</div></div>";
    }
    page += "</div></body></html>";
    return page;
}

void BM_AccumulatedTransformQueries(benchmark::State& state)
{
    bool collector = state.range(0);
    initializeOnce();
    std::vector<uint32_t> pixels(800 * 600);
    auto* container = VexaDelegate::WebContainer::CreateWithBuffer(pixels.data(), 800, 600, 800 * 4, 1, "DejaVu Sans", "en-US", "UTC");
    std::atomic<int> loads { 0 };
    container->RegisterOnPageLoadedHandler([&](VexaDelegate::WebContainer*, const std::string&) { ++loads; });
    container->LoadData(manyBoxesPage());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!loads && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto* view = static_cast<VexaDelegate::WebContainerImpl*>(container)->view();
    auto onEngine = [](const std::function<void()>& work) { VexaDelegate::ThreadedCallHelper::instance()->runAndWait(work); };
    std::vector<Quendril::FrameBox*> boxes;
    Quendril::Frame* documentFrame = nullptr;
    onEngine([&] {
        view->setNeedsRendering();
        view->renderer()->render();
        Quendril::Document* document = view->mainContext() ? view->mainContext()->document() : nullptr;
        documentFrame = document ? document->frame() : nullptr;
        for (Quendril::Frame* frame = documentFrame; frame; frame = frame->traverseNext(documentFrame)) {
            if (frame->isFrameBox() && frame->node())
                boxes.push_back(static_cast<Quendril::FrameBox*>(frame));
        }
    });
    if (boxes.size() < 5000) {
        state.SkipWithError("the page has too few boxes");
        container->Destroy();
        return;
    }
    float sink = 0;
    for (auto _ : state) {
        onEngine([&] {
            if (collector) {
                Quendril::OverflowMap previous, current;
                Quendril::LayerTable layers;
                Quendril::DamageMap none;
                Quendril::LayoutRect viewport { Quendril::LayoutUnit(), Quendril::LayoutUnit(), Quendril::LayoutUnit::fromInt(800),
                    Quendril::LayoutUnit::fromInt(600) };
                Quendril::PaintDamageCollector walk(previous, current, documentFrame, true, layers, none, viewport);
                sink += static_cast<float>(walk.damageMap().size());
            } else {
                for (Quendril::FrameBox* box : boxes)
                    sink += box->accumulatedTransform().getTranslateX();
            }
        });
    }
    benchmark::DoNotOptimize(sink);
    state.counters["boxes"] = static_cast<double>(boxes.size());
    state.counters["peakRSS_MB"] = VexaBench::peakRSSMegabytes();
    container->Destroy();
}
BENCHMARK(BM_AccumulatedTransformQueries)->Arg(0)->Arg(1)->ArgName("collector")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
