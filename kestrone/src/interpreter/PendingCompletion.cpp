#include "interpreter/PendingCompletion.h"

#include <gc.h>
#include <new>

namespace Kestrone {

PendingCompletion* PendingCompletion::create(Kind kind, uint64_t valueOrTarget, size_t remainingDepth, size_t targetDepth)
{
    void* memory = GC_MALLOC(sizeof(PendingCompletion));
    if (!memory)
        throw std::bad_alloc();
    return new (memory) PendingCompletion { kind, valueOrTarget, remainingDepth, targetDepth };
}

} // namespace Kestrone
