// The background, font and transition shorthands set through the
// declaration's one setter and read back as text: 100k declarations of one
// shorthand a run, reported per declaration in time (timePerDeclaration)
// and collector bytes (gcBytesPerDeclaration).
#include "BenchSupport.h"
#include "core/css/om/CSSStyleDeclaration.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>

#include <gc.h>

#include <cstring>

using namespace Quendril;

namespace {

using KeyKind = CSSStyleValuePair::KeyKind;

constexpr size_t kDeclarations = 100000;

struct Shorthand {
    KeyKind key;
    const char* value;
};

// Indexed by the benchmark's argument.
const Shorthand kShorthands[] = {
    { KeyKind::Background, "url(a.png) no-repeat, linear-gradient(red, blue) 10px 20px / 50% auto fixed red" },
    { KeyKind::Font, "italic bold 12px/1.5 \"Times New\", Arial, serif" },
    { KeyKind::Transition, "opacity 1s ease-in, transform 2s 0.5s cubic-bezier(0.1, 0.2, 0.3, 0.4)" },
};

void BM_SetShorthand(benchmark::State& state)
{
    VexaBench::startCollector();
    const Shorthand& shorthand = kShorthands[state.range(0)];
    size_t length = std::strlen(shorthand.value);
    size_t before = GC_get_total_bytes();
    for (auto _ : state) {
        CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
        for (size_t i = 0; i < kDeclarations; ++i) {
            // Alternate importance so that every set changes the value.
            benchmark::DoNotOptimize(declaration->setPropertyInternal(shorthand.key, shorthand.value, length, i & 1));
        }
    }
    VexaBench::setDeclarationCounters(state, kDeclarations, before);
}
BENCHMARK(BM_SetShorthand)->ArgName("background_font_transition")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ReadBackShorthand(benchmark::State& state)
{
    VexaBench::startCollector();
    const Shorthand& shorthand = kShorthands[state.range(0)];
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    declaration->setPropertyInternal(shorthand.key, shorthand.value, std::strlen(shorthand.value), false);
    size_t before = GC_get_total_bytes();
    for (auto _ : state) {
        for (size_t i = 0; i < kDeclarations; ++i)
            benchmark::DoNotOptimize(declaration->getPropertyValueInternal(shorthand.key));
    }
    VexaBench::setDeclarationCounters(state, kDeclarations, before);
}
BENCHMARK(BM_ReadBackShorthand)
    ->ArgName("background_font_transition")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);

} // namespace
