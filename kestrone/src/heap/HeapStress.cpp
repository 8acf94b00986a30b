/*
 * Takes the stress interval from the environment at startup, and forces a full collection on
 * request, restarting the count.
 */
#include "kestrone/HeapStress.h"

#include <cstdlib>
#include <gc.h>

namespace Kestrone {

size_t HeapStress::s_interval = 0;
size_t HeapStress::s_count = 0;

void HeapStress::initialize()
{
    const char* text = getenv(environmentVariable);
    if (!text || !*text)
        return;
    char* end = nullptr;
    unsigned long long interval = strtoull(text, &end, 10);
    // Any trailing character voids the number: "50" gives 50, "50x" gives 0.
    setInterval(*end ? 0 : static_cast<size_t>(interval));
}

void HeapStress::collect()
{
    // Restarts even when a disabled collector skips the collection.
    s_count = 0;
    if (!GC_is_disabled())
        GC_gcollect();
}

} // namespace Kestrone
