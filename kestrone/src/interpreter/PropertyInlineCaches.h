// The inline caches of named property reads and writes. A read record starts
// uncached (mode 0, the name in the record); a read that finds a plain data
// property on the object itself turns it into the simple form (mode 1, the
// record's handler becomes GetNamedPropertyFast), which remembers up to three
// structures with their slots, newest first (past the miss limit, more in a
// table by structure: see SimpleGetOverflow); anything else (a property on a
// prototype, an absent property, an accessor, a slot above 255) turns it into
// the chain form (mode 2, back to GetNamedProperty), a list of structure
// chains newest first. A write record keeps a list of own-property and
// add-property entries. Records that miss more than 32 times add no entries
// (and keep hitting the ones they have: a read site its first entry, past
// which it reads an object through the keyed reads' table, see
// propertyGetCacheMiss; a simple one fills its overflow table); a record that meets something it
// cannot cache gives up for good (no cache, counter 33). A miss that finds
// entries naming a superseded structure (a large object with a private
// structure that changed since) drops them and is not counted: the site is
// following one object as it grows, and caches its new structure, even past
// the limit, when it meets that structure a second time.
//
// Every cache is collected memory kept alive by the byte-code block's list of
// cache allocations; the entry arrays and structure arrays hang off them.
#pragma once

#include "heap/SmallBlocks.h"
#include "runtime/ArrayObject.h"
#include "runtime/Global.h"
#include "runtime/Object.h"
#include "runtime/ObjectStructure.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ByteCodeBlock;
class ExecutionState;
class ObjectStructure;
class String;

// Object::isInlineCacheable without the virtual call for plain objects and
// prototype objects, the common links of a cached chain (their class tags
// are the first word of the object).
inline bool isInlineCacheableObject(Object* object)
{
    const void* tag = *reinterpret_cast<const void* const*>(object);
    const Global::ClassTags& tags = Global::classTags();
    return tag == tags.object || tag == tags.prototypeObject || object->isInlineCacheable();
}

// Whether a cached read may pass `object` (as the base or as a link of the
// chain). With `arrays`, arrays qualify too: every own key of an array but
// its indices and "length" sits in its structure, so a read of any other
// name (caches never take index-like names) is described by structures as
// for a plain object. Array.prototype is an array, so this is what lets a
// method read on an array (push, join, ...) be cached.
inline bool isReadCacheableObject(Object* object, bool arrays)
{
    return isInlineCacheableObject(object) || (arrays && ArrayObject::isArrayObject(object));
}

// The word of an object that holds its prototype, or its rare data when it
// has some (the prototype then sits inside that): the word after the class
// tag and the structure. Equal to a remembered prototype only when the
// object has no rare data and has that prototype, so a cached chain that
// compares it needs no second load to tell the two apart.
inline const void* prototypeWordOf(const Object* object)
{
    return reinterpret_cast<const void* const*>(object)[2];
}

// Follows the chain an entry remembers (its `structures`, and its `links`
// when it has them) from `object` (level 0) while each level below `end`
// matches: first through the remembered prototypes, as long as each object
// names the next in its prototype word, comparing the link's structure
// only (a link the collector cleared matches nothing); then by reading each
// prototype, which must have the remembered structure and pass `cacheable`.
// Answers the first level that did not match (`end` when all did) and
// leaves `object` at the last one that did.
template <typename Entry, typename Cacheable>
__attribute__((always_inline)) inline size_t followCachedChain(
    Object*& object, size_t end, const Entry& entry, Cacheable cacheable)
{
    size_t level = 1;
    if (Object* const* links = entry.links) {
        while (level < end && links[level - 1] && prototypeWordOf(object) == links[level - 1]
            && links[level - 1]->structure() == entry.structures[level]) {
            object = links[level - 1];
            level++;
        }
    }
    for (; level < end; level++) {
        Object* link = object->rawPrototype();
        if (!link || link->structure() != entry.structures[level] || !cacheable(link))
            break;
        object = link;
    }
    return level;
}

// The value of the accessor at `slot` of `holder` (a getter without a
// lookup: a cached chain showed where the property is) for `receiver`.
Value readCachedAccessor(ExecutionState& state, Object* holder, size_t slot, const Value& receiver);
// The same for a slot known to hold a getter/setter pair: whether a slot
// holds a pair is part of its structure's attributes, so an entry can record
// it, and the read skips the attributes.
Value readCachedAccessorPair(ExecutionState& state, Object* holder, size_t slot, const Value& receiver);

struct PropertyCacheLimits {
    static constexpr uint16_t missLimit = 32;
    // A counter at this value never caches again.
    static constexpr uint16_t gaveUp = 33;
    static constexpr size_t simpleEntries = 3;
    static constexpr size_t maximumSimpleSlot = 255;
    static constexpr size_t maximumEntries = 25;
    static constexpr size_t maximumChainStructures = 12;
    static constexpr uint16_t absentSlot = 0xffff;
};

// Bits of the mode byte of a read record.
struct PropertyGetMode {
    static constexpr uint8_t none = 0;
    static constexpr uint8_t simple = 1;
    static constexpr uint8_t chain = 2;
    static constexpr uint8_t mask = 3;
};

// `pending`: the structure a site met when it dropped outgrown entries (see
// above); it is cached when met again, so that an object that changes
// between every two reads is never marked as cached (a cached private
// structure copies its list on each change).
struct SimpleGetOverflow;

struct SimpleGetCache {
    ObjectStructure* structures[PropertyCacheLimits::simpleEntries];
    uint8_t slots[PropertyCacheLimits::simpleEntries];
    String* name;
    ObjectStructure* pending;
    // Null until the site passes its miss limit.
    SimpleGetOverflow* overflow;
};

// The structures a simple read site past its miss limit met (a compiler's
// tree nodes of many kinds, each with the name as its own data property),
// with their slots, by a hash of the structure's address: the read's
// handler compares two lines after the three newest entries, where the site
// would otherwise probe the thread's keyed reads' table through a call at
// every read. A structure may take either of its two lines; one that finds
// both taken moves the structure of its first line to that one's other
// line, and so on for a few moves (the last one moved is dropped, never the
// new one), so that a site's few dozen shapes each keep a line and stop
// missing. The lines hold their structures (the table is collected memory
// the cache points to), so an entry stays true as the three do: a structure
// a cache names never changes its properties (see
// markReferencedByInlineCache).
struct SimpleGetOverflow {
    static constexpr unsigned bits = 6;
    static constexpr size_t lines = size_t(1) << bits;
    static constexpr size_t maximumMoves = 8;
    ObjectStructure* structures[lines];
    uint8_t slots[lines];

    // The address in granules, multiplied by 2^64 over the golden ratio:
    // the top bits name the first line, the next ones the second.
    static uint64_t hashOf(const void* structure)
    {
        return (reinterpret_cast<uintptr_t>(structure) >> 4) * 0x9E3779B97F4A7C15ull;
    }
    static size_t firstLine(uint64_t hash) { return static_cast<size_t>(hash >> (64 - bits)); }
    static size_t secondLine(uint64_t hash) { return static_cast<size_t>(hash >> (64 - 2 * bits)) & (lines - 1); }

    // The line that holds `structure`, or `lines`. An empty line holds null.
    __attribute__((always_inline)) size_t lineHolding(const ObjectStructure* structure) const
    {
        uint64_t hash = hashOf(structure);
        size_t first = firstLine(hash);
        if (structures[first] == structure)
            return first;
        size_t second = secondLine(hash);
        return structures[second] == structure ? second : lines;
    }
    void insert(ObjectStructure* structure, uint8_t slot);
};

// The structures of an object and of its prototypes, base first; the slot is
// in the last object of the chain (absentSlot: the property is nowhere, and
// the last object has no prototype). The low two bits of countAndKind tell a
// plain data property (1) or a getter/setter pair (2); the count is above
// them.
//
// An entry also remembers the class tag of the base it was made from and the
// prototypes themselves (links[i] is the object at level i + 1; both null
// for entries carried over from the simple form, which take the class of
// the first base they answer through the whole rule). A read passes a base
// whose tag is the remembered one without asking whether it is cacheable,
// and from the base on, while the prototype word of each object is the
// remembered link, compares only the link's structure (the link was
// cacheable when remembered, and an object's class stays so); past the
// first object that names another prototype (or holds rare data), each
// prototype is read and must be cacheable as well as have the remembered
// structure.
//
// `epoch` is the chain epoch (see ObjectStructure::chainEpoch) at which the
// entry's chain was last followed in full from a base whose prototype is
// its first link; the structures of its links are marked as chain links
// (an entry with a link of a small shared structure, which is not marked,
// is never stamped). While the epoch has not moved, none of the links has
// changed its properties or its prototype, so a base of the remembered
// class and structure whose prototype is the first link (in its prototype
// word, or in its rare data for a host object's wrapper) has the whole
// chain: the property is in the last link (for an absent property, the
// last link still has no prototype).
struct ChainCacheEntry {
    ObjectStructure** structures;
    uint16_t countAndKind;
    uint16_t slot;
    const void* baseTag;
    Object** links;
    uint64_t epoch;

    static constexpr uint16_t plainData = 1;
    static constexpr uint16_t accessorPair = 2;

    size_t count() const { return countAndKind >> 2; }
    bool isPlainData() const { return countAndKind & plainData; }
    bool isAccessorPair() const { return countAndKind & accessorPair; }
};

struct ChainGetCache {
    ChainCacheEntry* entries;
    size_t count;
    String* name;
    ObjectStructure* pending;
    // The room of `entries` (a power of two; count is at most
    // PropertyCacheLimits::maximumEntries).
    uint32_t capacity;
    // The largest structure count of an entry, less one (at most
    // PropertyCacheLimits::maximumChainStructures).
    uint8_t deepestLevel;
    // Whether arrays may be links of the chains (the name is not "length").
    bool arraysAllowed;
    // Guesses of where the entry for bases of a given prototype is, by a
    // hash of the prototype word (see prototypeHintOf): a site whose bases
    // share a structure and differ by their prototypes, met in turn (the one
    // constructor of many classes reading `this.initialize`), finds its entry
    // without scanning the others. A guess is only where to look first: the
    // entry there is compared in full, so a stale one costs a compare.
    uint8_t prototypeHints[16];
    // The entry a hint found last and left where it was: a second hit of
    // it in a row (a run of bases of one class) moves it first, where the
    // read's own code compares it; one hit among other classes' (the classes
    // coming in turn) leaves the order as it is, and each class's hint
    // stays true.
    uint8_t lastHintHit;

    // The address in granules, multiplied by 2^64 over the golden ratio:
    // objects made one after another a few granules apart (the prototypes
    // of a library's classes) take distinct hints.
    static size_t prototypeHintOf(const void* word)
    {
        uint64_t granule = reinterpret_cast<uintptr_t>(word) >> 4;
        return static_cast<size_t>((granule * 0x9E3779B97F4A7C15ull) >> 60);
    }
};
// The hints take no room of their own: the narrower capacity and the
// padding after the flags hold them.
static_assert(sizeof(ChainGetCache) == 7 * sizeof(void*), "a chain cache stays seven words");

// The entry of a chain cache that describes the chain from `start` (an
// object), and the object of that chain the entry ends at (the holder of
// the property, or the end of the chain for an absent one); a null entry
// when none matches.
struct ChainCacheHit {
    const ChainCacheEntry* entry;
    Object* holder;
};
// The common hit alone: an entry made from a base of the start's class
// whose prototypes are all the remembered links (see ChainCacheEntry), for
// a present property, or a stamped entry of any kind. Any entry that matches answers as the first matching
// one would (the structures along the chain decide where the property is),
// so this passes over entries that need more than compares: a site whose
// bases share a structure but not their prototypes (instances of several
// classes, made empty and filled by their constructors) finds its entry
// without reading the chains of the others. It runs outside the
// interpreter's loop, where it keeps its few values in registers that need
// no saving; the loop's handler reloaded them from its frame at each step.
ChainCacheHit findRememberedChainCacheEntry(const ChainGetCache* cache, Object* start);
// The whole rule, for a read the common hit did not answer.
ChainCacheHit findChainCacheEntry(const ChainGetCache* cache, Object* start);
// findChainCacheEntry for a read site of `block`; an entry that answers a
// base through its structures only, its links being other objects, is
// copied first with the base's own links (see its definition).
ChainCacheHit findChainCacheEntryOfLinks(ExecutionState& state, ByteCodeBlock* block, ChainGetCache* cache, Object* start);

// The first entry's stamped hit, in the read's own code: a site meeting
// objects of one class in a run (the run's second hit moves its entry to
// the front) finds it without a call; a null entry when the first entry
// does not answer.
__attribute__((always_inline)) inline ChainCacheHit findFirstStampedChainCacheEntry(
    const ChainGetCache* cache, Object* start)
{
    const ChainCacheEntry* entry = cache->entries;
    if (__builtin_expect(cache->count != 0, 1) && entry->epoch == ObjectStructure::chainEpoch()
        && entry->structures[0] == start->structure() && entry->baseTag == *reinterpret_cast<const void* const*>(start)) {
        size_t count = entry->count();
        if (count == 1)
            return { entry, start };
        const void* word = prototypeWordOf(start);
        if (word && entry->links[0] == word)
            return { entry, entry->links[count - 2] };
        // A host object's wrapper keeps its native object in rare data, with
        // the prototype inside: every read of a DOM attribute or method
        // meets one.
        if (Object::isRareData(word) && entry->links[0] == static_cast<const ObjectRareData*>(word)->prototype())
            return { entry, entry->links[count - 2] };
    }
    return { nullptr, nullptr };
}

// slot >= 0: the object's own writable data property at that slot (one
// structure). slot -1: an add-property transition: the structures of the
// object and its prototypes, then the structure the object gets; the chain
// ends with the last prototype. `head` is structures[0], in the entry
// itself: the write checks it first. An addition also remembers the
// prototypes (links[i] is the object at level i + 1), which a write
// compares as a chain read does (see ChainCacheEntry). `addedIndex` is the
// slot an addition fills (the new structure's count less one: additions are
// cached to transition structures only, whose counts are small). `epoch`
// stamps an addition as a chain read's entry is
// stamped (see ChainCacheEntry): the chain epoch at which its chain was last
// followed in full from an object naming its first link in its prototype
// word, all its links' structures marked as chain links. While the epoch has
// not moved, an object of the head structure that names the first link has
// the whole chain, which still ends in its last link: no link has gained
// the name (a setter, a read-only property) or changed its prototype.
struct SetCacheEntry {
    ObjectStructure* head;
    ObjectStructure** structures;
    uint16_t count;
    int16_t slot;
    uint16_t addedIndex;
    Object** links;
    uint64_t epoch;
};

// Stamps an addition entry whose chain was just followed in full from
// `object` when it may be (see SetCacheEntry).
void stampSetCacheEntry(const SetCacheEntry& entry, Object* object);

struct SetCache {
    SetCacheEntry* entries;
    size_t count;
    size_t capacity;
    ObjectStructure* pending;
};

// The index of a thread table (the keyed reads', the additions') of
// 2^bits entries for a name, a structure and a prototype word: wrappers of
// elements of every kind, and the instances of a class hierarchy's classes,
// share their structures and differ by their prototypes.
__attribute__((always_inline)) inline size_t keyedTableIndex(
    uintptr_t name, const void* structure, const void* prototype, unsigned bits)
{
    uint64_t mixed = (static_cast<uint64_t>(name) ^ (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(structure)) >> 3)
                         ^ (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(prototype)) << 7))
        * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> (64 - bits));
}

// The thread's table of named writes to plain objects, by the name, the
// structure before and the prototype word: a base constructor's
// `this.x = ...` runs for the instances of every class below it, which
// share their structures and differ by their prototypes, and a method of
// the base class writes the fields of them all, so such a write site holds
// an entry per class and would compare them one by one. A site with more
// than fewSetEntries entries asks the table after its newest entry; a hit of
// its own entries fills it: an own property's slot (`after` null), or an
// addition of a stamped entry (see SetCacheEntry) with the structure the
// object gets. As the keyed reads' table, it holds no references: an entry
// is good until the next collection, which may free what it names, and
// while the chain epoch it was made at has not moved.
struct NamedWriteTableEntry {
    const String* name;
    const ObjectStructure* head;
    const void* prototype;
    ObjectStructure* after;
    uint64_t epoch;
    uintptr_t collection;
    size_t slot;
};

constexpr size_t fewSetEntries = 2;
constexpr unsigned namedWriteTableBits = 10;
extern NamedWriteTableEntry* const namedWriteTable;

__attribute__((always_inline)) inline NamedWriteTableEntry& namedWriteEntryFor(
    const String* name, const ObjectStructure* head, const void* prototype)
{
    return namedWriteTable[keyedTableIndex(reinterpret_cast<uintptr_t>(name), head, prototype, namedWriteTableBits)];
}

// The entry of the table that describes writing `name` to a plain object
// of structure `head` whose prototype word is `prototype`; null when none
// does.
__attribute__((always_inline)) inline const NamedWriteTableEntry* findNamedWrite(
    const String* name, const ObjectStructure* head, const void* prototype)
{
    const NamedWriteTableEntry& entry = namedWriteEntryFor(name, head, prototype);
    if (entry.name == name && entry.head == head && entry.prototype == prototype
        && entry.epoch == ObjectStructure::chainEpoch() && entry.collection == SmallBlocks::collectionCount())
        return &entry;
    return nullptr;
}

// Fills the table from a site's entry that just wrote `name` to a plain
// object whose prototype word is `prototype`: an own property's entry, or
// an addition stamped at the current chain epoch whose first link
// `prototype` is.
void rememberNamedWrite(const SetCacheEntry& entry, const String* name, const void* prototype);

// Reads `object[key]` of a string or symbol key through the thread's table
// of keyed reads, into `result`; false when the table cannot answer (the
// caller then reads through the object model). Keyed reads with a name
// that varies little per site (a library's `element[property]` walks, its
// `object[methodName]` calls, Object.prototype.toString's @@toStringTag)
// meet objects of a few shapes: the table is indexed by the name and the
// base's structure, and an entry describes the chain from such a base to
// the holder as a chain cache's entry does (structures, and the prototypes
// themselves), for a present property only, or with `cachesAbsence` for a
// name no object of the whole chain has (the read gives undefined). The
// table holds no references: an entry is good until the next collection,
// which may free what it names, so it keeps nothing alive. Named read
// sites past their miss limit read through it too. Off with the inline
// caches.
bool readKeyedPropertyCached(ExecutionState& state, Object* base, const ObjectPropertyName& name, const Value& receiver,
    Value& result, bool cachesAbsence = false);

// readKeyedPropertyCached for a named read site past its miss limit: an
// entry is made only for a base whose structure a cache names already or is
// shared. A private structure no cache names yet stays unmarked: an object
// that grows between two reads would otherwise copy its list on each
// addition.
bool readKeyedPropertyOfNamedSite(ExecutionState& state, Object* base, const ObjectPropertyName& name,
    const Value& receiver, Value& result, bool cachesAbsence);

// readKeyedPropertyCached of a property that is plain data or absent
// (absence as with `cachesAbsence`), answered without a getter running:
// false for a getter's or a host accessor's property, as for a read the
// table does not describe. For a caller that must make the receiver
// itself only when a getter would see it.
bool readKeyedDataCached(ExecutionState& state, Object* base, const ObjectPropertyName& name, Value& result);

// `base[name] = value` of a string key through the same table, for a plain
// object (no [[Set]] of its own) whose own writable data property the table
// describes: the slot takes the value, as [[Set]] with the object as its
// receiver would end. False when the table does not describe such a write;
// rememberKeyedWrite then fills the entry after the caller's own store, for
// a base of a shared structure (a store that adds the property changes the
// structure, and the next store looks again).
bool writeKeyedDataCached(Object* base, const ObjectPropertyName& name, const Value& value);
void rememberKeyedWrite(ExecutionState& state, Object* base, const ObjectPropertyName& name);

// `base[index] = value` that adds the index to a plain object: moves the
// object to the structure an earlier such addition from the same structure
// made, when the prototype chain has no index-like property (so [[Set]]
// would define the property on the object). False when the table does not
// describe the addition; rememberIndexedAddition then notes the caller's own
// store, given the object's structure before it.
bool addIndexedDataCached(ExecutionState& state, Object* base, uint32_t index, const Value& value);
void rememberIndexedAddition(ExecutionState& state, Object* base, ObjectStructure* before, uint32_t index);

// [[Get]] of `name` from `base`, through the keyed reads' table when it
// describes the read (see readKeyedPropertyCached).
inline Value getThroughKeyedReads(
    ExecutionState& state, Object* base, const ObjectPropertyName& name, const Value& receiver, bool cachesAbsence)
{
    Value result;
    if (!readKeyedPropertyCached(state, base, name, receiver, result, cachesAbsence))
        result = base->get(state, name).value(state, receiver);
    return result;
}

} // namespace Kestrone
