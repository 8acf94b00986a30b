// Table layout with the box test font (10 px "Vexa Box"): a table of
// 1,000 rows of 5 cells laid out again, the same with a cell spanning two
// rows every tenth row, the same table of 2,000 rows (its time per box
// should stay near the 1,000-row one), and a relayout after one cell's
// text changes. Block layout of the same 5,000 pieces of text in rows of
// divs runs in the same program as the baseline to read the time per box
// against (rows of five blocks, as boxes of the same kind of content).
// Each case counts its boxes, the time per box and, per box, the
// collector bytes and the C++ allocations of one relayout.
#include "LayoutBenchSupport.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/Text.h"
#include "core/layout/FrameBox.h"
#include "platform/text/String.h"

#include <string>

using namespace Quendril;

namespace {

const char* kStyle = "<!DOCTYPE html><html><head><style>"
                     "* { margin: 0; padding: 0 } body { font: 10px \"Vexa Box\" }"
                     "table { border-spacing: 2px } td { padding: 1px }"
                     ".cell { padding: 1px; margin: 1px 0 }"
                     "</style></head><body>";

std::string tablePage(int rows, bool rowspans)
{
    std::string page = kStyle;
    page += "<table>";
    for (int i = 0; i < rows; ++i) {
        page += "<tr>";
        // Every tenth row starts with a cell that spans the next row too,
        // which then has one cell fewer.
        bool spanning = rowspans && i % 10 == 0;
        bool spanned = rowspans && i % 10 == 1;
        for (int c = 0; c < (spanned ? 4 : 5); ++c) {
            page += spanning && !c ? "<td rowspan=2 id=c" : "<td id=c";
            page += std::to_string(i * 5 + c) + ">cell " + std::to_string(i) + "</td>";
        }
        page += "</tr>";
    }
    return page + "</table></body></html>";
}

// The block baseline: the same text in rows of five blocks.
std::string blockPage(int rows)
{
    std::string page = kStyle;
    for (int i = 0; i < rows; ++i) {
        page += "<div>";
        for (int c = 0; c < 5; ++c)
            page += "<div class=cell>cell " + std::to_string(i) + "</div>";
        page += "</div>";
    }
    return page + "</body></html>";
}

using Page = VexaBench::LayoutPage;

Page loadPage(const std::string& markup) { return VexaBench::loadLayoutPage(markup, VEXA_BENCH_FONTCONFIG_FILE); }

using VexaBench::countBoxes;

// Lays the page out again per iteration (after change, which is not
// timed) and reports the counters per box.
template<typename Change> void runRelayout(benchmark::State& state, const std::string& markup, Change change)
{
    Page page = loadPage(markup);
    size_t boxes = countBoxes(page.document->frame());
    size_t gcBytes = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        change(page, state.iterations());
        state.ResumeTiming();
        page.context->setFlags(BrowsingContext::NeedsLayout);
        size_t bytesBefore = GC_get_total_bytes();
        size_t allocationsBefore = VexaBench::allocationCount();
        page.context->layoutIfNeeded();
        gcBytes += GC_get_total_bytes() - bytesBefore;
        allocations += VexaBench::allocationCount() - allocationsBefore;
    }
    double perBox = static_cast<double>(state.iterations()) * static_cast<double>(boxes);
    state.counters["boxes"] = static_cast<double>(boxes);
    state.counters["timePerBox"] = benchmark::Counter(
        static_cast<double>(boxes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["gcBytesPerBox"] = static_cast<double>(gcBytes) / perBox;
    state.counters["allocationsPerBox"] = static_cast<double>(allocations) / perBox;
    benchmark::DoNotOptimize(page.document);
}

void nothing(Page&, int64_t) { }

void BM_BlockRelayout(benchmark::State& state)
{
    runRelayout(state, blockPage(static_cast<int>(state.range(0))), nothing);
}
BENCHMARK(BM_BlockRelayout)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_TableRelayout(benchmark::State& state)
{
    runRelayout(state, tablePage(static_cast<int>(state.range(0)), false), nothing);
}
BENCHMARK(BM_TableRelayout)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_TableRelayoutWithRowspans(benchmark::State& state)
{
    runRelayout(state, tablePage(static_cast<int>(state.range(0)), true), nothing);
}
BENCHMARK(BM_TableRelayoutWithRowspans)->Arg(1000)->Unit(benchmark::kMillisecond);

// One cell's text changes before each layout: its text frame takes the
// new text and the whole table is laid out again.
void BM_TableRelayoutAfterTextChange(benchmark::State& state)
{
    runRelayout(state, tablePage(static_cast<int>(state.range(0)), false), [](Page& page, int64_t iteration) {
        Element* cell = page.document->getElementById(String::fromUTF8("c2502"));
        if (cell && cell->firstChild())
            cell->firstChild()->setTextContent(String::fromUTF8(iteration % 2 ? "a longer text" : "short"));
        page.context->setNeedsFullStyleUpdate();
        page.context->resolveStyleIfNeeded();
        FrameTreeBuilder::buildTree(page.document);
    });
}
BENCHMARK(BM_TableRelayoutAfterTextChange)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
