// Building Unicode property classes: the largest class (id 95, the code points
// of no script, 705 runs), \p{L} (id 9) and ASCII (id 5, one range) as the
// baseline. Each build copies constant lists into a new class.
#include "grex/UnicodeClassCreators.h"
#include "grex/UnicodePropertyLookup.h"

#include <benchmark/benchmark.h>

namespace {

void BM_BuildUnicodeClass(benchmark::State& state)
{
    uint32_t classId = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<RUZ::Grex::GrexCharacterClass> characterClass = RUZ::Grex::createUnicodeCharacterClassFor(classId);
        benchmark::DoNotOptimize(characterClass.get());
    }
}

BENCHMARK(BM_BuildUnicodeClass)->ArgName("classId")->Arg(5)->Arg(9)->Arg(95);

} // namespace
