// The key lists behind `for (k in o)` and object rest patterns. A for-in
// enumerator holds the enumerable string keys of an object and its prototype
// chain (a key seen on a nearer object, enumerable or not, hides the same key
// further up); an own-keys enumerator holds the object's own enumerable keys,
// symbols included, for `{a, ...rest} = o`. Both are collected once at
// creation and kept honest while the loop runs: when the object (or, for
// for-in, a prototype) changed shape, or an array's length or a pending
// element changed, the keys are collected again and only the keys that were
// still pending and still exist stay. Keys compare by content throughout.
// The enumerator lives in an interpreter register; scripts never see it.
#pragma once

#include "runtime/ForInKeyCache.h"
#include "runtime/Object.h"
#include "runtime/ObjectStructure.h"
#include "kestrone/PointerValue.h"
#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kestrone {


class EnumerateObject : public PointerValue {
public:
    enum class Kind : uint8_t {
        ForIn,
        OwnKeys,
        // The own keys for an object pattern's rest element: every own key
        // is listed and a key's enumerability is asked only when the rest
        // takes it (keys the members took are never asked about).
        RestKeys,
    };

    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void*) { }

    // Collects the keys of `object` at once.
    EnumerateObject(ExecutionState& state, Object* object, Kind kind);

    bool isEnumerateObject() const override { return true; }

    Kind kind() const { return static_cast<Kind>(m_kindBits); }
    Object* object() const { return m_object; }
    size_t index() const { return m_index; }
    size_t keyCount() const { return m_shared ? m_shared->count : m_keys.size(); }
    const Value& keyAt(size_t index) const { return m_shared ? m_shared->keys[index] : m_keys[index]; }

    // Re-collects after a change, then answers whether every key was handed
    // out. A chain that the epoch shows unchanged is answered here, in the
    // loop's own code.
    bool checkLastEnumerateKey(ExecutionState& state)
    {
        if (!chainIsUnchanged() && checkIfModified(state))
            update(state);
        return m_index >= keyCount();
    }
    // The next key (a string, or a symbol for the own-keys kind); empty
    // entries (keys a rest pattern excluded) are skipped by the caller.
    Value nextKey() { return keyAt(m_index++); }
    // Blanks the first entry equal to `key` (strings by content, symbols by
    // identity): a rest pattern does not copy what a member already took.
    void excludeKey(ExecutionState& state, const Value& key);
    // Copies the properties whose keys are still listed into `target`
    // (own-keys kind only).
    void fillRestElement(ExecutionState& state, Object* target);
    // Drops the key storage once the loop is done with it.
    void release();

private:
    void collect(ExecutionState& state, ValueVector& keys);
    // A for-in enumerator's first collection, through the cache where the
    // chain allows it.
    void startForIn(ExecutionState& state);
    void collectForIn(ExecutionState& state, ValueVector& keys);
    // The keys of a chain whose objects all keep their keys in their
    // structures (rememberShapes listed them), from the structures.
    void collectForInFromStructures(ValueVector& keys);
    bool chainKeysAreInStructures(ExecutionState& state) const;
    void collectOwnKeys(ExecutionState& state, ValueVector& keys);
    void rememberShapes(ExecutionState& state);
    bool checkIfModified(ExecutionState& state);
    bool chainIsUnchanged() const
    {
        return !m_isArray && m_linksEpoch == ObjectStructure::chainEpoch() && m_object->structure() == structures()[0]
            && m_object->rawPrototype() == m_firstLink;
    }
    // The next object of the chain: a plain holder's prototype is its own
    // field, anything else is asked (a proxy's trap runs).
    static Object* nextHolder(ExecutionState& state, Object* holder, bool& plain);
    void update(ExecutionState& state);

    // Word 1 of every heap value is its kind tag: 0 says "not a string,
    // symbol, BigInt, number box or object".
    [[maybe_unused]] uintptr_t m_kindTag = 0;
    Object* m_object;
    ValueVector m_keys;
    // In place of m_keys: a list shared with other loops over objects of
    // the same shapes (see ForInKeyCache), never changed.
    ForInKeyList* m_shared = nullptr;
    // The next key's place (no list holds 2^32 keys). The fields are packed
    // so that the enumerator, made for every loop, keeps to 112 bytes: most
    // of what a loop over small objects allocates, so its size sets how
    // often the collector runs.
    uint32_t m_index = 0;
    uint32_t m_chainLength : 24;
    uint32_t m_isArray : 1;
    uint32_t m_kindBits : 2;
    // The structures of the object and (for-in) of its prototypes at
    // collection, in chain order.
    ObjectStructure* const* structures() const { return m_longChain ? m_longChain : m_chain; }
    size_t structureCount() const { return m_chainLength; }
    void appendStructure(ObjectStructure* structure)
    {
        if (!m_longChain && m_chainLength < inlineChainLength)
            m_chain[m_chainLength++] = structure;
        else
            appendToLongChain(structure);
    }
    void appendToLongChain(ObjectStructure* structure);
    void releaseStructures();

    // A chain of up to three (an object, its constructor's prototype and
    // Object.prototype: most loops) sits in the enumerator itself, where a
    // block of its own beside every enumerator cost an allocation and a
    // free per loop; a longer one in a collected block of its own, with
    // room for 8, then for the next power of two.
    static constexpr size_t inlineChainLength = 3;
    ObjectStructure* m_chain[inlineChainLength] = {};
    ObjectStructure** m_longChain = nullptr;
    union {
        // An array's length at collection (m_isArray).
        int64_t m_arrayLength;
        // Otherwise, for a for-in chain of plain objects whose prototypes'
        // structures are chain links (see ObjectStructure::chainEpoch):
        // while the epoch is the one stamped here and the object keeps its
        // structure and its prototype (m_firstLink), no object of the chain
        // changed its keys or its prototype, and checkIfModified answers
        // without walking the chain. 0: walk it.
        uint64_t m_linksEpoch = 0;
    };
    Object* m_firstLink = nullptr;
};

} // namespace Kestrone
