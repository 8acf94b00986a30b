#include "runtime/ExecutionBudget.h"

namespace Kestrone {

uint64_t ExecutionBudget::s_remaining = ExecutionBudget::unlimited;

void ExecutionBudget::exhausted()
{
    // The next step ends the script again.
    s_remaining = 1;
    throw ExecutionTerminated();
}

} // namespace Kestrone
