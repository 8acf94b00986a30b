/*
 * Answers reads, writes, definitions and deletions of a call's arguments from one value per
 * argument behind the object's fields, and hands the rest to Object. Operations turn the name into
 * an index and ask whether its entry is still stored and whether it is materialised. A stored
 * entry holds the value, or stands for the parameter's binding when tied; once materialised, the
 * ordinary storage holds the attributes. These operations never refill an emptied entry, so from
 * then on the ordinary storage decides.
 */
#include "runtime/ArgumentsObject.h"

#include "kestrone/HeapStress.h"
#include "heap/ObjectMarking.h"

#include "runtime/Context.h"
#include "runtime/EnvironmentRecord.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/VMInstance.h"

#include <gc/gc.h>

#include <algorithm>
#include <cstddef>

namespace Kestrone {

namespace {

Value countValue(size_t count)
{
    return count < (size_t(1) << 30) ? Value(static_cast<int32_t>(count)) : Value(static_cast<double>(count));
}

// Whether the argument entry answers for this name: a present result.
ObjectGetResult argumentResult(const Value& value)
{
    return ObjectGetResult::dataProperty(value, true, true, true);
}

} // namespace


// Takes one block for everything: with argc 2 it holds the fields, two Values and three
// StoredValues. The sum must agree with entries() and blockValues(), which find the parts by
// pointer arithmetic.
ArgumentsObject* ArgumentsObject::create(ExecutionState& state, Object* prototype, Object* sourceFunction,
    const AtomicString* parameterNames, size_t parameterCount, size_t argc, const Value* argv,
    EnvironmentRecord* environment, bool mapped)
{
    static_assert(sizeof(ArgumentsObject) % alignof(Value) == 0, "the entries follow the fields unpadded");
    HeapStress::countAllocation();
    // The values of its three properties follow the entries in the block.
    void* memory = ObjectMarking::allocate(sizeof(ArgumentsObject) + argc * sizeof(Value) + 3 * sizeof(StoredValue));
    KESTRONE_RELEASE_ASSERT(memory);
    return new (memory) ArgumentsObject(
        state, prototype, sourceFunction, parameterNames, parameterCount, argc, argv, environment, mapped);
}

ArgumentsObject::ArgumentsObject(ExecutionState& state, Object* prototype, Object* sourceFunction,
    const AtomicString* parameterNames, size_t parameterCount, size_t argc, const Value* argv,
    EnvironmentRecord* environment, bool mapped)
    : Object(state, prototype)
    , m_ties(nullptr)
    , m_argumentCount(argc)
    , m_materialized(nullptr)
{
    Value* entries = this->entries();
    for (size_t i = 0; i < argc; i++)
        entries[i] = argv[i];
    // blockValues() works from m_argumentCount, which is set by now. The slot order below has to
    // match the prebuilt structures, and plainLength reads slot 0.
    m_values = blockValues();
    VMInstance* vm = state.context()->vmInstance();
    m_values[0] = StoredValue(countValue(argc));
    // Symbol.iterator is %Array.prototype.values% (Array is installed first
    // when needed).
    m_values[1] = StoredValue(Value(state.context()->globalObject()->arrayPrototypeValues(state)));
    if (mapped) {
        m_structure = vm->structureForMappedArguments();
        // From the last parameter backwards: of a repeated name only the last
        // one is tied to its index. Without the call's record no element is
        // tied.
        for (size_t i = environment ? std::min(parameterCount, argc) : 0; i-- > 0;) {
            AtomicString name = parameterNames[i];
            bool seen = false;
            // The search covers all parameters, not just those with an argument. For names (a, b,
            // a) and argc 2, i starts at 1 and ties b; at 0 it finds the later a at position 2 and
            // leaves index 0 untied, though index 2 has no argument.
            for (size_t later = i + 1; later < parameterCount && !seen; later++)
                seen = parameterNames[later] == name;
            if (!seen)
                tie(static_cast<uint32_t>(i), name, environment);
        }
        m_values[2] = StoredValue(Value(sourceFunction));
    } else {
        m_structure = vm->structureForUnmappedArguments();
        m_values[2] = StoredValue(Value(state.context()->globalObject()->throwerAccessorPair(state)));
    }
}

// Makes the record on the first tie, with every name set to the empty one that
// isIndexedArgumentTied takes as untied. The index must be below m_argumentCount, as the
// constructor's std::min ensures.
void ArgumentsObject::tie(uint32_t index, const AtomicString& name, EnvironmentRecord* environment)
{
    if (!m_ties) {
        void* memory = GC_MALLOC(offsetof(Ties, names) + m_argumentCount * sizeof(AtomicString));
        KESTRONE_RELEASE_ASSERT(memory);
        m_ties = static_cast<Ties*>(memory);
        m_ties->environment = environment;
        for (size_t i = 0; i < m_argumentCount; i++)
            new (&m_ties->names[i]) AtomicString();
    }
    m_ties->names[index] = name;
    // The value lives in the binding; the entry only says the element is
    // there.
    entries()[index] = Value();
}

Value ArgumentsObject::plainLength(ExecutionState& state) const
{
    VMInstance* vm = state.context()->vmInstance();
    if (m_structure == vm->structureForMappedArguments() || m_structure == vm->structureForUnmappedArguments())
        return m_values[0].toValue();
    return Value(Value::EmptyValue);
}

// For a name that is no index the result must not be below m_argumentCount: the callers have no
// other test to tell such names apart.
uint32_t ArgumentsObject::indexOf(const ObjectPropertyName& name)
{
    if (name.isIndex())
        return name.index();
    return name.tryToUseAsArrayIndex();
}

bool ArgumentsObject::isIndexedArgumentStored(uint32_t index) const
{
    // The range test has to come first: just past the last entry lie the property values, which
    // would be read as an entry.
    return index < m_argumentCount && !entries()[index].isEmpty();
}

bool ArgumentsObject::isIndexedArgumentMapped(uint32_t index) const
{
    // removeEntry leaves the name in m_ties, so a removed element still looks tied; the stored
    // test rules it out and keeps the index within the names.
    return isIndexedArgumentStored(index) && isIndexedArgumentTied(index);
}

bool ArgumentsObject::isMaterialized(uint32_t index) const
{
    return m_materialized && index < m_argumentCount && m_materialized[index];
}

void ArgumentsObject::setMaterialized(uint32_t index)
{
    if (!m_materialized) {
        // GC_MALLOC_ATOMIC memory is neither scanned nor cleared by the collector, so the marks
        // are zeroed by hand.
        m_materialized = static_cast<uint8_t*>(GC_MALLOC_ATOMIC(m_argumentCount));
        KESTRONE_RELEASE_ASSERT(m_materialized);
        memset(m_materialized, 0, m_argumentCount);
    }
    m_materialized[index] = 1;
}

Value ArgumentsObject::getIndexedArgumentValue(ExecutionState& state, uint32_t index)
{
    if (!isIndexedArgumentTied(index))
        return entries()[index];
    return m_ties->environment->getBindingValue(state, m_ties->names[index]).value;
}

void ArgumentsObject::setIndexedArgumentValue(ExecutionState& state, uint32_t index, const Value& value)
{
    if (!isIndexedArgumentTied(index))
        entries()[index] = value;
    else
        m_ties->environment->setMutableBinding(state, m_ties->names[index], value);
}

ObjectGetResult ArgumentsObject::getOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    uint32_t index = indexOf(name);
    if (!isMaterialized(index))
        return isIndexedArgumentStored(index) ? argumentResult(getIndexedArgumentValue(state, index))
                                              : Object::getOwnProperty(state, name);
    // The ordinary storage gives a materialised element's attributes, but its value may be out of
    // date, because set writes only the entry or the binding. After a definition with enumerable
    // false and then arguments[0] = 5, the 5 is taken from there and enumerable false from the
    // storage.
    ObjectGetResult result = Object::getOwnProperty(state, name);
    if (result.hasValue() && result.isDataProperty() && isIndexedArgumentStored(index))
        return ObjectGetResult::dataProperty(getIndexedArgumentValue(state, index), result.isWritable(),
            result.isEnumerable(), result.isConfigurable());
    return result;
}

bool ArgumentsObject::defineOwnProperty(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    uint32_t index = indexOf(name);
    if (!isIndexedArgumentStored(index))
        return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
    // The value goes in first, so that the copy made on materialising and the frozen value below
    // both pick it up. For {value: 7, writable: false} the 7 is written here, read back into
    // frozen, and then the entry is emptied.
    if (descriptor.isValuePresent())
        setIndexedArgumentValue(state, index, descriptor.value());
    bool isPlainDataDefinition = descriptor.isDataDescriptor() && descriptor.isWritablePresent()
        && descriptor.isWritable() && descriptor.isEnumerablePresent() && descriptor.isEnumerable()
        && descriptor.isConfigurablePresent() && descriptor.isConfigurable();
    // All three attributes true is what an unmaterialised entry already stands for, so the write
    // above was the whole definition.
    if (isPlainDataDefinition && !isMaterialized(index))
        return true;
    if (!isMaterialized(index)) {
        // The element joins the ordinary storage with the attributes it had.
        setMaterialized(index);
        // The element exists already but is new to the ordinary storage, which would refuse a new
        // property on a non-extensible object. The flag is raised for this one definition and then
        // put back.
        bool wasExtensible = isExtensible(state);
        if (!wasExtensible)
            ensureRareData()->setFlag(ObjectRareData::IsExtensible, true);
        defineOwnPropertyOnPossiblePrototype(state, name,
            ObjectPropertyDescriptor(getIndexedArgumentValue(state, index),
                ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::EnumerablePresent
                    | ObjectPropertyDescriptor::ConfigurablePresent));
        if (!wasExtensible)
            rareData()->setFlag(ObjectRareData::IsExtensible, false);
    }
    if (descriptor.isAccessorDescriptor()) {
        removeEntry(index);
    } else if (descriptor.isWritablePresent() && !descriptor.isWritable()) {
        // Frozen with its current value: the tie to the parameter ends.
        ObjectPropertyDescriptor frozen = descriptor;
        // Needed even when the descriptor brings no value, since the ordinary copy may lag behind
        // the entry or the binding.
        frozen.setValue(getIndexedArgumentValue(state, index));
        removeEntry(index);
        return defineOwnPropertyOnPossiblePrototype(state, name, frozen);
    }
    return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
}

bool ArgumentsObject::deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    uint32_t index = indexOf(name);
    // An unmaterialised element has no copy in the ordinary storage, so emptying the entry removes
    // it. A later write or definition of the index goes to the ordinary storage.
    if (!isMaterialized(index) && isIndexedArgumentStored(index)) {
        removeEntry(index);
        setMaterialized(index);
        return true;
    }
    // For a materialised element the ordinary storage decides: if it refuses the deletion, the
    // entry stays as well and keeps supplying the value.
    if (!Object::deleteOwnProperty(state, name))
        return false;
    if (isIndexedArgumentStored(index)) {
        removeEntry(index);
        setMaterialized(index);
    }
    return true;
}

void ArgumentsObject::enumeration(ExecutionState& state, EnumerationCallback callback, void* data, bool skipSymbolKeys)
{
    StructureAttributes attributes(StructureAttributes::isInline | StructureAttributes::writable
        | StructureAttributes::enumerable | StructureAttributes::configurable);
    for (size_t i = 0; i < m_argumentCount; i++) {
        uint32_t index = static_cast<uint32_t>(i);
        // Materialised elements are left to Object::enumeration below, or they would be reported
        // twice. The entry is tested at each turn, so one the callback has emptied is skipped.
        if (!isIndexedArgumentStored(index) || isMaterialized(index))
            continue;
        ObjectPropertyName name = i <= ObjectPropertyName::maximumCompactIndex
            ? ObjectPropertyName::fromIndex(index)
            : ObjectPropertyName(state, Value(static_cast<double>(i)));
        if (!callback(state, this, name, attributes, data))
            return;
    }
    Object::enumeration(state, callback, data, skipSymbolKeys);
}

ObjectHasPropertyResult ArgumentsObject::hasProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    uint32_t index = indexOf(name);
    if (!isMaterialized(index) && isIndexedArgumentStored(index))
        return ObjectHasPropertyResult(argumentResult(getIndexedArgumentValue(state, index)));
    return Object::hasProperty(state, name);
}

ObjectHasPropertyResult ArgumentsObject::hasIndexedProperty(ExecutionState& state, const Value& key)
{
    ObjectPropertyName name = ObjectPropertyName::fromKeyValue(state, key);
    if (isIndexedArgumentStored(indexOf(name)))
        return ObjectHasPropertyResult(getOwnProperty(state, name));
    return hasProperty(state, name);
}

bool ArgumentsObject::set(ExecutionState& state, const ObjectPropertyName& name, const Value& value, const Value& receiver)
{
    uint32_t index = indexOf(name);
    // When another object merely inherits from this one, the receiver differs and Object::set
    // takes over. No writable test is needed, because making an element read-only empties its
    // entry.
    if (receiver.isObject() && receiver.asPointerValue() == this && isIndexedArgumentStored(index)) {
        setIndexedArgumentValue(state, index, value);
        return true;
    }
    return Object::set(state, name, value, receiver);
}

bool ArgumentsObject::setIndexedProperty(
    ExecutionState& state, const Value& key, const Value& value, const Value& receiver)
{
    ObjectPropertyName name = ObjectPropertyName::fromKeyValue(state, key);
    uint32_t index = indexOf(name);
    if (isIndexedArgumentStored(index)) {
        setIndexedArgumentValue(state, index, value);
        return true;
    }
    // Read-only and accessor elements have left the entries, so Object::set deals with them.
    return Object::set(state, name, value, receiver);
}

} // namespace Kestrone
