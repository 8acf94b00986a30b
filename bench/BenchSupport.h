// Set-up shared by the benchmark programs: the collector started as the
// engine starts it, the counters of declaration benchmarks, and the
// process's memory figures.
#pragma once

#include "kestrone/Heap.h"

#include <benchmark/benchmark.h>

#include <gc.h>

#include <sys/resource.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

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

// The process's peak resident set so far, in MB.
inline double peakRSSMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A KiB figure of /proc/self/status ("VmRSS:", "VmHWM:"), or -1 when the
// field is missing.
inline long readStatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (!line.compare(0, length, field))
            return std::atol(line.c_str() + length + 1);
    }
    return -1;
}

} // namespace VexaBench
