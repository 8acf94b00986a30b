// Flexible box layout in an 800x600 window, timed per box with the
// collector bytes and the C++ allocations (the layout context's maps and
// the flex records) a full relayout makes per box:
// - 10,000 items in one wrapping container (1,000 lines of 10),
// - 10,000 items in one row that does not wrap (every item shrinks),
// - the baseline: block layout of 10,000 blocks of the same content and
//   style, to read the flex figures against;
// - 8, 12 and 16 row containers nested in each other, each with a text
//   item beside the next container: the time should grow about linearly
//   with the depth, as it does for the same tree of plain blocks beside it
//   (every layout of a box walks up its ancestors, so timePerLevel creeps
//   up a little for both).
#include "LayoutBenchSupport.h"

using namespace Quendril;

namespace {

constexpr int kItems = 10000;

// The items: a fixed height, a little text, every seventh growing, every
// eleventh with padding and a border.
std::string items()
{
    std::string markup;
    for (int i = 0; i < kItems; ++i) {
        markup += i % 11 == 0 ? "<div class=\"i e\">" : i % 7 == 0 ? "<div class=\"i g\">" : "<div class=\"i\">";
        markup += i % 3 ? "ab" : "abc de";
        markup += "</div>";
    }
    return markup;
}

std::string itemPage(const char* container)
{
    return std::string("<!DOCTYPE html><html><head><style>"
                       "body { font: 10px 'Vexa Box' }"
                       ".i { width: 80px; height: 12px; margin: 0 }"
                       ".g { flex-grow: 1 }"
                       ".e { padding: 1px 2px; border: 1px solid }"
                       ".wrap { display: flex; flex-wrap: wrap; width: 800px }"
                       ".row { display: flex; width: 800px }"
                       ".blocks { width: 800px }"
                       "</style></head><body><div class=\"")
        + container + "\">" + items() + "</div></body></html>";
}

std::string nestedPage(int depth, const char* display)
{
    std::string page = std::string("<!DOCTYPE html><html><head><style>body { font: 10px 'Vexa Box' } .n { display: ")
        + display + " }</style></head><body>";
    for (int i = 0; i < depth; ++i)
        page += "<div class=\"n\"><div>level</div>";
    for (int i = 0; i < depth; ++i)
        page += "</div>";
    return page + "</body></html>";
}

// Full relayouts of a loaded page, with the per-box counters.
void relayout(benchmark::State& state, const std::string& markup)
{
    VexaBench::LayoutPage page = VexaBench::loadLayoutPage(markup, VEXA_BENCH_FONTCONFIG_FILE);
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
    state.counters["timePerBox"] = benchmark::Counter(
        static_cast<double>(boxes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["gcBytesPerBox"] = static_cast<double>(gcBytes) / iterations / static_cast<double>(boxes);
    state.counters["allocationsPerBox"] = static_cast<double>(allocations) / iterations / static_cast<double>(boxes);
    benchmark::DoNotOptimize(page.document);
}

// The baseline: the same items as plain blocks.
void BM_BlockItems(benchmark::State& state) { relayout(state, itemPage("blocks")); }
BENCHMARK(BM_BlockItems)->Unit(benchmark::kMillisecond);

void BM_FlexWrappingRows(benchmark::State& state) { relayout(state, itemPage("wrap")); }
BENCHMARK(BM_FlexWrappingRows)->Unit(benchmark::kMillisecond);

void BM_FlexNowrapRow(benchmark::State& state) { relayout(state, itemPage("row")); }
BENCHMARK(BM_FlexNowrapRow)->Unit(benchmark::kMillisecond);

void nested(benchmark::State& state, const char* display)
{
    int depth = static_cast<int>(state.range(0));
    relayout(state, nestedPage(depth, display));
    state.counters["timePerLevel"] = benchmark::Counter(
        static_cast<double>(depth), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The baseline of the nesting: the same tree of plain blocks.
void BM_NestedBlocks(benchmark::State& state) { nested(state, "block"); }
BENCHMARK(BM_NestedBlocks)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_NestedRows(benchmark::State& state) { nested(state, "flex"); }
BENCHMARK(BM_NestedRows)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace
