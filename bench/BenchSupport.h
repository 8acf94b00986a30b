// Set-up shared by the benchmark programs: the collector started as the
// engine starts it, and the counters of declaration benchmarks.
#pragma once

#include "kestrone/Heap.h"

#include <benchmark/benchmark.h>

#include <gc.h>

#include <cstddef>

namespace VexaBench {

// For benchmarks of the web engine, which need the collector but not the
// JavaScript engine.
inline void startCollector()
{
    if (!GC_is_init_called())
        Kestrone::Heap::initialize();
}

// Reports a run of count declarations per iteration as a time per
// declaration (timePerDeclaration) and the collector bytes allocated per
// declaration since bytesBefore (gcBytesPerDeclaration).
inline void setDeclarationCounters(benchmark::State& state, size_t count, size_t bytesBefore)
{
    double declarations = static_cast<double>(count);
    state.counters["timePerDeclaration"] = benchmark::Counter(declarations,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["gcBytesPerDeclaration"] = static_cast<double>(GC_get_total_bytes() - bytesBefore)
        / (declarations * static_cast<double>(state.iterations()));
}

} // namespace VexaBench
