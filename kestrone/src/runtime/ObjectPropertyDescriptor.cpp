/*
 * Converts property attributes between the forms the runtime uses: lookup answers, descriptors,
 * structure attribute words and the descriptor objects scripts see. A lookup answer packs its kind
 * into flag bits, and those bits decide whether its value word is a finished value, an accessor
 * pair or a native record. A descriptor instead records which fields were given at all, with
 * separate bits for true and false, so that "absent" survives until completePropertyDescriptor
 * fills the gaps. Several conversions run script, through getters or proxy traps, so the order of
 * their reads is observable.
 */
#include "runtime/ObjectPropertyDescriptor.h"

#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/KestroneAssert.h"
#include "runtime/Object.h"
#include "runtime/StaticStrings.h"

#include <cstring>
#include <gc.h>

namespace Kestrone {

// Accessor pairs --------------------------------------------------------------

void* ObjectAccessorPair::operator new(size_t size)
{
    // Collected memory that is scanned for pointers, so a live pair keeps its two functions alive.
    void* memory = GC_MALLOC(size);
    KESTRONE_RELEASE_ASSERT(memory);
    return memory;
}

ObjectAccessorPair* ObjectAccessorPair::create(const StoredValue& getter, const StoredValue& setter)
{
    return new ObjectAccessorPair(getter, setter);
}

// Turns the empty word that marks a missing function into undefined, since an empty value must not
// reach script.
static Value functionOrUndefined(const StoredValue& word)
{
    Value value = word.toValue();
    return value.isEmpty() ? Value() : value;
}

Value ObjectAccessorPair::getterValue() const
{
    return functionOrUndefined(m_getter);
}

Value ObjectAccessorPair::setterValue() const
{
    return functionOrUndefined(m_setter);
}

// Lookup results ----------------------------------------------------------------

ObjectGetResult ObjectGetResult::dataProperty(const Value& value, bool isWritable, bool isEnumerable, bool isConfigurable)
{
    ObjectGetResult result;
    // A writable, configurable but not enumerable property gives 0x01 | 0x10 | 0x02 | 0x08 = 0x1B.
    // With needsComputation clear, value() returns the stored word as it is.
    result.m_flags = found | data | (isWritable ? writable : 0) | (isEnumerable ? enumerable : 0)
        | (isConfigurable ? configurable : 0);
    result.m_value = value.word();
    return result;
}

ObjectGetResult ObjectGetResult::scriptAccessor(ObjectAccessorPair* pair, bool isEnumerable, bool isConfigurable)
{
    ObjectGetResult result;
    // Replaces the data flag the default constructor set; its absence is what tells this answer
    // from a native accessor. No writable bit is ever set, so isWritable() is false for a script
    // accessor.
    result.m_flags = found | needsComputation | (isEnumerable ? enumerable : 0) | (isConfigurable ? configurable : 0);
    result.m_value = reinterpret_cast<uint64_t>(pair);
    return result;
}

ObjectGetResult ObjectGetResult::nativeAccessor(NativeAccessorPropertyData* record, Object* holder, const StoredValue& slot)
{
    ObjectGetResult result;
    uint32_t bits = record->attributes;
    // Having both data and needsComputation makes the property look like a data property while its
    // value still comes from the record's getter. The mask works because the record's attributes
    // use the same bit positions as these flags: attributes 0x0E give 0x3F.
    result.m_flags = found | data | needsComputation
        | static_cast<uint8_t>(bits & (writable | enumerable | configurable));
    result.m_value = reinterpret_cast<uint64_t>(record);
    result.m_holder = holder;
    result.m_slotWord = slot.word();
    return result;
}

Value ObjectGetResult::value(ExecutionState& state, const Value& receiver) const
{
    // A missing property takes this path too: its default flags ask for no computation and its
    // word is undefined.
    if (!(m_flags & needsComputation))
        return Value::fromWord(m_value);
    if (m_flags & data) {
        StoredValue slot;
        // m_slotWord holds the slot's raw bits, so they are copied back rather than converted from
        // a number.
        memcpy(static_cast<void*>(&slot), &m_slotWord, sizeof(slot));
        return nativeAccessorData()->getter(state, m_holder, receiver, slot);
    }
    StoredValue getterWord = accessorPair()->getter();
    if (getterWord.word() & 1)
        return Value();
    Value getter = getterWord.toValue();
    // An accessor without a callable getter reads as undefined; it does not throw.
    if (!getter.isPointerValue() || !getter.asPointerValue()->isCallable())
        return Value();
    return Object::call(state, getter, receiver, 0, nullptr);
}

namespace {

// Defines a writable, enumerable and configurable field. The value constructor adds ValuePresent
// itself, so the flags come to 0x8E.
void addDescriptorField(ExecutionState& state, Object* object, const AtomicString& name, const Value& value)
{
    object->defineOwnProperty(state, ObjectPropertyName(name),
        ObjectPropertyDescriptor(value,
            ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::EnumerablePresent
                | ObjectPropertyDescriptor::ConfigurablePresent));
}

} // namespace

Value ObjectGetResult::toPropertyDescriptor(ExecutionState& state, const Value& receiver) const
{
    if (!hasValue())
        return Value();
    StaticStrings& strings = state.context()->staticStrings();
    Object* object = new Object(state);
    // A native accessor counts as data here: its getter runs and the result is reported under
    // `value`. A script accessor's functions are handed out without being called.
    if (isDataProperty()) {
        addDescriptorField(state, object, strings.value, value(state, receiver));
        addDescriptorField(state, object, strings.writable, Value(isWritable()));
    } else {
        addDescriptorField(state, object, strings.get, accessorPair()->getterValue());
        addDescriptorField(state, object, strings.set, accessorPair()->setterValue());
    }
    addDescriptorField(state, object, strings.enumerable, Value(isEnumerable()));
    addDescriptorField(state, object, strings.configurable, Value(isConfigurable()));
    return Value(object);
}

// Does not test hasValue(): a missing property comes out as a data descriptor with value undefined
// and all three attributes false, just like a real property with those attributes. Callers that
// care must check first.
ObjectPropertyDescriptor ObjectGetResult::toObjectPropertyDescriptor(ExecutionState& state, const Value& receiver) const
{
    ObjectPropertyDescriptor descriptor;
    if (isDataProperty()) {
        descriptor = ObjectPropertyDescriptor(value(state, receiver), 0);
        descriptor.setWritable(isWritable());
    } else {
        // The raw words are used, not getterValue(), because a missing function must stay empty
        // for hasGetter() and hasSetter() to report it as not present.
        descriptor = ObjectPropertyDescriptor::accessor(
            accessorPair()->getter().toValue(), accessorPair()->setter().toValue(), 0);
    }
    descriptor.setEnumerable(isEnumerable());
    descriptor.setConfigurable(isConfigurable());
    return descriptor;
}

// Descriptors ---------------------------------------------------------------------

ObjectPropertyDescriptor ObjectPropertyDescriptor::accessor(const Value& getter, const Value& setter, uint32_t flags)
{
    ObjectPropertyDescriptor descriptor;
    descriptor.m_isData = false;
    // An accessor has neither value nor writable, so those bits are dropped whatever the caller
    // passed: 0x8E becomes 0x0C.
    descriptor.m_flags = flags & ~(WritablePresent | NonWritablePresent | ValuePresent);
    descriptor.m_getter = StoredValue(getter);
    descriptor.m_setter = StoredValue(setter);
    return descriptor;
}

ObjectPropertyDescriptor::ObjectPropertyDescriptor(StructureAttributes attributes, const StoredValue& slot)
    : ObjectPropertyDescriptor()
{
    // The attributes decide how the slot is read: as the address of a pair or as the value itself.
    // Testing them first keeps a pair from being taken for a script value.
    if (attributes.isAccessorPair()) {
        auto* pair = reinterpret_cast<ObjectAccessorPair*>(slot.word());
        m_isData = false;
        m_getter = pair->getter();
        m_setter = pair->setter();
    } else {
        setValue(slot.toValue());
        setWritable(attributes.isWritable());
    }
    // Both setters record an explicit answer, so a non-enumerable property gets
    // NonEnumerablePresent instead of neither bit.
    setEnumerable(attributes.isEnumerable());
    setConfigurable(attributes.isConfigurable());
}

ObjectPropertyDescriptor::ObjectPropertyDescriptor(ExecutionState& state, Object* object)
    : ObjectPropertyDescriptor()
{
    // The fields are read in the order enumerable, configurable, value, writable, get, set. Script
    // can watch this through getters and proxies, so the order must stay.
    StaticStrings& strings = state.context()->staticStrings();
    Value receiver(object);
    // HasProperty, then Get: a proxy (or one in the prototype chain) is
    // asked `has` before `get` for each field, and a field it does not have
    // stays absent whatever its `get` answers.
    auto read = [&](const AtomicString& name, Value& out) {
        ObjectPropertyName key(name);
        if (!object->hasProperty(state, key).hasProperty())
            return false;
        out = object->get(state, key, receiver).value(state, receiver);
        return true;
    };
    Value field;
    if (read(strings.enumerable, field))
        setEnumerable(field.toBoolean());
    if (read(strings.configurable, field))
        setConfigurable(field.toBoolean());
    bool valueOrWritable = false;
    if (read(strings.value, field)) {
        setValue(field);
        valueOrWritable = true;
    }
    if (read(strings.writable, field)) {
        setWritable(field.toBoolean());
        valueOrWritable = true;
    }
    auto isCallableOrUndefined = [](const Value& value) {
        return value.isUndefined() || (value.isPointerValue() && value.asPointerValue()->isCallable());
    };
    if (read(strings.get, field)) {
        if (!isCallableOrUndefined(field))
            ErrorObject::throwBuiltinError(
                state, ErrorCode::TypeError, "", false, "", "Getter must be a function or undefined");
        // A getter given as undefined is stored as undefined, not as empty, so it still counts as
        // present.
        m_getter = StoredValue(field);
        m_setter = StoredValue(Value(Value::EmptyValue));
        m_isData = false;
    }
    if (read(strings.set, field)) {
        if (!isCallableOrUndefined(field))
            ErrorObject::throwBuiltinError(
                state, ErrorCode::TypeError, "", false, "", "Setter must be a function or undefined");
        m_setter = StoredValue(field);
        // Still a data descriptor means no `get` was read, so the getter is marked absent;
        // otherwise the getter stored above is kept.
        if (m_isData) {
            m_getter = StoredValue(Value(Value::EmptyValue));
            m_isData = false;
        }
    }
    // Checked only after every field has been read. `{ value: 1, get: undefined }` fails here,
    // since a present `get` makes an accessor even when undefined.
    if (!m_isData && valueOrWritable)
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "",
            "Invalid property descriptor. Cannot both specify accessors and a value or writable attribute");
}

StructureAttributes ObjectPropertyDescriptor::toObjectStructurePropertyDescriptor() const
{
    // The mask keeps writable, enumerable and configurable and drops the presence bits, so an
    // absent attribute becomes false. Flags 0xAA (value, writable, not enumerable, configurable)
    // give 0x0A.
    if (m_isData)
        return StructureAttributes(StructureAttributes::isInline | (m_flags & 0x0e));
    // The narrower mask leaves out the writable bit, which has no meaning for an accessor.
    uintptr_t word = StructureAttributes::isInline | StructureAttributes::accessorPair | (m_flags & 0x0c);
    if (hasGetter())
        word |= StructureAttributes::hasGetter;
    if (hasSetter())
        word |= StructureAttributes::hasSetter;
    return StructureAttributes(word);
}

void ObjectPropertyDescriptor::completePropertyDescriptor()
{
    if (isValuePresent()) {
        if (!isWritablePresent())
            setWritable(false);
    } else if (isWritablePresent() || m_isData) {
        setValue(Value());
        if (!isWritablePresent())
            setWritable(false);
    } else {
        // Storing undefined over the empty word makes the function count as present from now on.
        if (!hasGetter())
            m_getter = StoredValue(Value());
        if (!hasSetter())
            m_setter = StoredValue(Value());
    }
    if (!isEnumerablePresent())
        setEnumerable(false);
    if (!isConfigurablePresent())
        setConfigurable(false);
}

// Writes just the fields that are present, so a generic descriptor yields at most enumerable and
// configurable, and an empty one yields an object without fields.
Value ObjectPropertyDescriptor::fromObjectPropertyDescriptor(ExecutionState& state, const ObjectPropertyDescriptor& d)
{
    StaticStrings& strings = state.context()->staticStrings();
    Object* object = new Object(state);
    if (d.m_isData) {
        if (d.isValuePresent())
            addDescriptorField(state, object, strings.value, d.value());
        if (d.isWritablePresent())
            addDescriptorField(state, object, strings.writable, Value(d.isWritable()));
    } else {
        if (d.hasGetter())
            addDescriptorField(state, object, strings.get, d.getter());
        if (d.hasSetter())
            addDescriptorField(state, object, strings.set, d.setter());
    }
    if (d.isEnumerablePresent())
        addDescriptorField(state, object, strings.enumerable, Value(d.isEnumerable()));
    if (d.isConfigurablePresent())
        addDescriptorField(state, object, strings.configurable, Value(d.isConfigurable()));
    return Value(object);
}

} // namespace Kestrone
