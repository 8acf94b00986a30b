// Block layout of a generated page of 5,000 blocks in an 800x600 window:
// nested blocks with margins and padding, every tenth a float, every
// twenty-fifth absolutely positioned, every seventh relatively positioned,
// and formatting-context blocks beside the floats. A full relayout is
// timed per box, with the collector bytes and the C++ allocations (the
// layout context's maps and arrays) it makes. Building the frame tree of
// the same page runs beside it as the baseline to read the ratio against.
// A page of 5,000 fixed-width formatting-context blocks is laid out again
// after the window narrows, keeping what the damage test allows, against
// a layout of every box.
#include "LayoutBenchSupport.h"

#include "core/layout/FrameBox.h"
#include "core/layout/LayoutContext.h"

using namespace Quendril;

namespace {

std::string generatedPage()
{
    std::string page = "<!DOCTYPE html><html><head><style>"
                       ".b { margin: 4px 0 6px; padding: 2px; border: 1px solid }"
                       ".f { float: left; width: 40px; height: 20px; margin-right: 3px }"
                       ".a { position: absolute; left: 5px; top: 5px; width: 30px; height: 10px }"
                       ".r { position: relative; left: 2px; top: 1px }"
                       ".o { overflow: hidden; height: 12px }"
                       "</style></head><body>";
    for (int i = 0; i < 5000; ++i) {
        const char* kind = i % 25 == 0 ? "a" : i % 10 == 0 ? "f" : i % 7 == 0 ? "b r" : i % 5 == 0 ? "o" : "b";
        page += "<div class=\"";
        page += kind;
        page += "\">";
        if (i % 3 == 0)
            page += "<div class=\"b\" style=\"height: 8px\"></div>";
        page += "</div>";
    }
    page += "</body></html>";
    return page;
}

// The baseline: the frame tree of the page built again.
void BM_BuildFrameTree(benchmark::State& state)
{
    VexaBench::LayoutPage page = VexaBench::loadLayoutPage(generatedPage());
    size_t boxes = VexaBench::countBoxes(page.document->frame());
    for (auto _ : state) {
        FrameTreeBuilder::rebuildChildFrames(page.document->frame());
        FrameTreeBuilder::buildTree(page.document);
    }
    state.counters["boxes"] = static_cast<double>(boxes);
    state.counters["timePerBox"]
        = benchmark::Counter(static_cast<double>(boxes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(page.document);
}
BENCHMARK(BM_BuildFrameTree)->Unit(benchmark::kMillisecond);

// A full layout of the built tree.
void BM_Relayout(benchmark::State& state)
{
    VexaBench::LayoutPage page = VexaBench::loadLayoutPage(generatedPage());
    size_t boxes = VexaBench::countBoxes(page.document->frame());
    size_t gcBytes = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        VexaBench::markForFullLayout(page.document->frame());
        page.context->setFlags(BrowsingContext::NeedsLayout);
        size_t bytesBefore = GC_get_total_bytes();
        size_t allocationsBefore = VexaBench::allocationCount();
        page.context->layoutIfNeeded();
        gcBytes += GC_get_total_bytes() - bytesBefore;
        allocations += VexaBench::allocationCount() - allocationsBefore;
    }
    double iterations = static_cast<double>(state.iterations());
    state.counters["boxes"] = static_cast<double>(boxes);
    state.counters["timePerBox"]
        = benchmark::Counter(static_cast<double>(boxes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["gcBytesPerRelayout"] = static_cast<double>(gcBytes) / iterations;
    state.counters["allocationsPerRelayout"] = static_cast<double>(allocations) / iterations;
    benchmark::DoNotOptimize(page.document);
}
BENCHMARK(BM_Relayout)->Unit(benchmark::kMillisecond);

std::string fixedWidthPage()
{
    std::string page = "<!DOCTYPE html><html><head><style>"
                       "div { overflow: hidden; width: 200px; margin: 2px 0; padding: 1px }"
                       "</style></head><body>";
    for (int i = 0; i < 5000; ++i)
        page += "<div>text <b>in</b> a block</div>";
    return page + "</body></html>";
}

// One layout of the page of 5,000 fixed-width blocks in the window of the
// given width, in a context of its own; keep: let the damage test keep
// what it may (else every box is laid out).
LayoutContext::DamageCounts layOutAt(VexaBench::LayoutPage& page, int32_t width, bool keep)
{
    page.document->window()->resize(width, 600);
    auto* root = static_cast<FrameBox*>(page.document->frame());
    if (!keep)
        VexaBench::markForFullLayout(root);
    LayoutContext context(nullptr, root);
    root->layout(context, ResolveWidthAndHeight);
    return context.damageCounts();
}

// The body narrows from 800 to 600 px and widens back at each iteration.
void relayoutAfterNarrowing(benchmark::State& state, bool keep)
{
    VexaBench::LayoutPage page = VexaBench::loadLayoutPage(fixedWidthPage());
    bool narrow = false;
    LayoutContext::DamageCounts counts;
    for (auto _ : state) {
        narrow = !narrow;
        counts = layOutAt(page, narrow ? 600 : 800, keep);
    }
    state.counters["laidOut"] = static_cast<double>(counts.laidOut);
    state.counters["kept"] = static_cast<double>(counts.kept);
    benchmark::DoNotOptimize(page.document);
}

// The fixed-width blocks keep their layouts (kept, against laidOut)...
void BM_RelayoutAfterNarrowing(benchmark::State& state) { relayoutAfterNarrowing(state, true); }
BENCHMARK(BM_RelayoutAfterNarrowing)->Unit(benchmark::kMillisecond);

// ... timed against a layout of every box at each width.
void BM_FullLayoutOfFixedWidthBlocks(benchmark::State& state) { relayoutAfterNarrowing(state, false); }
BENCHMARK(BM_FullLayoutOfFixedWidthBlocks)->Unit(benchmark::kMillisecond);

} // namespace
