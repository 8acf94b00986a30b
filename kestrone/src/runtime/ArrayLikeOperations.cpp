/*
 * Reads, stores and deletes the elements of array-likes, with a shortcut for fast-mode arrays and
 * the general property operations for the rest. The conversion functions turn script values into
 * 64-bit bounds, and an ElementWalk then visits the indices between them. Its read reports whether
 * one index is present; after a miss, nextForward or nextBackward searches the object and its
 * prototype chain for the nearest candidate. A candidate need not exist, so the walk hands it back
 * to read. Element operations spend from the execution budget before they touch the object.
 */
#include "runtime/ArrayLikeOperations.h"

#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/ProxyObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"

#include <algorithm>
#include <cmath>

namespace Kestrone {
namespace ArrayLike {

namespace {

ObjectPropertyName indexName(ExecutionState& state, uint64_t index)
{
    return ObjectPropertyName::fromKeyValue(state, indexValue(index));
}

// Whether the object may hold index keys that its structure does not show.
bool keepsKeysOutsideStructure(Object* object)
{
    return object->needsEnumerationOperation() || object->hasNonStructureOwnKeys();
}

// The integer index a key denotes, or UINT64_MAX (also for indices at or
// above the largest length).
uint64_t integerIndexOf(const Value& key)
{
    if (!key.isString())
        return UINT64_MAX;
    // A result equal to the limit counts as no index; the UINT64_MAX given instead lies above
    // every real index, so callers can test for it.
    uint64_t index = key.asString()->parseIndex(maximumLength);
    return index == maximumLength ? UINT64_MAX : index;
}

} // namespace

uint64_t toLength(ExecutionState& state, const Value& value)
{
    double number = toIntegerOrInfinity(state, value);
    if (number <= 0)
        return 0;
    // The clamp comes before the cast because converting a double beyond the range of uint64_t,
    // Infinity included, is undefined behaviour.
    if (number >= static_cast<double>(maximumLength))
        return maximumLength;
    return static_cast<uint64_t>(number);
}

uint64_t length(ExecutionState& state, Object* object)
{
    // An array answers from its own length field, so no lookup or script runs; for other objects
    // the "length" read may call a getter.
    if (ArrayObject::isArrayObject(object))
        return static_cast<ArrayObject*>(object)->length();
    Value value = object->get(state, ObjectPropertyName(state.context()->staticStrings().length)).value(state, Value(object));
    return toLength(state, value);
}

double toIntegerOrInfinity(ExecutionState& state, const Value& value)
{
    if (value.isInt32())
        return value.asInt32();
    double number = value.toNumber(state);
    if (std::isnan(number) || number == 0)
        return 0;
    return std::trunc(number);
}

uint64_t resolveRelative(double relative, uint64_t length)
{
    // With length 5, -2 gives 3, while -9 gives -4 and is clamped to 0. Minus infinity also ends
    // at 0.
    if (relative < 0) {
        double fromEnd = static_cast<double>(length) + relative;
        return fromEnd <= 0 ? 0 : static_cast<uint64_t>(fromEnd);
    }
    // Comparing first keeps plus infinity and oversized values away from the cast.
    return relative >= static_cast<double>(length) ? length : static_cast<uint64_t>(relative);
}

bool isArray(ExecutionState& state, const Value& value)
{
    if (!value.isObject())
        return false;
    auto* object = static_cast<Object*>(value.asPointerValue());
    while (object->isProxyObject()) {
        checkStackLimit(state);
        auto* proxy = static_cast<ProxyObject*>(object);
        // Checked for each proxy of a nested chain before its target is followed, so a revoked
        // proxy at any depth raises the error.
        if (!proxy->handler())
            ErrorObject::throwBuiltinError(
                state, ErrorCode::TypeError, "Proxy", false, "", "%s: Proxy handler should not null.");
        object = proxy->target();
    }
    return ArrayObject::isArrayObject(object);
}

std::vector<Value, GCAllocator<Value>> listFromArrayLike(
    ExecutionState& state, const Value& value, bool keysOnly, const char* objectName, const char* functionName)
{
    if (!value.isObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, objectName, false, functionName, "%s: first argument is not an object");
    auto* object = static_cast<Object*>(value.asPointerValue());
    // The length is read once: a getter that changes it during the loop does not change how many
    // elements are read.
    uint64_t count = length(state, object);
    std::vector<Value, GCAllocator<Value>> list;
    // The count comes from the object and may be as large as 2^53 - 1 with hardly any elements
    // behind it, so the early reservation stops at 64 and the list grows with the elements really
    // read.
    list.reserve(count < 64 ? count : 64);
    for (uint64_t index = 0; index < count; index++) {
        ExecutionBudget::spend();
        Value element = object->getIndexedPropertyValue(state, indexValue(index), value);
        if (keysOnly && !element.isString() && !element.isSymbol())
            ErrorObject::throwBuiltinError(
                state, ErrorCode::TypeError, "object", false, "", "%s: Type(next) is not an element of elementTypes");
        list.push_back(element);
    }
    return list;
}

// The element walk -------------------------------------------------------------

ElementWalk::ElementWalk(Object* object)
    : m_object(object)
    , m_array(ArrayObject::isArrayObject(object) ? static_cast<ArrayObject*>(object) : nullptr)
{
}

bool ElementWalk::read(ExecutionState& state, uint64_t index, Value& value)
{
    ExecutionBudget::spend();
    if (m_array) {
        Value element = m_array->fastElementAt(index);
        // The empty value marks a hole, not a stored undefined. A hole must take the lookup below,
        // because a prototype may supply the index.
        if (!element.isEmpty()) {
            value = element;
            return true;
        }
    }
    ObjectHasPropertyResult result = m_object->hasIndexedProperty(state, indexValue(index));
    if (!result.hasProperty())
        return false;
    value = result.value(state, Value(m_object));
    return true;
}

Value ElementWalk::get(ExecutionState& state, uint64_t index)
{
    ExecutionBudget::spend();
    if (m_array) {
        Value element = m_array->fastElementAt(index);
        if (!element.isEmpty())
            return element;
    }
    return m_object->getIndexedPropertyValue(state, indexValue(index), Value(m_object));
}

// Starts with end as the best answer and lowers it as objects on the chain offer something nearer.
// For an array filled at 0 and 7 whose prototype has key 5, a call with index 0 and end 10 goes
// from 10 to 7 to 5.
uint64_t ElementWalk::nextForward(ExecutionState& state, uint64_t index, uint64_t end)
{
    uint64_t best = end;
    for (Object* object = m_object; object; object = object->getPrototypeObject(state)) {
        // The answer found so far is dropped too, because this object may hold a nearer index that
        // cannot be seen from here.
        if (!object->isOrdinary())
            return index + 1;
        auto* array = ArrayObject::isArrayObject(object) ? static_cast<ArrayObject*>(object) : nullptr;
        if (array && array->isFastMode()) {
            best = array->nextFilledIndex(index + 1, best);
            // A fast-mode array can still have integer keys outside its vector: 5000000000 is too
            // large for an array index, so it is kept as an ordinary property.
            if (array->structure()->hasIndexLikeKey() == false)
                continue;
        } else if (!object->structure()->hasIndexLikeKey() && !keepsKeysOutsideStructure(object)) {
            continue;
        }
        // Once the keys are collected the loop still runs over the chain, to ask fast arrays for
        // their present elements and to notice an object that is not ordinary.
        if (m_collectKeysOnce) {
            if (!m_keysCollected)
                collectKeys(state, object);
            continue;
        }
        for (const Value& key : object->ownPropertyKeys(state)) {
            uint64_t candidate = integerIndexOf(key);
            if (candidate != UINT64_MAX && candidate > index && candidate < best)
                best = candidate;
        }
    }
    if (m_collectKeysOnce) {
        // Sorting waits until the whole chain has been gathered, since keys of several objects are
        // mixed in one list.
        if (!m_keysCollected) {
            std::sort(m_collectedKeys.begin(), m_collectedKeys.end());
            m_keysCollected = true;
        }
        // Finds the first key strictly above index, which also steps over duplicates: with keys 2,
        // 5, 5, 9 and index 5 the answer is 9.
        auto next = std::upper_bound(m_collectedKeys.begin(), m_collectedKeys.end(), index);
        if (next != m_collectedKeys.end() && *next < best)
            best = *next;
    }
    return best;
}

void ElementWalk::collectKeys(ExecutionState& state, Object* object)
{
    // Keys are kept whatever the current position and end are, because later calls search the same
    // list from other positions.
    for (const Value& key : object->ownPropertyKeys(state)) {
        uint64_t candidate = integerIndexOf(key);
        if (candidate != UINT64_MAX)
            m_collectedKeys.push_back(candidate);
    }
}

// Mirrors nextForward by raising best from -1. It enumerates keys afresh on each call and does not
// use the collected list.
int64_t ElementWalk::nextBackward(ExecutionState& state, int64_t index)
{
    int64_t best = -1;
    for (Object* object = m_object; object; object = object->getPrototypeObject(state)) {
        // From index 0 this gives -1, which ends a backward walk.
        if (!object->isOrdinary())
            return index - 1;
        auto* array = ArrayObject::isArrayObject(object) ? static_cast<ArrayObject*>(object) : nullptr;
        if (array && array->isFastMode()) {
            best = std::max(best, array->previousFilledIndex(index));
            if (!array->structure()->hasIndexLikeKey())
                continue;
        } else if (!object->structure()->hasIndexLikeKey() && !keepsKeysOutsideStructure(object)) {
            continue;
        }
        for (const Value& key : object->ownPropertyKeys(state)) {
            uint64_t candidate = integerIndexOf(key);
            // The casts keep the value, as candidates lie below 2^53, and the signed comparison is
            // needed because best may be -1.
            if (candidate != UINT64_MAX && static_cast<int64_t>(candidate) < index
                && static_cast<int64_t>(candidate) > best)
                best = static_cast<int64_t>(candidate);
        }
    }
    return best;
}

// Stores -------------------------------------------------------------------------

void setElementOrThrow(ExecutionState& state, Object* object, uint64_t index, const Value& value)
{
    ExecutionBudget::spend();
    // A filled element of a fast-mode array is an own writable data
    // property: the store only overwrites it (the element moves of splice,
    // reverse and sort are mostly these).
    if (ArrayObject::isArrayObject(object) && static_cast<ArrayObject*>(object)->trySetFastElement(index, value))
        return;
    // The array itself is the receiver, so setters and read-only properties on the prototype chain
    // take part; a refusal comes back as false and becomes the TypeError.
    if (!object->setIndexedProperty(state, indexValue(index), value, Value(object)))
        Object::throwCannotDefineError(state, indexName(state, index));
}

void setThrowing(ExecutionState& state, Object* object, uint64_t index, const Value& value)
{
    ExecutionBudget::spend();
    object->setThrowsException(state, indexName(state, index), value, Value(object));
}

void deleteElementOrThrow(ExecutionState& state, Object* object, uint64_t index)
{
    ExecutionBudget::spend();
    ObjectPropertyName name = indexName(state, index);
    // Only a refused delete throws. Deleting a hole of a fast-mode array succeeds, and the array's
    // length stays as it was.
    if (!object->deleteOwnProperty(state, name))
        Object::throwCannotDefineError(state, name);
}

void createDataPropertyOrThrow(ExecutionState& state, Object* object, uint64_t index, const Value& value)
{
    ExecutionBudget::spend();
    // An array in fast mode takes the element straight into its vector (its
    // elements are all writable, enumerable, configurable data, as the
    // definition makes them).
    if (ArrayObject::isArrayObject(object) && static_cast<ArrayObject*>(object)->tryDefineFast(state, index, value))
        return;
    // Defining makes an own property without consulting the prototype chain, so an inherited
    // setter for the index is not run, unlike in setElementOrThrow.
    object->defineOwnPropertyThrowsException(state, indexName(state, index),
        ObjectPropertyDescriptor(value,
            ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::EnumerablePresent
                | ObjectPropertyDescriptor::ConfigurablePresent));
}

void setLength(ExecutionState& state, Object* object, uint64_t length)
{
    // The double holds every length up to 2^53 - 1 exactly. A real array takes less: above 2^32 -
    // 1 its own conversion raises RangeError.
    object->setThrowsException(state, ObjectPropertyName(state.context()->staticStrings().length),
        Value(static_cast<double>(length)), Value(object));
}

} // namespace ArrayLike
} // namespace Kestrone
