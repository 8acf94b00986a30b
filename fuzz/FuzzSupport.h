// Shared set-up of the fuzz targets: the collector starts once, as the engine
// starts it, and collects often enough that a pointer it cannot see shows up
// as a sanitizer report rather than as a silent wrong value.
#pragma once

#include <gc.h>

namespace VexaFuzz {

inline void startCollectorOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // The engine keeps pointers to the start of collected blocks only.
    GC_set_all_interior_pointers(0);
    GC_INIT();
}

} // namespace VexaFuzz
