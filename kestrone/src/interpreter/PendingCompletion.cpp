#include "interpreter/PendingCompletion.h"

#include <cstdint>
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

PendingCompletion* PendingCompletion::returnMarker()
{
    // Never collected memory: the slots may hold it beside collected records.
    static PendingCompletion marker { Return, 0, 0, SIZE_MAX };
    return &marker;
}

} // namespace Kestrone
