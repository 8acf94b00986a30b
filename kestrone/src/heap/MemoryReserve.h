// Address space held back for the moment the collector cannot grow its heap
// any more (a limit on the process's address space, or none left). When the
// collector reports that it failed to grow, the reserve is given back so that
// the allocation in progress succeeds, and the running script is stopped at
// its next budget step (a loop round, a call, a throw) with std::bad_alloc,
// which try statements and the sandbox turn into a RangeError "out of
// memory". The stop comes at such a step, never inside the half-done update
// an allocation belongs to. Without a reserve to give back, a failed
// allocation ends the process with the message "out of memory" and status 1.
#pragma once

#include <cstdint>

namespace Kestrone {

class MemoryReserve {
public:
    // Takes the reserve and hooks the collector's warnings and its answer to
    // a failed allocation. Called once the collector is initialized.
    static void install();

    // Whether a stop for low memory is pending; then it is taken, with the
    // budget steps the script had left before it (ExecutionBudget puts them
    // back).
    static bool takePendingStop(uint64_t& heldSteps);
    // While stops are held (a builtin being installed, which must not stop
    // part way), a shortage only makes a stop pending; the budget is set for
    // it when the last hold is released. Holds nest.
    static void holdStops();
    static void releaseStops();
    // Called at the end of every collection: once the stop was taken, a
    // fresh reserve is taken if the address space allows. Not at the stop
    // itself: the unwinding and the "out of memory" error it ends in need
    // the memory the reserve gave back, and by the next collection they
    // have it.
    static void collectionEnded();
};

} // namespace Kestrone
