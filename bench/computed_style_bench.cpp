// Computed styles as the resolver makes them for a run of equal siblings: a
// style inheriting from the parent, a few properties set, then the fix-up.
// Reports the collected bytes per style and how many shared blocks the
// 1,000 siblings end with (equal siblings should keep sharing the parent's
// block), and the cost of a rare-data lookup in a style of ten entries.
#include "BenchSupport.h"
#include "core/style/ComputedStyle.h"

#include <benchmark/benchmark.h>

#include <gc.h>

#include <unordered_set>

using namespace Quendril;

namespace {

constexpr size_t kSiblings = 1000;

void BM_EqualSiblingStyles(benchmark::State& state)
{
    VexaBench::startCollector();
    ComputedStyle* parent = new ComputedStyle;
    parent->setFontSize(Length(16, Length::Fixed));
    parent->setTextIndent(Length(4, Length::Fixed));
    auto** styles = static_cast<ComputedStyle**>(GC_MALLOC(kSiblings * sizeof(ComputedStyle*)));
    size_t bytes = 0;
    size_t blocks = 0;
    for (auto _ : state) {
        size_t before = GC_get_total_bytes();
        for (size_t i = 0; i < kSiblings; ++i) {
            ComputedStyle* style = ComputedStyle::createInheriting(*parent);
            style->setDisplay(ComputedStyle::Block);
            *style->ensureLength(RareDataKind::Width) = Length(2, Length::Em);
            style->setMarginTop(Length(1, Length::Em));
            style->arrangeStyleValues(parent, nullptr);
            styles[i] = style;
        }
        bytes = GC_get_total_bytes() - before;
        std::unordered_set<const void*> distinct;
        for (size_t i = 0; i < kSiblings; ++i)
            distinct.insert(styles[i]->sharedData());
        blocks = distinct.size();
    }
    state.counters["bytesPerStyle"] = static_cast<double>(bytes) / kSiblings;
    state.counters["recordBytes"] = static_cast<double>(sizeof(ComputedStyle));
    state.counters["sharedBlocksPer1000"] = static_cast<double>(blocks);
    state.counters["timePerStyle"] = benchmark::Counter(static_cast<double>(kSiblings),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EqualSiblingStyles);

void BM_RareDataLookup(benchmark::State& state)
{
    VexaBench::startCollector();
    ComputedStyle* style = new ComputedStyle;
    const RareDataKind kinds[] = { RareDataKind::Width, RareDataKind::Height, RareDataKind::Margin,
        RareDataKind::Padding, RareDataKind::Border, RareDataKind::Opacity, RareDataKind::ZIndex,
        RareDataKind::Background, RareDataKind::Inset, RareDataKind::RowGap };
    for (RareDataKind kind : kinds)
        style->ensureRareData(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(style->findRareData(RareDataKind::RowGap));
}
BENCHMARK(BM_RareDataLookup);

} // namespace
