// The JavaScript engine's strings: concatenation through ropes, flattening,
// and number-to-text.
#include "kestrone/KestronePublic.h"
#include "KestroneBenchSupport.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/RopeString.h"
#include "runtime/StringBuilder.h"
#include "kestrone/Value.h"
#include "runtime/VMInstance.h"

#include <benchmark/benchmark.h>
#include <gc.h>
#include <cstdlib>
#include <vector>

namespace {

using namespace Kestrone;

VMInstance* engine()
{
    return VexaBench::kestroneEngine().vm;
}

// The chain leans left: each step joins the rope so far with one more piece. With 1000 steps over
// a 10-character piece the text has 1001 pieces, 10010 characters. Zero steps return the piece
// itself.
String* buildRope(String* piece, int64_t steps)
{
    String* result = piece;
    for (int64_t i = 0; i < steps; i++)
        result = RopeString::createRopeString(result, piece);
    return result;
}

void BM_RopeConcatenation(benchmark::State& state)
{
    engine();
    String* piece = String::fromASCII("0123456789", 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildRope(piece, state.range(0)));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RopeConcatenation)->Arg(1000)->Arg(100000);

// The same text through a builder, the flat alternative to a rope chain.
void BM_BuilderConcatenation(benchmark::State& state)
{
    engine();
    String* piece = String::fromASCII("0123456789", 10);
    for (auto _ : state) {
        StringBuilder builder;
        // The bound is inclusive because buildRope starts with one piece and adds one per step.
        // Both benchmarks then make a text of range(0) + 1 pieces.
        for (int64_t i = 0; i <= state.range(0); i++)
            builder.appendString(piece);
        benchmark::DoNotOptimize(builder.finalize(nullptr));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuilderConcatenation)->Arg(1000)->Arg(100000);

void BM_RopeFlatten(benchmark::State& state)
{
    engine();
    String* piece = String::fromASCII("0123456789", 10);
    for (auto _ : state) {
        // A rope is built anew for each iteration, so that latin1Data meets an unflattened chain,
        // and the building is kept out of the measured time.
        state.PauseTiming();
        String* rope = buildRope(piece, state.range(0));
        state.ResumeTiming();
        benchmark::DoNotOptimize(rope->latin1Data());
    }
    // The pieces are 10 bytes long and there is one more piece than there are steps.
    state.SetBytesProcessed(state.iterations() * (state.range(0) + 1) * 10);
}
BENCHMARK(BM_RopeFlatten)->Arg(1000)->Arg(100000);

std::vector<double> sampleNumbers()
{
    std::vector<double> numbers;
    double x = 0.1;
    for (int i = 0; i < 1024; i++) {
        numbers.push_back(x);
        // Each value is about 1.37 times the one before, so the 1024 numbers run from 0.1 to
        // roughly 1e139 and give texts of many exponents.
        x = x * 1.37 + 0.011;
        if (x > 1e300)
            x = 1e-300;
    }
    return numbers;
}

void BM_NumberToText(benchmark::State& state)
{
    engine();
    std::vector<double> numbers = sampleNumbers();
    size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(String::fromDouble(numbers[index]));
        // The mask matches the 1024 entries sampleNumbers returns.
        index = (index + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberToText);

// ToString of numbers: small integers from the numeral table, repeated
// numbers from the five-entry cache.
void BM_ValueToStringCached(benchmark::State& state)
{
    VMInstance* vm = engine();
    Context context(vm);
    ExecutionState executionState(&context);
    const double numbers[] = { 7, 0.5, 1.25, 99, 3.75 };
    size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Value(numbers[index]).toString(executionState));
        // Five entries are no power of two, so the index wraps by comparison. Each number comes
        // round again after five conversions, which is what lets a small cache answer.
        index = index == 4 ? 0 : index + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValueToStringCached);

} // namespace
