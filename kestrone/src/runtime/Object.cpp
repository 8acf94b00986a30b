/*
 * Implements the ordinary script object: a vector of values parallel to the entries of a
 * structure, with the prototype word widened into a side record once flags or extra data are
 * needed. A lookup goes from name to structure position to slot. A change to a built object
 * reports the old structure through noteObjectChange, swaps the structure and then adjusts the
 * vector, so that both keep the same order. Reads and writes climb the prototype chain through the
 * own-property methods, and definitions are merged in defineOwnPropertyDefault. Indexed reads try
 * a remembered run of positions before the structure's own lookup.
 */
#include "runtime/Object.h"

#include "kestrone/HeapStress.h"
#include "heap/ObjectMarking.h"
#include "heap/SmallBlocks.h"
#include "runtime/ArgumentsObject.h"
#include "runtime/ArrayObject.h"
#include "runtime/BoundFunctionObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/Global.h"
#include "runtime/IndexedReadTable.h"
#include "runtime/KestroneAssert.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/Symbol.h"
#include "runtime/UnscannedTable.h"
#include "runtime/VMInstance.h"

#include <algorithm>
#include <cstring>
#include <gc.h>
#include <gc/gc_typed.h>

namespace Kestrone {

// Side records ----------------------------------------------------------------

ObjectRareData::ObjectRareData(Object* prototype)
    : m_flags(IsExtensible | IsArrayLengthWritable | AllowsDirectStructureLookup)
    , m_extraData(nullptr)
    , m_prototype(prototype)
    , m_internalSlot(nullptr)
{
}

// The flags lie in word 1, ahead of the three references, so bits 2 to 4 are set for the
// collector. A reference field added to the record needs a bit of its own here, or the collector
// could reclaim what it points to.
void* ObjectRareData::operator new(size_t size)
{
    // Only the extra data, the prototype and the internal slot are references.
    static GC_descr descriptor = [] {
        GC_word bitmap[1] = { 0 };
        GC_set_bit(bitmap, 2);
        GC_set_bit(bitmap, 3);
        GC_set_bit(bitmap, 4);
        return GC_make_descriptor(bitmap, 5);
    }();
    HeapStress::countAllocation();
    void* memory = GC_malloc_explicitly_typed(size, descriptor);
    KESTRONE_RELEASE_ASSERT(memory);
    return memory;
}

// Reads the first word of a throwaway probe on the first call and keeps it for later ones; it is
// the word that a record of this class starts with.
const void* ObjectRareData::classTag()
{
    static const void* tag = [] {
        ObjectRareData probe(nullptr);
        return *reinterpret_cast<const void* const*>(&probe);
    }();
    return tag;
}

// Puts a second record between this one and its extra data. The old pointer moves inside, and the
// flag tells which of the two m_extraData points to. Later calls return the same record.
ObjectExtendedExtraData* ObjectRareData::ensureExtendedExtraData()
{
    if (hasFlag(HasExtendedExtraData))
        return static_cast<ObjectExtendedExtraData*>(m_extraData);
    void* memory = GC_MALLOC(sizeof(ObjectExtendedExtraData));
    KESTRONE_RELEASE_ASSERT(memory);
    auto* extended = static_cast<ObjectExtendedExtraData*>(memory);
    memset(extended, 0, sizeof(ObjectExtendedExtraData));
    // The old pointer has to be saved before m_extraData is overwritten. The flag comes last,
    // since it changes how m_extraData is read.
    extended->extraData = m_extraData;
    m_extraData = extended;
    setFlag(HasExtendedExtraData, true);
    return extended;
}

// Writing straight to m_extraData while the extended record is in place would lose the finalizers
// and the remembered constructor that live in it, so the pointer goes inside that record instead.
void ObjectRareData::setExtraData(void* data)
{
    if (ObjectExtendedExtraData* extended = extendedExtraData())
        extended->extraData = data;
    else
        m_extraData = data;
}

// Construction --------------------------------------------------------------

void* allocateWrapperObject(size_t size)
{
    // The structure, prototype, values and wrapped primitive are references;
    // the operations table is not.
    static GC_descr descriptor = [] {
        GC_word bitmap[1] = { 0 };
        for (int word = 1; word <= 4; word++)
            GC_set_bit(bitmap, word);
        // The descriptor covers five words, and the collector takes later words as holding no
        // references. A wrapper class must therefore keep its collected primitive in word 4.
        return GC_make_descriptor(bitmap, 5);
    }();
    HeapStress::countAllocation();
    void* memory = GC_malloc_explicitly_typed(size, descriptor);
    KESTRONE_RELEASE_ASSERT(memory);
    return memory;
}

// The probe's fields are cleared by hand because its destructor runs at the end of the lambda and
// looks at m_values: a null there makes releaseValues do nothing.
const void* Object::classTag()
{
    static const void* tag = [] {
        Object probe(ClassTagOnly);
        probe.m_structure = nullptr;
        probe.m_prototypeOrRareData = nullptr;
        probe.m_values = nullptr;
        return *reinterpret_cast<const void* const*>(&probe);
    }();
    return tag;
}

void* Object::operator new(size_t size)
{
    HeapStress::countAllocation();
    void* memory = ObjectMarking::allocate(size);
    KESTRONE_RELEASE_ASSERT(memory);
    return memory;
}

// Gives the object's block back at once instead of waiting for a collection. The destructor has
// run by then and freed a values vector that lay outside the block.
void Object::operator delete(void* pointer)
{
    GC_FREE(pointer);
}

// Sets the three fields, so a constructor can call it before it asks for a prototype. Reserved
// values start as zeroed memory from GC_MALLOC. The structure does not grow with valueCount: the
// caller must supply one that matches the values it fills in.
void Object::initialize(ExecutionState& state, Object* prototype, size_t valueCount)
{
    m_structure = state.context()->defaultStructureForObject();
    m_prototypeOrRareData = prototype;
    m_values = nullptr;
    if (valueCount) {
        m_values = static_cast<StoredValue*>(GC_MALLOC(valueCount * sizeof(StoredValue)));
        KESTRONE_RELEASE_ASSERT(m_values);
    }
}

// The prototype is fetched after the fields are set, so that whatever objectPrototype does, a
// collection included, meets an object whose fields are valid.
Object::Object(ExecutionState& state)
{
    initialize(state, nullptr, 0);
    m_prototypeOrRareData = state.context()->objectPrototype(state);
}

Object::Object(ExecutionState& state, Object* prototype)
{
    initialize(state, prototype, 0);
}

Object::Object(ExecutionState& state, Object* prototype, size_t valueCount)
{
    initialize(state, prototype, valueCount);
}

// Builds an object with `count` properties in one go. The producer is called once per property, in
// order, and a single structure is made from the gathered entries instead of one transition per
// property. Names are not compared with each other here, so the producer must not give the same
// one twice.
Object::Object(ExecutionState& state, size_t count, PropertyProducer producer, void* data, bool writable,
    bool enumerable, bool configurable)
{
    initialize(state, nullptr, count);
    m_prototypeOrRareData = state.context()->objectPrototype(state);
    if (!count)
        return;
    uintptr_t attributeWord = StructureAttributes::isInline | (writable ? StructureAttributes::writable : 0)
        | (enumerable ? StructureAttributes::enumerable : 0) | (configurable ? StructureAttributes::configurable : 0);
    StructureEntryList* list = StructureEntryList::create(count);
    for (size_t i = 0; i < count; i++) {
        std::pair<ObjectPropertyName, Value> property = producer(state, data);
        list->entries[i] = StructureEntry { property.first.toStructureKey(state), StructureAttributes(attributeWord) };
        m_values[i] = StoredValue(property.second);
    }
    // The list gets its count once it is filled, and the structure is made from the finished list.
    // If the producer throws before this, the object still has its default structure. Above
    // maximumListPropertyCount the structure with a map is chosen.
    list->count = count;
    if (count > ObjectStructure::maximumListPropertyCount)
        m_structure = new ObjectStructureWithMap(list, ObjectStructure::flagsOf(list->entries, count, false));
    else
        m_structure = new ObjectStructureWithoutTransition(list, ObjectStructure::flagsOf(list->entries, count));
}

namespace {

// Whether the object's values sit inside its own block: right after the
// four words of a plain object with inline values, after the fields of
// a closure made with room for them (a block that goes on past that place;
// a values array of its own may start right after a closure's bare block),
// after an arguments object's entries, at the end of its block, or after
// the elements of an array made with room for them.
bool valuesInOwnBlock(const Object* object)
{
    // Decides whether the values pointer leads into the object's own block. releaseValues hands
    // the pointer to GC_FREE when the answer is false, and GC_FREE needs the start of a block, so
    // a new way of placing values inside an object has to be recognised here.
    const StoredValue* values = object->values();
    if (values == reinterpret_cast<const StoredValue*>(object + 1))
        return true;
    if (object->isArgumentsObject())
        return static_cast<const ArgumentsObject*>(object)->hasValuesInBlock();
    if (ArrayObject::isArrayObject(object))
        return values && static_cast<const ArrayObject*>(object)->hasValuesInBlock();
    if (!ScriptFunctionObject::isScriptFunction(object))
        return false;
    const char* place = ScriptFunctionObject::blockValuesPlace(object);
    return reinterpret_cast<const char*>(values) == place
        && GC_size(const_cast<Object*>(object)) > static_cast<size_t>(place - reinterpret_cast<const char*>(object));
}

} // namespace

Object::~Object()
{
    releaseValues();
}

// Allocates the object and its first values as one block, which saves the separate vector. A
// capacity of 1 is raised to minimumInlineCapacity, and 0 gives an object whose vector comes with
// its first property.
Object* Object::createWithInlineValues(ExecutionState& state, Object* prototype, size_t capacity)
{
    if (!capacity)
        return new Object(state, prototype);
    // Room for two values at least: the collector's granule makes a block
    // for one value as big, and appendValue counts on it.
    capacity = std::max(capacity, minimumInlineCapacity);
    HeapStress::countAllocation();
    void* memory = ObjectMarking::allocateFromList(sizeof(Object) + capacity * sizeof(StoredValue));
    KESTRONE_RELEASE_ASSERT(memory);
    auto* object = new (memory) Object(state, prototype);
    // The constructor has just set m_values to null, so it can be pointed at the inline place only
    // after construction.
    object->m_values = object->inlineValues();
    return object;
}

size_t Object::valueCapacity() const
{
    if (!m_values)
        return 0;
    // The collector's block size is the capacity (rounded up to its granule).
    if (hasInlineValues() || valuesInOwnBlock(this)) {
        // The block also holds the object's fields, so the bytes ahead of the values are taken off
        // first. With a block of 64 bytes, values at byte 32 and 8 bytes a value, (64 - 32) / 8
        // gives room for 4.
        size_t offset = reinterpret_cast<const char*>(m_values) - reinterpret_cast<const char*>(this);
        return (GC_size(const_cast<Object*>(this)) - offset) / sizeof(StoredValue);
    }
    return GC_size(m_values) / sizeof(StoredValue);
}

// Values inside the object's block stay where they are and go with the object. A separate vector
// is freed at once and the field cleared, so a second call does nothing.
void Object::releaseValues()
{
    if (m_values && !valuesInOwnBlock(this)) {
        GC_FREE(m_values);
        m_values = nullptr;
    }
}

// Takes over the structure and the vector as they are, without a copy and without freeing a vector
// the object had before. The caller supplies one value for each property of `structure`, in the
// same order.
void Object::adoptLiteralProperties(ObjectStructure* structure, StoredValue* values)
{
    ObjectStructure::noteObjectChange(m_structure);
    m_structure = structure;
    m_values = values;
}

// Must be called after the structure has taken the new property: the slot is the last position of
// the new structure.
void Object::appendValue(const Value& value)
{
    appendValueAt(m_structure->propertyCount() - 1, value);
}

void Object::appendValueAt(size_t index, const Value& value)
{
    size_t count = index + 1;
    // Past a few values the vector grows by half when full, so that adding
    // properties one at a time stays linear (growing by one copied every
    // value again). The first values of an object with inline values fit
    // without asking the collector for the block's size.
    if ((count <= minimumInlineCapacity && hasInlineValues()) || valueCapacity() >= count) {
        m_values[count - 1] = StoredValue(value);
        return;
    }
    // The 8th value asks for 8 + 4 = 12 places and, if that vector fills up, the 13th for 13 + 6 =
    // 19. Below 8 the request is exact, though the collector's rounding may leave room for more.
    size_t capacity = count < 8 ? count : count + count / 2;
    HeapStress::countAllocation();
    auto* grown = static_cast<StoredValue*>(GC_MALLOC(capacity * sizeof(StoredValue)));
    KESTRONE_RELEASE_ASSERT(grown);
    if (m_values && count > 1)
        memcpy(static_cast<void*>(grown), m_values, (count - 1) * sizeof(StoredValue));
    // The old values are copied before this call frees them, and m_values must still point at the
    // old vector while it runs.
    releaseValues();
    grown[count - 1] = StoredValue(value);
    m_values = grown;
}

// Closes the gap a removed property leaves, so that the values line up with the structure again.
// With oldCount 4 and index 1, count is 3: value 0 stays, and the two values at positions 2 and 3
// move to 1 and 2.
void Object::removeValueAt(size_t index, size_t oldCount)
{
    size_t count = oldCount - 1;
    StoredValue* old = m_values;
    if (valuesInOwnBlock(this)) {
        // The values close up in place.
        memmove(static_cast<void*>(old + index), old + index + 1, (count - index) * sizeof(StoredValue));
        // The last place now holds a leftover; overwriting it keeps the collector from holding on
        // to a value the object no longer has.
        old[count] = StoredValue();
        return;
    }
    // With no value left the separate vector is dropped, and a later append starts a new one.
    if (!count) {
        m_values = nullptr;
    } else {
        auto* fresh = static_cast<StoredValue*>(GC_MALLOC(count * sizeof(StoredValue)));
        KESTRONE_RELEASE_ASSERT(fresh);
        memcpy(static_cast<void*>(fresh), old, index * sizeof(StoredValue));
        memcpy(static_cast<void*>(fresh + index), old + index + 1, (count - index) * sizeof(StoredValue));
        m_values = fresh;
    }
    GC_FREE(old);
}

// The prototype word holds either the bare prototype or a record that contains the prototype
// beside flags and extra data. The record is built from the bare pointer before it replaces it, so
// the prototype is kept. Later calls find the record and return it.
ObjectRareData* Object::ensureRareData()
{
    if (ObjectRareData* rare = rareData())
        return rare;
    auto* rare = new ObjectRareData(static_cast<Object*>(m_prototypeOrRareData));
    m_prototypeOrRareData = rare;
    return rare;
}

void Object::setExtraData(void* data)
{
    ensureRareData()->setExtraData(data);
}

// Prototype and extensibility ----------------------------------------------------

bool Object::isExtensible(ExecutionState&)
{
    // An object without a side record has not been closed, as closing it creates the record;
    // absence therefore means extensible.
    ObjectRareData* rare = rareData();
    return !rare || rare->hasFlag(ObjectRareData::IsExtensible);
}

// Takes the object off a shared structure before closing it, then records the closing as a cleared
// flag in the side record. The attributes of the existing properties stay as they are, so they can
// still be written or deleted where those allow it.
bool Object::preventExtensions(ExecutionState&)
{
    if (m_structure->isTransitionStructure()) {
        ObjectStructure::noteObjectChange(m_structure);
        m_structure = m_structure->convertToNonTransitionStructure();
    }
    ensureRareData()->setFlag(ObjectRareData::IsExtensible, false);
    return true;
}

Value Object::getPrototype(ExecutionState&)
{
    Object* prototype = rawPrototype();
    return prototype ? Value(prototype) : Value(Value::Null);
}

Object* Object::getPrototypeObject(ExecutionState&)
{
    return rawPrototype();
}

// Returns false for a closed object or when the new chain would lead back to this one. Setting the
// same prototype again succeeds even on a closed object, because that comparison comes first. A
// value that is not an object, such as null, ends the chain.
bool Object::setPrototype(ExecutionState& state, const Value& value)
{
    Value current = getPrototype(state);
    if (value == current)
        return true;
    if (!isExtensible(state))
        return false;

    if (value.isObject()) {
        Object* walk = static_cast<Object*>(value.asPointerValue());
        // The cycle check walks the whole chain: a step of the execution
        // budget each, since building a long chain one link at a time costs
        // the square of its length.
        while (walk) {
            // With a -> b -> c, giving c the prototype a walks a and b, then meets c, which is
            // `this`, and fails before anything has changed.
            ExecutionBudget::spend();
            if (walk == this)
                return false;
            // An object that is not ordinary ends the check, as in the ECMAScript rules: asking it
            // for its prototype could run script.
            if (!walk->isOrdinary())
                break;
            Value next = walk->getPrototype(state);
            walk = next.isObject() ? static_cast<Object*>(next.asPointerValue()) : nullptr;
        }
        // The new prototype is marked before it is linked, so the VM already knows of its indexed
        // properties when lookups can first reach them through this object.
        static_cast<Object*>(value.asPointerValue())->markAsPrototypeObject(state);
    }

    Object* newPrototype = value.isObject() ? static_cast<Object*>(value.asPointerValue()) : nullptr;
    ObjectStructure::noteObjectChange(m_structure);
    if (ObjectRareData* rare = rareData())
        rare->setPrototype(newPrototype);
    else
        m_prototypeOrRareData = newPrototype;

    // Remember the constructor that the old prototype named, once.
    if (current.isObject()) {
        auto* old = static_cast<Object*>(current.asPointerValue());
        ObjectExtendedExtraData* extended = extendedExtraData();
        bool alreadyRecorded = extended && extended->prototypeConstructor;
        // A constructor is recorded when the prototype is taken away or when the old one belonged
        // to a function or a class. Replacing one plain object by another records nothing.
        if (!alreadyRecorded && (value.isNull() || old->isFunctionPrototypeObject() || old->isClassPrototypeObject())) {
            Object* constructor = nullptr;
            if (old->isClassPrototypeObject()) {
                // A class prototype object is read directly at its fifth word, so this line
                // depends on the layout of that class and has to change along with it.
                constructor = reinterpret_cast<Object* const*>(old)[4];
            } else {
                // Other prototypes are searched in their structure and not through get, so no
                // getter runs. An accessor named constructor, or a value that is not a function,
                // ends the search with nothing recorded.
                size_t count = old->structure()->propertyCount();
                const StructureEntry* entries = old->structure()->propertyList();
                for (size_t i = 0; i < count; i++) {
                    const StructureKey& key = entries[i].key;
                    if (key.isSymbol() || !key.string()->equalsASCII("constructor", 11))
                        continue;
                    if (!entries[i].attributes.isAccessorPair()) {
                        Value stored = old->valueAt(i);
                        if (stored.isPointerValue() && stored.asPointerValue()->isFunctionObject())
                            constructor = static_cast<Object*>(stored.asPointerValue());
                    }
                    break;
                }
            }
            if (constructor)
                ensureRareData()->ensureExtendedExtraData()->prototypeConstructor = constructor;
        }
    }
    return true;
}

bool Object::isEverSetAsPrototypeObject() const
{
    ObjectRareData* rare = rareData();
    return rare && rare->hasFlag(ObjectRareData::IsEverSetAsPrototype);
}

// A plain object has its first word, and so its class, changed in place and needs no side record.
// From then on it also misses the shortcut in set, which compares that word. Other objects, and a
// plain one while the prototype tag is not yet set, get a flag in their record.
void Object::markAsPrototypeObject(ExecutionState& state)
{
    const void** tagWord = reinterpret_cast<const void**>(this);
    if (*tagWord == Global::classTags().object && Global::classTags().prototypeObject)
        *tagWord = Global::classTags().prototypeObject;
    else
        ensureRareData()->setFlag(ObjectRareData::IsEverSetAsPrototype, true);

    // The VM-wide note is made once. A proxy counts as having indexed properties whatever its
    // structure holds, because its traps can answer for any index.
    VMInstance* vm = state.context()->vmInstance();
    if (!vm->didSomePrototypeObjectDefineIndexedProperty() && (m_structure->hasIndexLikeKey() || isProxyObject()))
        vm->somePrototypeObjectDefineIndexedProperty(state);
}

// Changes the structure without asking first whether it is shared, unlike preventExtensions.
// Marking comes second, so the check for index keys sees the new structure.
void Object::convertToNonTransitionStructure(ExecutionState& state, bool markAsPrototype)
{
    ObjectStructure::noteObjectChange(m_structure);
    m_structure = m_structure->convertToNonTransitionStructure();
    if (markAsPrototype)
        markAsPrototypeObject(state);
}

bool Object::isInlineCacheable()
{
    return true;
}

// The flag is cleared by defineNativeAccessorProperty for a property that acts like a script
// accessor. findPropertyInStructures gives up at an object that answers false here.
bool Object::allowsDirectStructureLookup()
{
    ObjectRareData* rare = rareData();
    return !rare || rare->hasFlag(ObjectRareData::AllowsDirectStructureLookup);
}

Context* Object::getFunctionRealm(ExecutionState& state)
{
    return state.context();
}

// Own properties ------------------------------------------------------------------

namespace {

// Finds `name` in the structure; index names are absent at once when the
// structure holds no index key as large. An object filled like an array
// (`object[length++] = value`, as array-like wrappers are) holds index n at
// position n or a few after it, behind the named properties it had first:
// those positions are looked at before the whole list.
__attribute__((always_inline)) inline ObjectStructure::FindResult findOwn(
    ExecutionState& state, ObjectStructure* structure, const ObjectPropertyName& name)
{
    // A name that is not an index is its own structure key.
    if (!name.isIndex())
        return structure->findProperty(StructureKey::fromWord(name.word()));
    size_t position = name.index();
    if (!structure->hasIndexLikeKey())
        return { ObjectStructure::notFound, nullptr };
    // A small index's key is its numeral, at hand without the conversion.
    StaticStrings& strings = state.context()->staticStrings();
    // A string key's word is the string's address with the lowest bit set, so the numeral's
    // address has to get that bit before words are compared.
    StructureKey key = position < StaticStrings::numeralCount
        ? StructureKey::fromWord(
            reinterpret_cast<uintptr_t>(strings.numeral(static_cast<unsigned>(position)).string()) | 1)
        : name.toStructureKey(state);
    // With two named properties first, index 5 sits at position 7: the loop compares positions 5
    // to 8 and finds it. With more than three properties ahead, the index is left to the
    // structure's own lookup below.
    constexpr size_t namedPropertiesAhead = 4;
    size_t count = structure->propertyCount();
    if (position < count) {
        const StructureEntry* entries = structure->propertyList();
        for (size_t at = position, end = std::min(count, position + namedPropertiesAhead); at < end; at++) {
            if (entries[at].key.word() == key.word())
                return { at, &entries[at] };
        }
    }
    if (position >= structure->indexKeyEnd())
        return { ObjectStructure::notFound, nullptr };
    return structure->findProperty(key);
}

// Turns a slot into a result as its attribute word directs. For an accessor pair the slot holds
// the address of the pair and not a script value, so it must not go through toValue. A native
// accessor gets the slot itself, as storage for its getter and setter.
ObjectGetResult resultForSlot(Object* object, StructureAttributes attributes, size_t index)
{
    StoredValue& slot = object->values()[index];
    if (attributes.isNativeAccessor())
        return ObjectGetResult::nativeAccessor(attributes.nativeAccessorData(), object, slot);
    if (attributes.isAccessorPair())
        return ObjectGetResult::scriptAccessor(reinterpret_cast<ObjectAccessorPair*>(slot.word()),
            attributes.isEnumerable(), attributes.isConfigurable());
    return ObjectGetResult::dataProperty(
        slot.toValue(), attributes.isWritable(), attributes.isEnumerable(), attributes.isConfigurable());
}

} // namespace

// Answers from this object alone and runs no getter: for an accessor the result carries what is
// needed to call it later.
ObjectGetResult Object::getOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    ObjectStructure::FindResult found = findOwn(state, m_structure, name);
    if (!found.found())
        return ObjectGetResult();
    return resultForSlot(this, found.entry->attributes, found.index);
}

// The lookups below accept an entry when both its structure and its collection count match. The
// count is needed because, after a collection, the address of a dead structure may belong to a
// different one.
IndexedReadEntry* const IndexedReadTable::s_entries
    = makeUnscannedTable<IndexedReadEntry>(size_t(1) << IndexedReadTable::bits);

namespace {

// The key word a structure entry holds for index `index`: a small index's
// numeral, a larger one's atom through the table of recent index numerals.
inline uintptr_t indexKeyWord(ExecutionState& state, uint32_t index)
{
    return reinterpret_cast<uintptr_t>(state.context()->staticStrings().indexNumeral(state, index).string()) | 1;
}

inline bool holdsDataValue(StructureAttributes attributes)
{
    return !attributes.isNativeAccessor() && !attributes.isAccessorPair();
}

// The read of an index the table did not give: finds it in the structure
// and fills the structure's entry. Out of line, so that a hit takes a
// short frame.
__attribute__((noinline)) bool readOwnIndexedDataSlow(
    ExecutionState& state, Object* object, ObjectStructure* structure, uint32_t index, Value& value)
{
    ObjectStructure::FindResult found = findOwn(state, structure, ObjectPropertyName::fromIndex(index));
    if (!found.found())
        return false;
    IndexedReadEntry& entry = IndexedReadTable::entryFor(structure);
    bool shared = structure->isTransitionStructure();
    StructureAttributes attributes = found.entry->attributes;
    // An own structure takes a free or stale entry only: the shared ones
    // (array-like wrappers read in loops) keep theirs.
    if (shared || entry.structure == structure || entry.collection != SmallBlocks::collectionCount()) {
        // An own structure is entered without a list, since its entries may change while the
        // structure stays the same; readOwnIndexedDataOutsideRun then fetches list and count at
        // each read.
        const StructureEntry* list = shared ? structure->propertyList() : nullptr;
        size_t count = shared ? structure->propertyCount() : 0;
        // For the properties length, 0, 1, 2, reading index 1 finds position 2, so the offset is
        // 1. In a shared structure the run then grows down to 0 and up to 2: first is 0, end is 3
        // and the length 3. The offset is negative when the indices start above their positions.
        ptrdiff_t offset = static_cast<ptrdiff_t>(found.index) - static_cast<ptrdiff_t>(index);
        // The run of plain data indices at consecutive positions around this
        // one (a wrapper's 0 to length - 1), found once here so that reads
        // inside it compare no key. A shared structure holds few entries
        // (ObjectStructure::maximumIndexedTransitionPropertyCount), so the
        // search ends soon.
        // An own structure may hold many entries and gives way to a new one
        // at every added key: its run starts at this index alone and grows
        // as reads confirm its neighbours (readOwnIndexedDataOutsideRun).
        uint32_t first = index;
        uint32_t end = holdsDataValue(attributes) ? index + 1 : index;
        if (shared && end != first) {
            // A candidate joins when it lies at its index plus the same offset, so that one offset
            // serves the whole run. The bounds are tested first, because the position may fall
            // before or after the list.
            auto holdsIndex = [&](uint32_t candidate) {
                ptrdiff_t position = static_cast<ptrdiff_t>(candidate) + offset;
                return position >= 0 && static_cast<size_t>(position) < count
                    && list[position].key.word() == indexKeyWord(state, candidate)
                    && holdsDataValue(list[position].attributes);
            };
            while (first > 0 && holdsIndex(first - 1))
                first--;
            while (holdsIndex(end))
                end++;
        }
        entry = { structure, SmallBlocks::collectionCount(), list, count, offset, first, end - first };
    }
    // An accessor can leave an entry with an empty run, so that its position is known next time,
    // but no value is read for it.
    if (!holdsDataValue(attributes))
        return false;
    value = object->values()[found.index].toValue();
    return true;
}

} // namespace

namespace {

// A read outside the run the structure's entry knows: the position the entry
// gives, confirmed by the key found there, else the structure's lookup. A
// plain data index confirmed next to the run joins it: a loop over an
// object with a structure of its own (too many indices for the shared
// chains) reads it from the run on its next pass.
__attribute__((noinline)) bool readOwnIndexedDataOutsideRun(
    ExecutionState& state, Object* object, uint32_t index, Value& value)
{
    ObjectStructure* structure = object->structure();
    IndexedReadEntry& entry = IndexedReadTable::entryFor(structure);
    // The collector's count read from its variable, as the keyed table
    // does: the library call that answers it cost a call per read.
    if (entry.structure == structure && entry.collection == SmallBlocks::collectionCount()) {
        // A sum below 0 wraps to a huge position and fails the bounds test: index 1 with offset -2
        // is no position in the list.
        size_t position = index + entry.offset;
        uintptr_t key = indexKeyWord(state, index);
        const StructureEntry* entries = entry.entries;
        size_t count = entry.count;
        if (!entries) {
            entries = structure->propertyList();
            count = structure->propertyCount();
        }
        if (position < count && entries[position].key.word() == key) {
            if (!holdsDataValue(entries[position].attributes))
                return false;
            // The run grows by one neighbour at a time, so it has no gaps. With start 0 and length
            // 3, index 3 makes the length 4, while index 7 is read correctly but leaves the run
            // alone.
            if (!entry.runLength) {
                entry.runStart = index;
                entry.runLength = 1;
            } else if (index == entry.runStart + entry.runLength) {
                entry.runLength++;
            } else if (index + 1 == entry.runStart) {
                entry.runStart = index;
                entry.runLength++;
            }
            value = object->values()[position].toValue();
            return true;
        }
    }
    return readOwnIndexedDataSlow(state, object, structure, index, value);
}

} // namespace

// False covers an absent index and an accessor alike, and no getter has run, so the caller has to
// go on with the general lookup.
bool Object::readOwnIndexedDataValue(ExecutionState& state, uint32_t index, Value& value)
{
    // Inside the run the entry knows: no frame of its own (the rest is a
    // jump to the lookup outside it).
    if (IndexedReadTable::readInRun(this, index, value))
        return true;
    return readOwnIndexedDataOutsideRun(state, this, index, value);
}

bool Object::hasOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    return getOwnProperty(state, name).hasValue();
}

Value Object::getOwnPropertyDescriptor(ExecutionState& state, const ObjectPropertyName& name)
{
    return getOwnProperty(state, name).toPropertyDescriptor(state, Value(this));
}

// Climbs the chain in a loop, so a long one takes no native stack. The result is the property and
// not yet its value: ordinary levels do not use `receiver`, which matters when the caller asks the
// result for its value. A name found nowhere gives an empty result.
ObjectGetResult Object::get(ExecutionState& state, const ObjectPropertyName& name, const Value& receiver)
{
    Object* object = this;
    while (true) {
        ObjectGetResult result = object->getOwnProperty(state, name);
        if (result.hasValue())
            return result;
        object = object->getPrototypeObject(state);
        if (!object)
            return ObjectGetResult();
        // A proxy answers with its trap, and a typed array ends the lookup
        // at a numeric key it does not hold: both are asked as a whole.
        if (object->isProxyObject() || object->isTypedArrayObject())
            return object->get(state, name, receiver);
    }
}

ObjectHasPropertyResult Object::hasProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    // One native frame per prototype level (each level may override this
    // slot): a long chain ends in a RangeError, not past the end of the stack.
    checkStackLimit(state);
    ObjectGetResult result = getOwnProperty(state, name);
    if (result.hasValue())
        return ObjectHasPropertyResult(result);
    Object* prototype = getPrototypeObject(state);
    if (!prototype)
        return ObjectHasPropertyResult(ObjectGetResult());
    return prototype->hasProperty(state, name);
}

ObjectHasPropertyResult Object::hasIndexedProperty(ExecutionState& state, const Value& key)
{
    return hasProperty(state, ObjectPropertyName::fromKeyValue(state, key));
}

ObjectGetResult Object::getIndexedProperty(ExecutionState& state, const Value& key, const Value& receiver)
{
    return get(state, ObjectPropertyName::fromKeyValue(state, key), receiver);
}

// The property is looked up first; a getter, if there is one, then runs with `receiver` as its
// this value.
Value Object::getIndexedPropertyValue(ExecutionState& state, const Value& key, const Value& receiver)
{
    return getIndexedProperty(state, key, receiver).value(state, receiver);
}

bool Object::setIndexedProperty(ExecutionState& state, const Value& key, const Value& value, const Value& receiver)
{
    return set(state, ObjectPropertyName::fromKeyValue(state, key), value, receiver);
}

// Looks for the property here, else lets the prototype's set decide, and in the end stores on
// `receiver`, which stays the object first written to. Writing o.x where a prototype p has a
// writable x therefore ends by defining x on o, and p keeps its value. False means the write was
// refused; whether that throws is up to the caller.
bool Object::set(ExecutionState& state, const ObjectPropertyName& name, const Value& value, const Value& receiver)
{
    // Recurses once per prototype level, like hasProperty.
    checkStackLimit(state);
    // A plain object written through its own writable data property, the
    // object itself the receiver (an expando set again and again): the slot
    // takes the value, as the lookup and the definition below would end.
    if (*reinterpret_cast<const void* const*>(this) == Global::classTags().object && receiver.isPointerValue()
        && receiver.asPointerValue() == this) {
        // The tag comparison leaves out subclasses and marked prototypes, whose own definition
        // methods and bookkeeping this direct store would bypass.
        ObjectStructure::FindResult found = findOwn(state, m_structure, name);
        if (found.found()) {
            StructureAttributes attributes = found.entry->attributes;
            if (!attributes.isNativeAccessor() && !attributes.isAccessorPair() && attributes.isWritable()) {
                m_values[found.index].set(value);
                return true;
            }
        }
    }
    ObjectGetResult own = getOwnProperty(state, name);
    if (!own.hasValue()) {
        // At the end of the chain there is no prototype to pass the write to, and control falls
        // through to the definition on the receiver.
        Value prototype = getPrototype(state);
        if (prototype.isObject())
            return static_cast<Object*>(prototype.asPointerValue())->set(state, name, value, receiver);
    } else if (own.isAccessorProperty()) {
        Value setter = own.accessorPair()->setterValue();
        if (setter.isUndefined())
            return false;
        // The call takes a pointer to arguments that the callee may change, so the setter gets a
        // copy and the caller's value stays as it is.
        Value argument = value;
        call(state, setter, receiver, 1, &argument);
        return true;
    } else if (!own.isWritable()) {
        return false;
    }

    if (!receiver.isObject())
        return false;

    if (own.hasValue() && own.isNativeAccessor()
        && (own.nativeAccessorData()->attributes & NativeAccessorPropertyData::actsLikeScriptAccessor)) {
        // A native property that acts like a script accessor runs its setter with the receiver and
        // defines nothing there. This path does not pass through defineOwnProperty, so it has to
        // note an index on a prototype by itself.
        VMInstance* vm = state.context()->vmInstance();
        if (isEverSetAsPrototypeObject() && !vm->didSomePrototypeObjectDefineIndexedProperty()
            && name.looksLikeArrayIndex())
            vm->somePrototypeObjectDefineIndexedProperty(state);
        ObjectStructure::FindResult found = findOwn(state, m_structure, name);
        return own.nativeAccessorData()->setter(state, this, receiver, m_values[found.index], value);
    }

    auto* receiverObject = static_cast<Object*>(receiver.asPointerValue());
    // The property is this object's own and writable. A definition that carries just a value
    // leaves its attributes as they were.
    if (own.hasValue() && receiverObject == this)
        return defineOwnProperty(state, name, ObjectPropertyDescriptor(value, 0));

    ObjectGetResult existing = receiverObject->getOwnProperty(state, name);
    // The property found along the chain says nothing about the receiver's own one: an accessor or
    // a read-only property there refuses the write, even if the one found was writable.
    if (existing.hasValue()) {
        if (!existing.isDataProperty() || !existing.isWritable())
            return false;
        return receiverObject->defineOwnProperty(state, name, ObjectPropertyDescriptor(value, 0));
    }
    return receiverObject->defineOwnProperty(state, name,
        ObjectPropertyDescriptor(value,
            ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::EnumerablePresent
                | ObjectPropertyDescriptor::ConfigurablePresent));
}

bool Object::defineOwnProperty(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    return defineOwnPropertyDefault(state, name, descriptor);
}

// Serves classes whose objects may themselves be prototypes: the VM learns of an indexed property
// before it is defined. The name is tested only while the VM has not yet been told.
bool Object::defineOwnPropertyOnPossiblePrototype(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    if (isEverSetAsPrototypeObject()) {
        VMInstance* vm = state.context()->vmInstance();
        if (!vm->didSomePrototypeObjectDefineIndexedProperty() && name.looksLikeArrayIndex())
            vm->somePrototypeObjectDefineIndexedProperty(state);
    }
    return defineOwnPropertyDefault(state, name, descriptor);
}

// Adds the property, or merges the descriptor into the one already there. The checks that refuse a
// definition come before the first store, so a refused one leaves the property's attributes and
// value as they were.
bool Object::defineOwnPropertyDefault(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    const ObjectPropertyDescriptor& d = descriptor;
    StructureKey key = name.toStructureKey(state);
    ObjectStructure::FindResult found = findOwn(state, m_structure, name);

    if (!found.found()) {
        if (!isExtensible(state))
            return false;
        ObjectStructure::noteObjectChange(m_structure);
        // The structure grows first, because appendValue takes the slot number from the new count.
        // A descriptor without a value stores undefined.
        m_structure = m_structure->addProperty(key, d.toObjectStructurePropertyDescriptor());
        if (d.isAccessorDescriptor())
            appendValue(Value(ObjectAccessorPair::create(d.getterWord(), d.setterWord())));
        else
            appendValue(d.isValuePresent() ? d.value() : Value());
        return true;
    }

    // A new value alone for a writable data property (what an assignment
    // asks) changes nothing else: the merge below would end in this store.
    if (d.hasDataBit() && d.flags() == ObjectPropertyDescriptor::ValuePresent) {
        StructureAttributes attributes = found.entry->attributes;
        if (!attributes.isNativeAccessor() && !attributes.isAccessorPair() && attributes.isWritable()) {
            m_values[found.index].set(d.value());
            return true;
        }
    }

    size_t index = found.index;
    StructureAttributes current = found.entry->attributes;
    bool configurable = current.isConfigurable();
    bool currentIsNative = current.isNativeAccessor();
    bool currentIsAccessor = current.isAccessorPair();

    // A property that is not configurable cannot be made so again, nor change whether it is
    // enumerable. Stating the attributes it already has passes.
    if (!configurable) {
        if (d.isConfigurablePresent() && d.isConfigurable())
            return false;
        if (d.isEnumerablePresent() && d.isEnumerable() != current.isEnumerable())
            return false;
    }

    ObjectAccessorPair* currentPair = nullptr;
    Value currentValue;
    if (currentIsAccessor)
        currentPair = reinterpret_cast<ObjectAccessorPair*>(m_values[index].word());
    else if (currentIsNative) {
        // The slot of a native property belongs to its getter and setter, so the current value is
        // read through the getter. It serves the comparison for read-only properties and the merge
        // below.
        currentValue = get(state, name, Value(this)).value(state, Value(this));
        // The getter may have changed the property (a lazy one that settles
        // into plain data): the definition starts again from what is there.
        ObjectStructure::FindResult now = findOwn(state, m_structure, name);
        // Both position and attribute word must still be those found above. Otherwise the stores
        // below could hit another property's slot or bring back the native attributes that the
        // getter has just replaced.
        if (!now.found() || now.index != index || now.entry->attributes.word() != current.word())
            return defineOwnPropertyDefault(state, name, descriptor);
    } else {
        currentValue = valueAt(index);
    }

    // The merged result, starting from the current property.
    bool resultIsAccessor = currentIsAccessor;
    bool writable = current.isWritable();
    bool enumerable = current.isEnumerable();
    bool resultConfigurable = configurable;
    Value value = currentValue;
    // Empty stands for a getter or setter that is not there, and this is what decides the
    // hasGetter and hasSetter bits further down.
    StoredValue getter = currentPair ? currentPair->getter() : StoredValue(Value(Value::EmptyValue));
    StoredValue setter = currentPair ? currentPair->setter() : StoredValue(Value(Value::EmptyValue));

    if (!d.isGenericDescriptor()) {
        bool wantsAccessor = d.isAccessorDescriptor();
        // Changing between data and accessor needs a configurable property. The new kind starts
        // from nothing, with both functions empty or with undefined and not writable, while
        // enumerability carries over.
        if (wantsAccessor != currentIsAccessor) {
            if (!configurable)
                return false;
            resultIsAccessor = wantsAccessor;
            resultConfigurable = true;
            if (wantsAccessor) {
                getter = StoredValue(Value(Value::EmptyValue));
                setter = StoredValue(Value(Value::EmptyValue));
            } else {
                value = Value();
                writable = false;
            }
            // After the change of kind the slot no longer belongs to the native setter, so the
            // stores below must treat it as a plain one.
            currentIsNative = false;
        } else if (!wantsAccessor) {
            // A fixed, read-only data property still accepts a definition that changes nothing.
            // SameValue decides: NaN over NaN passes, while 0 over -0 is refused.
            if (!configurable && !current.isWritable()) {
                if (d.isWritablePresent() && d.isWritable())
                    return false;
                if (d.isValuePresent() && !d.value().equalsToBySameValue(state, currentValue))
                    return false;
            }
        } else if (!configurable) {
            // A fixed accessor may be given the same functions again, but no different ones.
            Value currentSetter = currentPair->setterValue();
            Value currentGetter = currentPair->getterValue();
            if (d.hasSetter() && d.setter() != currentSetter)
                return false;
            if (d.hasGetter() && d.getter() != currentGetter)
                return false;
        }
    }

    // The checks are over here. Fields present in the descriptor take effect, and absent ones keep
    // what was worked out above.
    if (d.isWritablePresent())
        writable = d.isWritable();
    if (d.isEnumerablePresent())
        enumerable = d.isEnumerable();
    if (d.isConfigurablePresent())
        resultConfigurable = d.isConfigurable();
    if (d.isValuePresent())
        value = d.value();
    if (d.hasGetter())
        getter = d.getterWord();
    if (d.hasSetter())
        setter = d.setterWord();

    // The structure is replaced just when the attribute word would differ, since a replacement can
    // cost a new structure. A difference in writable counts for data properties alone, as
    // accessors have no such attribute.
    bool attributesChanged = resultIsAccessor != currentIsAccessor || enumerable != current.isEnumerable()
        || resultConfigurable != configurable || (!resultIsAccessor && writable != current.isWritable())
        || (current.isNativeAccessor() && !currentIsNative);
    if (resultIsAccessor && currentIsAccessor) {
        // The has-getter and has-setter bits belong to the attribute word too.
        bool hadGetter = current.word() & StructureAttributes::hasGetter;
        // Adding a setter to a property that has just a getter changes neither enumerable nor
        // configurable, yet hadSetter is false and hasSetter true, so the structure must be
        // replaced.
        bool hadSetter = current.word() & StructureAttributes::hasSetter;
        bool hasGetter = !getter.toValue().isEmpty();
        bool hasSetter = !setter.toValue().isEmpty();
        attributesChanged = attributesChanged || hadGetter != hasGetter || hadSetter != hasSetter;
    }

    if (attributesChanged) {
        StructureAttributes replacement;
        // The property stays native, and its attributes live in the native record. A new record
        // takes the merged bits with the same getter and setter, and the old record is left
        // unchanged.
        if (currentIsNative && !resultIsAccessor) {
            NativeAccessorPropertyData* old = current.nativeAccessorData();
            uint32_t bits = (old->attributes & NativeAccessorPropertyData::actsLikeScriptAccessor)
                | (writable ? NativeAccessorPropertyData::writable : 0)
                | (enumerable ? NativeAccessorPropertyData::enumerable : 0)
                | (resultConfigurable ? NativeAccessorPropertyData::configurable : 0);
            replacement = StructureAttributes(NativeAccessorPropertyData::create(bits, old->getter, old->setter));
        } else if (resultIsAccessor) {
            uintptr_t word = StructureAttributes::isInline | StructureAttributes::accessorPair
                | (enumerable ? StructureAttributes::enumerable : 0)
                | (resultConfigurable ? StructureAttributes::configurable : 0)
                | (getter.toValue().isEmpty() ? 0 : StructureAttributes::hasGetter)
                | (setter.toValue().isEmpty() ? 0 : StructureAttributes::hasSetter);
            replacement = StructureAttributes(word);
        } else {
            uintptr_t word = StructureAttributes::isInline | (writable ? StructureAttributes::writable : 0)
                | (enumerable ? StructureAttributes::enumerable : 0)
                | (resultConfigurable ? StructureAttributes::configurable : 0);
            replacement = StructureAttributes(word);
        }
        ObjectStructure::noteObjectChange(m_structure);
        m_structure = m_structure->replacePropertyAttributes(index, replacement);
        if (resultIsAccessor) {
            // A new pair is stored instead of changing the present one, so code that still holds
            // the old pair keeps its getter and setter.
            m_values[index] = StoredValue(Value(ObjectAccessorPair::create(getter, setter)));
            return true;
        }
        // Filling a native slot is the setter's task. It runs even when just an attribute changed,
        // then with the value read through the getter above.
        if (currentIsNative)
            return replacement.nativeAccessorData()->setter(state, this, Value(this), m_values[index], value);
        m_values[index] = StoredValue(value);
        return true;
    }

    if (resultIsAccessor) {
        m_values[index] = StoredValue(Value(ObjectAccessorPair::create(getter, setter)));
        return true;
    }
    // No attribute differs at this point, so a descriptor without a value leaves nothing to store.
    if (!d.isValuePresent())
        return true;
    if (currentIsNative)
        return current.nativeAccessorData()->setter(state, this, Value(this), m_values[index], d.value());
    m_values[index].set(d.value());
    return true;
}

// Adds a property without looking for the name or asking whether the object is extensible. The
// caller must know that the name is not there yet and that adding it is allowed.
void Object::directDefineOwnProperty(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    ObjectStructure::noteObjectChange(m_structure);
    m_structure = m_structure->addProperty(name.toStructureKey(state), descriptor.toObjectStructurePropertyDescriptor());
    if (descriptor.isAccessorDescriptor())
        appendValue(Value(ObjectAccessorPair::create(descriptor.getterWord(), descriptor.setterWord())));
    else
        appendValue(descriptor.isValuePresent() ? descriptor.value() : Value());
}

// Replaces attributes and value without asking whether the property is configurable or writable.
// The property must exist, which the assertion enforces, and a native setter is not run: the new
// value goes straight into the slot.
void Object::directReplaceOwnProperty(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    ObjectStructure::FindResult found = m_structure->findProperty(name.toStructureKey(state));
    KESTRONE_RELEASE_ASSERT(found.found());
    size_t index = found.index;
    ObjectStructure::noteObjectChange(m_structure);
    m_structure = m_structure->replacePropertyAttributes(index, descriptor.toObjectStructurePropertyDescriptor());
    if (descriptor.isAccessorDescriptor())
        m_values[index] = StoredValue(Value(ObjectAccessorPair::create(descriptor.getterWord(), descriptor.setterWord())));
    else
        m_values[index] = StoredValue(descriptor.value());
}

// Refuses a name that exists already and a closed object. `data` itself becomes the attribute
// word, and the slot, starting with `initialSlotValue`, is storage that the native getter and
// setter are handed.
bool Object::defineNativeAccessorProperty(ExecutionState& state, const ObjectPropertyName& name,
    NativeAccessorPropertyData* data, const Value& initialSlotValue)
{
    if (hasOwnProperty(state, name) || !isExtensible(state))
        return false;
    ObjectStructure::noteObjectChange(m_structure);
    m_structure = m_structure->addProperty(name.toStructureKey(state), StructureAttributes(data));
    appendValue(initialSlotValue);
    // The value of such a property cannot be taken from its slot by position, so lookups that go
    // by structure alone must stop at this object.
    if (data->attributes & NativeAccessorPropertyData::actsLikeScriptAccessor)
        ensureRareData()->setFlag(ObjectRareData::AllowsDirectStructureLookup, false);
    return true;
}

// Turns a native data property into a plain one that holds `value`, keeping its three attributes
// and running no native setter. False means there was nothing to settle: the name is absent,
// already plain, or acts like a script accessor.
bool Object::settleNativeDataProperty(ExecutionState& state, const ObjectPropertyName& name, const Value& value)
{
    ObjectStructure::FindResult found = findOwn(state, m_structure, name);
    if (!found.found() || found.index >= m_structure->propertyCount() || !found.entry->attributes.isNativeAccessor())
        return false;
    uint32_t bits = found.entry->attributes.nativeAccessorData()->attributes;
    if (bits & NativeAccessorPropertyData::actsLikeScriptAccessor)
        return false;
    size_t index = found.index;
    uintptr_t word = StructureAttributes::isInline
        | (bits & NativeAccessorPropertyData::writable ? StructureAttributes::writable : 0)
        | (bits & NativeAccessorPropertyData::enumerable ? StructureAttributes::enumerable : 0)
        | (bits & NativeAccessorPropertyData::configurable ? StructureAttributes::configurable : 0);
    ObjectStructure::noteObjectChange(m_structure);
    m_structure = m_structure->replacePropertyAttributes(index, StructureAttributes(word));
    m_values[index] = StoredValue(value);
    return true;
}

bool Object::deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    ObjectGetResult result = getOwnProperty(state, name);
    if (!result.hasValue())
        return true;
    if (!result.isConfigurable())
        return false;
    // The first answer carries no position, so the name is looked up again. A subclass may also
    // report a property that its structure does not hold; that one gives true here and nothing is
    // removed.
    ObjectStructure::FindResult found = findOwn(state, m_structure, name);
    if (!found.found())
        return true;
    // The count is taken before the removal, because removeValueAt needs the length the vector
    // still has.
    size_t oldCount = m_structure->propertyCount();
    size_t index = found.index;
    ObjectStructure::noteObjectChange(m_structure);
    m_structure = m_structure->removeProperty(index);
    removeValueAt(index, oldCount);
    return true;
}

// Passes the entries as they were at the start to the callback, in structure order, until it
// returns false. Properties the callback adds are not visited, and one it deletes is still
// reported.
void Object::enumeration(ExecutionState& state, EnumerationCallback callback, void* data, bool skipSymbolKeys)
{
    size_t count = m_structure->propertyCount();
    const StructureEntry* list = m_structure->propertyList();
    // A private structure may change under the callback: walk a copy.
    StructureEntry stackCopy[31];
    if (!m_structure->isTransitionStructure() && count) {
        StructureEntry* copy = stackCopy;
        // With entries of 16 bytes, 31 of them take 496 bytes and stay in stackCopy, while 32 take
        // 512 and go to collected memory.
        if (count * sizeof(StructureEntry) > 511) {
            copy = static_cast<StructureEntry*>(GC_MALLOC(count * sizeof(StructureEntry)));
            KESTRONE_RELEASE_ASSERT(copy);
        }
        memcpy(static_cast<void*>(copy), list, count * sizeof(StructureEntry));
        list = copy;
    }
    for (size_t i = 0; i < count; i++) {
        if (skipSymbolKeys && list[i].key.isSymbol())
            continue;
        if (!callback(state, this, ObjectPropertyName(list[i].key), list[i].attributes, data))
            return;
    }
}

namespace {

// Holds off collections for the length of a scope. The collector counts these calls, so scopes may
// be nested.
struct DisableCollection {
    DisableCollection() { GC_disable(); }
    ~DisableCollection() { GC_enable(); }
};

// Keys sorted into the three groups that the result lists one after another. The indices sit in
// ordinary vector memory, which the collector does not scan.
struct KeyGroups {
    std::vector<std::pair<uint32_t, Value>> indices;
    ValueVector strings;
    ValueVector symbols;
};

// A canonical array index (at most 4294967294) or UINT32_MAX.
uint32_t canonicalArrayIndex(String* string)
{
    if (!isCanonicalIndexString(string))
        return UINT32_MAX;
    return string->tryToUseAsArrayIndex();
}

} // namespace

ValueVector Object::ownPropertyKeys(ExecutionState& state)
{
    // A string made for an index name may be referred to from these vectors alone, so a collection
    // before the result is built could reclaim it.
    DisableCollection disabled;
    KeyGroups groups;
    groups.strings.reserve(32);
    groups.symbols.reserve(4);
    enumeration(state,
        [](ExecutionState& state, Object*, const ObjectPropertyName& name, StructureAttributes, void* data) {
            auto* groups = static_cast<KeyGroups*>(data);
            if (name.isIndex()) {
                groups->indices.push_back({ name.index(), name.toPropertyKeyValue(state) });
            } else if (name.isSymbol()) {
                groups->symbols.push_back(Value(name.symbol()));
            } else {
                // A string that spells an array index, such as "10", is ordered as a number. "01"
                // is not canonical and stays among the strings.
                uint32_t index = canonicalArrayIndex(name.string());
                if (index != UINT32_MAX)
                    groups->indices.push_back({ index, Value(name.string()) });
                else
                    groups->strings.push_back(Value(name.string()));
            }
            return true;
        },
        &groups);
    // For properties added as b, 10, a, 2 the result is 2, 10, b, a: indices by number and not as
    // text, then strings and symbols, each in structure order.
    std::stable_sort(groups.indices.begin(), groups.indices.end(),
        [](const std::pair<uint32_t, Value>& a, const std::pair<uint32_t, Value>& b) { return a.first < b.first; });
    ValueVector result;
    result.reserve(groups.indices.size() + groups.strings.size() + groups.symbols.size());
    for (auto& index : groups.indices)
        result.push_back(index.second);
    result.insert(result.end(), groups.strings.begin(), groups.strings.end());
    result.insert(result.end(), groups.symbols.begin(), groups.symbols.end());
    return result;
}

// Errors ------------------------------------------------------------------------

void Object::defineOwnPropertyThrowsException(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    if (!defineOwnProperty(state, name, descriptor))
        throwCannotDefineError(state, name);
}

void Object::setThrowsException(ExecutionState& state, const ObjectPropertyName& name, const Value& value, const Value& receiver)
{
    if (!set(state, name, value, receiver))
        throwCannotWriteError(state, name);
}

// The write is attempted in both modes; just the report of its failure depends on strict mode.
void Object::setThrowsExceptionWhenStrictMode(
    ExecutionState& state, const ObjectPropertyName& name, const Value& value, const Value& receiver)
{
    if (!set(state, name, value, receiver) && state.inStrictMode())
        throwCannotWriteError(state, name);
}

void Object::deleteOwnPropertyThrowsException(ExecutionState& state, const ObjectPropertyName& name)
{
    if (!deleteOwnProperty(state, name))
        throwCannotDeleteError(state, name);
}

void Object::throwCannotDefineError(ExecutionState& state, const ObjectPropertyName& name)
{
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, name.toMessageString(state), false, String::emptyString(), "Cannot redefine non-configurable property '%s'");
}

void Object::throwCannotWriteError(ExecutionState& state, const ObjectPropertyName& name)
{
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, name.toMessageString(state), false, String::emptyString(), "Cannot modify non-writable property '%s'");
}

void Object::throwCannotDeleteError(ExecutionState& state, const ObjectPropertyName& name)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, name.toMessageString(state), false,
        String::emptyString(), "Cannot delete property '%s': property is not configurable");
}

// Structure walks and inline-cache helpers ---------------------------------------------

Object::FindInStructuresResult Object::findPropertyInStructures(
    Object* start, ExecutionState& state, const ObjectPropertyName& name, Object* stop)
{
    // Walks the raw prototypes without running script, up to but not including `stop`. A false
    // first field means the walk met an object that forbids direct lookup, so its answer cannot be
    // used. A level without symbol keys is passed over unsearched, so `name` has to be a symbol.
    Object* object = start;
    while (object && object != stop) {
        if (!object->allowsDirectStructureLookup())
            return { false, nullptr, ObjectStructure::notFound };
        if (object->structure()->hasSymbolKey()) {
            ObjectStructure::FindResult found = object->structure()->findProperty(name.toStructureKey(state));
            if (found.found())
                return { true, object, found.index };
        }
        object = object->rawPrototype();
    }
    // Nothing was found although the walk was complete; the object given is `stop`, or null at the
    // end of the chain.
    return { true, object, ObjectStructure::notFound };
}

// The slot must hold an accessor pair: its word is taken as the pair's address without a check. A
// getter that is missing or cannot be called reads as undefined.
Value Object::getterValueAtSlot(ExecutionState& state, size_t slotIndex, const Value& receiver)
{
    auto* pair = reinterpret_cast<ObjectAccessorPair*>(m_values[slotIndex].word());
    Value getter = pair->getterValue();
    if (!getter.isPointerValue() || !getter.asPointerValue()->isCallable())
        return Value();
    return call(state, getter, receiver, 0, nullptr);
}

// Makes the same demand on the slot as getterValueAtSlot. Without a callable setter it returns
// false and leaves the error to the caller; what the setter itself returns is ignored.
bool Object::callSetterAtSlot(ExecutionState& state, size_t slotIndex, const Value& value, const Value& receiver)
{
    auto* pair = reinterpret_cast<ObjectAccessorPair*>(m_values[slotIndex].word());
    Value setter = pair->setterValue();
    if (!setter.isPointerValue() || !setter.asPointerValue()->isCallable())
        return false;
    Value argument = value;
    call(state, setter, receiver, 1, &argument);
    return true;
}

// Calls ---------------------------------------------------------------------------

Value Object::call(ExecutionState& state, const Value& callee, const Value& thisValue, size_t argc, Value* argv)
{
    // This stops primitives that are not pointers. An ordinary object passes and throws the same
    // error from its own call method.
    if (!callee.isPointerValue())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Callee is not a function object");
    return callee.asPointerValue()->call(state, thisValue, argc, argv);
}

bool Object::ordinaryHasInstance(ExecutionState& state, const Value& constructor, const Value& value)
{
    if (!constructor.isPointerValue())
        return false;
    // A script function (the common right side of instanceof) is callable and
    // not bound: asked first, it spares the other two questions.
    bool scriptFunction = constructor.asPointerValue()->isScriptFunctionObject();
    if (!scriptFunction && !constructor.asPointerValue()->isCallable())
        return false;
    auto* callable = static_cast<Object*>(constructor.asPointerValue());
    // A bound function is not compared by a prototype of its own: the whole instanceof question
    // starts again with its target.
    if (!scriptFunction && callable->isBoundFunctionObject())
        return value.instanceOf(state, Value(static_cast<BoundFunctionObject*>(callable)->target()));
    // This comes before the prototype is read, so `1 instanceof F` gives false without running a
    // getter or complaining about a prototype that is not an object.
    if (!value.isObject())
        return false;
    Value prototype = scriptFunction
        ? static_cast<ScriptFunctionObject*>(callable)->prototypeProperty(state)
        : callable->get(state, ObjectPropertyName(state.context()->staticStrings().prototype))
              .value(state, constructor);
    if (!prototype.isObject())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "",
            "Function has non-object prototype in instanceof check");
    // The comparison begins with the prototype of the value and not the value itself, so
    // F.prototype does not count as an instance of F merely by being that object.
    Object* walk = static_cast<Object*>(value.asPointerValue());
    while (true) {
        Value next = walk->getPrototype(state);
        if (!next.isObject())
            return false;
        if (next == prototype)
            return true;
        walk = static_cast<Object*>(next.asPointerValue());
    }
}

// The base versions of call and construct end in a TypeError, so a class whose objects can be
// called or constructed has to supply its own.
Value Object::call(ExecutionState& state, const Value&, size_t, Value*)
{
    return callDefault(state);
}

Value Object::construct(ExecutionState& state, size_t, Value*, Object*)
{
    return constructDefault(state);
}

void Object::constructWithReceiver(ExecutionState& state, size_t, Value*, Object*, Object*)
{
    constructWithExtraArgumentDefault(state);
}

Value Object::callDefault(ExecutionState& state)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Callee is not a function object");
}

Value Object::constructDefault(ExecutionState& state)
{
    // Function objects name themselves here once they exist; every other
    // object is simply not a constructor.
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Callee is not a constructor");
}

void Object::constructWithExtraArgumentDefault(ExecutionState& state)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Callee is not a constructor");
}

// Finalizers ---------------------------------------------------------------------

namespace {

void runObjectFinalizers(void* object, void*)
{
    auto* self = static_cast<Object*>(object);
    ObjectExtendedExtraData* extended = self->extendedExtraData();
    if (!extended)
        return;
    for (size_t i = 0; i < extended->finalizerCount; i++) {
        // The entry is copied before its callback runs, so the call does not depend on the list
        // staying as it is. Entries emptied by removeFinalizer have no callback and are skipped.
        ObjectFinalizerEntry entry = extended->finalizers[i];
        if (entry.callback)
            entry.callback(self, entry.data);
    }
    GC_FREE(extended->finalizers);
    extended->finalizers = nullptr;
    extended->finalizerCount = 0;
}

} // namespace

// The collector is given one function per object, runObjectFinalizers, on the first call here. The
// callbacks themselves are kept in the extended record, where that function finds them.
void Object::addFinalizer(FinalizerFunction function, void* data)
{
    ObjectRareData* rare = ensureRareData();
    ObjectExtendedExtraData* extended = rare->ensureExtendedExtraData();
    if (!rare->hasFlag(ObjectRareData::HasFinalizerRegistered)) {
        rare->setFlag(ObjectRareData::HasFinalizerRegistered, true);
        // The no-order form also finalizes objects that refer to each other in a cycle. In return,
        // a callback cannot count on objects it reaches from here not having been finalized
        // already.
        GC_register_finalizer_no_order(this, runObjectFinalizers, nullptr, nullptr, nullptr);
    }
    // The place of a removed entry is used before the list grows, so a newer finalizer can come
    // ahead of older ones in the running order.
    if (extended->removedFinalizerCount) {
        for (size_t i = 0; i < extended->finalizerCount; i++) {
            if (!extended->finalizers[i].callback) {
                extended->finalizers[i] = { function, data };
                extended->removedFinalizerCount--;
                return;
            }
        }
    }
    size_t count = extended->finalizerCount;
    // Atomic memory is not scanned by the collector, so an entry does not keep its `data` alive.
    // If that is collected memory, something else must refer to it.
    auto* grown = static_cast<ObjectFinalizerEntry*>(GC_MALLOC_ATOMIC((count + 1) * sizeof(ObjectFinalizerEntry)));
    KESTRONE_RELEASE_ASSERT(grown);
    if (count)
        memcpy(grown, extended->finalizers, count * sizeof(ObjectFinalizerEntry));
    grown[count] = { function, data };
    GC_FREE(extended->finalizers);
    extended->finalizers = grown;
    extended->finalizerCount = count + 1;
}

// Removes the first entry where function and data both match, and returns false when there is
// none. A pair that was added twice needs two calls.
bool Object::removeFinalizer(FinalizerFunction function, void* data)
{
    ObjectExtendedExtraData* extended = extendedExtraData();
    if (!extended)
        return false;
    size_t count = extended->finalizerCount;
    size_t i = 0;
    for (; i < count; i++) {
        if (extended->finalizers[i].callback == function && extended->finalizers[i].data == data)
            break;
    }
    if (i == count)
        return false;
    extended->finalizers[i] = { nullptr, nullptr };
    extended->removedFinalizerCount++;
    // With 8 entries the limit is 8 / 2 + 1 = 5, so the sixth removal packs the list down to the 2
    // that are left. With 4 the limit is 3, and the fourth removal leaves a null list. A single
    // entry never exceeds its limit of 1: its empty place waits for addFinalizer to fill it.
    if (extended->removedFinalizerCount > count / 2 + 1) {
        size_t remaining = count - extended->removedFinalizerCount;
        ObjectFinalizerEntry* compacted = nullptr;
        if (remaining) {
            compacted = static_cast<ObjectFinalizerEntry*>(GC_MALLOC_ATOMIC(remaining * sizeof(ObjectFinalizerEntry)));
            KESTRONE_RELEASE_ASSERT(compacted);
            size_t out = 0;
            for (size_t j = 0; j < count; j++) {
                if (extended->finalizers[j].callback)
                    compacted[out++] = extended->finalizers[j];
            }
        }
        GC_FREE(extended->finalizers);
        extended->finalizers = compacted;
        extended->finalizerCount = remaining;
        extended->removedFinalizerCount = 0;
    }
    return true;
}

} // namespace Kestrone
