// The ordered hash table behind Map and Set, without the interpreter: the
// same get, delete and set round on one key at a time over tables of a
// thousand and of a million integer keys, the keys visited in a stride that
// spreads them over the whole table. A round on the large table waits for
// at least one read from memory (no two keys in a row share a cache line),
// so beside it runs a chain of dependent reads at random places of a buffer
// the size of that table: the machine's memory latency, the least a
// large-table round costs more than a small-table one. The large buffer is
// read with small pages and with the large pages the table asks for.
#include "KestroneBenchSupport.h"

#include "heap/LargePages.h"

#include "runtime/ExecutionState.h"
#include "runtime/OrderedHashTable.h"
#include "runtime/SandBox.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <random>
#include <sys/mman.h>
#include <vector>

namespace {

using namespace Kestrone;

struct ChurnInput {
    benchmark::State* benchmarkState;
    int32_t size;
};

void BM_OrderedHashTableChurn(benchmark::State& benchmarkState)
{
    ChurnInput input { &benchmarkState, static_cast<int32_t>(benchmarkState.range(0)) };
    SandBox sandBox(VexaBench::kestroneEngine().context);
    sandBox.run(
        [](ExecutionState& state, void* data, void*) -> Value {
            auto& input = *static_cast<ChurnInput*>(data);
            auto* table = new (GC_MALLOC(sizeof(OrderedHashTable))) OrderedHashTable;
            for (int32_t key = 0; key < input.size; key++)
                table->set(state, Value(key), Value(key));
            int64_t round = 0;
            for (auto _ : *input.benchmarkState) {
                Value key(static_cast<int32_t>(round * 7919 % input.size));
                benchmark::DoNotOptimize(table->find(state, key));
                table->remove(state, key);
                table->set(state, key, Value(static_cast<int32_t>(round)));
                round++;
            }
            return Value();
        },
        &input);
}
BENCHMARK(BM_OrderedHashTableChurn)->Arg(1000)->Arg(1000000);

// One read per iteration, each at a place the previous read gave (a random
// cycle over cache lines), in a buffer of range(0) MiB, on large pages when
// range(1) is 1.
void BM_DependentRandomRead(benchmark::State& benchmarkState)
{
    constexpr size_t lineWords = 64 / sizeof(uint64_t);
    size_t bytes = static_cast<size_t>(benchmarkState.range(0)) << 20;
    size_t lines = bytes / 64;
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        benchmarkState.SkipWithError("no memory");
        return;
    }
    if (benchmarkState.range(1))
        LargePages::zero(memory, bytes);
    auto* buffer = static_cast<uint64_t*>(memory);
    std::vector<uint64_t> order(lines);
    for (size_t line = 0; line < lines; line++)
        order[line] = line;
    std::shuffle(order.begin(), order.end(), std::mt19937_64(62));
    for (size_t index = 0; index < lines; index++)
        buffer[order[index] * lineWords] = order[(index + 1) % lines] * lineWords;
    uint64_t place = 0;
    for (auto _ : benchmarkState)
        place = buffer[place];
    benchmark::DoNotOptimize(place);
    munmap(memory, bytes);
}
BENCHMARK(BM_DependentRandomRead)->Args({ 1, 0 })->Args({ 48, 0 })->Args({ 48, 1 });

} // namespace
