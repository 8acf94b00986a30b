#include "heap/MemoryReserve.h"

#include "runtime/ExecutionBudget.h"

#include <cstdio>
#include <cstring>
#include <gc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Kestrone {

namespace {

// Several of the collector's 8 MiB heap extensions: room for the script to
// reach its next budget step and for the error and the unwinding.
constexpr size_t reserveBytes = 64 * 1024 * 1024;

void* s_reserve = nullptr;
bool s_stopPending = false;
// Whether the pending stop has set the budget to its last step yet: not
// while stops are held.
bool s_stopArmed = false;
unsigned s_stopHolds = 0;
uint64_t s_heldSteps = 0;
GC_warn_proc s_previousWarning = nullptr;

void armStop()
{
    s_heldSteps = ExecutionBudget::remaining();
    ExecutionBudget::set(1);
    s_stopArmed = true;
}

void takeReserve()
{
    // Inaccessible and never backed: it only holds address space.
    void* memory = mmap(nullptr, reserveBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    s_reserve = memory == MAP_FAILED ? nullptr : memory;
}

bool startsWith(const char* text, const char* prefix)
{
    return !strncmp(text, prefix, strlen(prefix));
}

// Runs under the collector's lock: it only unmaps and sets the budget. A
// failed extension alone is no shortage yet (a collection may still make
// room); "Out of Memory!" comes when neither did.
void GC_CALLBACK collectorWarning(char* message, GC_word argument)
{
    static const char prefix[] = "GC Warning: ";
    const char* text = startsWith(message, prefix) ? message + sizeof(prefix) - 1 : message;
    if (startsWith(text, "Failed to expand heap"))
        return;
    if (startsWith(text, "Out of Memory!")) {
        if (s_reserve) {
            munmap(s_reserve, reserveBytes);
            s_reserve = nullptr;
            if (!s_stopPending) {
                s_stopPending = true;
                if (!s_stopHolds)
                    armStop();
            }
        }
        return;
    }
    s_previousWarning(message, argument);
}

void* GC_CALLBACK allocationFailed(size_t)
{
    // Nothing is left to give back: the process cannot go on safely.
    static const char message[] = "out of memory\n";
    fflush(nullptr);
    if (::write(STDERR_FILENO, message, sizeof(message) - 1) < 0) {
    }
    _exit(1);
}

} // namespace

void MemoryReserve::install()
{
    if (s_previousWarning)
        return;
    s_previousWarning = GC_get_warn_proc();
    GC_set_warn_proc(collectorWarning);
    GC_set_oom_fn(allocationFailed);
    // After a failed extension the collector collects and tries once more
    // (then with the reserve given back) before it gives up.
    GC_set_max_retries(1);
    takeReserve();
}

void MemoryReserve::holdStops()
{
    s_stopHolds++;
}

void MemoryReserve::releaseStops()
{
    if (!--s_stopHolds && s_stopPending && !s_stopArmed)
        armStop();
}

bool MemoryReserve::takePendingStop(uint64_t& heldSteps)
{
    if (!s_stopPending)
        return false;
    s_stopPending = false;
    s_stopArmed = false;
    heldSteps = s_heldSteps;
    return true;
}

void MemoryReserve::collectionEnded()
{
    if (!s_reserve && !s_stopPending && s_previousWarning)
        takeReserve();
}

} // namespace Kestrone
