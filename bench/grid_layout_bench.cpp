// Grid layout in an 800x600 window, timed per box with the collector bytes
// and the C++ allocations (the layout context's maps and the grid run's
// tracks and items) a full relayout makes per box:
// - the baseline: block layout of the same cells as plain blocks, to read
//   the grid figures against;
// - 2,000 and 4,000 box-font cells auto-placed in one grid of 20 columns
//   (100 and 200 rows): the time should grow about linearly with the cells;
// - 100 grids of 20 cells each;
// - grids nested 8 deep, each with a text cell beside the next grid, and
//   the same tree of plain blocks beside it.
#include "LayoutBenchSupport.h"

using namespace Quendril;

namespace {

std::string cells(int count)
{
    std::string markup;
    for (int i = 0; i < count; ++i)
        markup += i % 3 ? "<div class=\"c\">ab</div>" : "<div class=\"c\">abc de</div>";
    return markup;
}

std::string page(const std::string& body)
{
    return "<!DOCTYPE html><html><head><style>"
           "body { font: 10px 'Vexa Box' }"
           ".c { height: 12px; margin: 0 }"
           ".g { display: grid; grid-template-columns: repeat(20, 40px); column-gap: 0; width: 800px }"
           ".blocks { width: 800px }"
           "</style></head><body>"
        + body + "</body></html>";
}

void relayout(benchmark::State& state, const std::string& markup)
{
    VexaBench::relayoutPerBox(state, markup, VEXA_BENCH_FONTCONFIG_FILE);
}

// The baseline: the cells as plain blocks.
void BM_BlockCells(benchmark::State& state)
{
    relayout(state, page("<div class=\"blocks\">" + cells(static_cast<int>(state.range(0))) + "</div>"));
}
BENCHMARK(BM_BlockCells)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_GridAutoPlacedCells(benchmark::State& state)
{
    relayout(state, page("<div class=\"g\">" + cells(static_cast<int>(state.range(0))) + "</div>"));
}
BENCHMARK(BM_GridAutoPlacedCells)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_HundredGridsOfTwentyCells(benchmark::State& state)
{
    std::string body;
    for (int i = 0; i < 100; ++i)
        body += "<div class=\"g\">" + cells(20) + "</div>";
    relayout(state, page(body));
}
BENCHMARK(BM_HundredGridsOfTwentyCells)->Unit(benchmark::kMillisecond);

void nested(benchmark::State& state, const char* display)
{
    int depth = static_cast<int>(state.range(0));
    std::string body;
    for (int i = 0; i < depth; ++i)
        body += std::string("<div style=\"display: ") + display + "\"><div>level</div>";
    for (int i = 0; i < depth; ++i)
        body += "</div>";
    relayout(state, page(body));
    state.counters["timePerLevel"] = benchmark::Counter(
        static_cast<double>(depth), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_NestedBlocks(benchmark::State& state) { nested(state, "block"); }
BENCHMARK(BM_NestedBlocks)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_NestedGrids(benchmark::State& state) { nested(state, "grid"); }
BENCHMARK(BM_NestedGrids)->Arg(8)->Unit(benchmark::kMicrosecond);

} // namespace
