#include "runtime/ArrayObject.h"

#include "heap/ObjectMarking.h"
#include "kestrone/Heap.h"
#include "kestrone/HeapStress.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gc.h>
#include <gc/gc_tiny_fl.h>
#include <new>
#include <vector>

namespace Kestrone {

namespace {

const uint32_t plainDataFlags = ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::EnumerablePresent
    | ObjectPropertyDescriptor::ConfigurablePresent;

// A descriptor an element of the vector can carry: a value, writable,
// enumerable and configurable (absent attributes count as true only for an
// element that exists already).
bool fitsFastElement(const ObjectPropertyDescriptor& descriptor, bool exists)
{
    if (!descriptor.isDataDescriptor() && !(exists && descriptor.isGenericDescriptor()))
        return false;
    if (!exists && !descriptor.isValuePresent())
        return false;
    if (descriptor.isWritablePresent() ? !descriptor.isWritable() : !exists)
        return false;
    if (descriptor.isEnumerablePresent() ? !descriptor.isEnumerable() : !exists)
        return false;
    if (descriptor.isConfigurablePresent() ? !descriptor.isConfigurable() : !exists)
        return false;
    return true;
}

} // namespace

ArrayObject::ArrayObject(ExecutionState& state, uint64_t reservedLength)
    : ArrayObject(state, state.context()->globalObject()->arrayPrototype(state), reservedLength)
{
}

ArrayObject::ArrayObject(ExecutionState& state, Object* prototype, uint64_t reservedLength)
    : Object(state, prototype)
    , m_fastCapacity(0)
    , m_valuesPointerFree(0)
    , m_isSlow(0)
{
    // The room asked for is taken at once: the gap rule is for stores. It
    // holds only holes so far, so it starts pointer-free.
    if (reservedLength && reservedLength <= maximumFastLength)
        growFast(reservedLength, true);
}

ArrayObject::ArrayObject(ExecutionState& state, InlineElementsTag, uint32_t capacity)
    : Object(state, state.context()->globalObject()->arrayPrototype(state))
    , m_fastCapacity(capacity)
    , m_valuesPointerFree(1)
    , m_isSlow(0)
{
    // The block comes cleared: every slot is a hole.
    m_fastValues = inlineElements();
}

ArrayObject* ArrayObject::createForLiteral(ExecutionState& state, uint64_t length)
{
    if (!length || length > maximumInlineLength)
        return new ArrayObject(state, length);
    // The block is whole granules: room it has past the elements (one slot
    // after an odd count) is the vector's too, so that an element appended
    // later (`[this]` grown by a call's arguments) stays in the block.
    size_t bytes = sizeof(ArrayObject) + length * sizeof(Value);
    size_t blockBytes = (bytes + GC_GRANULE_BYTES - 1) / GC_GRANULE_BYTES * GC_GRANULE_BYTES;
    void* memory = Object::operator new(blockBytes);
    return new (memory)
        ArrayObject(state, InlineElements, static_cast<uint32_t>((blockBytes - sizeof(ArrayObject)) / sizeof(Value)));
}

ArrayObject* ArrayObject::createWithValuesInBlock(ExecutionState& state, uint32_t length, size_t valueCount)
{
    KESTRONE_RELEASE_ASSERT(length && length <= maximumInlineLength);
    void* memory = Object::operator new(sizeof(ArrayObject) + (length + valueCount) * sizeof(Value));
    auto* array = new (memory) ArrayObject(state, InlineElements, length);
    // A pointer-free flag would let the marking stop at the elements' start
    // and miss the values past them; the flag is never set again while the
    // elements stay in the block.
    array->m_valuesPointerFree = 0;
    array->m_values = reinterpret_cast<StoredValue*>(array->inlineElements() + length);
    return array;
}

bool ArrayObject::hasValuesInBlock() const
{
    const char* values = reinterpret_cast<const char*>(this->values());
    const char* start = reinterpret_cast<const char*>(inlineElements());
    return values >= start && values < reinterpret_cast<const char*>(this) + GC_size(const_cast<ArrayObject*>(this));
}

void ArrayObject::clearInlineElements(uint32_t capacity)
{
    memset(static_cast<void*>(inlineElements()), 0, capacity * sizeof(Value));
}

ArrayObject* ArrayObject::createWithLength(ExecutionState& state, uint64_t length, Object* prototype)
{
    if (length > UINT32_MAX)
        ErrorObject::throwBuiltinError(
            state, ErrorCode::RangeError, String::emptyString(), false, String::emptyString(), "Invalid array length");
    if (!prototype)
        prototype = state.context()->globalObject()->arrayPrototype(state);
    // Room is reserved for arrays of moderate length only. A longer array
    // of holes stays in fast mode with no vector yet: stores in order grow
    // the vector (a store far past its end still moves the elements into
    // properties), so `new Array(n)` filled from 0 up keeps fast elements.
    constexpr uint64_t longestFastStart = 1u << 20;
    auto* array = new ArrayObject(state, prototype, length <= longestFastStart ? length : 0);
    array->m_length = static_cast<uint32_t>(length);
    return array;
}

uint64_t ArrayObject::nextFilledIndex(uint64_t from, uint64_t end) const
{
    uint64_t limit = std::min<uint64_t>(end, std::min(m_length, m_fastCapacity));
    if (m_isSlow)
        return end;
    for (uint64_t index = from; index < limit; index++) {
        if (!m_fastValues[index].isEmpty())
            return index;
    }
    return end;
}

int64_t ArrayObject::previousFilledIndex(int64_t below) const
{
    if (m_isSlow)
        return -1;
    int64_t index = std::min<int64_t>(below, std::min(m_length, m_fastCapacity)) - 1;
    for (; index >= 0; index--) {
        if (!m_fastValues[index].isEmpty())
            return index;
    }
    return -1;
}

const void* ArrayObject::readClassTag()
{
    ArrayObject probe(ClassTagOnly);
    probe.m_structure = nullptr;
    probe.m_prototypeOrRareData = nullptr;
    probe.m_values = nullptr;
    const void* tag = *reinterpret_cast<const void* const*>(&probe);
    // The marking finds an element vector inside the block by its words 4
    // and 5 (see ObjectMarking).
    probe.m_fastValues = probe.inlineElements();
    probe.m_valuesPointerFree = 1;
    const uint64_t* words = reinterpret_cast<const uint64_t*>(&probe);
    KESTRONE_RELEASE_ASSERT(words[4] == reinterpret_cast<uint64_t>(words + 6)
        && (words[5] & (uint64_t(1) << ObjectMarking::inlineElementsPointerFreeBit)));
    ObjectMarking::setInlineElementsClass(tag);
    return tag;
}

const void* const ArrayObject::s_classTag = ArrayObject::readClassTag();

bool ArrayObject::isLengthName(ExecutionState& state, const ObjectPropertyName& name) const
{
    if (!name.isString())
        return false;
    String* length = state.context()->staticStrings().length.string();
    return name.string() == length || name.string()->equals(length);
}

bool ArrayObject::ownStoresStayInVector(ExecutionState& state)
{
    // An array serving as a prototype (Array.prototype) goes the general
    // way, which tells the VM that a prototype gained an index property.
    // A plain array without rare data (the common one) has a writable
    // length, is extensible and never served as a prototype: those flags
    // live in the rare data, and no subclass answers for them otherwise.
    if (m_isSlow)
        return false;
    return (*reinterpret_cast<const void* const*>(this) == s_classTag && !hasRareData())
        || (isLengthWritable() && isExtensible(state) && !isEverSetAsPrototypeObject());
}

bool ArrayObject::elementStoresStayInVector(ExecutionState& state)
{
    return ownStoresStayInVector(state) && prototypesLeaveIndexStoresAlone(state, this);
}

bool ArrayObject::prototypesLeaveIndexStoresAlone(ExecutionState& state, const Object* object)
{
    // Runs on every append: the usual chain is Array.prototype (an empty
    // array) and then Object.prototype, compared by address: the global
    // object holds the realm's one (before the global object exists, the
    // context makes it).
    const Global::ClassTags& tags = Global::classTags();
    GlobalObject* global = state.context()->globalObject();
    Object* objectPrototype = global ? global->objectPrototype() : state.context()->objectPrototype(state);
    for (Object* prototype = object->rawPrototype(); prototype; prototype = prototype->rawPrototype()) {
        if (prototype->structure()->hasIndexLikeKey())
            return false;
        const void* tag = *reinterpret_cast<const void* const*>(prototype);
        if (tag == s_classTag) {
            auto* array = static_cast<ArrayObject*>(prototype);
            if (array->m_isSlow || array->m_length)
                return false;
        } else if (prototype != objectPrototype && tag != tags.object && tag != tags.prototypeObject) {
            return false;
        }
    }
    return true;
}

bool ArrayObject::tryAppendFast(ExecutionState& state, const Value& value)
{
    // The usual append (push on a growing array): room left in the vector of
    // an array of this class without rare data, which ownStoresStayInVector
    // takes at once (a vector means fast mode). A full vector, or any other
    // array, goes the general way, which grows the vector.
    uint32_t index = m_length;
    if (index < m_fastCapacity && index < maximumFastLength && isArrayObject(this) && !hasRareData()
        && prototypesLeaveIndexStoresAlone(state, this)) {
        storeFast(index, value);
        m_length = index + 1;
        return true;
    }
    return tryStoreFast(state, index, value);
}

bool ArrayObject::tryStoreFast(ExecutionState& state, uint64_t index, const Value& value)
{
    return elementStoresStayInVector(state) && storeInVector(index, value);
}

bool ArrayObject::tryDefineFast(ExecutionState& state, uint64_t index, const Value& value)
{
    return ownStoresStayInVector(state) && storeInVector(index, value);
}

bool ArrayObject::tryPopFast(ExecutionState& state, Value& element)
{
    // Slow mode has capacity 0, so a length past the vector covers it too.
    if (!m_length || m_length > m_fastCapacity || m_fastValues[m_length - 1].isEmpty()
        || !ownStoresStayInVector(state))
        return false;
    m_length--;
    element = m_fastValues[m_length];
    // The dropped slot becomes a hole, as every slot past the length is.
    m_fastValues[m_length] = Value(Value::EmptyValue);
    return true;
}

bool ArrayObject::storeInVector(uint64_t index, const Value& value)
{
    if (index >= maximumFastLength || !reserveFast(static_cast<uint32_t>(index), value))
        return false;
    storeFast(static_cast<uint32_t>(index), value);
    if (index >= m_length)
        m_length = static_cast<uint32_t>(index + 1);
    return true;
}

bool ArrayObject::tryAppendFastElementsOf(
    ExecutionState& state, const ArrayObject* source, uint64_t at, uint64_t count, uint64_t from)
{
    if (!count)
        return true;
    if (source->m_isSlow || from + count > source->m_length || from + count > source->m_fastCapacity
        || at + count >= maximumFastLength || at > m_fastCapacity + maximumFastGap || !elementStoresStayInVector(state))
        return false;
    const Value* values = source->m_fastValues + from;
    Value incoming;
    for (uint64_t i = 0; i < count; i++) {
        if (values[i].isEmpty())
            return false;
        if (values[i].isPointerValue())
            incoming = values[i];
    }
    if (!reserveFast(static_cast<uint32_t>(at + count - 1), incoming))
        return false;
    if (incoming.isPointerValue() && m_valuesPointerFree)
        makeVectorScanned();
    // The source may be this array: its vector is the one now in place.
    values = source->m_fastValues + from;
    memmove(static_cast<void*>(m_fastValues + at), values, count * sizeof(Value));
    if (at + count > m_length)
        m_length = static_cast<uint32_t>(at + count);
    return true;
}

bool ArrayObject::trySpliceFast(
    ExecutionState& state, uint64_t length, uint64_t start, uint64_t removed, size_t inserted, const Value* values)
{
    uint64_t newLength = length - removed + inserted;
    if (length != m_length || newLength >= maximumFastLength || !elementStoresStayInVector(state))
        return false;
    // A collected value among the new ones, if any: the vector must be of
    // the scanned kind to take it.
    Value incoming;
    for (size_t i = 0; i < inserted; i++) {
        if (values[i].isPointerValue())
            incoming = values[i];
    }
    // Room for every index either length covers: the shift is then one
    // block move (slots past the old vector come as holes).
    uint64_t end = std::max(length, newLength);
    if (end && !reserveFast(static_cast<uint32_t>(end - 1), incoming))
        return false;
    if (incoming.isPointerValue() && m_valuesPointerFree)
        makeVectorScanned();
    if (length > start + removed)
        memmove(static_cast<void*>(m_fastValues + start + inserted), m_fastValues + start + removed,
            (length - start - removed) * sizeof(Value));
    std::copy(values, values + inserted, m_fastValues + start);
    // Slots the shorter length dropped become holes.
    for (uint64_t index = newLength; index < length; index++)
        m_fastValues[index] = Value(Value::EmptyValue);
    m_length = static_cast<uint32_t>(newLength);
    return true;
}

bool ArrayObject::reserveFast(uint32_t index, const Value& incoming)
{
    if (m_isSlow)
        return false;
    if (index < m_fastCapacity)
        return true;
    // A store far past the end would need a huge vector of holes: such
    // arrays keep their elements as properties instead.
    if (index >= maximumFastLength || index > m_fastCapacity + maximumFastGap)
        return false;
    size_t capacity = m_fastCapacity ? m_fastCapacity : 4;
    while (capacity <= index)
        capacity *= 2;
    growFast(capacity, !incoming.isPointerValue());
    return true;
}

void ArrayObject::growFast(size_t capacity, bool pointerFree)
{
    if (m_fastCapacity)
        pointerFree = m_valuesPointerFree;
    bool wasInline = hasInlineElements();
    HeapStress::countAllocation();
    size_t bytes = capacity * sizeof(Value);
    auto* values = static_cast<Value*>(Heap::allocateVector(bytes, pointerFree));
    if (!values)
        throw std::bad_alloc();
    // The old elements are copied as they are and the rest are holes (the
    // empty value is the zero word; only the scanned kind comes cleared).
    size_t kept = m_fastCapacity;
    if (kept)
        memcpy(static_cast<void*>(values), m_fastValues, kept * sizeof(Value));
    static_assert(sizeof(Value) == sizeof(uint64_t), "a value is one word");
    if (pointerFree)
        memset(static_cast<void*>(values + kept), 0, (capacity - kept) * sizeof(Value));
    Value* old = m_fastValues;
    if (wasInline)
        clearInlineElements(m_fastCapacity);
    m_fastValues = values;
    m_fastCapacity = static_cast<uint32_t>(capacity);
    m_valuesPointerFree = pointerFree;
    releaseVector(old, wasInline);
}

void ArrayObject::releaseVector(Value* vector, bool wasInline)
{
    // Only m_fastValues ever points at a vector of its own: every reader
    // takes the elements by value or reads m_fastValues again after a store
    // that may grow it, so the replaced vector is garbage at once. Handing it
    // back lets the next vector of its size take its place without waiting
    // for a collection (pushes grow an array through every power of two).
    if (vector && !wasInline)
        GC_FREE(vector);
}

void ArrayObject::makeVectorScanned()
{
    // Inside the block the marking reads the vector once the flag is off.
    if (hasInlineElements()) {
        m_valuesPointerFree = 0;
        return;
    }
    HeapStress::countAllocation();
    auto* values = static_cast<Value*>(GC_MALLOC(m_fastCapacity * sizeof(Value)));
    if (!values)
        throw std::bad_alloc();
    std::copy(m_fastValues, m_fastValues + m_fastCapacity, values);
    Value* old = m_fastValues;
    m_fastValues = values;
    m_valuesPointerFree = 0;
    releaseVector(old, false);
}

void ArrayObject::convertToSlowMode(ExecutionState& state)
{
    if (m_isSlow)
        return;
    // The elements are read from the vector while they become properties;
    // the vector is dropped only afterwards, so that a failure (out of
    // memory) leaves an array that still answers.
    Value* values = m_fastValues;
    uint32_t count = std::min(m_length, m_fastCapacity);
    m_isSlow = 1;
    // Appended without the extensibility check: the elements exist already,
    // and a frozen or non-extensible array must not lose them.
    for (uint32_t index = 0; index < count; index++) {
        if (!values[index].isEmpty())
            directDefineOwnProperty(state, ObjectPropertyName(state, Value(static_cast<double>(index))),
                ObjectPropertyDescriptor(values[index], plainDataFlags));
    }
    bool wasInline = values == inlineElements();
    if (wasInline)
        clearInlineElements(m_fastCapacity);
    m_fastValues = nullptr;
    m_fastCapacity = 0;
    m_valuesPointerFree = 0;
    releaseVector(values, wasInline);
}

void ArrayObject::defineLiteralElements(ExecutionState& state, uint32_t firstIndex, size_t count, const Value* values)
{
    if (tryDefineLiteralElementsInVector(firstIndex, count, [values](size_t offset) { return values[offset]; }))
        return;
    for (size_t offset = 0; offset < count; offset++) {
        uint32_t index = firstIndex + static_cast<uint32_t>(offset);
        if (!values[offset].isEmpty()) {
            if (reserveFast(index, values[offset]))
                storeFast(index, values[offset]);
            else
                defineOwnProperty(state, ObjectPropertyName(state, Value(static_cast<double>(index))),
                    ObjectPropertyDescriptor(values[offset], plainDataFlags));
        }
        if (index >= m_length)
            m_length = index + 1;
    }
}

uint32_t ArrayObject::lengthFromValue(ExecutionState& state, const Value& value)
{
    uint32_t newLength = value.toUint32(state);
    double number = value.toNumber(state);
    if (static_cast<double>(newLength) != number)
        ErrorObject::throwBuiltinError(
            state, ErrorCode::RangeError, String::emptyString(), false, String::emptyString(), "Invalid array length");
    return newLength;
}

bool ArrayObject::setLengthFromValue(ExecutionState& state, const Value& value)
{
    return setLength(state, lengthFromValue(state, value));
}

bool ArrayObject::setLength(ExecutionState& state, uint32_t newLength)
{
    if (newLength < m_length) {
        if (!m_isSlow) {
            for (uint32_t index = newLength; index < std::min(m_length, m_fastCapacity); index++)
                m_fastValues[index] = Value(Value::EmptyValue);
        } else {
            // Elements go from the last one down; a non-configurable element
            // stops the shrinking just above itself.
            std::vector<uint32_t> doomed;
            for (const Value& key : Object::ownPropertyKeys(state)) {
                uint32_t index = ObjectPropertyName(state, key).tryToUseAsArrayIndex();
                if (index != ObjectPropertyName::notAnIndex && index >= newLength)
                    doomed.push_back(index);
            }
            std::sort(doomed.begin(), doomed.end(), std::greater<uint32_t>());
            for (uint32_t index : doomed) {
                if (!Object::deleteOwnProperty(state, ObjectPropertyName::fromIndex(index))) {
                    m_length = index + 1;
                    return false;
                }
            }
        }
    }
    m_length = newLength;
    return true;
}

bool ArrayObject::readsNothingAt(ExecutionState& state, uint32_t index) const
{
    if (m_isSlow || !fastElementAt(index).isEmpty() || holesMayInherit(state))
        return false;
    GlobalObject* global = state.context()->globalObject();
    Object* arrayPrototype = rawPrototype();
    if (!arrayPrototype || arrayPrototype != global->arrayPrototype(state))
        return false;
    Object* objectPrototype = arrayPrototype->rawPrototype();
    return objectPrototype == global->objectPrototype() && !objectPrototype->rawPrototype();
}

ObjectGetResult ArrayObject::getOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    if (isLengthName(state, name))
        return ObjectGetResult::dataProperty(Value(static_cast<double>(m_length)), isLengthWritable(), false, false);
    if (!m_isSlow) {
        uint32_t index = name.tryToUseAsArrayIndex();
        if (index != ObjectPropertyName::notAnIndex) {
            if (index < m_fastCapacity && index < m_length && !m_fastValues[index].isEmpty())
                return ObjectGetResult::dataProperty(m_fastValues[index], true, true, true);
            return ObjectGetResult();
        }
    }
    return Object::getOwnProperty(state, name);
}

bool ArrayObject::defineOwnProperty(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    // An array that serves as a prototype (Array.prototype) tells the VM when
    // it gains an index property.
    if (isEverSetAsPrototypeObject()) {
        VMInstance* vm = state.context()->vmInstance();
        if (!vm->didSomePrototypeObjectDefineIndexedProperty() && name.looksLikeArrayIndex())
            vm->somePrototypeObjectDefineIndexedProperty(state);
    }
    if (isLengthName(state, name)) {
        // "length" is a hidden, non-configurable data property whose
        // writability can only be taken away (freezing does). A new value is
        // converted (RangeError) before the descriptor is checked.
        uint32_t newLength = descriptor.isValuePresent() ? lengthFromValue(state, descriptor.value()) : m_length;
        if (descriptor.isAccessorDescriptor() || (descriptor.isEnumerablePresent() && descriptor.isEnumerable())
            || (descriptor.isConfigurablePresent() && descriptor.isConfigurable()))
            return false;
        if (!isLengthWritable()) {
            if (descriptor.isWritablePresent() && descriptor.isWritable())
                return false;
            return newLength == m_length;
        }
        bool succeeded = newLength == m_length || setLength(state, newLength);
        if (descriptor.isWritablePresent() && !descriptor.isWritable())
            ensureRareData()->setFlag(ObjectRareData::IsArrayLengthWritable, false);
        return succeeded;
    }
    uint32_t index = name.tryToUseAsArrayIndex();
    if (index == ObjectPropertyName::notAnIndex)
        return Object::defineOwnProperty(state, name, descriptor);
    // A new element needs an extensible array, and one past the end a
    // writable "length".
    if ((!isExtensible(state) || (index >= m_length && !isLengthWritable())) && !hasOwnProperty(state, name))
        return false;
    if (!m_isSlow) {
        bool exists = index < m_fastCapacity && index < m_length && !m_fastValues[index].isEmpty();
        Value incoming = descriptor.isValuePresent() ? descriptor.value() : Value(Value::EmptyValue);
        if (fitsFastElement(descriptor, exists) && reserveFast(index, incoming)) {
            if (descriptor.isValuePresent())
                storeFast(index, incoming);
            if (index >= m_length)
                m_length = index + 1;
            return true;
        }
        convertToSlowMode(state);
    }
    if (!Object::defineOwnProperty(state, name, descriptor))
        return false;
    if (index >= m_length)
        m_length = index + 1;
    return true;
}

bool ArrayObject::deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    if (isLengthName(state, name))
        return false;
    if (!m_isSlow) {
        uint32_t index = name.tryToUseAsArrayIndex();
        if (index != ObjectPropertyName::notAnIndex) {
            if (index < m_fastCapacity)
                m_fastValues[index] = Value(Value::EmptyValue);
            return true;
        }
    }
    return Object::deleteOwnProperty(state, name);
}

bool ArrayObject::hasOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    return getOwnProperty(state, name).hasValue();
}

ValueVector ArrayObject::ownPropertyKeys(ExecutionState& state)
{
    ValueVector keys;
    if (!m_isSlow) {
        for (uint32_t index = 0; index < std::min(m_length, m_fastCapacity); index++) {
            if (!m_fastValues[index].isEmpty())
                keys.push_back(ObjectPropertyName(state, Value(static_cast<double>(index))).toPropertyKeyValue(state));
        }
    }
    ValueVector others;
    for (const Value& key : Object::ownPropertyKeys(state)) {
        if (ObjectPropertyName(state, key).tryToUseAsArrayIndex() != ObjectPropertyName::notAnIndex)
            keys.push_back(key);
        else
            others.push_back(key);
    }
    keys.push_back(Value(state.context()->staticStrings().length.string()));
    keys.insert(keys.end(), others.begin(), others.end());
    return keys;
}

ObjectGetResult ArrayObject::get(ExecutionState& state, const ObjectPropertyName& name, const Value& receiver)
{
    ObjectGetResult own = getOwnProperty(state, name);
    if (own.hasValue())
        return own;
    return Object::get(state, name, receiver);
}

bool ArrayObject::set(ExecutionState& state, const ObjectPropertyName& name, const Value& value, const Value& receiver)
{
    bool onSelf = receiver.isObject() && receiver.asPointerValue() == this;
    if (onSelf && isLengthName(state, name)) {
        uint32_t newLength = lengthFromValue(state, value);
        if (!isLengthWritable())
            return false;
        return setLength(state, newLength);
    }
    if (onSelf && !m_isSlow) {
        uint32_t index = name.tryToUseAsArrayIndex();
        if (index != ObjectPropertyName::notAnIndex && index < m_fastCapacity && index < m_length
            && !m_fastValues[index].isEmpty()) {
            storeFast(index, value);
            return true;
        }
    }
    return Object::set(state, name, value, receiver);
}

} // namespace Kestrone
