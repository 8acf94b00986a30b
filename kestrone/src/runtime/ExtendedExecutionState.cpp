/*
 * Gives an extended state its completion stack on first use, built in collector memory, and
 * returns the same one afterwards.
 */
#include "runtime/ExtendedExecutionState.h"

#include <gc.h>
#include <new>

namespace Kestrone {

CompletionStack* ExtendedExecutionState::ensureCompletionStack()
{
    if (!m_completionStack) {
        void* memory = GC_MALLOC(sizeof(CompletionStack));
        if (!memory)
            throw std::bad_alloc();
        m_completionStack = new (memory) CompletionStack();
    }
    return m_completionStack;
}

} // namespace Kestrone
