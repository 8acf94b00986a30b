// ComputedStyle::compare as the style pass calls it for every restyled
// element: two styles of a typical element (sizes, margins, a border, a
// background, a transform) that are equal, and the same pair with one
// property different. Reports nanoseconds per comparison.
#include "BenchSupport.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace Quendril;

namespace {

ComputedStyle* typicalStyle()
{
    auto* style = new ComputedStyle;
    style->setFontSize(Length(16, Length::Fixed));
    style->setDisplay(ComputedStyle::Block);
    style->setOriginalDisplay(ComputedStyle::Block);
    *style->ensureLength(RareDataKind::Width) = Length(200, Length::Fixed);
    *style->ensureLength(RareDataKind::Height) = Length(0.5f, Length::Percent);
    style->setMarginTop(Length(8, Length::Fixed));
    style->setPaddingLeft(Length(4, Length::Fixed));
    style->setBorderTopWidth(Length(1, Length::Fixed));
    style->setBorderTopStyle(2);
    style->ensureBackgroundData()->color = Color(240, 240, 240, 255);
    style->setLetterSpacing(Length(1, Length::Fixed));
    return style;
}

void runCompare(benchmark::State& state, bool differ)
{
    VexaBench::startCollector();
    ComputedStyle* oldStyle = typicalStyle();
    ComputedStyle* newStyle = typicalStyle();
    if (differ)
        newStyle->setMarginTop(Length(9, Length::Fixed));
    uint8_t changed[kChangedPropertyCount];
    uint32_t bits = 0;
    for (auto _ : state) {
        std::memset(changed, 0, sizeof(changed));
        bits = oldStyle->compare(newStyle, changed);
        benchmark::DoNotOptimize(bits);
        benchmark::ClobberMemory();
    }
    state.counters["bits"] = bits;
}

void BM_CompareEqualStyles(benchmark::State& state) { runCompare(state, false); }
BENCHMARK(BM_CompareEqualStyles);

void BM_CompareOnePropertyDifferent(benchmark::State& state) { runCompare(state, true); }
BENCHMARK(BM_CompareOnePropertyDifferent);

} // namespace
