// Style data on the paths that run per element or per paint: media lists
// evaluated again when the viewport changes, list marker texts, and the
// resolution and hashing of a gradient for the paint cache.
#include "BenchSupport.h"
#include "core/css/media/MediaQuery.h"
#include "core/css/media/MediaQueryEvaluator.h"
#include "core/style/CounterStyle.h"
#include "core/style/GradientData.h"
#include "platform/text/String.h"

#include "FixedMediaValues.h"

#include <benchmark/benchmark.h>

using namespace Quendril;

namespace {

void BM_MediaQueryListEvaluation(benchmark::State& state)
{
    VexaBench::startCollector();
    // Parsed once outside the loop, so only evaluation is timed. The commas separate four
    // alternatives: the first is ruled out by its type on "screen", and the last names no type, so
    // its features alone decide.
    ParsedMediaQueryList* list = ParsedMediaQueryList::parse(nullptr,
        String::fromASCII("print, screen and (max-width: 600px), screen and (min-width: 601px) and (max-width: 1024px), "
                          "(min-aspect-ratio: 16/9) and (min-resolution: 2dppx)"));
    MediaQueryEvaluator evaluator(String::fromASCII("screen"), new VexaTools::FixedMediaValues());
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluator.evalQueryList(list));
}
BENCHMARK(BM_MediaQueryListEvaluation);

void BM_MediaQueryListParse(benchmark::State& state)
{
    VexaBench::startCollector();
    String* text = String::fromASCII("only screen and (min-width: 601px) and (max-width: 1024px), print and (color)");
    for (auto _ : state)
        benchmark::DoNotOptimize(ParsedMediaQueryList::parse(nullptr, text));
}
BENCHMARK(BM_MediaQueryListParse);

void BM_CounterMarkerText(benchmark::State& state)
{
    VexaBench::startCollector();
    CounterStyle* styles[] = { CounterStyle::decimal(), CounterStyle::lowerRoman(), CounterStyle::lowerAlpha() };
    // The benchmark argument indexes this array, and DenseRange includes both ends, so its upper
    // bound must stay at the last index, 2.
    CounterStyle* style = styles[state.range(0)];
    int32_t value = 0;
    for (auto _ : state) {
        // Cycles through 1 to 3999, the range roman numerals can represent: value 0 gives 1, 3998
        // gives 3999, and 3999 starts again at 1.
        benchmark::DoNotOptimize(style->markerText(value % 3999 + 1));
        ++value;
    }
}
BENCHMARK(BM_CounterMarkerText)->DenseRange(0, 2);

void BM_GradientResolveAndHash(benchmark::State& state)
{
    VexaBench::startCollector();
    LinearGradientData gradient(33);
    // Red runs 0, 60, 120, 180; the cast to uint8_t would wrap from a sixth stop on, as 300
    // becomes 44.
    for (int i = 0; i < 4; ++i) {
        GradientStop* stop = new GradientStop();
        stop->color = Color(uint8_t(i * 60), 0, 0);
        gradient.stops.push_back(stop);
    }
    // The same gradient is resolved against a 300 by 200 box every time, and the reported time
    // covers resolution and hashing together.
    for (auto _ : state)
        benchmark::DoNotOptimize(gradient.resolveForBox(0, 0, 300, 200)->hash());
}
BENCHMARK(BM_GradientResolveAndHash);

} // namespace
