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

CollectedBlockStacks::ThreadRelease::~ThreadRelease()
{
    for (Stack**& stacks : t_stacks) {
        if (!stacks)
            continue;
        for (size_t i = 0; i < listCount; ++i) {
            if (stacks[i])
                GC_FREE(stacks[i]);
        }
        GC_FREE(stacks);
        stacks = nullptr;
    }
}

void* CollectedBlockStacks::allocateSlowly(size_t size, Set set, int kind)
{
    size_t granules = (size + granuleBytes - 1) / granuleBytes;
    if (!granules || granules >= listCount) {
        return GC_malloc_kind(size, kind);
    }
    if (!t_stacks[set]) {
        auto** stacks = static_cast<Stack**>(GC_MALLOC_UNCOLLECTABLE(listCount * sizeof(Stack*)));
        if (!stacks)
            return nullptr;
        t_stacks[set] = stacks;
        static thread_local ThreadRelease release;
        (void)release;
    }
    Stack*& stack = t_stacks[set][granules];
    size_t bytes = granules * granuleBytes;
    if (!stack) {
        // A refill takes the free blocks of one heap block (4 KiB) at most:
        // room for those.
        size_t capacity = 4096 / bytes + 1;
        stack = static_cast<Stack*>(GC_MALLOC_UNCOLLECTABLE(sizeof(Stack) + capacity * sizeof(void*)));
        if (!stack)
            return nullptr;
        stack->count = 0;
        stack->capacity = capacity + 1;
    }
    // The run links its blocks through their first words, which the
    // collector does not read for this kind: they move to the scanned stack
    // at once, before anything else is allocated (only an allocation
    // collects). Blocks past the stack's capacity are left to the collector.
    void* run = nullptr;
    GC_generic_malloc_many(bytes, kind, &run);
    if (!run)
        return nullptr;
    void* block = run;
    run = *static_cast<void**>(run);
    while (run && stack->count < stack->capacity) {
        void* next = *static_cast<void**>(run);
        stack->blocks[stack->count++] = run;
        run = next;
    }
    if (set != PointerFree)
        *static_cast<void**>(block) = nullptr;
    return block;
}

} // namespace Quendril
