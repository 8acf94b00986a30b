// Block layout of a generated page of 5,000 blocks in an 800x600 window:
// nested blocks with margins and padding, every tenth a float, every
// twenty-fifth absolutely positioned, every seventh relatively positioned,
// and formatting-context blocks beside the floats. A full relayout is
// timed per box, with the collector bytes and the C++ allocations (the
// layout context's maps and arrays) it makes. Building the frame tree of
// the same page runs beside it as the baseline to read the ratio against.
#include "LayoutBenchSupport.h"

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

} // namespace
