// The records that object operations exchange: the script accessor pair, the
// answer of a property lookup and the requested or current attributes.
#pragma once

#include "runtime/NativeAccessorPropertyData.h"
#include "runtime/ObjectStructure.h"
#include "kestrone/PointerValue.h"
#include "kestrone/Value.h"

#include <cstdint>

namespace Kestrone {

class ExecutionState;
class Object;

// A script accessor property's getter and setter. Never changed after
// creation: redefining an accessor stores a new pair. A missing function is an
// empty word (or undefined).
class ObjectAccessorPair : public PointerValue {
public:
    ObjectAccessorPair(const StoredValue& getter, const StoredValue& setter)
        : m_getter(getter)
        , m_setter(setter)
    {
    }
    static ObjectAccessorPair* create(const StoredValue& getter, const StoredValue& setter);

    bool isAccessorPair() const override { return true; }
    const StoredValue& getter() const { return m_getter; }
    const StoredValue& setter() const { return m_setter; }
    // The function as a value: undefined when missing.
    Value getterValue() const;
    Value setterValue() const;

    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void*) {}

private:
    StoredValue m_getter;
    StoredValue m_setter;
};

class ObjectPropertyDescriptor;

// The answer of a property lookup.
class ObjectGetResult {
public:
    static constexpr uint8_t found = 0x01;
    static constexpr uint8_t writable = 0x02;
    static constexpr uint8_t enumerable = 0x04;
    static constexpr uint8_t configurable = 0x08;
    static constexpr uint8_t data = 0x10;
    static constexpr uint8_t needsComputation = 0x20;

    // The missing property: data flag only, value undefined.
    ObjectGetResult()
        : m_flags(data)
        , m_value(Value::valueUndefined)
        , m_holder(nullptr)
        , m_slotWord(0)
    {
    }
    static ObjectGetResult dataProperty(const Value& value, bool isWritable, bool isEnumerable, bool isConfigurable);
    static ObjectGetResult scriptAccessor(ObjectAccessorPair* pair, bool isEnumerable, bool isConfigurable);
    static ObjectGetResult nativeAccessor(NativeAccessorPropertyData* record, Object* holder, const StoredValue& slot);

    uint8_t flags() const { return m_flags; }
    bool hasValue() const { return m_flags & found; }
    bool isWritable() const { return m_flags & writable; }
    bool isEnumerable() const { return m_flags & enumerable; }
    bool isConfigurable() const { return m_flags & configurable; }
    bool isDataProperty() const { return m_flags & data; }
    bool isAccessorProperty() const { return !(m_flags & data); }
    bool isNativeAccessor() const { return (m_flags & (data | needsComputation)) == (data | needsComputation); }

    // The value (calling a getter with `receiver`).
    Value value(ExecutionState& state, const Value& receiver) const;
    ObjectAccessorPair* accessorPair() const { return reinterpret_cast<ObjectAccessorPair*>(m_value); }
    NativeAccessorPropertyData* nativeAccessorData() const
    {
        return reinterpret_cast<NativeAccessorPropertyData*>(m_value);
    }
    Object* holder() const { return m_holder; }

    // FromPropertyDescriptor: a new descriptor object, or undefined when absent.
    Value toPropertyDescriptor(ExecutionState& state, const Value& receiver) const;
    ObjectPropertyDescriptor toObjectPropertyDescriptor(ExecutionState& state, const Value& receiver) const;

private:
    uint8_t m_flags;
    uint64_t m_value;
    Object* m_holder;
    uint64_t m_slotWord;
};

// The answer of hasProperty: an ObjectGetResult (tag 1), or (tag 0, made by
// some exotic classes) a data word with a function that produces the value.
struct ObjectHasPropertyResult {
    typedef Value (*ValueProducer)(ExecutionState& state, const Value& receiver, uint64_t data);

    ObjectHasPropertyResult()
        : tag(1)
        , producerData(0)
        , producer(nullptr)
    {
    }
    ObjectHasPropertyResult(const ObjectGetResult& result)
        : tag(1)
        , getResult(result)
        , producerData(0)
        , producer(nullptr)
    {
    }

    bool hasProperty() const { return tag == 0 || getResult.hasValue(); }
    Value value(ExecutionState& state, const Value& receiver) const
    {
        return tag == 0 ? producer(state, receiver, producerData) : getResult.value(state, receiver);
    }

    uint8_t tag;
    ObjectGetResult getResult;
    uint64_t producerData;
    ValueProducer producer;
};

// Requested or current attributes of a property.
class ObjectPropertyDescriptor {
public:
    enum PresentFlag : uint32_t {
        WritablePresent = 0x02,
        EnumerablePresent = 0x04,
        ConfigurablePresent = 0x08,
        NonWritablePresent = 0x10,
        NonEnumerablePresent = 0x20,
        NonConfigurablePresent = 0x40,
        ValuePresent = 0x80,
        AllPresent = WritablePresent | EnumerablePresent | ConfigurablePresent | ValuePresent,
    };

    // A generic data descriptor with nothing present.
    ObjectPropertyDescriptor()
        : m_isData(true)
        , m_flags(0)
        , m_value(Value::Undefined)
        , m_getter(Value(Value::EmptyValue))
        , m_setter(Value(Value::EmptyValue))
    {
    }
    // A data descriptor with the value and the given presence flags.
    ObjectPropertyDescriptor(const Value& value, uint32_t flags)
        : m_isData(true)
        , m_flags(flags | ValuePresent)
        , m_value(value)
        , m_getter(Value(Value::EmptyValue))
        , m_setter(Value(Value::EmptyValue))
    {
    }
    // An accessor descriptor; an empty getter or setter value is "not present".
    static ObjectPropertyDescriptor accessor(const Value& getter, const Value& setter, uint32_t flags);
    // The current descriptor of an existing property.
    ObjectPropertyDescriptor(StructureAttributes attributes, const StoredValue& slot);
    // ToPropertyDescriptor.
    ObjectPropertyDescriptor(ExecutionState& state, Object* object);

    uint32_t flags() const { return m_flags; }
    bool isDataDescriptor() const { return m_isData && (m_flags & (WritablePresent | NonWritablePresent | ValuePresent)); }
    bool isAccessorDescriptor() const { return !m_isData; }
    bool isGenericDescriptor() const { return m_isData && !isDataDescriptor(); }
    bool hasDataBit() const { return m_isData; }

    bool isValuePresent() const { return m_flags & ValuePresent; }
    bool isWritablePresent() const { return m_flags & (WritablePresent | NonWritablePresent); }
    bool isEnumerablePresent() const { return m_flags & (EnumerablePresent | NonEnumerablePresent); }
    bool isConfigurablePresent() const { return m_flags & (ConfigurablePresent | NonConfigurablePresent); }
    bool isWritable() const { return m_flags & WritablePresent; }
    bool isEnumerable() const { return m_flags & EnumerablePresent; }
    bool isConfigurable() const { return m_flags & ConfigurablePresent; }
    bool hasGetter() const { return !m_getter.toValue().isEmpty(); }
    bool hasSetter() const { return !m_setter.toValue().isEmpty(); }

    const Value& value() const { return m_value; }
    void setValue(const Value& value)
    {
        m_value = value;
        m_flags |= ValuePresent;
    }
    Value getter() const { return m_getter.toValue(); }
    Value setter() const { return m_setter.toValue(); }
    const StoredValue& getterWord() const { return m_getter; }
    const StoredValue& setterWord() const { return m_setter; }

    void setWritable(bool value) { setPair(WritablePresent, NonWritablePresent, value); }
    void setEnumerable(bool value) { setPair(EnumerablePresent, NonEnumerablePresent, value); }
    void setConfigurable(bool value) { setPair(ConfigurablePresent, NonConfigurablePresent, value); }

    // The inline attribute word for the structure.
    StructureAttributes toObjectStructurePropertyDescriptor() const;
    // CompletePropertyDescriptor in place.
    void completePropertyDescriptor();
    // FromPropertyDescriptor of the present fields.
    static Value fromObjectPropertyDescriptor(ExecutionState& state, const ObjectPropertyDescriptor& descriptor);

private:
    void setPair(uint32_t trueBit, uint32_t falseBit, bool value)
    {
        m_flags &= ~(trueBit | falseBit);
        m_flags |= value ? trueBit : falseBit;
    }

    friend class Object;
    bool m_isData;
    uint32_t m_flags;
    Value m_value;
    StoredValue m_getter;
    StoredValue m_setter;
};

} // namespace Kestrone
