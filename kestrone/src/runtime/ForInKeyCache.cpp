#include "runtime/ForInKeyCache.h"

#include "kestrone/HeapStress.h"
#include "runtime/KestroneAssert.h"

#include <cstring>
#include <gc.h>

namespace Kestrone {

namespace {

// Only the engine thread runs loops, so one table serves it. Made at the
// first insertion; the allocation may start a collection, whose clear()
// then finds no table yet.
ForInKeyCache::Entry* table = nullptr;

size_t slotOf(ObjectStructure* head)
{
    // Structures are collected blocks of at least 16 bytes: the low bits say nothing.
    uintptr_t word = reinterpret_cast<uintptr_t>(head) >> 4;
    return (word ^ (word >> 6)) & (ForInKeyCache::capacity - 1);
}

} // namespace

ForInKeyList* ForInKeyList::create(const Value* keys, size_t count)
{
    HeapStress::countAllocation();
    size_t size = sizeof(ForInKeyList) + (count ? count - 1 : 0) * sizeof(Value);
    auto* list = static_cast<ForInKeyList*>(GC_MALLOC(size));
    KESTRONE_RELEASE_ASSERT(list);
    list->count = count;
    if (count)
        memcpy(static_cast<void*>(list->keys), keys, count * sizeof(Value));
    return list;
}

ForInKeyList* ForInKeyCache::find(ObjectStructure* const* chain, size_t length)
{
    if (!table || !length || length > maximumChainLength)
        return nullptr;
    const Entry& entry = table[slotOf(chain[0])];
    if (entry.length != length || !entry.keys)
        return nullptr;
    for (size_t index = 0; index < length; index++) {
        if (entry.chain[index] != chain[index])
            return nullptr;
    }
    return entry.keys;
}

void ForInKeyCache::insert(ObjectStructure* const* chain, size_t length, ForInKeyList* keys)
{
    if (!length || length > maximumChainLength)
        return;
    if (!table) {
        auto* made = static_cast<Entry*>(GC_MALLOC_UNCOLLECTABLE(sizeof(Entry) * capacity));
        if (!made)
            return;
        memset(static_cast<void*>(made), 0, sizeof(Entry) * capacity);
        table = made;
    }
    Entry& entry = table[slotOf(chain[0])];
    memset(static_cast<void*>(&entry), 0, sizeof(Entry));
    memcpy(static_cast<void*>(entry.chain), chain, length * sizeof(ObjectStructure*));
    entry.length = length;
    entry.keys = keys;
}

void ForInKeyCache::clear()
{
    if (table)
        memset(static_cast<void*>(table), 0, sizeof(Entry) * capacity);
}

} // namespace Kestrone
