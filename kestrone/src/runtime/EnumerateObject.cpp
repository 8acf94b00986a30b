#include "runtime/EnumerateObject.h"

#include "kestrone/HeapStress.h"
#include "runtime/ArrayObject.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/Global.h"
#include "runtime/ObjectStructure.h"
#include "runtime/KestroneAssert.h"
#include "runtime/String.h"
#include "runtime/Symbol.h"

#include <algorithm>
#include <cstring>
#include <gc.h>
#include <string>
#include <unordered_set>

namespace Kestrone {

namespace {

// A prototype chain longer than this is taken for a cycle through exotic objects.
constexpr size_t maximumChainLength = 0x20000;

// Keys compare by their text: index keys are made anew as strings on every
// collection, so identity would lose them.
std::string keyText(const Value& key)
{
    return key.asString()->toUTF8StdString();
}

bool sameKey(const Value& a, const Value& b)
{
    if (a.isSymbol() || b.isSymbol())
        return a.asPointerValue() == b.asPointerValue();
    return a.asString() == b.asString() || a.asString()->equals(b.asString());
}

// Marks a prototype's structure as a chain link, as the property caches do;
// false for a shared structure of fewer than two properties (the empty one, a
// fresh function prototype's), which ordinary objects leave all the time:
// each would move the chain epoch.
bool markChainLink(ObjectStructure* structure)
{
    if (structure->isChainLink())
        return true;
    if (structure->isTransitionStructure() && structure->propertyCount() < 2)
        return false;
    structure->markChainLink();
    return true;
}

} // namespace

void* EnumerateObject::operator new(size_t size)
{
    HeapStress::countAllocation();
    void* memory = GC_MALLOC(size);
    KESTRONE_RELEASE_ASSERT(memory);
    return memory;
}

EnumerateObject::EnumerateObject(ExecutionState& state, Object* object, Kind kind)
    : m_object(object)
    , m_chainLength(0)
    , m_isArray(0)
    , m_kindBits(static_cast<uint32_t>(kind))
{
    static_assert(sizeof(EnumerateObject) <= 112, "an enumerator takes seven granules");
    if (kind == Kind::ForIn)
        startForIn(state);
    else
        collect(state, m_keys);
}

void EnumerateObject::collect(ExecutionState& state, ValueVector& keys)
{
    rememberShapes(state);
    if (kind() == Kind::ForIn)
        collectForIn(state, keys);
    else
        collectOwnKeys(state, keys);
}

void EnumerateObject::rememberShapes(ExecutionState& state)
{
    releaseStructures();
    // No class derives from ArrayObject, so its tag answers what a dynamic
    // cast would, without the cast's walk of the type names (a page of
    // read-only data every for-in kept resident).
    m_isArray = ArrayObject::isArrayObject(m_object);
    if (m_isArray)
        m_arrayLength = static_cast<int64_t>(static_cast<ArrayObject*>(m_object)->length());
    else
        m_linksEpoch = 0;
    appendStructure(m_object->structure());
    if (kind() != Kind::ForIn)
        return;
    bool plain = true;
    Object* first = nextHolder(state, m_object, plain);
    for (Object* prototype = first; prototype; prototype = nextHolder(state, prototype, plain)) {
        appendStructure(prototype->structure());
        plain = plain && markChainLink(prototype->structure());
        if (structureCount() > maximumChainLength)
            ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, String::emptyString(), false,
                String::emptyString(), "Maximum call stack size exceeded");
    }
    if (plain && !m_isArray) {
        m_firstLink = first;
        m_linksEpoch = ObjectStructure::chainEpoch();
    }
}

Object* EnumerateObject::nextHolder(ExecutionState& state, Object* holder, bool& plain)
{
    // Object and PrototypeObject take their prototype from their field, and
    // Object::setPrototype moves the chain epoch for an object whose
    // structure is a chain link; Object.prototype's is null for good.
    const Global::ClassTags& tags = Global::classTags();
    const void* tag = *reinterpret_cast<const void* const*>(holder);
    if (tag == tags.object || tag == tags.prototypeObject || tag == tags.objectPrototypeObject)
        return holder->rawPrototype();
    plain = false;
    return holder->getPrototypeObject(state);
}

void EnumerateObject::appendToLongChain(ObjectStructure* structure)
{
    size_t length = m_chainLength;
    if (!m_longChain || (length >= 8 && !(length & (length - 1)))) {
        size_t capacity = m_longChain ? length * 2 : 8;
        HeapStress::countAllocation();
        auto* grown = static_cast<ObjectStructure**>(GC_MALLOC(capacity * sizeof(ObjectStructure*)));
        KESTRONE_RELEASE_ASSERT(grown);
        memcpy(static_cast<void*>(grown), structures(), length * sizeof(ObjectStructure*));
        if (m_longChain)
            GC_FREE(m_longChain);
        m_longChain = grown;
    }
    m_longChain[m_chainLength++] = structure;
}

void EnumerateObject::releaseStructures()
{
    if (m_longChain)
        GC_FREE(m_longChain);
    m_longChain = nullptr;
    std::fill(m_chain, m_chain + inlineChainLength, nullptr);
    m_chainLength = 0;
}

bool EnumerateObject::chainKeysAreInStructures(ExecutionState& state) const
{
    // Plain objects and prototypes first, by their class tags; then any
    // ordinary object whose own keys are its structure's: not an array
    // (elements), a String wrapper, a typed array, arguments, a proxy, a
    // module namespace or a host object. Index-like keys are listed in
    // numeric order, which the structure's order is not.
    if (m_linksEpoch && !m_isArray) {
        // rememberShapes found plain objects only, whose keys are all their
        // structures'.
        for (size_t index = 0; index < structureCount(); index++) {
            if (structures()[index]->hasIndexLikeKey())
                return false;
        }
        return true;
    }
    const Global::ClassTags& tags = Global::classTags();
    for (Object* holder = m_object; holder; holder = holder->getPrototypeObject(state)) {
        const void* tag = *reinterpret_cast<const void* const*>(holder);
        bool plain = tag == tags.object || tag == tags.prototypeObject
            || (holder->isOrdinary() && !holder->hasNonStructureOwnKeys() && !holder->needsEnumerationOperation()
                && !ArrayObject::isArrayObject(holder));
        if (!plain || holder->structure()->hasIndexLikeKey())
            return false;
    }
    return true;
}

void EnumerateObject::collectForInFromStructures(ValueVector& keys)
{
    ObjectStructure* const* chain = structures();
    ObjectStructure* own = chain[0];
    bool prototypesList = false;
    for (size_t index = 1; index < structureCount() && !prototypesList; index++)
        prototypesList = chain[index]->hasEnumerableProperty();
    if (!prototypesList) {
        // Only the object's own enumerable names: no name can hide another.
        const StructureEntry* entries = own->propertyList();
        for (size_t index = 0, count = own->propertyCount(); index < count; index++) {
            if (!entries[index].key.isSymbol() && entries[index].attributes.isEnumerable())
                keys.push_back(Value(entries[index].key.string()));
        }
        return;
    }
    // A name met on a nearer object hides the same name further up; of the
    // names that cannot be listed only the object's own hide anything.
    std::unordered_set<StructureKey, StructureKeyHash, StructureKeyEqual> visited;
    for (size_t holder = 0; holder < structureCount(); holder++) {
        ObjectStructure* structure = chain[holder];
        const StructureEntry* entries = structure->propertyList();
        for (size_t index = 0, count = structure->propertyCount(); index < count; index++) {
            const StructureEntry& entry = entries[index];
            if (entry.key.isSymbol())
                continue;
            if (!entry.attributes.isEnumerable()) {
                if (!holder)
                    visited.insert(entry.key);
                continue;
            }
            if (visited.insert(entry.key).second)
                keys.push_back(Value(entry.key.string()));
        }
    }
}

void EnumerateObject::collectForIn(ExecutionState& state, ValueVector& keys)
{
    if (chainKeysAreInStructures(state)) {
        collectForInFromStructures(keys);
        return;
    }
    // A name met on a nearer object hides the same name further up, whether
    // or not it was enumerable there (non-enumerable names of prototypes
    // hide nothing, as only own names of the object itself are remembered
    // when they cannot be listed).
    std::unordered_set<StructureKey, StructureKeyHash, StructureKeyEqual> visited;
    bool first = true;
    for (Object* holder = m_object; holder; holder = holder->getPrototypeObject(state), first = false) {
        ValueVector own = holder->ownPropertyKeys(state);
        for (const Value& key : own) {
            if (key.isSymbol())
                continue;
            ObjectGetResult property = holder->getOwnProperty(state, ObjectPropertyName(state, key));
            if (!property.hasValue())
                continue;
            if (!property.isEnumerable()) {
                if (first)
                    visited.insert(StructureKey(key.asString()));
                continue;
            }
            if (visited.insert(StructureKey(key.asString())).second)
                keys.push_back(key);
        }
    }
}

void EnumerateObject::startForIn(ExecutionState& state)
{
    rememberShapes(state);
    if (!chainKeysAreInStructures(state)) {
        collectForIn(state, m_keys);
        return;
    }
    m_shared = ForInKeyCache::find(structures(), structureCount());
    if (m_shared)
        return;
    ValueVector keys;
    collectForInFromStructures(keys);
    if (structureCount() > ForInKeyCache::maximumChainLength) {
        m_keys.swap(keys);
        return;
    }
    m_shared = ForInKeyList::create(keys.data(), keys.size());
    ForInKeyCache::insert(structures(), structureCount(), m_shared);
}

void EnumerateObject::collectOwnKeys(ExecutionState& state, ValueVector& keys)
{
    ValueVector own = m_object->ownPropertyKeys(state);
    if (kind() == Kind::RestKeys) {
        keys = own;
        return;
    }
    for (const Value& key : own) {
        ObjectGetResult property = m_object->getOwnProperty(state, ObjectPropertyName(state, key));
        if (property.hasValue() && property.isEnumerable())
            keys.push_back(key);
    }
}

bool EnumerateObject::checkIfModified(ExecutionState& state)
{
    ObjectStructure* const* chain = structures();
    if (chainIsUnchanged())
        return false;
    size_t position = 0;
    bool plain = kind() == Kind::ForIn;
    Object* holder = m_object;
    for (; holder && position < structureCount(); position++) {
        if (holder->structure() != chain[position])
            return true;
        holder = kind() == Kind::ForIn ? nextHolder(state, holder, plain) : nullptr;
    }
    // The chain of plain objects is the one collected: its links' structures
    // were marked then, so the epoch may be stamped again.
    if (plain && !m_isArray && m_linksEpoch && position == structureCount() && !holder) {
        m_firstLink = m_object->rawPrototype();
        m_linksEpoch = ObjectStructure::chainEpoch();
    }
    if (!m_isArray)
        return false;
    auto* array = static_cast<ArrayObject*>(m_object);
    if (static_cast<int64_t>(array->length()) != m_arrayLength)
        return true;
    if (m_index >= keyCount() || keyAt(m_index).isEmpty() || keyAt(m_index).isSymbol())
        return false;
    // A pending element deleted in place leaves the shape and the length alone.
    return !array->hasOwnProperty(state, ObjectPropertyName(state, keyAt(m_index)));
}

void EnumerateObject::update(ExecutionState& state)
{
    if (m_shared) {
        m_keys.assign(m_shared->keys, m_shared->keys + m_shared->count);
        m_shared = nullptr;
    }
    ValueVector fresh;
    collect(state, fresh);
    std::unordered_set<std::string> handedOut;
    std::unordered_set<std::string> pending;
    std::vector<Value> pendingSymbols;
    for (size_t index = 0; index < m_keys.size(); index++) {
        const Value& key = m_keys[index];
        if (key.isEmpty())
            continue;
        if (key.isSymbol()) {
            if (index >= m_index)
                pendingSymbols.push_back(key);
            continue;
        }
        (index < m_index ? handedOut : pending).insert(keyText(key));
    }
    ValueVector kept;
    for (const Value& key : fresh) {
        if (key.isSymbol()) {
            for (const Value& symbol : pendingSymbols) {
                if (symbol.asPointerValue() == key.asPointerValue())
                    kept.push_back(key);
            }
            continue;
        }
        std::string text = keyText(key);
        if (!handedOut.count(text) && pending.count(text))
            kept.push_back(key);
    }
    m_keys.swap(kept);
    m_index = 0;
}

void EnumerateObject::excludeKey(ExecutionState& state, const Value& key)
{
    Value name = key.isSymbol() ? key : Value(key.toString(state));
    for (Value& entry : m_keys) {
        if (!entry.isEmpty() && sameKey(entry, name)) {
            entry = Value(Value::EmptyValue);
            return;
        }
    }
}

void EnumerateObject::fillRestElement(ExecutionState& state, Object* target)
{
    KESTRONE_RELEASE_ASSERT(kind() != Kind::ForIn);
    while (m_index < m_keys.size()) {
        if (checkIfModified(state)) {
            update(state);
            continue;
        }
        Value key = m_keys[m_index++];
        if (key.isEmpty())
            continue;
        ObjectPropertyName name(state, key);
        if (kind() == Kind::RestKeys) {
            ObjectGetResult property = m_object->getOwnProperty(state, name);
            if (!property.hasValue() || !property.isEnumerable())
                continue;
        }
        Value value = m_object->get(state, name).value(state, Value(m_object));
        target->defineOwnPropertyThrowsException(state, name,
            ObjectPropertyDescriptor(value, ObjectPropertyDescriptor::AllPresent));
    }
}

void EnumerateObject::release()
{
    m_shared = nullptr;
    ValueVector().swap(m_keys);
    releaseStructures();
    m_index = 0;
}

} // namespace Kestrone
