/*
 * Allocates an empty module record on the collected heap, throwing std::bad_alloc on failure.
 */
#include "parser/syntax/ModuleData.h"

#include <gc.h>
#include <new>

namespace Kestrone {

ModuleData* ModuleData::create()
{
    void* memory = GC_MALLOC(sizeof(ModuleData));
    if (!memory)
        throw std::bad_alloc();
    return new (memory) ModuleData();
}

} // namespace Kestrone
