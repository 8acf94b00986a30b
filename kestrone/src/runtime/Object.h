// The base of every JavaScript object: four words {virtual table, structure,
// prototype or side record, property values}, in a collector kind of their own
// (heap/ObjectMarking). The structure maps keys to value indexes and
// attributes; the values array holds one StoredValue per entry, its capacity
// the collector's block size. A plain object made by a constructor keeps its
// first values in its own block, after the four words (createWithInlineValues).
// The side record ObjectRareData is made on demand and then holds the prototype.
#pragma once

#include "runtime/Global.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/ObjectStructure.h"
#include "kestrone/PointerValue.h"
#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>
#include <gc.h>
#include <string>
#include <vector>

namespace Kestrone {

class Context;
class ExecutionState;
class Object;
class SortLessThan;

typedef std::vector<Value, GCAllocator<Value>> ValueVector;

struct ObjectFinalizerEntry {
    FinalizerFunction callback;
    void* data;
};

// Created with the side record on first need: the embedder's extra data moved
// here, the finalizer list, the private members and the recorded constructor.
struct ObjectExtendedExtraData {
    void* extraData;
    size_t removedFinalizerCount;
    ObjectFinalizerEntry* finalizers; // pointer-free array
    size_t finalizerCount;
    void* privateMembers;
    Object* prototypeConstructor;
};

class ObjectRareData : public PointerValue {
public:
    enum Flag : uint16_t {
        IsExtensible = 0x01,
        IsEverSetAsPrototype = 0x02,
        IsArrayLengthWritable = 0x04,
        IsSpreadArray = 0x08,
        HasFinalizerRegistered = 0x10,
        AllowsDirectStructureLookup = 0x20,
        HasExtendedExtraData = 0x40,
    };

    explicit ObjectRareData(Object* prototype);
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void*) {}

    bool hasFlag(Flag flag) const { return m_flags & flag; }
    void setFlag(Flag flag, bool on)
    {
        if (on)
            m_flags |= flag;
        else
            m_flags &= ~flag;
    }
    Object* prototype() const { return m_prototype; }
    void setPrototype(Object* prototype) { m_prototype = prototype; }
    void* internalSlot() const { return m_internalSlot; }
    void setInternalSlot(void* slot) { m_internalSlot = slot; }
    ObjectExtendedExtraData* extendedExtraData() const
    {
        return hasFlag(HasExtendedExtraData) ? static_cast<ObjectExtendedExtraData*>(m_extraData) : nullptr;
    }
    ObjectExtendedExtraData* ensureExtendedExtraData();
    // Inline: every host binding's receiver and argument checks read it.
    void* extraData() const
    {
        if (ObjectExtendedExtraData* extended = extendedExtraData())
            return extended->extraData;
        return m_extraData;
    }
    void setExtraData(void* data);
    uint16_t flags() const { return m_flags; }

    // The class tag of side records, for Global's tag table.
    static const void* classTag();

private:
    uint64_t m_flags;
    void* m_extraData;
    Object* m_prototype;
    void* m_internalSlot;
};

class Object : public PointerValue {
public:
    typedef bool (*EnumerationCallback)(ExecutionState& state, Object* object, const ObjectPropertyName& name,
        StructureAttributes attributes, void* data);

    // The realm's Object.prototype as prototype.
    explicit Object(ExecutionState& state);
    // A given prototype (null for none).
    Object(ExecutionState& state, Object* prototype);
    // A values array with room for `valueCount` values, for a prebuilt structure.
    Object(ExecutionState& state, Object* prototype, size_t valueCount);
    // `count` properties with the same attributes in one step, in a private
    // structure (JSON.parse builds its objects this way).
    typedef std::pair<ObjectPropertyName, Value> (*PropertyProducer)(ExecutionState& state, void* data);
    Object(ExecutionState& state, size_t count, PropertyProducer producer, void* data, bool writable, bool enumerable,
        bool configurable);

    ~Object() override;

    // The realm's Object.prototype: an immutable-prototype object with a null
    // prototype and a private structure.
    static Object* createImmutablePrototypeObject(ExecutionState& state);

    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* pointer);

    // Heap-value virtuals.
    void addFinalizer(FinalizerFunction function, void* data) override;
    bool removeFinalizer(FinalizerFunction function, void* data) override;
    Value call(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv) override;
    Value construct(ExecutionState& state, size_t argc, Value* argv, Object* newTarget) override;
    void constructWithReceiver(
        ExecutionState& state, size_t argc, Value* argv, Object* newTarget, Object* receiver) override;

    // Object virtuals, in table order.
    virtual bool isOrdinary() const { return true; }
    virtual bool isExtensible(ExecutionState& state);
    virtual bool hasNonStructureOwnKeys() const { return false; }
    virtual bool preventExtensions(ExecutionState& state);
    virtual Value getPrototype(ExecutionState& state);
    virtual Object* getPrototypeObject(ExecutionState& state);
    virtual bool setPrototype(ExecutionState& state, const Value& prototype);
    virtual ObjectGetResult getOwnProperty(ExecutionState& state, const ObjectPropertyName& name);
    virtual bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor);
    virtual bool deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name);
    virtual void enumeration(ExecutionState& state, EnumerationCallback callback, void* data, bool skipSymbolKeys = false);
    virtual bool hasOwnProperty(ExecutionState& state, const ObjectPropertyName& name);
    virtual Value getOwnPropertyDescriptor(ExecutionState& state, const ObjectPropertyName& name);
    virtual ObjectHasPropertyResult hasProperty(ExecutionState& state, const ObjectPropertyName& name);
    virtual ObjectHasPropertyResult hasIndexedProperty(ExecutionState& state, const Value& key);
    virtual ValueVector ownPropertyKeys(ExecutionState& state);
    virtual bool canUseEnumerationForOwnProperties() const { return true; }
    virtual ObjectGetResult get(ExecutionState& state, const ObjectPropertyName& name, const Value& receiver);
    virtual bool set(ExecutionState& state, const ObjectPropertyName& name, const Value& value, const Value& receiver);
    virtual ObjectGetResult getIndexedProperty(ExecutionState& state, const Value& key, const Value& receiver);
    virtual Value getIndexedPropertyValue(ExecutionState& state, const Value& key, const Value& receiver);
    virtual bool setIndexedProperty(ExecutionState& state, const Value& key, const Value& value, const Value& receiver);
    virtual bool isInlineCacheable();
    virtual bool allowsDirectStructureLookup();
    virtual bool isEverSetAsPrototypeObject() const;
    virtual Context* getFunctionRealm(ExecutionState& state);
    virtual void markAsPrototypeObject(ExecutionState& state);
    // Whether own keys exist beyond the structure that only `enumeration` reports.
    virtual bool needsEnumerationOperation() const { return false; }
    // Whether Object.keys, values and entries take the enumerable flags that
    // enumeration() reports instead of asking [[GetOwnProperty]] (objects
    // whose embedder lists its keys with flags of their own).
    virtual bool enumerationDecidesEnumerableKeys() const { return false; }
    // Sorts the first `length` index positions in place: the present values
    // in `lessThan` order from index 0, the vacated positions deleted.
    virtual void sort(ExecutionState& state, uint64_t length, const SortLessThan& lessThan);
    // Writes the values of the first `length` positions (holes read through
    // the prototype chain), sorted, into the fresh array `result`.
    virtual void toSorted(ExecutionState& state, Object* result, uint64_t length, const SortLessThan& lessThan);

    // Shortcuts over get and set with the object itself as receiver.
    ObjectGetResult get(ExecutionState& state, const ObjectPropertyName& name) { return get(state, name, Value(this)); }
    bool set(ExecutionState& state, const ObjectPropertyName& name, const Value& value)
    {
        return set(state, name, value, Value(this));
    }

    // Ordinary [[DefineOwnProperty]] (ValidateAndApplyPropertyDescriptor).
    bool defineOwnPropertyDefault(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor);
    // Tells the VM about an index-like key first when the object serves as a prototype.
    bool defineOwnPropertyOnPossiblePrototype(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor);
    // Unchecked definitions for builtin installers.
    void directDefineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor);
    void directReplaceOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor);
    bool defineNativeAccessorProperty(ExecutionState& state, const ObjectPropertyName& name,
        NativeAccessorPropertyData* data, const Value& initialSlotValue);
    // Makes an own native accessor that presents itself as data the plain
    // data property it shows, with its attributes and its place among the
    // keys, holding `value`; false (nothing changed) for any other property.
    bool settleNativeDataProperty(ExecutionState& state, const ObjectPropertyName& name, const Value& value);
    // The throwing forms.
    void defineOwnPropertyThrowsException(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor);
    void setThrowsException(ExecutionState& state, const ObjectPropertyName& name, const Value& value, const Value& receiver);
    void setThrowsExceptionWhenStrictMode(
        ExecutionState& state, const ObjectPropertyName& name, const Value& value, const Value& receiver);
    void deleteOwnPropertyThrowsException(ExecutionState& state, const ObjectPropertyName& name);
    [[noreturn]] static void throwCannotDefineError(ExecutionState& state, const ObjectPropertyName& name);
    [[noreturn]] static void throwCannotWriteError(ExecutionState& state, const ObjectPropertyName& name);
    [[noreturn]] static void throwCannotDeleteError(ExecutionState& state, const ObjectPropertyName& name);

    struct FindInStructuresResult {
        bool decided;
        Object* holder;
        size_t slotIndex;
    };
    // A lookup that runs no user code, for symbol keys along a prototype chain.
    static FindInStructuresResult findPropertyInStructures(
        Object* start, ExecutionState& state, const ObjectPropertyName& name, Object* stop);
    Value getterValueAtSlot(ExecutionState& state, size_t slotIndex, const Value& receiver);
    bool callSetterAtSlot(ExecutionState& state, size_t slotIndex, const Value& value, const Value& receiver);
    // An own data property at index `index` (at most
    // ObjectPropertyName::maximumCompactIndex) read from the structure alone,
    // as an ordinary object's own lookup finds it: false when there is none
    // or it is an accessor, and the caller takes the whole lookup.
    bool readOwnIndexedDataValue(ExecutionState& state, uint32_t index, Value& value);

    // Calls through the callee's operations.
    static Value call(ExecutionState& state, const Value& callee, const Value& thisValue, size_t argc, Value* argv);
    // OrdinaryHasInstance: whether `constructor`'s "prototype" is on the
    // prototype chain of `value` (a bound function asks its target).
    static bool ordinaryHasInstance(ExecutionState& state, const Value& constructor, const Value& value);

    // The default operations of objects that are not callable.
    Value callDefault(ExecutionState& state);
    Value constructDefault(ExecutionState& state);
    void constructWithExtraArgumentDefault(ExecutionState& state);

    // Replaces the structure by a private one of this object's own.
    void convertToNonTransitionStructure(ExecutionState& state, bool markAsPrototype = false);
    // Moves the object to `next`, its structure's transition by one added
    // property, with `value` in the new slot (a cached property addition).
    void addPropertyWithStructure(ObjectStructure* next, const Value& value)
    {
        ObjectStructure::noteObjectChange(m_structure);
        m_structure = next;
        appendValue(value);
    }
    // The same when the caller knows the new slot's index (the count of
    // `next` less one): a value that fits in an object's inline values goes
    // in place, without the call and without asking the structure (past the
    // first values, the collector's block size tells the room: constructors
    // size the block for the fields they add).
    void addPropertyWithStructure(ObjectStructure* next, size_t index, const Value& value)
    {
        addPropertyInPlace(next, index, value);
    }
    // The same in the caller's code, for the interpreter's cached addition
    // to a plain object (constructors fill their new objects this way): the
    // compiler keeps the form above as a call there.
    __attribute__((always_inline)) void addPropertyInPlace(ObjectStructure* next, size_t index, const Value& value)
    {
        ObjectStructure::noteObjectChange(m_structure);
        m_structure = next;
        if (hasInlineValues() && (index < minimumInlineCapacity || index < inlineValueCapacity()))
            m_values[index] = StoredValue(value);
        else
            appendValueAt(index, value);
    }
    // What addPropertyInPlace does for `count` additions in turn, the i-th
    // to structures[i] at slot i, to an object of createWithInlineValues
    // without properties whose room holds them all: the values go into the
    // room, the last structure is taken at once, and the chain epoch moves
    // for each chain link the object leaves on the way, as it would one
    // addition at a time.
    __attribute__((always_inline)) void addPropertiesInPlace(
        ObjectStructure* const* structures, const Value* values, size_t count)
    {
        ObjectStructure* left = m_structure;
        for (size_t index = 0; index < count; index++) {
            ObjectStructure::noteObjectChange(left);
            left = structures[index];
            m_values[index] = StoredValue(values[index]);
        }
        m_structure = left;
    }
    // Gives an object without own properties a prebuilt structure and the
    // values of its entries (object literals hand over what they collected).
    void adoptLiteralProperties(ObjectStructure* structure, StoredValue* values);

    // A plain object with room for `capacity` values inside its own block,
    // after its four words: a property read through a cache then finds the
    // value next to the structure it checked, and the first properties
    // added need no separate values array (constructors size it from the
    // objects they made before).
    static Object* createWithInlineValues(ExecutionState& state, Object* prototype, size_t capacity);
    // The fewest values such an object has room for.
    static constexpr size_t minimumInlineCapacity = 2;

    // Embedder data (inline, as the side record's read is).
    void* extraData() const
    {
        ObjectRareData* rare = rareData();
        return rare ? rare->extraData() : nullptr;
    }
    void setExtraData(void* data);

    // Raw access.
    ObjectStructure* structure() const { return m_structure; }
    void setStructure(ObjectStructure* structure)
    {
        ObjectStructure::noteObjectChange(m_structure);
        m_structure = structure;
    }
    bool hasRareData() const { return isRareData(m_prototypeOrRareData); }
    ObjectRareData* rareData() const
    {
        return hasRareData() ? static_cast<ObjectRareData*>(m_prototypeOrRareData) : nullptr;
    }
    ObjectRareData* ensureRareData();
    Object* rawPrototype() const
    {
        return hasRareData() ? rareData()->prototype() : static_cast<Object*>(m_prototypeOrRareData);
    }
    StoredValue* values() const { return m_values; }
    Value valueAt(size_t index) const { return m_values[index].toValue(); }
    void setValueAt(size_t index, const Value& value) { m_values[index].set(value); }
    size_t valueCount() const { return m_structure->propertyCount(); }
    ObjectExtendedExtraData* extendedExtraData() const { return hasRareData() ? rareData()->extendedExtraData() : nullptr; }

    static bool isRareData(const void* word)
    {
        return word && *static_cast<const void* const*>(word) == Global::classTags().objectRareData;
    }

    // The class tags of Object and of its prototype subclass (Global's table).
    static const void* classTag();

protected:
    // Used only to read the class tag: touches nothing.
    enum ClassTagOnlyTag { ClassTagOnly };
    explicit Object(ClassTagOnlyTag) {}

    // Appends a value for an entry the structure just gained (at `index`,
    // the structure's count less one, when the caller knows it).
    void appendValue(const Value& value);
    void appendValueAt(size_t index, const Value& value);
    void removeValueAt(size_t index, size_t oldCount);
    void releaseValues();
    // The values the object has room for without reallocating.
    size_t valueCapacity() const;
    StoredValue* inlineValues() const
    {
        return reinterpret_cast<StoredValue*>(const_cast<Object*>(this) + 1);
    }
    // Whether the values sit inside the object's block (a values array of
    // its own never starts there: that address belongs to this block).
    bool hasInlineValues() const { return m_values == inlineValues(); }
    // The room of the inline values, while hasInlineValues(): the rest of
    // the collector's block (its size rounded up to the granule).
    size_t inlineValueCapacity() const
    {
        return (GC_size(const_cast<Object*>(this)) - sizeof(Object)) / sizeof(StoredValue);
    }

    ObjectStructure* m_structure;
    void* m_prototypeOrRareData;
    StoredValue* m_values;

private:
    void initialize(ExecutionState& state, Object* prototype, size_t valueCount);
    friend class ObjectRareData;
};

static_assert(sizeof(Object) == 32, "an object is four words");

// Typed allocation of a five-word wrapper object (the object words and one
// wrapped primitive), all references except the operations table.
void* allocateWrapperObject(size_t size);

} // namespace Kestrone
