// The collector stress mode: when the environment variable KESTRONE_GC_STRESS
// holds a number N at start-up, every Nth allocation through the engine's own
// allocation functions runs a full collection first (unless collection is
// paused). A collected pointer the collector cannot see then shows up at once
// as a wrong value or a crash.
#pragma once

#include <cstddef>

namespace Kestrone {

class HeapStress {
public:
    static constexpr const char* environmentVariable = "KESTRONE_GC_STRESS";

    // Reads the variable; called by the heap's start-up.
    static void initialize();
    // 0 when the mode is off.
    static size_t interval() { return s_interval; }
    static void setInterval(size_t interval)
    {
        s_interval = interval;
        s_count = 0;
    }

    static void countAllocation()
    {
        if (s_interval && ++s_count >= s_interval)
            collect();
    }

private:
    static void collect();

    static size_t s_interval;
    static size_t s_count;
};

} // namespace Kestrone
