#include "platform/memory/CollectedFreeLists.h"

#include <gc/gc_inline.h>

#include <new>

namespace Quendril {

CollectedFreeLists::ThreadRelease::~ThreadRelease()
{
    void** lists = t_lists;
    t_lists = nullptr;
    if (lists)
        GC_FREE(lists);
}

void* CollectedFreeLists::allocateSlowly(size_t size)
{
    size_t granules = (size + granuleBytes - 1) / granuleBytes;
    if (!granules || granules >= listCount) {
        void* block = GC_MALLOC(size);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    if (!t_lists) {
        void** lists = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(listCount * sizeof(void*)));
        if (!lists)
            throw std::bad_alloc();
        t_lists = lists;
        static thread_local ThreadRelease release;
        (void)release;
    }
    void** list = t_lists + granules;
    if (!*list) {
        GC_generic_malloc_many(granules * granuleBytes, GC_I_NORMAL, list);
        if (!*list)
            throw std::bad_alloc();
    }
    void* block = *list;
    *list = *static_cast<void**>(block);
    *static_cast<void**>(block) = nullptr;
    return block;
}

} // namespace Quendril
