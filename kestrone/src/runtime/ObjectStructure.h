// The shape of an object's own named properties: an ordered list of {key,
// attributes} entries whose positions are the indexes of the object's values.
// Three kinds: shared, immutable transition structures reached through the
// transition tables of their predecessors; private list structures owned by
// one object; and private structures with a key-to-index hash map for large
// objects. Mutating operations return the structure the object must switch to.
#pragma once

#include "kestrone/GCAllocator.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Kestrone {

class AtomicString;
class String;
class Symbol;
struct NativeAccessorPropertyData;

// A property key: an atom (its string pointer with bit 0 set), a symbol, or a
// non-interned string (plain pointers).
class StructureKey {
public:
    StructureKey();
    explicit StructureKey(const AtomicString& atom);
    explicit StructureKey(Symbol* symbol)
        : m_word(reinterpret_cast<uintptr_t>(symbol))
    {
    }
    explicit StructureKey(String* nonInternedString)
        : m_word(reinterpret_cast<uintptr_t>(nonInternedString))
    {
    }
    static StructureKey fromWord(uintptr_t word)
    {
        StructureKey key;
        key.m_word = word;
        return key;
    }

    uintptr_t word() const { return m_word; }
    bool isAtom() const { return m_word & 1; }
    bool isSymbol() const;
    bool isString() const { return !isSymbol(); }
    // The key's string (atom or not); only for string keys.
    String* string() const { return reinterpret_cast<String*>(m_word & ~uintptr_t(1)); }
    Symbol* symbol() const { return reinterpret_cast<Symbol*>(m_word); }

    bool operator==(const StructureKey& other) const;
    bool operator!=(const StructureKey& other) const { return !(*this == other); }

private:
    uintptr_t m_word;
};

// Symbols hash by address, string keys (atoms included) by their text, so
// that keys equal under StructureKey::operator== share a bucket.
struct StructureKeyHash {
    size_t operator()(const StructureKey& key) const;
};

struct StructureKeyEqual {
    bool operator()(const StructureKey& a, const StructureKey& b) const { return a == b; }
};

// An inline attribute set (bit 0 set: 0x02 writable, 0x04 enumerable,
// 0x08 configurable, 0x10 has getter, 0x20 has setter, 0x40 accessor pair)
// or a pointer to a NativeAccessorPropertyData record (bit 0 clear).
class StructureAttributes {
public:
    static constexpr uintptr_t isInline = 0x01;
    static constexpr uintptr_t writable = 0x02;
    static constexpr uintptr_t enumerable = 0x04;
    static constexpr uintptr_t configurable = 0x08;
    static constexpr uintptr_t hasGetter = 0x10;
    static constexpr uintptr_t hasSetter = 0x20;
    static constexpr uintptr_t accessorPair = 0x40;

    StructureAttributes()
        : m_word(isInline)
    {
    }
    explicit StructureAttributes(uintptr_t word)
        : m_word(word)
    {
    }
    explicit StructureAttributes(const NativeAccessorPropertyData* data)
        : m_word(reinterpret_cast<uintptr_t>(data))
    {
    }

    uintptr_t word() const { return m_word; }
    bool isInlineWord() const { return m_word & isInline; }
    bool isNativeAccessor() const { return !isInlineWord(); }
    bool isAccessorPair() const { return isInlineWord() && (m_word & accessorPair); }
    NativeAccessorPropertyData* nativeAccessorData() const
    {
        return reinterpret_cast<NativeAccessorPropertyData*>(m_word);
    }
    // The writable, enumerable and configurable bits, inline or from the record.
    uint32_t attributeBits() const;
    bool isWritable() const { return attributeBits() & writable; }
    bool isEnumerable() const { return attributeBits() & enumerable; }
    bool isConfigurable() const { return attributeBits() & configurable; }

    bool operator==(const StructureAttributes& other) const { return m_word == other.m_word; }
    bool operator!=(const StructureAttributes& other) const { return m_word != other.m_word; }

private:
    uintptr_t m_word;
};

struct StructureEntry {
    StructureKey key;
    StructureAttributes attributes;
};

// A growable entry list {array, count, capacity} owned by one private structure.
struct StructureEntryList {
    StructureEntry* entries;
    size_t count;
    size_t capacity;

    static StructureEntryList* create(size_t capacity);
    // The 1.25-fold capacity for `count` entries (single precision, truncated).
    static size_t grownCapacity(size_t count) { return static_cast<size_t>(static_cast<float>(count) * 1.25f); }
};

typedef std::vector<StructureEntry, GCAllocator<StructureEntry>> StructureEntryVector;

class ObjectStructure {
public:
    static constexpr size_t notFound = SIZE_MAX;
    // More properties than this leave the shared transition chains; room
    // for a realm's global object with all its lazily installed names, so
    // that every realm shares the global's structure.
    static constexpr size_t maximumTransitionPropertyCount = 64;
    // An object filled like an array (indexes 0, 1, 2 ... in order, as
    // array-like wrappers are) stays on the shared chains with that many
    // entries at most, its named properties still within the count above:
    // wrappers of the same length then share their structures, and reads
    // through them are cached.
    static constexpr size_t maximumIndexedTransitionPropertyCount = 254;
    // More entries than this make a private structure keep a hash map.
    static constexpr size_t maximumListPropertyCount = 128;

    enum Flag : uint8_t {
        TransitionTableIsMap = 1 << 0,
        HasIndexLikeKey = 1 << 1,
        HasSymbolKey = 1 << 2,
        HasNonAtomicKey = 1 << 3,
        HasEnumerableProperty = 1 << 4,
        IsReferencedByInlineCache = 1 << 5,
        // A private structure that may be seen by more than one object (made
        // for a structure cache): it never hands its storage to a successor,
        // so each object copies on its first change.
        MayBeShared = 1 << 6,
        // A private structure whose object has moved on to a successor: no
        // object has it any more (unless it may be shared). Inline caches
        // take an entry for it as outgrown rather than as a sign of a site
        // that meets ever new shapes.
        Superseded = 1 << 7,
    };

    struct FindResult {
        size_t index;
        const StructureEntry* entry;
        bool found() const { return entry != nullptr; }
    };

    virtual ~ObjectStructure() = default;
    virtual FindResult findProperty(const StructureKey& key) = 0;
    virtual const StructureEntry& propertyAt(size_t index) const = 0;
    virtual const StructureEntry* propertyList() const = 0;
    virtual size_t propertyCount() const = 0;
    virtual ObjectStructure* addProperty(const StructureKey& key, StructureAttributes attributes) = 0;
    virtual ObjectStructure* removeProperty(size_t index) = 0;
    virtual ObjectStructure* replacePropertyAttributes(size_t index, StructureAttributes attributes) = 0;
    virtual ObjectStructure* convertToNonTransitionStructure() = 0;
    virtual bool isTransitionStructure() const = 0;
    virtual bool isMapStructure() const { return false; }
    // Index keys at or above this are not held (a bound, not always the
    // least one: removing a key leaves it as it was).
    virtual size_t indexKeyEnd() const { return SIZE_MAX; }

    // Builds a structure for a prebuilt entry list (object literals). More than
    // 36 entries give the map kind; otherwise `mayShare` gives a transition
    // structure (not linked into any chain) and false a private list structure.
    static ObjectStructure* create(StructureEntryVector& entries, bool mayShare);

    uint8_t flags() const { return m_flags; }
    bool hasIndexLikeKey() const { return m_flags & HasIndexLikeKey; }
    bool hasSymbolKey() const { return m_flags & HasSymbolKey; }
    bool hasNonAtomicKey() const { return m_flags & HasNonAtomicKey; }
    bool hasEnumerableProperty() const { return m_flags & HasEnumerableProperty; }
    bool isReferencedByInlineCache() const { return m_flags & IsReferencedByInlineCache; }
    void markReferencedByInlineCache() { m_flags |= IsReferencedByInlineCache; }
    bool mayBeShared() const { return m_flags & MayBeShared; }
    bool isSuperseded() const { return m_flags & Superseded; }

    // The structures of the prototypes that cached read chains remember
    // (the links past a chain's base). An object that leaves such a
    // structure, or whose prototype changes while it has one, advances the
    // chain epoch: a chain last followed in full at the current epoch has
    // seen no change of its links' properties or prototypes since, and is
    // answered without following it again.
    bool isChainLink() const { return m_chainLink; }
    void markChainLink() { m_chainLink = true; }
    static uint64_t chainEpoch() { return s_chainEpoch; }
    // Called by an object before it leaves `structure` or changes its
    // prototype.
    static void noteObjectChange(const ObjectStructure* structure)
    {
        if (structure && structure->m_chainLink)
            s_chainEpoch++;
    }

    // The flags that `entry` adds.
    static uint8_t flagsOf(const StructureEntry& entry, bool countNonAtomic = true);
    static uint8_t flagsOf(const StructureEntry* entries, size_t count, bool countNonAtomic = true);

    static void* operator new(size_t size);
    static void operator delete(void* pointer);

protected:
    explicit ObjectStructure(uint8_t flags)
        : m_flags(flags)
    {
    }
    // Keeps its storage on change: an inline cache or another object may see it.
    bool keepsStorage() const { return m_flags & (IsReferencedByInlineCache | MayBeShared); }
    // Called by a private structure that hands its object a successor.
    void markSuperseded()
    {
        if (!(m_flags & MayBeShared))
            m_flags |= Superseded;
    }
    static const StructureEntry* linearFind(
        const StructureEntry* entries, size_t count, uint8_t flags, const StructureKey& key, size_t& index);

    uint8_t m_flags;
    bool m_chainLink = false;

private:
    // The engine runs on one thread; one epoch for every realm only
    // advances more often.
    static uint64_t s_chainEpoch;
};

class ObjectStructureWithTransition;

struct TransitionEntry {
    StructureKey key;
    StructureAttributes attributes;
    ObjectStructureWithTransition* target;
};

class ObjectStructureWithTransition final : public ObjectStructure {
public:
    static constexpr size_t maximumTransitionVectorSize = 32;
    // A structure remembers at most this many transitions. The table holds
    // its targets and their keys strongly, so scripts that give each object
    // a key of its own would otherwise keep every one of them; past the
    // limit a new transition makes a structure that is not shared.
    static constexpr size_t maximumTransitionCount = 1024;
    // The index keys of a structure that holds some but not as the run
    // 0 .. n-1 (an object literal's own).
    static constexpr uint16_t indexKeysNotDense = 0xFFFF;

    // The empty root from which shared chains start.
    static ObjectStructureWithTransition* createRoot();

    FindResult findProperty(const StructureKey& key) override;
    const StructureEntry& propertyAt(size_t index) const override { return m_entries[index]; }
    const StructureEntry* propertyList() const override { return m_entries; }
    size_t propertyCount() const override { return m_propertyCount; }
    ObjectStructure* addProperty(const StructureKey& key, StructureAttributes attributes) override;
    ObjectStructure* removeProperty(size_t index) override;
    ObjectStructure* replacePropertyAttributes(size_t index, StructureAttributes attributes) override;
    ObjectStructure* convertToNonTransitionStructure() override;
    bool isTransitionStructure() const override { return true; }
    size_t indexKeyEnd() const override { return m_denseIndexEnd == indexKeysNotDense ? SIZE_MAX : m_denseIndexEnd; }

    bool transitionTableIsMap() const { return m_flags & TransitionTableIsMap; }
    size_t transitionCount() const;
    uint8_t transitionCapacity() const { return m_transitionCapacity; }

private:
    friend class ObjectStructure;
    ObjectStructureWithTransition(StructureEntry* entries, size_t count, uint8_t flags, uint16_t denseIndexEnd);
    ObjectStructureWithTransition* findTransition(const StructureKey& key, StructureAttributes attributes);
    void recordTransition(const StructureKey& key, StructureAttributes attributes, ObjectStructureWithTransition* target);

    // Shared with the structures before and after it in its chain, each of
    // which reads only its own count of entries.
    StructureEntry* m_entries;
    size_t m_propertyCount;
    void* m_transitionTable; // TransitionEntry array, or the hash map
    // The positions of the entries by their key's address, made once a
    // structure of many entries was searched a few times (prototypes are,
    // by every lookup that misses the caches); 0xFF marks an empty slot.
    uint8_t* m_positionTable;
    uint8_t m_transitionCount;
    uint8_t m_transitionCapacity;
    uint8_t m_searches;
    // The index keys held are exactly 0 .. m_denseIndexEnd - 1, unless
    // indexKeysNotDense.
    uint16_t m_denseIndexEnd;
};

class ObjectStructureWithoutTransition final : public ObjectStructure {
public:
    static constexpr size_t indexKeyEndUnknown = SIZE_MAX;
    // `indexKeyEnd` is counted from the list when unknown.
    ObjectStructureWithoutTransition(StructureEntryList* list, uint8_t flags, size_t indexKeyEnd = indexKeyEndUnknown);

    FindResult findProperty(const StructureKey& key) override;
    const StructureEntry& propertyAt(size_t index) const override { return m_list->entries[index]; }
    const StructureEntry* propertyList() const override { return m_list ? m_list->entries : nullptr; }
    size_t propertyCount() const override { return m_list ? m_list->count : 0; }
    ObjectStructure* addProperty(const StructureKey& key, StructureAttributes attributes) override;
    ObjectStructure* removeProperty(size_t index) override;
    ObjectStructure* replacePropertyAttributes(size_t index, StructureAttributes attributes) override;
    ObjectStructure* convertToNonTransitionStructure() override { return this; }
    bool isTransitionStructure() const override { return false; }
    size_t indexKeyEnd() const override { return m_indexKeyEnd; }

    // Null once the list was handed to a successor.
    const StructureEntryList* entryList() const { return m_list; }

private:
    StructureEntryList* m_list;
    size_t m_indexKeyEnd;
    StructureKey m_lastFoundKey;
    uint16_t m_lastFoundIndex;
    // The entries' positions by key, made once a list of many entries was
    // searched a few times (see ObjectStructureWithTransition).
    uint8_t* m_positionTable;
    uint8_t m_searches;
};

class PropertyIndexMap;

class ObjectStructureWithMap final : public ObjectStructure {
public:
    static constexpr size_t indexKeyEndUnknown = SIZE_MAX;
    // `indexKeyEnd` is counted from the list when unknown.
    ObjectStructureWithMap(StructureEntryList* list, uint8_t flags, PropertyIndexMap* map = nullptr,
        size_t indexKeyEnd = indexKeyEndUnknown);

    FindResult findProperty(const StructureKey& key) override;
    const StructureEntry& propertyAt(size_t index) const override { return m_list->entries[index]; }
    const StructureEntry* propertyList() const override { return m_list ? m_list->entries : nullptr; }
    size_t propertyCount() const override { return m_list ? m_list->count : 0; }
    ObjectStructure* addProperty(const StructureKey& key, StructureAttributes attributes) override;
    ObjectStructure* removeProperty(size_t index) override;
    ObjectStructure* replacePropertyAttributes(size_t index, StructureAttributes attributes) override;
    ObjectStructure* convertToNonTransitionStructure() override { return this; }
    bool isTransitionStructure() const override { return false; }
    bool isMapStructure() const override { return true; }
    size_t indexKeyEnd() const override { return m_indexKeyEnd; }

    bool hasIndexMap() const { return m_indexMap != nullptr; }
    size_t indexMapBucketCount() const;
    const StructureEntryList* entryList() const { return m_list; }
    // Whether this structure and `other` look their keys up in one map.
    bool sharesIndexMapWith(const ObjectStructureWithMap& other) const
    {
        return m_indexMap && m_indexMap == other.m_indexMap;
    }

private:
    PropertyIndexMap* indexMapForSuccessor(const StructureKey& key, size_t index);

    StructureEntryList* m_list;
    PropertyIndexMap* m_indexMap;
    // An index added at or past this (a wrapper filled in order) is absent
    // at once, without the map's hash of its numeral.
    size_t m_indexKeyEnd;
};

} // namespace Kestrone
