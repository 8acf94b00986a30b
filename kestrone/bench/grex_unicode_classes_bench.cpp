// Building Unicode property classes: the largest code-point class (id 95, the
// code points of no script, 705 runs), \p{L} (id 9), Script=Common (id 96,
// 171 runs), Script=Han (id 131, the most code points of any script) and
// RGI_Emoji (id 329, 2,603 strings and 80 runs), with ASCII (id 5, one range)
// as the baseline. Each build copies constant lists into a new class; the
// "bytes" counter is the heap the built class holds (the record, its lists and
// its strings, by capacity).
#include "grex/UnicodeClassCreators.h"
#include "grex/UnicodePropertyLookup.h"

#include <benchmark/benchmark.h>

namespace {

using RUZ::Grex::GrexCharacterClass;

template<typename T>
size_t listBytes(const std::vector<T>& list)
{
    return list.capacity() * sizeof(T);
}

size_t heapBytes(const GrexCharacterClass& characterClass)
{
    size_t bytes = sizeof(GrexCharacterClass) + listBytes(characterClass.strings)
        + listBytes(characterClass.asciiSingles) + listBytes(characterClass.asciiRanges)
        + listBytes(characterClass.nonAsciiSingles) + listBytes(characterClass.nonAsciiRanges);
    for (const RUZ::Grex::CodePointString& string : characterClass.strings)
        bytes += listBytes(string);
    return bytes;
}

void BM_BuildUnicodeClass(benchmark::State& state)
{
    uint32_t classId = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<GrexCharacterClass> characterClass = RUZ::Grex::createUnicodeCharacterClassFor(classId);
        benchmark::DoNotOptimize(characterClass.get());
    }
    state.counters["bytes"] = static_cast<double>(heapBytes(*RUZ::Grex::createUnicodeCharacterClassFor(classId)));
}

BENCHMARK(BM_BuildUnicodeClass)->ArgName("classId")->Arg(5)->Arg(9)->Arg(95)->Arg(96)->Arg(131)->Arg(329);

} // namespace
