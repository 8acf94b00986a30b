#include "runtime/ObjectStructure.h"

#include "kestrone/HeapStress.h"
#include "runtime/AtomicString.h"
#include "runtime/KestroneAssert.h"
#include "runtime/NativeAccessorPropertyData.h"
#include "runtime/SeededStringHash.h"
#include "runtime/String.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <gc.h>
#include <new>
#include <tsl/robin_map.h>
#include <vector>

namespace Kestrone {

// From 1: an entry never stamped holds 0.
uint64_t ObjectStructure::s_chainEpoch = 1;

static constexpr size_t sharedChainPropertyLimit = ObjectStructure::maximumTransitionPropertyCount;

// Keys ------------------------------------------------------------------

StructureKey::StructureKey()
    : m_word(reinterpret_cast<uintptr_t>(String::emptyString()) | 1)
{
}

StructureKey::StructureKey(const AtomicString& atom)
    : m_word(reinterpret_cast<uintptr_t>(atom.string()) | 1)
{
}

bool StructureKey::isSymbol() const
{
    return !isAtom() && reinterpret_cast<PointerValue*>(m_word)->isSymbol();
}

bool StructureKey::operator==(const StructureKey& other) const
{
    if (m_word == other.m_word)
        return true;
    if (isAtom() && other.isAtom())
        return false;
    if (isSymbol() || other.isSymbol())
        return false;
    return string()->equals(other.string());
}

size_t StructureKeyHash::operator()(const StructureKey& key) const
{
    if (key.isSymbol())
        return key.word();
    // Every string key hashes by its text, atom or not: an atom equals a
    // non-interned string with the same characters (long numeric-looking keys
    // stay out of the atom table), so both must land in the same bucket. The
    // hash is keyed: a script chooses these names and could otherwise make
    // thousands of them collide.
    StringBufferAccess access = key.string()->bufferAccess();
    uint64_t hash = seededStringHash(access);
    access.release();
    return static_cast<size_t>(hash);
}

uint32_t StructureAttributes::attributeBits() const
{
    if (isInlineWord())
        return static_cast<uint32_t>(m_word);
    return nativeAccessorData()->attributes;
}

namespace {

typedef std::array<uintptr_t, 3> AccessorRecordKey;

AccessorRecordKey accessorRecordKey(uint32_t attributes, NativeAccessorGetter getter, NativeAccessorSetter setter)
{
    return { attributes, reinterpret_cast<uintptr_t>(getter), reinterpret_cast<uintptr_t>(setter) };
}

// The shared records, found through one array sorted by their fields, and
// made a block at a time: a record of its own and a map node for each took
// two allocations per record (82 in every start, for its 41 lazy globals).
class AccessorRecordTable {
public:
    AccessorRecordTable() { m_sorted.reserve(recordsPerBlock); }

    NativeAccessorPropertyData* findOrAdd(uint32_t attributes, NativeAccessorGetter getter, NativeAccessorSetter setter)
    {
        AccessorRecordKey key = accessorRecordKey(attributes, getter, setter);
        auto position = std::lower_bound(m_sorted.begin(), m_sorted.end(), key,
            [](const NativeAccessorPropertyData* record, const AccessorRecordKey& wanted) {
                return accessorRecordKey(record->attributes, record->getter, record->setter) < wanted;
            });
        if (position != m_sorted.end() && accessorRecordKey((*position)->attributes, (*position)->getter, (*position)->setter) == key)
            return *position;
        if (m_usedInBlock == recordsPerBlock) {
            m_block = static_cast<NativeAccessorPropertyData*>(malloc(recordsPerBlock * sizeof(NativeAccessorPropertyData)));
            KESTRONE_RELEASE_ASSERT(m_block);
            m_usedInBlock = 0;
        }
        auto* record = new (&m_block[m_usedInBlock++]) NativeAccessorPropertyData { attributes, getter, setter };
        m_sorted.insert(position, record);
        return record;
    }

private:
    static constexpr size_t recordsPerBlock = 64;

    std::vector<NativeAccessorPropertyData*> m_sorted;
    NativeAccessorPropertyData* m_block = nullptr;
    size_t m_usedInBlock = recordsPerBlock;
};

} // namespace

NativeAccessorPropertyData* NativeAccessorPropertyData::create(
    uint32_t attributes, NativeAccessorGetter getter, NativeAccessorSetter setter)
{
    // Equal records are one record: structures are keyed by the record's
    // address, so a fresh record for every realm's lazy globals made each new
    // realm add its own transitions to the shared chains, kept for good. The
    // records are few (the engine's getters and setters times their
    // attribute bits) and hold no collected pointer: they live in malloc
    // memory and are never freed.
    static auto* records = new AccessorRecordTable;
    return records->findOrAdd(attributes, getter, setter);
}

// Storage ----------------------------------------------------------------

namespace {

StructureEntry* allocateEntries(size_t count)
{
    if (!count)
        return nullptr;
    void* memory = GC_MALLOC(count * sizeof(StructureEntry));
    KESTRONE_RELEASE_ASSERT(memory);
    return static_cast<StructureEntry*>(memory);
}

// The entries of `entries` (`count` of them) followed by `added`, for a new
// structure of a transition chain. Successive structures of a chain share one
// array: the new entry goes in place when the array has room past `count`
// and no other successor of the same structure took that slot first. A free
// slot's key word is zero (the collector hands out cleared memory, and no
// key is zero), and a structure never reads past its own count, so the
// entries each structure sees never change. Otherwise the entries move to an
// array of twice the room: a chain of n properties costs about 2n entries
// instead of one array per structure (n * n / 2 entries, and at the start a
// block of the collector's for nearly every size up to the global object's).
StructureEntry* appendChainEntry(StructureEntry* entries, size_t count, const StructureEntry& added)
{
    if (entries && count < GC_size(entries) / sizeof(StructureEntry) && !entries[count].key.word()) {
        entries[count] = added;
        return entries;
    }
    size_t capacity = 2;
    while (capacity <= count)
        capacity <<= 1;
    StructureEntry* grown = allocateEntries(capacity);
    if (count)
        memcpy(static_cast<void*>(grown), entries, count * sizeof(StructureEntry));
    grown[count] = added;
    return grown;
}

StructureEntryList* copyList(const StructureEntry* entries, size_t count, size_t capacity)
{
    StructureEntryList* list = StructureEntryList::create(capacity);
    if (count)
        memcpy(static_cast<void*>(list->entries), entries, count * sizeof(StructureEntry));
    list->count = count;
    return list;
}

// Appends to a list it owns, growing it by the 1.25 rule when full.
void appendToList(StructureEntryList* list, const StructureEntry& entry)
{
    size_t needed = list->count + 1;
    if (list->capacity < needed) {
        size_t capacity = StructureEntryList::grownCapacity(needed);
        StructureEntry* grown = allocateEntries(capacity);
        if (list->count)
            memcpy(static_cast<void*>(grown), list->entries, list->count * sizeof(StructureEntry));
        GC_FREE(list->entries);
        list->entries = grown;
        list->capacity = capacity;
    }
    list->entries[list->count++] = entry;
}

StructureEntryList* listWithout(const StructureEntry* entries, size_t count, size_t removed)
{
    StructureEntryList* list = StructureEntryList::create(count - 1);
    size_t out = 0;
    for (size_t i = 0; i < count; i++) {
        if (i != removed)
            list->entries[out++] = entries[i];
    }
    list->count = out;
    return list;
}

bool isIndexLikeKey(const StructureKey& key)
{
    return !key.isSymbol() && isCanonicalIndexString(key.string());
}

// One past the index `key` names, 0 for a key that names none; keys of more
// than nine digits give SIZE_MAX (no index name reaches them anyway).
size_t indexKeyEndOf(const StructureKey& key)
{
    if (!isIndexLikeKey(key))
        return 0;
    String* string = key.string();
    size_t length = string->length();
    if (length > 9)
        return SIZE_MAX;
    size_t value = 0;
    for (size_t i = 0; i < length; i++)
        value = value * 10 + static_cast<size_t>(string->charAt(i) - '0');
    return value + 1;
}

size_t indexKeyEndOf(const StructureEntryList* list)
{
    size_t end = 0;
    for (size_t i = 0; i < list->count; i++)
        end = std::max(end, indexKeyEndOf(list->entries[i].key));
    return end;
}

} // namespace

StructureEntryList* StructureEntryList::create(size_t capacity)
{
    void* memory = GC_MALLOC(sizeof(StructureEntryList));
    KESTRONE_RELEASE_ASSERT(memory);
    auto* list = static_cast<StructureEntryList*>(memory);
    list->entries = allocateEntries(capacity);
    list->count = 0;
    list->capacity = capacity;
    return list;
}

void* ObjectStructure::operator new(size_t size)
{
    HeapStress::countAllocation();
    void* memory = GC_MALLOC(size);
    KESTRONE_RELEASE_ASSERT(memory);
    return memory;
}

void ObjectStructure::operator delete(void* pointer)
{
    GC_FREE(pointer);
}

namespace {

// A property made enumerable in place sets its structure's flag too: for-in
// trusts the flag to say that a prototype lists nothing.
uint8_t enumerableFlagOf(StructureAttributes attributes)
{
    return attributes.isEnumerable() ? ObjectStructure::HasEnumerableProperty : 0;
}

} // namespace

uint8_t ObjectStructure::flagsOf(const StructureEntry& entry, bool countNonAtomic)
{
    uint8_t flags = 0;
    // A symbol never equals a string key: atoms are still found by their
    // word beside symbols, and only a non-interned string needs its text
    // compared.
    if (entry.key.isSymbol())
        return flags | HasSymbolKey | enumerableFlagOf(entry.attributes);
    if (isIndexLikeKey(entry.key))
        flags |= HasIndexLikeKey;
    if (countNonAtomic && !entry.key.isAtom())
        flags |= HasNonAtomicKey;
    if (entry.attributes.isEnumerable())
        flags |= HasEnumerableProperty;
    return flags;
}

uint8_t ObjectStructure::flagsOf(const StructureEntry* entries, size_t count, bool countNonAtomic)
{
    uint8_t flags = 0;
    for (size_t i = 0; i < count; i++)
        flags |= flagsOf(entries[i], countNonAtomic);
    return flags;
}

const StructureEntry* ObjectStructure::linearFind(
    const StructureEntry* entries, size_t count, uint8_t flags, const StructureKey& key, size_t& index)
{
    if (key.isAtom()) {
        if (!(flags & HasNonAtomicKey)) {
            for (size_t i = 0; i < count; i++) {
                if (entries[i].key.word() == key.word()) {
                    index = i;
                    return &entries[i];
                }
            }
            return nullptr;
        }
    } else if (key.isSymbol()) {
        if (!(flags & HasSymbolKey))
            return nullptr;
        for (size_t i = 0; i < count; i++) {
            if (entries[i].key.word() == key.word()) {
                index = i;
                return &entries[i];
            }
        }
        return nullptr;
    }
    for (size_t i = 0; i < count; i++) {
        if (entries[i].key == key) {
            index = i;
            return &entries[i];
        }
    }
    return nullptr;
}

ObjectStructure* ObjectStructure::create(StructureEntryVector& entries, bool mayShare)
{
    size_t count = entries.size();
    if (count > sharedChainPropertyLimit) {
        uint8_t flags = (flagsOf(entries.data(), count, false) & ~HasEnumerableProperty) | HasEnumerableProperty;
        StructureEntryList* list = copyList(entries.data(), count, StructureEntryList::grownCapacity(count));
        // The caller may hand this structure to several objects.
        return new ObjectStructureWithMap(list, flags | MayBeShared);
    }
    uint8_t flags = (flagsOf(entries.data(), count) & ~HasEnumerableProperty) | HasEnumerableProperty;
    if (mayShare) {
        StructureEntry* copy = allocateEntries(count);
        if (count)
            memcpy(static_cast<void*>(copy), entries.data(), count * sizeof(StructureEntry));
        entries.clear();
        entries.shrink_to_fit();
        return new ObjectStructureWithTransition(
            copy, count, flags, (flags & HasIndexLikeKey) ? ObjectStructureWithTransition::indexKeysNotDense : 0);
    }
    StructureEntryList* list = copyList(entries.data(), count, StructureEntryList::grownCapacity(count));
    return new ObjectStructureWithoutTransition(list, flags | MayBeShared);
}

// Transition structures ----------------------------------------------------

namespace {

struct TransitionKey {
    StructureKey key;
    StructureAttributes attributes;
};

struct TransitionKeyHash {
    size_t operator()(const TransitionKey& key) const
    {
        return StructureKeyHash()(key.key) + key.attributes.word();
    }
};

struct TransitionKeyEqual {
    bool operator()(const TransitionKey& a, const TransitionKey& b) const
    {
        return a.attributes == b.attributes && a.key == b.key;
    }
};

typedef tsl::robin_map<TransitionKey, ObjectStructureWithTransition*, TransitionKeyHash, TransitionKeyEqual,
    GCAllocator<std::pair<TransitionKey, ObjectStructureWithTransition*>>, true>
    TransitionMap;

TransitionMap* createTransitionMap()
{
    void* memory = GC_MALLOC(sizeof(TransitionMap));
    KESTRONE_RELEASE_ASSERT(memory);
    auto* map = new (memory) TransitionMap();
    map->max_load_factor(0.5f);
    map->min_load_factor(0.0f);
    return map;
}

} // namespace

ObjectStructureWithTransition* ObjectStructureWithTransition::createRoot()
{
    return new ObjectStructureWithTransition(nullptr, 0, 0, 0);
}

ObjectStructureWithTransition::ObjectStructureWithTransition(
    StructureEntry* entries, size_t count, uint8_t flags, uint16_t denseIndexEnd)
    : ObjectStructure(flags & ~(TransitionTableIsMap | IsReferencedByInlineCache | MayBeShared | Superseded))
    , m_entries(entries)
    , m_propertyCount(count)
    , m_transitionTable(nullptr)
    , m_positionTable(nullptr)
    , m_transitionCount(0)
    , m_transitionCapacity(0)
    , m_searches(0)
    , m_denseIndexEnd(denseIndexEnd)
{
}

size_t ObjectStructureWithTransition::transitionCount() const
{
    if (transitionTableIsMap())
        return static_cast<TransitionMap*>(m_transitionTable)->size();
    return m_transitionCount;
}

namespace {

// Structures with fewer entries are searched entry by entry; larger ones
// get a position table once searched this many times.
constexpr size_t positionTableMinimumCount = 12;
constexpr uint8_t searchesBeforePositionTable = 8;
constexpr uint8_t emptyPosition = 0xFF;

size_t positionTableBits(size_t count)
{
    size_t bits = 1;
    while ((size_t(1) << bits) < 2 * count)
        bits++;
    return bits;
}

size_t positionSlot(uintptr_t word, size_t bits)
{
    return static_cast<size_t>((static_cast<uint64_t>(word) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

// A table of the entries' positions by their key's address, or null when a
// plain string key could equal an atom by its text alone (such a list is
// searched entry by entry for good).
uint8_t* makePositionTable(const StructureEntry* entries, size_t count)
{
    static_assert(sharedChainPropertyLimit < emptyPosition
            && ObjectStructure::maximumIndexedTransitionPropertyCount < emptyPosition
            && ObjectStructure::maximumListPropertyCount < emptyPosition,
        "positions fit in a byte");
    for (size_t i = 0; i < count; i++) {
        if (!entries[i].key.isAtom() && !entries[i].key.isSymbol())
            return nullptr;
    }
    size_t bits = positionTableBits(count);
    size_t mask = (size_t(1) << bits) - 1;
    auto* table = static_cast<uint8_t*>(GC_MALLOC_ATOMIC(mask + 1));
    KESTRONE_RELEASE_ASSERT(table);
    memset(table, emptyPosition, mask + 1);
    for (size_t i = 0; i < count; i++) {
        size_t slot = positionSlot(entries[i].key.word(), bits);
        while (table[slot] != emptyPosition)
            slot = (slot + 1) & mask;
        table[slot] = static_cast<uint8_t>(i);
    }
    return table;
}

// The atom `key` among `count` entries through their position table.
ObjectStructure::FindResult findInPositionTable(
    const uint8_t* table, const StructureEntry* entries, size_t count, const StructureKey& key)
{
    size_t bits = positionTableBits(count);
    size_t mask = (size_t(1) << bits) - 1;
    for (size_t slot = positionSlot(key.word(), bits);; slot = (slot + 1) & mask) {
        uint8_t position = table[slot];
        if (position == emptyPosition)
            return { ObjectStructure::notFound, nullptr };
        if (entries[position].key.word() == key.word())
            return { position, &entries[position] };
    }
}

} // namespace

ObjectStructure::FindResult ObjectStructureWithTransition::findProperty(const StructureKey& key)
{
    // An atom is found by its address alone while every key is an atom or a
    // symbol.
    if (m_propertyCount >= positionTableMinimumCount && key.isAtom()) {
        if (!m_positionTable && m_searches < searchesBeforePositionTable
            && ++m_searches == searchesBeforePositionTable)
            m_positionTable = makePositionTable(m_entries, m_propertyCount);
        if (m_positionTable)
            return findInPositionTable(m_positionTable, m_entries, m_propertyCount, key);
    }
    size_t index = notFound;
    const StructureEntry* entry = linearFind(m_entries, m_propertyCount, m_flags, key, index);
    return { entry ? index : notFound, entry };
}

ObjectStructureWithTransition* ObjectStructureWithTransition::findTransition(
    const StructureKey& key, StructureAttributes attributes)
{
    if (!m_transitionTable)
        return nullptr;
    if (transitionTableIsMap()) {
        auto* map = static_cast<TransitionMap*>(m_transitionTable);
        auto found = map->find(TransitionKey { key, attributes });
        return found == map->end() ? nullptr : found->second;
    }
    auto* vector = static_cast<TransitionEntry*>(m_transitionTable);
    for (size_t i = 0; i < m_transitionCount; i++) {
        if (vector[i].attributes == attributes && vector[i].key == key)
            return vector[i].target;
    }
    return nullptr;
}

void ObjectStructureWithTransition::recordTransition(
    const StructureKey& key, StructureAttributes attributes, ObjectStructureWithTransition* target)
{
    if (transitionTableIsMap()) {
        auto* map = static_cast<TransitionMap*>(m_transitionTable);
        if (map->size() < maximumTransitionCount)
            map->insert({ TransitionKey { key, attributes }, target });
        return;
    }
    auto* vector = static_cast<TransitionEntry*>(m_transitionTable);
    if (m_transitionCount == maximumTransitionVectorSize) {
        TransitionMap* map = createTransitionMap();
        for (size_t i = 0; i < m_transitionCount; i++)
            map->insert({ TransitionKey { vector[i].key, vector[i].attributes }, vector[i].target });
        map->insert({ TransitionKey { key, attributes }, target });
        GC_FREE(vector);
        m_transitionTable = map;
        m_transitionCount = 0;
        m_transitionCapacity = 0;
        m_flags |= TransitionTableIsMap;
        return;
    }
    if (m_transitionCount + 1 >= m_transitionCapacity) {
        size_t capacity = 1;
        while (capacity <= static_cast<size_t>(m_transitionCount) + 1)
            capacity <<= 1;
        void* memory = GC_MALLOC(capacity * sizeof(TransitionEntry));
        KESTRONE_RELEASE_ASSERT(memory);
        auto* grown = static_cast<TransitionEntry*>(memory);
        if (m_transitionCount)
            memcpy(static_cast<void*>(grown), vector, m_transitionCount * sizeof(TransitionEntry));
        GC_FREE(vector);
        vector = grown;
        m_transitionTable = grown;
        m_transitionCapacity = static_cast<uint8_t>(capacity);
    }
    vector[m_transitionCount++] = TransitionEntry { key, attributes, target };
}

ObjectStructure* ObjectStructureWithTransition::addProperty(const StructureKey& key, StructureAttributes attributes)
{
    if (ObjectStructureWithTransition* existing = findTransition(key, attributes))
        return existing;

    StructureEntry added { key, attributes };
    uint8_t keyFlags = (m_flags & (HasIndexLikeKey | HasSymbolKey | HasNonAtomicKey | HasEnumerableProperty))
        | flagsOf(added);
    size_t count = m_propertyCount + 1;
    // Index keys stay on the chain while they come as 0, 1, 2 ... in order;
    // any other index key makes the structure private.
    uint16_t denseIndexEnd = m_denseIndexEnd;
    bool onChain = count <= sharedChainPropertyLimit;
    if (keyFlags & HasIndexLikeKey) {
        if (flagsOf(added) & HasIndexLikeKey) {
            if (denseIndexEnd != indexKeysNotDense && indexKeyEndOf(key) == size_t(denseIndexEnd) + 1)
                denseIndexEnd++;
            else
                denseIndexEnd = indexKeysNotDense;
        }
        onChain = denseIndexEnd != indexKeysNotDense && count - denseIndexEnd <= sharedChainPropertyLimit
            && count <= maximumIndexedTransitionPropertyCount;
    }
    if (!onChain) {
        StructureEntryList* list = copyList(m_entries, m_propertyCount, StructureEntryList::grownCapacity(count));
        list->entries[list->count++] = added;
        return new ObjectStructureWithoutTransition(list, keyFlags);
    }

    StructureEntry* entries = appendChainEntry(m_entries, m_propertyCount, added);
    auto* next = new ObjectStructureWithTransition(entries, count, keyFlags, denseIndexEnd);
    recordTransition(key, attributes, next);
    return next;
}

ObjectStructure* ObjectStructureWithTransition::removeProperty(size_t index)
{
    StructureEntryList* list = listWithout(m_entries, m_propertyCount, index);
    return new ObjectStructureWithoutTransition(list, flagsOf(list->entries, list->count));
}

ObjectStructure* ObjectStructureWithTransition::replacePropertyAttributes(size_t index, StructureAttributes attributes)
{
    StructureEntryList* list = copyList(m_entries, m_propertyCount, StructureEntryList::grownCapacity(m_propertyCount));
    list->entries[index].attributes = attributes;
    return new ObjectStructureWithoutTransition(
        list, (m_flags & (HasIndexLikeKey | HasSymbolKey | HasNonAtomicKey | HasEnumerableProperty))
            | enumerableFlagOf(attributes));
}

ObjectStructure* ObjectStructureWithTransition::convertToNonTransitionStructure()
{
    StructureEntryList* list = copyList(m_entries, m_propertyCount, StructureEntryList::grownCapacity(m_propertyCount));
    return new ObjectStructureWithoutTransition(
        list, m_flags & (HasIndexLikeKey | HasSymbolKey | HasNonAtomicKey | HasEnumerableProperty));
}

// Private list structures ---------------------------------------------------

ObjectStructureWithoutTransition::ObjectStructureWithoutTransition(
    StructureEntryList* list, uint8_t flags, size_t indexKeyEnd)
    : ObjectStructure(flags & ~(TransitionTableIsMap | Superseded))
    , m_list(list)
    , m_indexKeyEnd(indexKeyEnd != indexKeyEndUnknown ? indexKeyEnd
            : (flags & HasIndexLikeKey) ? indexKeyEndOf(list)
                                        : 0)
    , m_lastFoundIndex(0)
    , m_positionTable(nullptr)
    , m_searches(0)
{
    KESTRONE_ASSERT(list->count <= maximumListPropertyCount);
    if (list->count) {
        m_lastFoundKey = list->entries[list->count - 1].key;
        m_lastFoundIndex = static_cast<uint16_t>(list->count - 1);
    }
}

ObjectStructure::FindResult ObjectStructureWithoutTransition::findProperty(const StructureKey& key)
{
    if (!m_list || !m_list->count)
        return { notFound, nullptr };
    if (key == m_lastFoundKey) {
        if (m_lastFoundIndex == 0xFFFF)
            return { notFound, nullptr };
        return { m_lastFoundIndex, &m_list->entries[m_lastFoundIndex] };
    }
    // The entries stay as they are while this structure holds the list (a
    // change hands the list, or a copy, to a new structure): a position
    // table made from them serves for the structure's life.
    size_t count = m_list->count;
    if (count >= positionTableMinimumCount && key.isAtom()) {
        if (!m_positionTable && m_searches < searchesBeforePositionTable
            && ++m_searches == searchesBeforePositionTable)
            m_positionTable = makePositionTable(m_list->entries, count);
        if (m_positionTable)
            return findInPositionTable(m_positionTable, m_list->entries, count, key);
    }
    m_lastFoundKey = key;
    m_lastFoundIndex = 0xFFFF;
    size_t index = notFound;
    const StructureEntry* entry = linearFind(m_list->entries, count, m_flags, key, index);
    if (entry)
        m_lastFoundIndex = static_cast<uint16_t>(index);
    return { entry ? index : notFound, entry };
}

ObjectStructure* ObjectStructureWithoutTransition::addProperty(const StructureKey& key, StructureAttributes attributes)
{
    StructureEntry added { key, attributes };
    uint8_t flags = (m_flags & ~(IsReferencedByInlineCache | MayBeShared)) | flagsOf(added);
    size_t count = propertyCount();
    StructureEntryList* list;
    if (keepsStorage() || !m_list) {
        list = copyList(propertyList(), count, StructureEntryList::grownCapacity(count + 1));
        list->entries[list->count++] = added;
    } else {
        list = m_list;
        m_list = nullptr;
        appendToList(list, added);
    }
    markSuperseded();
    size_t indexKeyEnd = std::max(m_indexKeyEnd, indexKeyEndOf(key));
    if (list->count > maximumListPropertyCount)
        return new ObjectStructureWithMap(list, flags & ~HasNonAtomicKey, nullptr, indexKeyEnd);
    return new ObjectStructureWithoutTransition(list, flags, indexKeyEnd);
}

ObjectStructure* ObjectStructureWithoutTransition::removeProperty(size_t index)
{
    StructureEntryList* list = listWithout(m_list->entries, m_list->count, index);
    if (!keepsStorage())
        m_list = nullptr;
    markSuperseded();
    return new ObjectStructureWithoutTransition(list, flagsOf(list->entries, list->count));
}

ObjectStructure* ObjectStructureWithoutTransition::replacePropertyAttributes(
    size_t index, StructureAttributes attributes)
{
    StructureEntryList* list;
    if (keepsStorage()) {
        list = copyList(m_list->entries, m_list->count, m_list->capacity);
    } else {
        list = m_list;
        m_list = nullptr;
    }
    list->entries[index].attributes = attributes;
    markSuperseded();
    return new ObjectStructureWithoutTransition(
        list, (m_flags & (HasIndexLikeKey | HasSymbolKey | HasNonAtomicKey | HasEnumerableProperty))
            | enumerableFlagOf(attributes));
}

// Private structures with a hash map -------------------------------------------

class PropertyIndexMap {
public:
    PropertyIndexMap()
    {
        map.max_load_factor(0.5f);
        map.min_load_factor(0.0f);
    }

    tsl::robin_map<StructureKey, size_t, StructureKeyHash, StructureKeyEqual,
        GCAllocator<std::pair<StructureKey, size_t>>, true>
        map;
    StructureKey lastFoundKey;
    size_t lastFoundIndex = notFoundIndex;
    // The keys the map holds are the first `coveredCount` of every list
    // that looks them up: a structure whose list has a key appended hands
    // the map on, extended, to its successor, and keeps using it, as its
    // predecessors do, for the indices below its own count. Only the
    // structure whose count the map covers extends it: a second successor
    // of one structure builds a map of its own.
    size_t coveredCount = 0;

    static constexpr size_t notFoundIndex = SIZE_MAX;

    static PropertyIndexMap* create()
    {
        void* memory = GC_MALLOC(sizeof(PropertyIndexMap));
        KESTRONE_RELEASE_ASSERT(memory);
        return new (memory) PropertyIndexMap();
    }
};

ObjectStructureWithMap::ObjectStructureWithMap(
    StructureEntryList* list, uint8_t flags, PropertyIndexMap* map, size_t indexKeyEnd)
    : ObjectStructure(flags & ~(TransitionTableIsMap | HasNonAtomicKey | Superseded))
    , m_list(list)
    , m_indexMap(map)
    , m_indexKeyEnd(indexKeyEnd != indexKeyEndUnknown ? indexKeyEnd
            : (flags & HasIndexLikeKey) ? indexKeyEndOf(list)
                                        : 0)
{
}

size_t ObjectStructureWithMap::indexMapBucketCount() const
{
    return m_indexMap ? m_indexMap->map.bucket_count() : 0;
}

ObjectStructure::FindResult ObjectStructureWithMap::findProperty(const StructureKey& key)
{
    if (!m_list || !m_list->count)
        return { notFound, nullptr };
    if (!m_indexMap) {
        m_indexMap = PropertyIndexMap::create();
        m_indexMap->map.reserve(m_list->count);
        for (size_t i = 0; i < m_list->count; i++)
            m_indexMap->map.insert({ m_list->entries[i].key, i });
        m_indexMap->lastFoundKey = StructureKey();
        m_indexMap->lastFoundIndex = m_indexMap->map.count(StructureKey()) ? m_indexMap->map[StructureKey()]
                                                                          : PropertyIndexMap::notFoundIndex;
        m_indexMap->coveredCount = m_list->count;
    }
    size_t index;
    if (key == m_indexMap->lastFoundKey) {
        index = m_indexMap->lastFoundIndex;
    } else {
        auto found = m_indexMap->map.find(key);
        index = found == m_indexMap->map.end() ? PropertyIndexMap::notFoundIndex : found->second;
        m_indexMap->lastFoundKey = key;
        m_indexMap->lastFoundIndex = index;
    }
    // A key a successor added lies beyond this structure's list.
    if (index == PropertyIndexMap::notFoundIndex || index >= m_list->count)
        return { notFound, nullptr };
    return { index, &m_list->entries[index] };
}

PropertyIndexMap* ObjectStructureWithMap::indexMapForSuccessor(const StructureKey& key, size_t index)
{
    PropertyIndexMap* map = m_indexMap;
    if (!map || map->coveredCount != index)
        return nullptr;
    map->map.insert({ key, index });
    map->coveredCount = index + 1;
    map->lastFoundKey = key;
    map->lastFoundIndex = index;
    return map;
}

ObjectStructure* ObjectStructureWithMap::addProperty(const StructureKey& key, StructureAttributes attributes)
{
    StructureEntry added { key, attributes };
    uint8_t flags = (m_flags & ~(IsReferencedByInlineCache | MayBeShared)) | flagsOf(added, false);
    size_t count = propertyCount();
    if (keepsStorage() || !m_list) {
        // This structure stays as it is (a cache or another object holds
        // it); the successor shares its map (see PropertyIndexMap).
        StructureEntryList* list = copyList(propertyList(), count, StructureEntryList::grownCapacity(count + 1));
        list->entries[list->count++] = added;
        PropertyIndexMap* map = indexMapForSuccessor(key, count);
        markSuperseded();
        return new ObjectStructureWithMap(list, flags, map, std::max(m_indexKeyEnd, indexKeyEndOf(key)));
    }
    StructureEntryList* list = m_list;
    PropertyIndexMap* map = indexMapForSuccessor(key, count);
    m_list = nullptr;
    m_indexMap = nullptr;
    appendToList(list, added);
    markSuperseded();
    return new ObjectStructureWithMap(list, flags, map, std::max(m_indexKeyEnd, indexKeyEndOf(key)));
}

ObjectStructure* ObjectStructureWithMap::removeProperty(size_t index)
{
    StructureEntryList* list = listWithout(m_list->entries, m_list->count, index);
    if (!keepsStorage()) {
        m_list = nullptr;
        m_indexMap = nullptr;
    }
    markSuperseded();
    if (list->count <= maximumListPropertyCount)
        return new ObjectStructureWithoutTransition(list, flagsOf(list->entries, list->count));
    return new ObjectStructureWithMap(list, flagsOf(list->entries, list->count, false));
}

ObjectStructure* ObjectStructureWithMap::replacePropertyAttributes(size_t index, StructureAttributes attributes)
{
    StructureEntryList* list;
    // The keys keep their places: the map serves the new list as it is.
    PropertyIndexMap* map = m_indexMap;
    if (keepsStorage()) {
        list = copyList(m_list->entries, m_list->count, m_list->capacity);
    } else {
        list = m_list;
        m_list = nullptr;
        m_indexMap = nullptr;
    }
    list->entries[index].attributes = attributes;
    markSuperseded();
    return new ObjectStructureWithMap(list,
        (m_flags & (HasIndexLikeKey | HasSymbolKey | HasEnumerableProperty)) | enumerableFlagOf(attributes), map,
        m_indexKeyEnd);
}

} // namespace Kestrone
