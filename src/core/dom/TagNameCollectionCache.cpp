#include "core/dom/TagNameCollectionCache.h"

#include "kestrone/Heap.h"
#include "kestrone/ThreadLocal.h"
#include "platform/memory/GCAllocator.h"

#include <gc.h>
#include <gc/gc_mark.h>
#include <tsl/robin_map.h>

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace Quendril {

namespace {

using Key = std::pair<uintptr_t, uintptr_t>;

struct KeyHash {
    size_t operator()(const Key& key) const
    {
        // Blocks are 16-byte aligned: the low bits say nothing. The table
        // takes the low bits of the hash, so the high ones are folded in.
        uint64_t hash = (key.first >> 4) * 0x9e3779b97f4a7c15ull + (key.second >> 4);
        return static_cast<size_t>(hash ^ (hash >> 29));
    }
};

// Outside the collected heap, so neither the roots nor the collections are
// seen as referenced from here. After each marking, before anything is
// reclaimed, the entries whose collection was not marked are dropped, so a
// collection found here is one that is still alive.
using Table = tsl::robin_map<Key, HTMLCollection*, KeyHash>;

Table& entries()
{
    // Never destroyed: a collection may run during exit.
    static Table* table = new Table;
    return *table;
}

// The collector's count of collections when the listener below last ran
// or was last put on the list.
GC_word collectionsSeen = ~GC_word(0);

void dropUnmarkedEntries(void*)
{
    Table& table = entries();
    for (auto it = table.begin(); it != table.end();) {
        if (GC_is_marked(it->second))
            ++it;
        else
            it = table.erase(it);
    }
    collectionsSeen = GC_get_gc_no();
}

// The table in use on the engine thread. While no collection has run since
// the listener last ran, the entries are all alive. After one, the
// listener is looked for on the thread's list: a list made anew (the
// thread's script engine started again) has lost it, and what the table
// held then may have gone unseen.
Table& table()
{
    GC_word collections = GC_get_gc_no();
    if (collections == collectionsSeen || !Kestrone::ThreadLocal::collectionEventListeners())
        return entries();
    if (!Kestrone::removeCollectionEventListener(Kestrone::CollectionEventKind::MarkEnd, dropUnmarkedEntries, nullptr))
        entries().clear();
    Kestrone::addCollectionEventListener(Kestrone::CollectionEventKind::MarkEnd, dropUnmarkedEntries, nullptr);
    collectionsSeen = collections;
    return entries();
}

// Without a script engine on the thread (native code alone using the tree)
// no listener hears the markings: the collections are then kept for good.
void keepForGood(HTMLCollection* collection)
{
    using Kept = std::vector<HTMLCollection*, GCAllocator<HTMLCollection*>>;
    // A block the collector scans and never reclaims.
    static Kept* kept = new (GC_MALLOC_UNCOLLECTABLE(sizeof(Kept))) Kept;
    kept->push_back(collection);
}

Key keyOf(const Node* root, const String* name)
{
    return { reinterpret_cast<uintptr_t>(root), reinterpret_cast<uintptr_t>(name) };
}

} // namespace

HTMLCollection* TagNameCollectionCache::find(const Node* root, const String* name)
{
    Table& cache = table();
    auto it = cache.find(keyOf(root, name));
    return it == cache.end() ? nullptr : it->second;
}

void TagNameCollectionCache::add(const Node* root, const String* name, HTMLCollection* collection)
{
    table()[keyOf(root, name)] = collection;
    if (!Kestrone::ThreadLocal::collectionEventListeners())
        keepForGood(collection);
}

} // namespace Quendril
