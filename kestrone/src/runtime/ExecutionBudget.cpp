#include "runtime/ExecutionBudget.h"

#include "heap/MemoryReserve.h"

#include <new>

namespace Kestrone {

uint64_t ExecutionBudget::s_remaining = ExecutionBudget::unlimited;

void ExecutionBudget::exhausted()
{
    // The heap ran into its limit and took its reserve: the script stops
    // here, out of memory, with the steps it had left.
    uint64_t heldSteps;
    if (MemoryReserve::takePendingStop(heldSteps)) {
        s_remaining = heldSteps ? heldSteps : 1;
        throw std::bad_alloc();
    }
    // The next step ends the script again.
    s_remaining = 1;
    throw ExecutionTerminated();
}

} // namespace Kestrone
