// The miss routines of the named property inline caches (see
// PropertyInlineCaches.h): they read and write through the object model,
// decide whether and how a site caches, fill its cache and switch the read
// record's handler between GetNamedProperty and GetNamedPropertyFast.
//
// A string, number or boolean base is looked up from the realm's
// String.prototype, Number.prototype or Boolean.prototype with the primitive
// itself as receiver (a string's own "length" is answered first): no wrapper
// is made, and nothing is ever stored into the prototype for the read.
#include "interpreter/ByteCodeInterpreter.h"

#include "api/ExposableObject.h"
#include "bytecode/ByteCodeBlock.h"
#include "heap/SmallBlocks.h"
#include "interpreter/PropertyInlineCaches.h"
#include "kestrone/HeapStress.h"
#include "runtime/ArgumentsObject.h"
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/GlobalObjectProxyObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/Object.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectStructure.h"
#include "runtime/RegExpObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringObject.h"
#include "runtime/TypedArrayObject.h"
#include "runtime/UnscannedTable.h"
#include "runtime/builtins/BuiltinTypedArray.h"

#include <algorithm>
#include <cstring>
#include <gc.h>

namespace Kestrone {

bool ByteCodeInterpreter::s_inlineCachesEnabled = true;

namespace {

using Limits = PropertyCacheLimits;

// A prototype chain longer than this is never cached by a write.
constexpr size_t maximumSetChain = 64;
// Prototypes checked for cacheability before a write records an addition.
constexpr size_t checkedSetPrototypes = 11;

ObjectPropertyName atomPropertyName(String* atom)
{
    return ObjectPropertyName::fromWord(reinterpret_cast<uintptr_t>(atom) | 1);
}

// Names a cache never describes: array indices, and every text a typed
// array takes as a numeric key (those print as numbers: a leading digit or
// minus sign, "Infinity", "NaN"), which such an array answers itself
// whatever its structure and prototypes hold.
bool isIndexLike(String* name)
{
    if (name->tryToUseAsArrayIndex() != ObjectPropertyName::notAnIndex)
        return true;
    size_t length = name->length();
    if (!length)
        return false;
    char16_t first = name->charAt(0);
    return (first >= '0' && first <= '9') || first == '-' || name->equalsASCII("Infinity", 8)
        || name->equalsASCII("NaN", 3);
}

// Collected memory counted as the block's cache bytes; `retain` for the
// caches a record points to (the arrays hang off them); `pointerFree` for
// memory the collector must not scan.
void* allocateCacheMemory(ByteCodeBlock* block, size_t bytes, bool retain, bool pointerFree = false)
{
    HeapStress::countAllocation();
    void* memory = pointerFree ? GC_MALLOC_ATOMIC(bytes) : GC_MALLOC(bytes);
    KESTRONE_RELEASE_ASSERT(memory);
    if (retain)
        block->retainCacheAllocation(memory, bytes);
    else
        block->addInlineCacheBytes(bytes);
    return memory;
}

// The links arrays made last (see rememberLinks), one per line by a hash of
// their objects. The table holds its arrays (it is a root the collector
// scans, made at the first use) but not their objects: a link the
// collector cleared is null, and no chain a new entry describes has a null
// link, so a line whose link died is no longer found.
struct SharedLinks {
    Object** links;
    size_t count;
};

constexpr unsigned sharedLinksBits = 8;
SharedLinks* sharedLinksTable = nullptr;

size_t sharedLinksLineOf(Object* const* links, size_t count)
{
    uint64_t mixed = count;
    for (size_t i = 0; i < count; i++)
        mixed = (mixed ^ (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(links[i])) >> 4)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> (64 - sharedLinksBits));
}

// The prototypes of a chain after its base (objects[1] to objects[count - 1]),
// held weakly. The entry lives as long as its code, which a program runs
// for objects it makes anew: a constructor declared inside another function
// gives its instances a new prototype at each call of that function, and
// the prototype's constructor keeps the enclosing call's scope alive (all of
// navier-stokes' arrays, 800 KiB, after each run). The collector clears a
// link whose object died, so it can never be taken for another object
// made at the same address; the chain loops test a link before they read
// it. The registrations go with the array when it is collected.
//
// Entries of many sites describe the same chains (a class's prototype and
// Object.prototype), and each link is a registration with the collector,
// which runs a full collection each time its table of registrations must
// grow past a few thousand: an entry takes the array of the same objects
// made last when the shared table still has it. Nothing writes to an array
// but the collector, which clears a link for every entry alike.
Object** rememberLinks(ByteCodeBlock* block, Object* const* objects, size_t count)
{
    size_t linkCount = count - 1;
    if (!sharedLinksTable) {
        auto* table = static_cast<SharedLinks*>(
            GC_MALLOC_UNCOLLECTABLE(sizeof(SharedLinks) << sharedLinksBits));
        KESTRONE_RELEASE_ASSERT(table);
        memset(static_cast<void*>(table), 0, sizeof(SharedLinks) << sharedLinksBits);
        sharedLinksTable = table;
    }
    SharedLinks& shared = sharedLinksTable[sharedLinksLineOf(objects + 1, linkCount)];
    if (shared.links && shared.count == linkCount && std::equal(objects + 1, objects + count, shared.links))
        return shared.links;
    auto** links = static_cast<Object**>(allocateCacheMemory(block, linkCount * sizeof(Object*), false, true));
    for (size_t i = 1; i < count; i++) {
        Object*& link = links[i - 1];
        link = objects[i];
        void* base = GC_base(link);
        if (base && GC_general_register_disappearing_link(reinterpret_cast<void**>(&link), base) != GC_SUCCESS)
            link = nullptr;
    }
    shared = SharedLinks { links, linkCount };
    return links;
}

ObjectStructure** copyStructures(ByteCodeBlock* block, Object* const* objects, size_t count, ObjectStructure* extra)
{
    size_t total = count + (extra ? 1 : 0);
    auto** structures
        = static_cast<ObjectStructure**>(allocateCacheMemory(block, total * sizeof(ObjectStructure*), false));
    for (size_t i = 0; i < count; i++)
        structures[i] = objects[i]->structure();
    if (extra)
        structures[count] = extra;
    return structures;
}

// Grows an entry array to the next power of two when full.
template<typename Entry, typename Cache>
void ensureEntryRoom(ByteCodeBlock* block, Cache* cache)
{
    if (cache->count < cache->capacity)
        return;
    size_t capacity = cache->capacity ? cache->capacity * 2 : 1;
    auto* entries = static_cast<Entry*>(allocateCacheMemory(block, capacity * sizeof(Entry), false));
    if (cache->count)
        memcpy(static_cast<void*>(entries), cache->entries, cache->count * sizeof(Entry));
    cache->entries = entries;
    cache->capacity = capacity;
}

// Puts `entry` first; the oldest falls off past the limit.
template<typename Entry, typename Cache>
void insertEntryFirst(ByteCodeBlock* block, Cache* cache, const Entry& entry)
{
    if (cache->count == Limits::maximumEntries)
        cache->count--;
    ensureEntryRoom<Entry>(block, cache);
    memmove(static_cast<void*>(cache->entries + 1), cache->entries, cache->count * sizeof(Entry));
    cache->entries[0] = entry;
    cache->count++;
}

// The objects of the chain from `start`, at most `limit`; stops before an
// object the caches cannot describe (arrays pass when `arrays`: see
// isReadCacheableObject).
size_t collectChain(Object* start, Object** objects, size_t limit, bool arrays = false)
{
    size_t count = 0;
    for (Object* object = start; object && count < limit && isReadCacheableObject(object, arrays);
         object = object->rawPrototype())
        objects[count++] = object;
    return count;
}

bool chainMatches(ObjectStructure* const* structures, size_t count, Object* const* objects, size_t collected)
{
    if (count > collected)
        return false;
    for (size_t i = 0; i < count; i++) {
        if (structures[i] != objects[i]->structure())
            return false;
    }
    return true;
}

// Whether the collected chain matches an entry that goes to its end (an
// absent name, an addition): the structures match and the last object still
// has no prototype, which its structure does not tell.
bool wholeChainMatches(ObjectStructure* const* structures, size_t count, Object* const* objects, size_t collected)
{
    return chainMatches(structures, count, objects, collected) && (!count || !objects[count - 1]->rawPrototype());
}

bool chainEntryMatches(const ChainCacheEntry& entry, Object* const* objects, size_t collected)
{
    if (entry.slot == PropertyCacheLimits::absentSlot)
        return wholeChainMatches(entry.structures, entry.count(), objects, collected);
    return chainMatches(entry.structures, entry.count(), objects, collected);
}

bool isPlainData(StructureAttributes attributes)
{
    return attributes.isInlineWord() && !attributes.isAccessorPair();
}

// Marks the structure of a link of a new chain entry as a chain link. A link
// of a shared structure of fewer than two properties (the empty one, a
// fresh function prototype's: ordinary objects leave those all the time,
// and each would move the chain epoch) gets a private structure first.
void prepareChainLink(ExecutionState& state, Object* link)
{
    ObjectStructure* structure = link->structure();
    if (structure->isTransitionStructure() && structure->propertyCount() < 2) {
        link->convertToNonTransitionStructure(state);
        structure = link->structure();
        structure->markReferencedByInlineCache();
    }
    structure->markChainLink();
}

// Whether every link's structure (structures[1] to structures[linkCount])
// is marked as a chain link.
bool structuresAreChainLinks(ObjectStructure* const* structures, size_t linkCount)
{
    for (size_t level = 1; level <= linkCount; level++) {
        if (!structures[level]->isChainLink())
            return false;
    }
    return true;
}

// Whether an entry may be stamped: every link's structure is marked.
bool linksMayBeStamped(const ChainCacheEntry& entry)
{
    return structuresAreChainLinks(entry.structures, entry.count() - 1);
}

// Whether the `linkCount` (at least one) remembered links are the very
// prototypes of a chain whose first prototype is `first`: each link has the
// next as its prototype.
bool linksAreTheChainOf(Object* const* links, size_t linkCount, const void* first)
{
    if (!links || !links[0] || first != links[0])
        return false;
    for (size_t i = 1; i < linkCount; i++) {
        if (!links[i] || links[i - 1]->rawPrototype() != links[i])
            return false;
    }
    return true;
}

bool anySuperseded(ObjectStructure* const* structures, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        if (structures[i] && structures[i]->isSuperseded())
            return true;
    }
    return false;
}

ObjectStructure** pendingOf(Record::GetNamedPropertyCached* record)
{
    switch (record->mode & PropertyGetMode::mask) {
    case PropertyGetMode::simple:
        return &static_cast<SimpleGetCache*>(record->cache)->pending;
    case PropertyGetMode::chain:
        return &static_cast<ChainGetCache*>(record->cache)->pending;
    default:
        return nullptr;
    }
}

// Drops the entries of a read record that name a superseded structure: an
// object they described has changed since (a large object still being
// built, one property after another), so no object can match them again.
// Returns whether it dropped any; such a miss is the site following its
// object, not a new shape, and is not counted against the site.
bool dropOutgrownEntries(Record::GetNamedPropertyCached* record)
{
    bool dropped = false;
    switch (record->mode & PropertyGetMode::mask) {
    case PropertyGetMode::simple: {
        auto* cache = static_cast<SimpleGetCache*>(record->cache);
        for (size_t i = 0; i < Limits::simpleEntries; i++) {
            if (cache->structures[i] && cache->structures[i]->isSuperseded()) {
                cache->structures[i] = nullptr;
                dropped = true;
            }
        }
        break;
    }
    case PropertyGetMode::chain: {
        auto* cache = static_cast<ChainGetCache*>(record->cache);
        size_t kept = 0;
        for (size_t i = 0; i < cache->count; i++) {
            if (anySuperseded(cache->entries[i].structures, cache->entries[i].count()))
                dropped = true;
            else
                cache->entries[kept++] = cache->entries[i];
        }
        cache->count = kept;
        break;
    }
    default:
        break;
    }
    return dropped;
}

} // namespace

void ByteCodeInterpreter::setInlineCachesEnabled(bool enabled)
{
    s_inlineCachesEnabled = enabled;
}

// Reads ---------------------------------------------------------------------

Object* ByteCodeInterpreter::lookupStartOfPrimitive(ExecutionState& state, const Value& base)
{
    Context* context = state.context();
    if (base.isString())
        return context->stringPrototype(state);
    if (base.isNumber())
        return context->globalObject()->numberPrototype(state);
    if (base.isBoolean())
        return context->globalObject()->booleanPrototype(state);
    // null and undefined throw; symbols and BigInts read through a wrapper.
    return base.toObject(state);
}

Value ByteCodeInterpreter::readKeyOfPrimitive(ExecutionState& state, const Value& base, const Value& key)
{
    // A unit of a string at an int32 key (`text[i]`): an own index property
    // no prototype can hide, read before the key is made a name (a negative
    // key is past every length).
    if (base.isString() && key.isInt32()) {
        String* string = base.asString();
        uint32_t index = static_cast<uint32_t>(key.asInt32());
        if (index < string->length())
            return Value(StringObject::unitString(state, string->charAt(index)));
    }
    Object* start = lookupStartOfPrimitive(state, base);
    ObjectPropertyName name = ObjectPropertyName::fromKeyValue(state, key);
    if (base.isString()) {
        // A string's own index properties and length come first.
        String* string = base.asString();
        uint32_t index = name.tryToUseAsArrayIndex();
        if (index < string->length())
            return Value(StringObject::unitString(state, string->charAt(index)));
        if (name.isAtom() && name.string() == state.context()->staticStrings().length.string())
            return Value(static_cast<uint32_t>(string->length()));
    }
    return start->get(state, name, base).value(state, base);
}

namespace {

String* nameOfGetRecord(Record::GetNamedPropertyCached* record)
{
    switch (record->mode & PropertyGetMode::mask) {
    case PropertyGetMode::simple:
        return static_cast<SimpleGetCache*>(record->cache)->name;
    case PropertyGetMode::chain:
        return static_cast<ChainGetCache*>(record->cache)->name;
    default:
        return reinterpret_cast<Record::GetNamedProperty*>(record)->name;
    }
}

} // namespace

namespace {

// Stamps `entry`, just matched in full from `start`, with the epoch (see
// ChainCacheEntry) when the base is of the remembered class and has the
// first link as its prototype, and the links are the very prototypes of
// the chain.
void stampIfRemembered(const ChainCacheEntry& entry, Object* start)
{
    if (entry.baseTag != *reinterpret_cast<const void* const*>(start) || !linksMayBeStamped(entry))
        return;
    size_t linkCount = entry.count() - 1;
    if (linkCount && !linksAreTheChainOf(entry.links, linkCount, start->rawPrototype()))
        return;
    const_cast<ChainCacheEntry&>(entry).epoch = ObjectStructure::chainEpoch();
}

} // namespace

ChainCacheHit findChainCacheEntry(const ChainGetCache* cache, Object* start)
{
    ObjectStructure* first = start->structure();
    const void* tag = *reinterpret_cast<const void* const*>(start);
    for (const ChainCacheEntry *entry = cache->entries, *end = entry + cache->count; entry != end; entry++) {
        if (entry->structures[0] != first)
            continue;
        if (entry->baseTag != tag && !isReadCacheableObject(start, cache->arraysAllowed))
            continue;
        // The remembered prototypes first, as long as each object names the
        // next in its prototype word: such a link needs its structure
        // compared only. Any other prototype on the way is read (through
        // rare data as needed) and must be cacheable too.
        size_t count = entry->count();
        Object* object = start;
        size_t level = followCachedChain(object, count, *entry,
            [cache](Object* link) { return isReadCacheableObject(link, cache->arraysAllowed); });
        if (level != count || (entry->slot == Limits::absentSlot && object->rawPrototype()))
            continue;
        // An entry carried over from the simple form remembers no class:
        // it takes the class of the first base it answers (a cacheable one,
        // as the base it would have been made from), so that it is stamped
        // and later bases of that class are answered by the stamp.
        if (!entry->baseTag && count == 1)
            const_cast<ChainCacheEntry*>(entry)->baseTag = tag;
        stampIfRemembered(*entry, start);
        return { entry, object };
    }
    return { nullptr, nullptr };
}

ChainCacheHit findChainCacheEntryOfLinks(ExecutionState& state, ByteCodeBlock* block, ChainGetCache* cache, Object* start)
{
    ChainCacheHit hit = findChainCacheEntry(cache, start);
    const ChainCacheEntry* entry = hit.entry;
    if (!entry || cache->count >= Limits::maximumEntries || entry->count() < 2 || !entry->links
        || entry->slot == Limits::absentSlot || entry->baseTag != *reinterpret_cast<const void* const*>(start)
        || !linksMayBeStamped(*entry) || linksAreTheChainOf(entry->links, entry->count() - 1, start->rawPrototype()))
        return hit;
    // The entry answered through its structures alone: the base's
    // prototypes are other objects of the same structures (the prototypes
    // of two element interfaces with the same members), which no stamp
    // certifies. The base's own chain gets an entry of its own, stamped, so
    // that its next bases are answered by their prototype, not followed in
    // full again at every read.
    Object* objects[Limits::maximumChainStructures + 1];
    size_t count = entry->count();
    objects[0] = start;
    for (size_t i = 1; i < count; i++) {
        objects[i] = objects[i - 1]->rawPrototype();
        prepareChainLink(state, objects[i]);
    }
    ChainCacheEntry copy = *entry;
    copy.structures = copyStructures(block, objects, count, nullptr);
    copy.links = rememberLinks(block, objects, count);
    copy.epoch = linksMayBeStamped(copy) ? ObjectStructure::chainEpoch() : 0;
    insertEntryFirst(block, cache, copy);
    return { cache->entries, hit.holder };
}

namespace {

// The rest of findRememberedChainCacheEntry: each entry's links followed.
// An entry followed in full (from a base whose prototype is its first
// link, as following it showed) is stamped with the epoch.
__attribute__((noinline)) ChainCacheHit followRememberedChains(
    const ChainGetCache* cache, Object* start, uint64_t epoch)
{
    for (const ChainCacheEntry *entry = cache->entries, *end = entry + cache->count; entry != end; entry++) {
        ObjectStructure* const* structures = entry->structures;
        if (structures[0] != start->structure() || entry->baseTag != *reinterpret_cast<const void* const*>(start)
            || entry->slot == Limits::absentSlot)
            continue;
        Object* const* link = entry->links;
        size_t linkCount = entry->count() - 1;
        if (!link && linkCount)
            continue;
        // The links in order, each the prototype of the object before it
        // and of its remembered structure. The prototype is the object's
        // prototype word, or sits in its rare data: a host object's wrapper
        // keeps its native object there, and its class (compared above)
        // says as much about its reads as a plain object's.
        Object* object = start;
        Object* const* lastLink = link + linkCount;
        while (link != lastLink && *link) {
            const void* word = prototypeWordOf(object);
            if (word != *link && !(Object::isRareData(word) && object->rawPrototype() == *link))
                break;
            if ((*link)->structure() != *++structures)
                break;
            object = *link++;
        }
        if (link == lastLink) {
            if (linksMayBeStamped(*entry))
                const_cast<ChainCacheEntry*>(entry)->epoch = epoch;
            return { entry, object };
        }
    }
    return { nullptr, nullptr };
}

// The first entry from `entry` to `end` stamped with `epoch` (see
// ChainCacheEntry) for a base of `structure` and `tag` (`start`) whose
// prototype is `prototype`: no link has changed since its chain was last
// followed, so the first link alone is compared. A link the collector
// cleared is null and matches no base, not even one without a prototype.
// With `stopAtOtherLink`, the first stamped entry of the base's class and
// structure whose first link is another object ends the search: it comes
// back with a null holder.
template <bool stopAtOtherLink>
__attribute__((always_inline)) inline ChainCacheHit findStampedChainCacheEntry(const ChainCacheEntry* entry,
    const ChainCacheEntry* end, Object* start, ObjectStructure* structure, const void* tag, const void* prototype,
    uint64_t epoch)
{
    for (; entry != end; entry++) {
        if (!stopAtOtherLink) {
            // Past a stamped entry of another first link: the site's bases
            // share their structure and differ by their prototypes
            // (instances of many classes, made empty by one constructor),
            // so the first link tells the entries apart and is compared
            // before the structure (a stamped entry of links has them).
            if (entry->epoch != epoch || entry->baseTag != tag)
                continue;
            size_t count = entry->count();
            if (count == 1) {
                if (entry->structures[0] == structure)
                    return { entry, start };
            } else if (entry->links[0] == prototype && prototype && entry->structures[0] == structure) {
                return { entry, entry->links[count - 2] };
            }
            continue;
        }
        if (entry->epoch != epoch || entry->structures[0] != structure || entry->baseTag != tag)
            continue;
        size_t count = entry->count();
        if (count == 1)
            return { entry, start };
        if (prototype && entry->links[0] == prototype)
            return { entry, entry->links[count - 2] };
        if (stopAtOtherLink)
            return { entry, nullptr };
    }
    return { nullptr, nullptr };
}

// The rest of findRememberedChainCacheEntry from `entry`, a stamped entry
// of the base's class and structure whose first link is not the base's
// prototype word: when that word holds the base's rare data (a host
// object's wrapper keeps its native object there), this entry and the
// rest are compared with the prototype inside; otherwise the rest with
// the word.
__attribute__((noinline)) ChainCacheHit findStampedChainCacheEntryFrom(
    const ChainGetCache* cache, Object* start, const ChainCacheEntry* entry, uint64_t epoch)
{
    const void* prototype = prototypeWordOf(start);
    if (Object::isRareData(prototype))
        prototype = static_cast<const ObjectRareData*>(prototype)->prototype();
    else
        entry++;
    ChainCacheHit hit = findStampedChainCacheEntry<false>(entry, cache->entries + cache->count, start,
        start->structure(), *reinterpret_cast<const void* const*>(start), prototype, epoch);
    return hit.entry ? hit : followRememberedChains(cache, start, epoch);
}

// Moves a hit to the front, as the read's handler does for a hit of the
// full rule past the first entry (a site meeting one class in a run then
// finds it without a call), and notes where both entries now are in the
// prototype hints: the hit under its base's prototype word, the entry it
// changed places with under its first link (the prototype of the bases it was made from). A
// site whose classes come in turn so finds each one's entry by its hint.
const ChainCacheEntry* moveChainCacheEntryFirst(
    ChainGetCache* cache, const ChainCacheEntry* entry, const void* prototypeWord)
{
    size_t index = static_cast<size_t>(entry - cache->entries);
    if (index) {
        std::swap(cache->entries[index], cache->entries[0]);
        const ChainCacheEntry& moved = cache->entries[index];
        if (moved.count() > 1 && moved.links)
            cache->prototypeHints[ChainGetCache::prototypeHintOf(moved.links[0])] = static_cast<uint8_t>(index);
    }
    cache->prototypeHints[ChainGetCache::prototypeHintOf(prototypeWord)] = 0;
    return cache->entries;
}

} // namespace

// The entries of a site past which its wrappers' entries are looked up by
// their prototype's hint first (see findRememberedChainCacheEntry).
constexpr size_t hintedWrapperEntries = 4;

ChainCacheHit findRememberedChainCacheEntry(const ChainGetCache* cache, Object* start)
{
    // First the stamped entries, compared with the base's prototype word
    // (see findStampedChainCacheEntryFrom for a base with rare data). Few
    // values, in registers that need no saving.
    uint64_t epoch = ObjectStructure::chainEpoch();
    const void* word = prototypeWordOf(start);
    if (Object::isRareData(word)) {
        // A host object's wrapper (its native object in rare data): the
        // entries are compared with the prototype inside, as a site that
        // meets wrappers of several classes in turn (a walk up a tree, the
        // children of an element) reads. Past a few entries (the children
        // of elements of many kinds) the entry the prototype's hint names
        // is compared first, as for other objects; a scan of a few costs less.
        const void* prototype = static_cast<const ObjectRareData*>(word)->prototype();
        ObjectStructure* structure = start->structure();
        const void* tag = *reinterpret_cast<const void* const*>(start);
        bool hinted = cache->count > hintedWrapperEntries;
        ChainCacheHit hit { nullptr, nullptr };
        if (hinted) {
            size_t guess = cache->prototypeHints[ChainGetCache::prototypeHintOf(prototype)];
            if (guess < cache->count)
                hit = findStampedChainCacheEntry<false>(
                    cache->entries + guess, cache->entries + guess + 1, start, structure, tag, prototype, epoch);
        }
        if (!hit.entry)
            hit = findStampedChainCacheEntry<false>(
                cache->entries, cache->entries + cache->count, start, structure, tag, prototype, epoch);
        if (!hit.entry)
            hit = followRememberedChains(cache, start, epoch);
        if (hit.entry && hinted)
            hit.entry = moveChainCacheEntryFirst(const_cast<ChainGetCache*>(cache), hit.entry, prototype);
        return hit;
    }
    // The entry the prototype's hint names first, then the others in order.
    ObjectStructure* structure = start->structure();
    const void* tag = *reinterpret_cast<const void* const*>(start);
    size_t guess = cache->prototypeHints[ChainGetCache::prototypeHintOf(word)];
    ChainCacheHit hit { nullptr, nullptr };
    if (guess < cache->count)
        hit = findStampedChainCacheEntry<false>(
            cache->entries + guess, cache->entries + guess + 1, start, structure, tag, word, epoch);
    if (hit.entry && guess != cache->lastHintHit) {
        const_cast<ChainGetCache*>(cache)->lastHintHit = static_cast<uint8_t>(guess);
        return hit;
    }
    if (!hit.entry) {
        hit = findStampedChainCacheEntry<true>(
            cache->entries, cache->entries + cache->count, start, structure, tag, word, epoch);
        if (!hit.holder)
            hit = hit.entry ? findStampedChainCacheEntryFrom(cache, start, hit.entry, epoch)
                            : followRememberedChains(cache, start, epoch);
    }
    if (hit.entry)
        hit.entry = moveChainCacheEntryFirst(const_cast<ChainGetCache*>(cache), hit.entry, word);
    return hit;
}

Value readCachedAccessor(ExecutionState& state, Object* holder, size_t slot, const Value& receiver)
{
    // The slot is read now: a getter redefined in place is the one that runs.
    StructureAttributes attributes = holder->structure()->propertyAt(slot).attributes;
    if (attributes.isNativeAccessor())
        return ObjectGetResult::nativeAccessor(attributes.nativeAccessorData(), holder, holder->values()[slot])
            .value(state, receiver);
    if (attributes.isAccessorPair())
        return readCachedAccessorPair(state, holder, slot, receiver);
    return holder->valueAt(slot);
}

Value readCachedAccessorPair(ExecutionState& state, Object* holder, size_t slot, const Value& receiver)
{
    auto* pair = reinterpret_cast<ObjectAccessorPair*>(holder->values()[slot].word());
    // The typed arrays' "length" getter on a typed array of a number kind
    // is answered without the native call.
    Value getter = pair->getter().toValue();
    if (!(pair->getter().word() & 1) && getter.isObject() && getter.asPointerValue()->isNativeFunctionObject()) {
        auto* native = static_cast<NativeFunctionObject*>(getter.asPointerValue());
        if (native->hasGetterBridge())
            return native->callGetter(state, receiver);
        if (receiver.isPointerValue() && native->info().callback == builtinTypedArrayLengthGetter
            && TypedArrayObject::numberKindOf(receiver.asPointerValue()) >= 0)
            return Value(static_cast<double>(static_cast<TypedArrayObject*>(receiver.asPointerValue())->arrayLength()));
        // A native getter (a host object's attribute) is called at once: it
        // is callable, and the generic read below would end in this call.
        return native->callGetter(state, receiver);
    }
    // Reading the value runs the getter; the pair's other attributes play no part.
    return ObjectGetResult::scriptAccessor(pair, false, false).value(state, receiver);
}

namespace {

Value readChainEntry(ExecutionState& state, const ChainCacheEntry& entry, Object* const* objects, const Value& base)
{
    if (entry.slot == Limits::absentSlot)
        return Value();
    Object* holder = objects[entry.count() - 1];
    if (entry.isPlainData())
        return holder->valueAt(entry.slot);
    if (entry.isAccessorPair())
        return readCachedAccessorPair(state, holder, entry.slot, base);
    return readCachedAccessor(state, holder, entry.slot, base);
}

// A record that met something it cannot describe: no cache, for good.
void giveUpGet(uint8_t* recordBytes, String* name)
{
    auto* record = reinterpret_cast<Record::GetNamedProperty*>(recordBytes);
    ByteCodeInterpreter::rewriteOpcode(recordBytes, Opcode::GetNamedProperty);
    record->mode &= ~PropertyGetMode::mask;
    record->missCounter = Limits::gaveUp;
    record->name = name;
}

} // namespace

Value ByteCodeInterpreter::propertyGetFullLookup(
    ExecutionState& state, ByteCodeBlock* block, uint8_t* recordBytes, Value* registerFile, Object* asked)
{
    auto* record = reinterpret_cast<Record::GetNamedPropertyCached*>(recordBytes);
    const Value& base = registerFile[record->object];
    // An array's "length" at an uncached site (a site that only ever reads
    // it stays so), answered before anything else: loops read it on every
    // turn.
    if (base.isPointerValue() && ArrayObject::isArrayObject(base.asPointerValue())
        && (record->mode & PropertyGetMode::mask) == PropertyGetMode::none
        && reinterpret_cast<Record::GetNamedProperty*>(record)->name == state.context()->staticStrings().length.string())
        return Value(static_cast<ArrayObject*>(base.asPointerValue())->length());
    String* name = nameOfGetRecord(record);
    ObjectPropertyName propertyName = atomPropertyName(name);
    Context* context = state.context();

    Object* start;
    if (base.isObject()) {
        start = static_cast<Object*>(base.asPointerValue());
        // An array's "length" is always its own data property (no cache can
        // describe it: arrays are not cacheable).
        if (ArrayObject::isArrayObject(start) && name == context->staticStrings().length.string())
            return Value(static_cast<ArrayObject*>(start)->length());
        // An arguments object's "length" while it is the property the object
        // was made with (no cache describes an arguments object).
        if (name == context->staticStrings().length.string() && start->isArgumentsObject()) {
            Value length = static_cast<ArgumentsObject*>(start)->plainLength(state);
            if (!length.isEmpty())
                return length;
        }
    } else {
        if (base.isString() && name == context->staticStrings().length.string())
            return Value(static_cast<uint32_t>(base.asString()->length()));
        start = lookupStartOfPrimitive(state, base);
        if (!base.isString() && !base.isNumber() && !base.isBoolean())
            return start->get(state, propertyName, base).value(state, base);
    }
    auto genericRead = [&]() { return start->get(state, propertyName, base).value(state, base); };
    // Arrays may be in a cached chain unless the name is "length", which no
    // array keeps in its structure.
    bool arraysAllowed = name != context->staticStrings().length.string();
    // A host object that serves names of its own (a document's named
    // elements, a collection's items): its own properties are asked for
    // every read, and a name it does not have is read from its prototype
    // through the cache, with the host object as the receiver, as a generic
    // read would (a document's method reads, a collection's "length").
    // When the host object leaves inherited names to its prototypes, a name
    // found on a prototype is cached from the host object itself (below):
    // later reads of it ask nothing of the host object.
    Object* hostBase = nullptr;
    // The page's own code reading its window (`window.Event`): the read goes
    // to the global object as a read of it would, cached from it, with the
    // proxy as the receiver.
    if (s_inlineCachesEnabled && !isReadCacheableObject(start, arraysAllowed) && start->isGlobalObjectProxyObject()) {
        if (Object* target = static_cast<GlobalObjectProxyObject*>(start)->directReadTarget(state, name))
            start = target;
    }
    if (s_inlineCachesEnabled && ExposableObject::isExposableObject(start)) {
        ObjectGetResult own = start->getOwnProperty(state, propertyName);
        if (own.hasValue())
            return own.value(state, base);
        if (ExposableObject::leavesInheritedNames(start))
            hostBase = start;
        start = start->rawPrototype();
        if (!start)
            return Value();
    }
    if (!s_inlineCachesEnabled || !isReadCacheableObject(start, arraysAllowed))
        return genericRead();

    // A site past its own entries reads through the keyed reads' table (see
    // propertyGetCacheMiss), from where the lookup starts when the table was
    // not asked of it yet (a host object's prototype, a primitive's).
    if (record->missCounter > Limits::missLimit && start != asked) {
        Value cached;
        if (readKeyedPropertyOfNamedSite(state, start, propertyName, base, cached, false))
            return cached;
    }

    uint8_t mode = record->mode & PropertyGetMode::mask;
    Object* objects[Limits::maximumChainStructures + 1];
    if (mode == PropertyGetMode::chain) {
        auto* cache = static_cast<ChainGetCache*>(record->cache);
        size_t collected = collectChain(start, objects, cache->deepestLevel + 1, cache->arraysAllowed);
        for (size_t i = 0; i < cache->count; i++) {
            const ChainCacheEntry& entry = cache->entries[i];
            if (chainEntryMatches(entry, objects, collected))
                return readChainEntry(state, entry, objects, base);
        }
    } else if (mode == PropertyGetMode::simple) {
        // The fast handler compares objects only; a string base comes here.
        auto* cache = static_cast<SimpleGetCache*>(record->cache);
        for (size_t i = 0; i < Limits::simpleEntries; i++) {
            if (cache->structures[i] && cache->structures[i] == start->structure())
                return start->valueAt(cache->slots[i]);
        }
    }

    bool outgrown = dropOutgrownEntries(record);
    ObjectStructure** pending = pendingOf(record);
    if (outgrown || (pending && *pending == start->structure())) {
        // The site follows its object: the new structure is cached, whatever
        // the site missed before, once it is met a second time.
        if (*pending != start->structure()) {
            *pending = start->structure();
            return genericRead();
        }
        *pending = nullptr;
        record->missCounter = std::min<uint16_t>(record->missCounter, Limits::missLimit - 1);
    } else {
        if (record->missCounter > Limits::missLimit)
            return genericRead();
        record->missCounter++;
        if (record->missCounter <= 4)
            return genericRead();
    }
    if (isIndexLike(name)) {
        giveUpGet(recordBytes, name);
        return genericRead();
    }
    if (record->missCounter == Limits::missLimit)
        return genericRead();

    // The chain from the base to the holder (or to its end).
    StructureKey key = propertyName.toStructureKey(state);
    size_t count = 0;
    bool found = false;
    size_t slot = Limits::absentSlot;
    bool plainData = true;
    bool accessorPair = false;
    for (Object* object = start; object; object = object->rawPrototype()) {
        if (count > Limits::maximumChainStructures || !isReadCacheableObject(object, arraysAllowed)) {
            giveUpGet(recordBytes, name);
            return genericRead();
        }
        ObjectStructure* structure = object->structure();
        structure->markReferencedByInlineCache();
        objects[count++] = object;
        ObjectStructure::FindResult result = structure->findProperty(key);
        if (result.found()) {
            found = true;
            slot = result.index;
            plainData = isPlainData(result.entry->attributes);
            accessorPair = result.entry->attributes.isAccessorPair();
            break;
        }
    }
    if (count > Limits::maximumChainStructures || (!found && count == 1) || (found && slot >= Limits::absentSlot)) {
        giveUpGet(recordBytes, name);
        return genericRead();
    }
    // A name found on the prototypes of a host object that leaves inherited
    // names to them: the chain starts at the host object, whose own
    // structure does not have the name (its own properties were asked
    // above), and whose callback answers nothing while a prototype has it.
    if (hostBase && found && count < Limits::maximumChainStructures) {
        memmove(objects + 1, objects, count * sizeof(Object*));
        objects[0] = hostBase;
        hostBase->structure()->markReferencedByInlineCache();
        count++;
        start = hostBase;
    } else {
        hostBase = nullptr;
    }

    if (!hostBase && found && count == 1 && plainData && slot <= Limits::maximumSimpleSlot && mode != PropertyGetMode::chain) {
        SimpleGetCache* cache;
        if (mode == PropertyGetMode::none) {
            cache = static_cast<SimpleGetCache*>(allocateCacheMemory(block, sizeof(SimpleGetCache), true));
            *cache = SimpleGetCache { { nullptr, nullptr, nullptr }, { 0, 0, 0 }, name, nullptr, nullptr };
            record->cache = cache;
            record->mode = (record->mode & ~PropertyGetMode::mask) | PropertyGetMode::simple;
            ByteCodeInterpreter::rewriteOpcode(recordBytes, Opcode::GetNamedPropertyFast);
        } else {
            cache = static_cast<SimpleGetCache*>(record->cache);
        }
        // Newest first: the oldest of three falls off.
        for (size_t i = Limits::simpleEntries - 1; i > 0; i--) {
            cache->structures[i] = cache->structures[i - 1];
            cache->slots[i] = cache->slots[i - 1];
        }
        cache->structures[0] = start->structure();
        cache->slots[0] = static_cast<uint8_t>(slot);
        return start->valueAt(slot);
    }

    ChainGetCache* cache;
    if (mode == PropertyGetMode::chain) {
        cache = static_cast<ChainGetCache*>(record->cache);
    } else {
        cache = static_cast<ChainGetCache*>(allocateCacheMemory(block, sizeof(ChainGetCache), true));
        *cache = ChainGetCache { nullptr, 0, name, nullptr, 0, 0, arraysAllowed, {}, 0 };
        if (mode == PropertyGetMode::simple) {
            // The simple entries become one-structure chain entries, oldest last.
            auto* simple = static_cast<SimpleGetCache*>(record->cache);
            for (size_t i = Limits::simpleEntries; i-- > 0;) {
                if (!simple->structures[i])
                    continue;
                auto** structures
                    = static_cast<ObjectStructure**>(allocateCacheMemory(block, sizeof(ObjectStructure*), false));
                structures[0] = simple->structures[i];
                insertEntryFirst(block, cache,
                    ChainCacheEntry { structures, (1 << 2) | ChainCacheEntry::plainData, simple->slots[i], nullptr, nullptr, 0 });
            }
            ByteCodeInterpreter::rewriteOpcode(recordBytes, Opcode::GetNamedProperty);
        }
        record->cache = cache;
        record->mode = (record->mode & ~PropertyGetMode::mask) | PropertyGetMode::chain;
    }
    for (size_t i = 1; i < count; i++)
        prepareChainLink(state, objects[i]);
    ChainCacheEntry entry { copyStructures(block, objects, count, nullptr),
        static_cast<uint16_t>((count << 2) | (plainData ? ChainCacheEntry::plainData : 0)
            | (accessorPair ? ChainCacheEntry::accessorPair : 0)),
        static_cast<uint16_t>(slot), nullptr, nullptr, 0 };
    // The base's class tag and the prototypes of the chain (see ChainCacheEntry).
    entry.baseTag = *reinterpret_cast<const void* const*>(start);
    if (count > 1) {
        entry.links = rememberLinks(block, objects, count);
    }
    // Followed in full just now: stamped (see ChainCacheEntry).
    if (linksMayBeStamped(entry))
        entry.epoch = ObjectStructure::chainEpoch();
    insertEntryFirst(block, cache, entry);
    cache->deepestLevel = static_cast<uint8_t>(std::max<size_t>(cache->deepestLevel, count - 1));
    return readChainEntry(state, entry, objects, base);
}

// Keyed reads ---------------------------------------------------------------

namespace {

constexpr size_t keyedReadLevels = 8;
constexpr size_t keyedReadTableBits = 10;

struct KeyedReadEntry {
    uintptr_t name;
    // The count of collections when the entry was made: the objects and structures
    // it names are alive while no collection has run since.
    GC_word collection;
    const void* baseTag;
    ObjectStructure* structures[keyedReadLevels];
    Object* links[keyedReadLevels - 1];
    // The chain epoch when the entry was made (see ChainCacheEntry), or
    // unstampedKeyedEntry: while it has not moved, a base of the entry's
    // class and structure whose prototype is the first link has the whole
    // chain.
    uint64_t epoch;
    uint16_t slot;
    uint8_t count;
    uint8_t kind;
    // A plain data property that is writable: a keyed write may replace its
    // value (the structures an entry names never change in place).
    bool writable;
};

constexpr uint64_t unstampedKeyedEntry = ~uint64_t(0);

constexpr uint8_t keyedPlainData = 0;
constexpr uint8_t keyedAccessorPair = 1;
constexpr uint8_t keyedOtherAccessor = 2;
// No object of the chain has the name, the last one has no prototype.
constexpr uint8_t keyedAbsent = 3;

KeyedReadEntry* const keyedReadTable = makeUnscannedTable<KeyedReadEntry>(size_t(1) << keyedReadTableBits);

// By the name, the base's structure and its prototype: a walk up a tree
// meets wrappers of elements of every kind in turn.
__attribute__((always_inline)) inline KeyedReadEntry& keyedReadEntryFor(
    uintptr_t name, const ObjectStructure* structure, const Object* prototype)
{
    return keyedReadTable[keyedTableIndex(name, structure, prototype, keyedReadTableBits)];
}

Value readKeyedEntry(ExecutionState& state, const KeyedReadEntry& entry, Object* holder, const Value& receiver)
{
    if (entry.kind == keyedPlainData)
        return holder->valueAt(entry.slot);
    if (entry.kind == keyedAccessorPair)
        return readCachedAccessorPair(state, holder, entry.slot, receiver);
    return readCachedAccessor(state, holder, entry.slot, receiver);
}

// The hit of an entry of a getter or a host accessor, into `result`. Out
// of line, as a call the hit ends with: the hit itself saves no registers.
__attribute__((noinline)) bool readKeyedAccessorEntry(
    ExecutionState& state, const KeyedReadEntry& entry, Object* holder, const Value& receiver, Value& result)
{
    result = readKeyedEntry(state, entry, holder, receiver);
    return true;
}

// The flags of a keyed read (see readKeyedThroughTable and
// readKeyedPropertyOfNamedSite).
constexpr unsigned keyedCachesAbsence = 1;
constexpr unsigned keyedRunsGetters = 2;
constexpr unsigned keyedMarkedBasesOnly = 4;

// The read of a table entry that missed: follows the chain and fills the
// entry when the caches can describe the read. Out of line, so that the
// hit (readKeyedThroughTable) takes a short frame and ends in this call.
__attribute__((noinline)) bool fillKeyedEntry(ExecutionState& state, Object* base, const ObjectPropertyName& name,
    const Value& receiver, Value& result, unsigned flags)
{
    bool cachesAbsence = flags & keyedCachesAbsence;
    bool runsGetters = flags & keyedRunsGetters;
    uintptr_t word = name.word();
    ObjectStructure* structure = base->structure();
    if ((flags & keyedMarkedBasesOnly) && !structure->isReferencedByInlineCache() && !structure->isTransitionStructure())
        return false;
    KeyedReadEntry& entry = keyedReadEntryFor(word, structure, base->rawPrototype());
    const void* tag = *reinterpret_cast<const void* const*>(base);
    GC_word collection = SmallBlocks::collectionCount();

    // A host object that serves names of its own, an object the caches
    // cannot describe, a name a cache never describes: no entry. A host
    // object that leaves inherited names to its prototypes (a document) is
    // described for a name a prototype has (a walk up a tree reads the
    // document's "parentNode"), as a named read site describes it: its
    // callback answers nothing for such a name, and its own structure,
    // which the entry compares, does not have it.
    bool hostBase = ExposableObject::isExposableObject(base);
    if (hostBase ? !ExposableObject::leavesInheritedNames(base) : !isReadCacheableObject(base, true))
        return false;
    if (name.isAtom()
        && (isIndexLike(name.string()) || name.string() == state.context()->staticStrings().length.string()))
        return false;
    StructureKey key = name.toStructureKey(state);
    Object* objects[keyedReadLevels];
    size_t count = 0;
    auto remember = [&](size_t levels, uint16_t slot, uint8_t kind, bool writable) {
        entry.name = word;
        entry.collection = collection;
        entry.baseTag = tag;
        entry.count = static_cast<uint8_t>(levels);
        entry.slot = slot;
        entry.kind = kind;
        entry.writable = writable;
        for (size_t i = 0; i < levels; i++) {
            entry.structures[i] = objects[i]->structure();
            entry.structures[i]->markReferencedByInlineCache();
            if (i)
                entry.links[i - 1] = objects[i];
        }
        entry.epoch = structuresAreChainLinks(entry.structures, levels - 1) ? ObjectStructure::chainEpoch()
                                                                              : unstampedKeyedEntry;
    };
    for (Object* object = base; object; object = object->rawPrototype()) {
        if (count == keyedReadLevels || (!(hostBase && object == base) && !isReadCacheableObject(object, true)))
            return false;
        objects[count++] = object;
        ObjectStructure::FindResult found = object->structure()->findProperty(key);
        if (!found.found())
            continue;
        if (found.index >= Limits::absentSlot || (hostBase && object == base))
            return false;
        StructureAttributes attributes = found.entry->attributes;
        remember(count, static_cast<uint16_t>(found.index),
            isPlainData(attributes)           ? keyedPlainData
                : attributes.isAccessorPair() ? keyedAccessorPair
                                              : keyedOtherAccessor,
            isPlainData(attributes) && attributes.isWritable());
        if (!runsGetters && entry.kind != keyedPlainData)
            return false;
        result = readKeyedEntry(state, entry, object, receiver);
        return true;
    }
    if (!cachesAbsence || hostBase)
        return false;
    // Not for a base with a private structure no cache names yet (as in
    // the named reads' use of the table): marked, an object that grows
    // afterwards would copy its list on each addition. Prototypes, which
    // grow as a library sets them up and then stay, are marked.
    if (!structure->isReferencedByInlineCache() && !structure->isTransitionStructure())
        return false;
    remember(count, 0, keyedAbsent, false);
    result = Value();
    return true;
}

// The object `entry` answers a read of `word` from `base` with (the
// holder, or the end of the chain for an absent name), when it describes
// the base's chain; null otherwise.
__attribute__((always_inline)) inline Object* keyedEntryHolder(const KeyedReadEntry& entry, uintptr_t word, Object* base)
{
    ObjectStructure* structure = base->structure();
    if (entry.name != word || entry.structures[0] != structure || entry.collection != SmallBlocks::collectionCount()
        || entry.baseTag != *reinterpret_cast<const void* const*>(base))
        return nullptr;
    Object* prototype = base->rawPrototype();
    Object* object = base;
    size_t level = 1;
    if (entry.count > 1 && entry.epoch == ObjectStructure::chainEpoch() && prototype == entry.links[0]) {
        // Stamped: no link has changed since the chain was followed.
        object = entry.links[entry.count - 2];
        level = entry.count;
    }
    for (Object* link = prototype; level < entry.count; level++, link = object->rawPrototype()) {
        if (link != entry.links[level - 1] || link->structure() != entry.structures[level])
            break;
        object = link;
    }
    return level == entry.count ? object : nullptr;
}

// Without keyedRunsGetters, a read the table describes as a getter's (or
// a host accessor's) answers nothing, and the getter does not run.
__attribute__((always_inline)) inline bool readKeyedThroughTable(ExecutionState& state, Object* base,
    const ObjectPropertyName& name, const Value& receiver, Value& result, unsigned flags)
{
    if (!ByteCodeInterpreter::inlineCachesEnabled() || !(name.isAtom() || name.isSymbol()))
        return false;
    uintptr_t word = name.word();
    KeyedReadEntry& entry = keyedReadEntryFor(word, base->structure(), base->rawPrototype());
    if (Object* object = keyedEntryHolder(entry, word, base)) {
        if (entry.kind == keyedPlainData) {
            result = object->values()[entry.slot].toValue();
            return true;
        }
        if (entry.kind != keyedAbsent) {
            if (!(flags & keyedRunsGetters))
                return false;
            return readKeyedAccessorEntry(state, entry, object, receiver, result);
        }
        if (!object->rawPrototype()) {
            result = Value();
            return true;
        }
    }
    return fillKeyedEntry(state, base, name, receiver, result, flags);
}

} // namespace

bool readKeyedPropertyCached(ExecutionState& state, Object* base, const ObjectPropertyName& name, const Value& receiver,
    Value& result, bool cachesAbsence)
{
    return readKeyedThroughTable(
        state, base, name, receiver, result, keyedRunsGetters | (cachesAbsence ? keyedCachesAbsence : 0));
}

bool readKeyedPropertyOfNamedSite(ExecutionState& state, Object* base, const ObjectPropertyName& name,
    const Value& receiver, Value& result, bool cachesAbsence)
{
    return readKeyedThroughTable(state, base, name, receiver, result,
        keyedRunsGetters | keyedMarkedBasesOnly | (cachesAbsence ? keyedCachesAbsence : 0));
}

void SimpleGetOverflow::insert(ObjectStructure* structure, uint8_t slot)
{
    size_t held = lineHolding(structure);
    if (held != lines) {
        slots[held] = slot;
        return;
    }
    uint64_t hash = hashOf(structure);
    size_t line = firstLine(hash);
    if (structures[line] && !structures[secondLine(hash)])
        line = secondLine(hash);
    ObjectStructure* inserted = structure;
    for (size_t move = 0;; move++) {
        std::swap(structures[line], structure);
        std::swap(slots[line], slot);
        if (!structure)
            return;
        // The moves came round to the new structure: it keeps its line, the
        // one it would have put out is dropped (the site has just read the
        // new one and is the likelier to read it again).
        if (structure == inserted) {
            std::swap(structures[line], structure);
            std::swap(slots[line], slot);
            return;
        }
        if (move == maximumMoves)
            return;
        // The structure put out goes to its other line.
        hash = hashOf(structure);
        size_t first = firstLine(hash);
        line = first == line ? secondLine(hash) : first;
    }
}

namespace {

// A read at a simple site past its miss limit of `object`'s own plain data
// property: its structure takes a line of the site's overflow table (made
// now when the site has none), and the slot's value goes to `result`. False
// for any other read, which the caller reads as before. As the keyed reads'
// table, the overflow table takes a private structure only once a cache
// names it (see fillKeyedEntry).
__attribute__((noinline)) bool rememberOwnSlotPastMissLimit(
    ExecutionState& state, ByteCodeBlock* block, SimpleGetCache* cache, Object* object, Value& result)
{
    ObjectStructure* structure = object->structure();
    if (!isReadCacheableObject(object, cache->name != state.context()->staticStrings().length.string())
        || (!structure->isTransitionStructure() && !structure->isReferencedByInlineCache()))
        return false;
    ObjectStructure::FindResult own = structure->findProperty(atomPropertyName(cache->name).toStructureKey(state));
    if (!own.found() || !isPlainData(own.entry->attributes) || own.index > Limits::maximumSimpleSlot)
        return false;
    structure->markReferencedByInlineCache();
    SimpleGetOverflow* overflow = cache->overflow;
    if (!overflow) {
        overflow = static_cast<SimpleGetOverflow*>(allocateCacheMemory(block, sizeof(SimpleGetOverflow), true));
        memset(static_cast<void*>(overflow), 0, sizeof(SimpleGetOverflow));
        cache->overflow = overflow;
    }
    overflow->insert(structure, static_cast<uint8_t>(own.index));
    result = object->valueAt(own.index);
    return true;
}

// The rest of a read at a site past its miss limit (see
// propertyGetCacheMiss): out of line, so that the table's common answer
// takes a frame that saves no registers.
__attribute__((noinline)) Value readPastMissLimit(ExecutionState& state, ByteCodeBlock* block, uint8_t* recordBytes,
    Value* registerFile, Object* object, ObjectPropertyName name)
{
    auto* record = reinterpret_cast<Record::GetNamedPropertyCached*>(recordBytes);
    Value result;
    if ((record->mode & PropertyGetMode::mask) == PropertyGetMode::simple && ByteCodeInterpreter::inlineCachesEnabled()
        && rememberOwnSlotPastMissLimit(state, block, static_cast<SimpleGetCache*>(record->cache), object, result))
        return result;
    if (readKeyedPropertyOfNamedSite(state, object, name, registerFile[record->object], result, true))
        return result;
    return ByteCodeInterpreter::propertyGetFullLookup(state, block, recordBytes, registerFile, object);
}

} // namespace

// A site past its miss limit (one that meets objects of many shapes, such
// as a compiler's tree nodes of every kind) reads an object base through
// the thread's table of keyed reads, which is indexed by the name and the
// base's structure as well, before its own entries: one probe where the
// entries would be compared one by one (its handler does not compare them
// past the first). The table's common answer, a data property or an absent
// name, is taken here without a call; any other through
// readKeyedPropertyOfNamedSite. A read the table does not describe (a host
// object that serves names of its own, a private structure no cache names
// yet; see fillKeyedEntry) takes the full lookup, as does every other miss.
Value ByteCodeInterpreter::propertyGetCacheMiss(
    ExecutionState& state, ByteCodeBlock* block, uint8_t* recordBytes, Value* registerFile)
{
    auto* record = reinterpret_cast<Record::GetNamedPropertyCached*>(recordBytes);
    const Value& base = registerFile[record->object];
    if (record->missCounter <= Limits::missLimit || (record->mode & PropertyGetMode::mask) == PropertyGetMode::none
        || !base.isObject())
        return propertyGetFullLookup(state, block, recordBytes, registerFile, nullptr);
    auto* object = static_cast<Object*>(base.asPointerValue());
    ObjectPropertyName name = atomPropertyName(nameOfGetRecord(record));
    // A simple site's own data property fills its overflow table instead
    // (see readPastMissLimit).
    if (s_inlineCachesEnabled && (record->mode & PropertyGetMode::mask) == PropertyGetMode::chain) {
        const KeyedReadEntry& entry = keyedReadEntryFor(name.word(), object->structure(), object->rawPrototype());
        Object* holder = keyedEntryHolder(entry, name.word(), object);
        if (holder && entry.kind == keyedPlainData)
            return holder->values()[entry.slot].toValue();
        if (holder && entry.kind == keyedAbsent && !holder->rawPrototype())
            return Value();
    }
    return readPastMissLimit(state, block, recordBytes, registerFile, object, name);
}

bool readKeyedDataCached(ExecutionState& state, Object* base, const ObjectPropertyName& name, Value& result)
{
    return readKeyedThroughTable(state, base, name, Value(base), result, keyedCachesAbsence);
}

bool writeKeyedDataCached(Object* base, const ObjectPropertyName& name, const Value& value)
{
    const void* plainObject = Global::classTags().object;
    if (!ByteCodeInterpreter::inlineCachesEnabled() || !name.isAtom()
        || *reinterpret_cast<const void* const*>(base) != plainObject)
        return false;
    uintptr_t word = name.word();
    ObjectStructure* structure = base->structure();
    const KeyedReadEntry& entry = keyedReadEntryFor(word, structure, base->rawPrototype());
    if (entry.name != word || entry.structures[0] != structure || entry.count != 1 || entry.kind != keyedPlainData
        || entry.baseTag != plainObject || entry.collection != SmallBlocks::collectionCount() || !entry.writable)
        return false;
    base->setValueAt(entry.slot, value);
    return true;
}

void rememberKeyedWrite(ExecutionState& state, Object* base, const ObjectPropertyName& name)
{
    if (!ByteCodeInterpreter::inlineCachesEnabled() || !name.isAtom()
        || *reinterpret_cast<const void* const*>(base) != Global::classTags().object
        || !base->structure()->isTransitionStructure())
        return;
    Value ignored;
    readKeyedThroughTable(state, base, name, Value(base), ignored, 0);
}

// Additions of an index to a plain object -----------------------------------

namespace {

// `object[index] = value` that adds the index to a plain object, seen once
// the slow way: the object's structure before and the structure the addition
// moved it to, by the structure and the index. A library's array-like
// wrapper is filled so (jQuery's merge: `first[i++] = second[j]`), and the
// ordinary [[Set]] walks the whole chain for each element.
struct IndexedAdditionEntry {
    const ObjectStructure* before;
    ObjectStructure* after;
    GC_word collection;
    uint32_t index;
    uint32_t slot;
};

constexpr size_t indexedAdditionTableBits = 10;

IndexedAdditionEntry* const indexedAdditionTable
    = makeUnscannedTable<IndexedAdditionEntry>(size_t(1) << indexedAdditionTableBits);

inline IndexedAdditionEntry& indexedAdditionEntryFor(const ObjectStructure* structure, uint32_t index)
{
    uint64_t mixed = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(structure)) + index) * 0x9E3779B97F4A7C15ull;
    return indexedAdditionTable[mixed >> (64 - indexedAdditionTableBits)];
}

bool isPlainExtensibleObject(ExecutionState& state, Object* object)
{
    return *reinterpret_cast<const void* const*>(object) == Global::classTags().object
        && object->Object::isExtensible(state);
}

} // namespace

bool addIndexedDataCached(ExecutionState& state, Object* base, uint32_t index, const Value& value)
{
    if (!ByteCodeInterpreter::inlineCachesEnabled())
        return false;
    ObjectStructure* structure = base->structure();
    const IndexedAdditionEntry& entry = indexedAdditionEntryFor(structure, index);
    if (entry.before != structure || entry.index != index || entry.collection != SmallBlocks::collectionCount()
        || !isPlainExtensibleObject(state, base)
        || !ArrayObject::prototypesLeaveIndexStoresAlone(state, base))
        return false;
    base->addPropertyWithStructure(entry.after, entry.slot, value);
    return true;
}

void rememberIndexedAddition(ExecutionState& state, Object* base, ObjectStructure* before, uint32_t index)
{
    ObjectStructure* after = base->structure();
    if (!ByteCodeInterpreter::inlineCachesEnabled() || after == before || !before->isTransitionStructure()
        || !after->isTransitionStructure() || !isPlainExtensibleObject(state, base))
        return;
    size_t count = after->propertyCount();
    if (count != before->propertyCount() + 1)
        return;
    const StructureEntry& added = after->propertyList()[count - 1];
    StructureAttributes attributes = added.attributes;
    if (added.key != ObjectPropertyName::fromIndex(index).toStructureKey(state) || !isPlainData(attributes)
        || !attributes.isWritable() || !attributes.isEnumerable() || !attributes.isConfigurable())
        return;
    indexedAdditionEntryFor(before, index)
        = { before, after, SmallBlocks::collectionCount(), index, static_cast<uint32_t>(count - 1) };
}

// Writes --------------------------------------------------------------------

namespace {

void giveUpSet(Record::SetNamedProperty* record)
{
    record->cache = nullptr;
    record->level = 0;
    record->missCounter = Limits::gaveUp;
}

// dropOutgrownEntries for a write record.
bool dropOutgrownSetEntries(Record::SetNamedProperty* record)
{
    auto* cache = static_cast<SetCache*>(record->cache);
    if (!cache)
        return false;
    size_t kept = 0;
    for (size_t i = 0; i < cache->count; i++) {
        if (!anySuperseded(cache->entries[i].structures, cache->entries[i].count))
            cache->entries[kept++] = cache->entries[i];
    }
    bool dropped = kept != cache->count;
    cache->count = kept;
    return dropped;
}

} // namespace

NamedWriteTableEntry* const namedWriteTable
    = makeUnscannedTable<NamedWriteTableEntry>(size_t(1) << namedWriteTableBits);

void rememberNamedWrite(const SetCacheEntry& entry, const String* name, const void* prototype)
{
    bool own = entry.slot >= 0;
    namedWriteEntryFor(name, entry.head, prototype) = NamedWriteTableEntry { name, entry.head, prototype,
        own ? nullptr : entry.structures[entry.count - 1u], ObjectStructure::chainEpoch(),
        SmallBlocks::collectionCount(), own ? static_cast<size_t>(entry.slot) : entry.addedIndex };
}

void stampSetCacheEntry(const SetCacheEntry& entry, Object* object)
{
    size_t linkCount = entry.count - 2u;
    if (!linkCount || !structuresAreChainLinks(entry.structures, linkCount)
        || !linksAreTheChainOf(entry.links, linkCount, prototypeWordOf(object)))
        return;
    const_cast<SetCacheEntry&>(entry).epoch = ObjectStructure::chainEpoch();
}

bool ByteCodeInterpreter::propertySetCacheProbe(
    ExecutionState&, Object* object, const Value& value, Record::SetNamedProperty* record)
{
    auto* cache = static_cast<SetCache*>(record->cache);
    if (!cache || !isInlineCacheableObject(object))
        return false;
    Object* objects[maximumSetChain];
    size_t collected = collectChain(object, objects, std::min<size_t>(record->level + 1, maximumSetChain));
    for (size_t i = 0; i < cache->count; i++) {
        const SetCacheEntry& entry = cache->entries[i];
        if (entry.slot >= 0) {
            if (entry.head == object->structure()) {
                object->setValueAt(static_cast<size_t>(entry.slot), value);
                return true;
            }
        } else if (wholeChainMatches(entry.structures, entry.count - 1u, objects, collected)) {
            object->addPropertyWithStructure(entry.structures[entry.count - 1], entry.addedIndex, value);
            return true;
        }
    }
    return false;
}

void ByteCodeInterpreter::propertySetCacheMiss(
    ExecutionState& state, ByteCodeBlock* block, Record::SetNamedProperty* record, Value* registerFile)
{
    const Value& base = registerFile[record->object];
    const Value& value = registerFile[record->value];
    String* name = record->name;
    if (!base.isObject() || !s_inlineCachesEnabled) {
        setNamedSlow(state, base, name, value);
        return;
    }
    auto* object = static_cast<Object*>(base.asPointerValue());
    // A RegExp's lastIndex is a native accessor over its first slot: the
    // store goes there at once, before the probes that cannot hit. On an
    // object of the VM's shared RegExp structure, whose lastIndex is always
    // writable (making it read-only moves the object to another structure),
    // the store is that slot's alone, so an own-slot entry lets the next
    // stores of the site (re.lastIndex = 0 before each exec) hit.
    if (RegExpObject::storeLastIndexField(state, object, name, value)) {
        if (static_cast<RegExpObject*>(object)->hasOnlyLastIndexProperty(state)
            && record->missCounter != Limits::gaveUp) {
            auto* cache = static_cast<SetCache*>(record->cache);
            if (!cache) {
                cache = static_cast<SetCache*>(allocateCacheMemory(block, sizeof(SetCache), true));
                *cache = SetCache { nullptr, 0, 0, nullptr };
                record->cache = cache;
            }
            insertEntryFirst(block, cache,
                SetCacheEntry { object->structure(), copyStructures(block, &object, 1, nullptr), 1, 0, 0, nullptr, 0 });
        }
        return;
    }
    if (propertySetCacheProbe(state, object, value, record))
        return;
    // Every miss counts: a site that keeps meeting new shapes stops adding
    // entries after 32 misses, as reads do, instead of allocating new
    // entries for ever.
    auto* setCache = static_cast<SetCache*>(record->cache);
    if (dropOutgrownSetEntries(record) || (setCache && setCache->pending && setCache->pending == object->structure())) {
        // As for reads: cached when met a second time.
        if (setCache->pending != object->structure()) {
            setCache->pending = object->structure();
            setNamedSlow(state, base, name, value);
            return;
        }
        setCache->pending = nullptr;
        record->missCounter = std::min<uint16_t>(record->missCounter, Limits::missLimit);
    } else if (record->missCounter > Limits::missLimit || ++record->missCounter <= 3) {
        setNamedSlow(state, base, name, value);
        return;
    }
    if (!object->isInlineCacheable() || isIndexLike(name)) {
        giveUpSet(record);
        setNamedSlow(state, base, name, value);
        return;
    }
    auto* cache = static_cast<SetCache*>(record->cache);
    if (!cache) {
        cache = static_cast<SetCache*>(allocateCacheMemory(block, sizeof(SetCache), true));
        *cache = SetCache { nullptr, 0, 0, nullptr };
        record->cache = cache;
    }

    ObjectPropertyName propertyName = atomPropertyName(name);
    StructureKey key = propertyName.toStructureKey(state);
    ObjectStructure* before = object->structure();
    ObjectStructure::FindResult own = before->findProperty(key);
    if (own.found()) {
        StructureAttributes attributes = own.entry->attributes;
        if (!isPlainData(attributes) || !attributes.isWritable() || own.index > INT16_MAX) {
            giveUpSet(record);
            setNamedSlow(state, base, name, value);
            return;
        }
        object->setValueAt(own.index, value);
        insertEntryFirst(block, cache,
            SetCacheEntry { before, copyStructures(block, &object, 1, nullptr), 1, static_cast<int16_t>(own.index), 0, nullptr, 0 });
        return;
    }

    // An addition: cached as the structures of the object and its
    // prototypes (none of which may have changed) and the structure after.
    Object* objects[maximumSetChain];
    size_t count = 0;
    for (Object* walk = object; walk; walk = walk->rawPrototype()) {
        if (count == maximumSetChain || (count <= checkedSetPrototypes && !isInlineCacheableObject(walk))) {
            count = 0;
            break;
        }
        objects[count++] = walk;
    }
    if (!before->isTransitionStructure() || !count) {
        giveUpSet(record);
        setNamedSlow(state, base, name, value);
        return;
    }
    if (!object->set(state, propertyName, value, base)) {
        giveUpSet(record);
        if (state.inStrictMode())
            Object::throwCannotWriteError(state, propertyName);
        return;
    }
    ObjectStructure* after = object->structure();
    ObjectStructure::FindResult added = after->findProperty(key);
    if (!after->isTransitionStructure() || !added.found() || !isPlainData(added.entry->attributes)
        || !added.entry->attributes.isWritable() || after->propertyCount() != before->propertyCount() + 1
        || added.index + 1 != after->propertyCount() || objects[0]->structure() != after) {
        giveUpSet(record);
        return;
    }
    // A prototype's setter may have run and defined the property on the
    // object itself: an entry would pass over that setter from then on. Only
    // a chain whose prototypes lack the name, or hold it as a writable data
    // property the object's own one shadows, is cached.
    for (size_t i = 1; i < count; i++) {
        ObjectStructure::FindResult inherited = objects[i]->structure()->findProperty(key);
        if (inherited.found() && (!isPlainData(inherited.entry->attributes) || !inherited.entry->attributes.isWritable()))
            return;
    }
    // The prototypes, when every one is an object the caches may pass (past
    // the checked ones an addition may record others, which the write must
    // then look at itself); their structures become chain links first, so
    // that the entry may be stamped.
    Object** links = nullptr;
    bool cacheableLinks = true;
    for (size_t i = 1; i < count; i++)
        cacheableLinks = cacheableLinks && isInlineCacheableObject(objects[i]);
    if (count > 1 && cacheableLinks) {
        for (size_t i = 1; i < count; i++)
            prepareChainLink(state, objects[i]);
        links = rememberLinks(block, objects, count);
    }
    // The object's structure before the addition heads the array.
    ObjectStructure** structures = copyStructures(block, objects, count, after);
    structures[0] = before;
    // The write stores at addedIndex as the object's new slot: the slot of a
    // transition structure's last property fits.
    static_assert(ObjectStructure::maximumTransitionPropertyCount <= 0xffff
            && ObjectStructure::maximumIndexedTransitionPropertyCount <= 0xffff,
        "an addition's slot fits in addedIndex");
    SetCacheEntry entry { before, structures, static_cast<uint16_t>(count + 1), -1, static_cast<uint16_t>(added.index),
        links, 0 };
    stampSetCacheEntry(entry, object);
    insertEntryFirst(block, cache, entry);
    record->level = static_cast<uint8_t>(std::max<size_t>(record->level, std::min<size_t>(count - 1, 255)));
}

} // namespace Kestrone
