/*
 * Implements both sides of the iteration protocol. For native iterators, next turns the pair from
 * advance into a result object. For consumers, getIterator finds the method, calls it and stores
 * the iterator with its next method in an IteratorRecord; iteratorStep and iteratorStepValue then
 * drive that record, and iteratorClose ends it early. iterableToList and groupBy are complete
 * loops built from these steps. Script errors travel as thrown Value objects, which is why the
 * handlers here catch const Value&.
 */
#include "runtime/IteratorObject.h"

#include "runtime/AsyncFromSyncIteratorObject.h"

#include "interpreter/ByteCodeInterpreter.h"
#include "kestrone/HeapStress.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/KestroneAssert.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/Symbol.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

#include <gc.h>
#include <new>

namespace Kestrone {

// advance answers (value, done), the reverse of the (has value, value) pair that iteratorStepValue
// returns.
Value IteratorObject::next(ExecutionState& state)
{
    std::pair<Value, bool> step = advance(state);
    return Value(createIterResultObject(state, step.first, step.second));
}

Value IteratorObject::getMethod(ExecutionState& state, const Value& value, const ObjectPropertyName& key)
{
    // A primitive's wrapper would have no own symbol-keyed property: the
    // lookup starts at its prototype, with the primitive as receiver, and
    // no wrapper is made (split and match ask a string separator for its
    // RegExp protocol method on every call).
    Object* object = !value.isObject() && key.isSymbol()
        ? ByteCodeInterpreter::lookupStartOfPrimitive(state, value)
        : value.toObject(state);
    // The original value is the receiver, so a getter for the method sees the primitive itself and
    // not the object the lookup began at.
    Value method = object->get(state, key, value).value(state, value);
    // A null method is turned into undefined here, so callers such as iteratorClose need to test
    // only for undefined.
    if (method.isUndefinedOrNull())
        return Value();
    if (!method.isPointerValue() || !method.asPointerValue()->isCallable()) {
        String* name = key.toMessageString(state);
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, name, false, String::emptyString(),
            "%s is not a function");
    }
    return method;
}

IteratorRecord* IteratorObject::getIterator(ExecutionState& state, const Value& value, bool sync, const Value& method)
{
    Value chosen = method;
    // Empty means the caller gave no method and it must be looked up; this is distinct from
    // undefined, which a lookup can give.
    if (chosen.isEmpty()) {
        VMInstance* vm = state.context()->vmInstance();
        if (sync) {
            chosen = getMethod(state, value, ObjectPropertyName(vm->iteratorSymbol()));
        } else {
            chosen = getMethod(state, value, ObjectPropertyName(vm->asyncIteratorSymbol()));
            // A synchronous iterable is iterated through an async-from-sync
            // wrapper of its iterator.
            if (chosen.isUndefined()) {
                // The nested call asks for the synchronous method, so it cannot come back to this
                // branch.
                IteratorRecord* syncRecord = getIterator(state, value, true);
                auto* wrapper = new AsyncFromSyncIteratorObject(
                    state, state.context()->globalObject()->asyncFromSyncIteratorPrototype(state), syncRecord);
                return getIteratorDirect(state, wrapper);
            }
        }
    }
    Value iterator = Object::call(state, chosen, value, 0, nullptr);
    if (!iterator.isObject())
        throwTypeError(state, "result of GetIterator is not an object");
    return getIteratorDirect(state, static_cast<Object*>(iterator.asPointerValue()));
}

// The next method is read once and kept in the record: replacing iterator.next during the loop has
// no effect on later steps.
IteratorRecord* IteratorObject::getIteratorDirect(ExecutionState& state, Object* iterator)
{
    Value nextMethod = iterator->get(state, ObjectPropertyName(stringsOf(state).next)).value(state, Value(iterator));
    return new IteratorRecord(iterator, nextMethod);
}

// An empty value calls next with no argument at all, while undefined is passed as one argument;
// script can tell the two apart by arguments.length.
Object* IteratorObject::iteratorNext(ExecutionState& state, IteratorRecord* record, const Value& value)
{
    Value argument = value;
    Value result = value.isEmpty() ? Object::call(state, record->nextMethod(), Value(record->iterator()), 0, nullptr)
                                   : Object::call(state, record->nextMethod(), Value(record->iterator()), 1, &argument);
    if (!result.isObject())
        throwTypeError(state, "result is not an object");
    return static_cast<Object*>(result.asPointerValue());
}

// The property is converted to a boolean, so a result without "done" counts as not finished and {
// done: 1 } as finished.
bool IteratorObject::iteratorComplete(ExecutionState& state, Object* result)
{
    return result->get(state, ObjectPropertyName(stringsOf(state).done)).value(state, Value(result)).toBoolean();
}

Value IteratorObject::iteratorValue(ExecutionState& state, Object* result)
{
    return result->get(state, ObjectPropertyName(stringsOf(state).value)).value(state, Value(result));
}

// Null means finished. The value is left unread in both cases, so a getter for it does not run
// until the caller asks through iteratorValue.
Object* IteratorObject::iteratorStep(ExecutionState& state, IteratorRecord* record)
{
    Object* result = iteratorNext(state, record);
    if (iteratorComplete(state, result))
        return nullptr;
    return result;
}

std::pair<bool, Value> IteratorObject::iteratorStepValue(ExecutionState& state, IteratorRecord* record)
{
    Object* result = iteratorStep(state, record);
    if (!result)
        return { false, Value() };
    try {
        return { true, iteratorValue(state, result) };
    } catch (const Value&) {
        // The failure came from the iterator's own result, so the record is marked as finished
        // before the error goes on to the caller.
        record->setDone(true);
        throw;
    }
}

// With isThrow, completion is the error to throw and the call does not return normally; otherwise
// completion is handed back once the iterator has closed.
Value IteratorObject::iteratorClose(ExecutionState& state, IteratorRecord* record, const Value& completion, bool isThrow)
{
    Object* iterator = record->iterator();
    // A failure to read "return" wins over the completion.
    Value returnMethod = getMethod(state, Value(iterator), ObjectPropertyName(stringsOf(state).stringReturn));
    if (returnMethod.isUndefined()) {
        if (isThrow)
            state.context()->throwException(state, completion);
        return completion;
    }
    Value inner;
    bool innerThrew = false;
    try {
        inner = Object::call(state, returnMethod, Value(iterator), 0, nullptr);
    } catch (const Value& thrown) {
        // The error is held back, because whether it may surface depends on isThrow below.
        inner = thrown;
        innerThrew = true;
    }
    // This order matters: the caller's error wins over one thrown by "return", and a result that
    // is not an object is an error only when neither was thrown.
    if (isThrow)
        state.context()->throwException(state, completion);
    if (innerThrew)
        state.context()->throwException(state, inner);
    if (!inner.isObject())
        throwTypeError(state, "Iterator close result is not an object");
    return completion;
}

// Makes a fresh object for each call, with "value" defined before "done", which fixes the order
// script sees when listing the keys.
Object* IteratorObject::createIterResultObject(ExecutionState& state, const Value& value, bool done)
{
    StaticStrings& strings = stringsOf(state);
    auto* result = new Object(state);
    Builtins::defineValue(state, result, ObjectPropertyName(strings.value), value, Builtins::dataPropertyAttributes);
    Builtins::defineValue(state, result, ObjectPropertyName(strings.done), Value(done), Builtins::dataPropertyAttributes);
    return result;
}

// Errors from a step or a value read pass straight through without iteratorClose, as they come
// from the iterator itself.
ValueVector IteratorObject::iterableToList(ExecutionState& state, const Value& items, const Value& method)
{
    IteratorRecord* record = getIterator(state, items, true, method);
    ValueVector list;
    while (Object* result = iteratorStep(state, record))
        list.push_back(iteratorValue(state, result));
    return list;
}

KeyedGroup* KeyedGroup::create(const Value& key)
{
    HeapStress::countAllocation();
    // The group holds values, so it lives in memory the collector scans. GC_MALLOC can return
    // null, hence the test before the object is built in place.
    void* memory = GC_MALLOC(sizeof(KeyedGroup));
    KESTRONE_RELEASE_ASSERT(memory);
    return new (memory) KeyedGroup { key, ValueVector() };
}

// Groups stand in the order their keys first appear, and values in iteration order: 1, 2, 3
// grouped by odd and even give odd with 1, 3, then even with 2.
KeyedGroupList IteratorObject::groupBy(
    ExecutionState& state, const Value& items, const Value& callback, GroupByKeyCoercion coercion)
{
    if (items.isUndefinedOrNull())
        throwTypeError(state, "GroupBy called on undefined or null");
    // Tested before getIterator, so a bad callback leaves no iterator open.
    if (!callback.isPointerValue() || !callback.asPointerValue()->isCallable())
        throwTypeError(state, "GroupBy called on non-callable value");
    KeyedGroupList groups;
    IteratorRecord* record = getIterator(state, items);
    for (uint64_t index = 0;; index++) {
        Object* result = iteratorStep(state, record);
        if (!result)
            return groups;
        Value value = iteratorValue(state, result);
        Value key;
        try {
            Value arguments[2] = { value, Value(static_cast<double>(index)) };
            key = Object::call(state, callback, Value(), 2, arguments);
            // Converted inside the try because the conversion can run script and throw; the
            // iterator is then closed as it is for a failing callback.
            if (coercion == GroupByKeyCoercion::Property)
                key = key.toPropertyKey(state);
        } catch (const Value& thrown) {
            // Leaves by throwing, so the grouping below does not run with an unset key.
            iteratorClose(state, record, thrown, true);
        }
        // SameValue tells -0 from 0, so -0 is replaced first and both land in one group.
        if (coercion == GroupByKeyCoercion::Zero && key.isNumber() && key.asNumber() == 0)
            key = Value(0);
        KeyedGroup* group = nullptr;
        // A linear search: the cost of each element grows with the number of groups found so far.
        for (KeyedGroup* candidate : groups) {
            if (candidate->key.equalsToBySameValue(state, key)) {
                group = candidate;
                break;
            }
        }
        if (!group) {
            group = KeyedGroup::create(key);
            groups.push_back(group);
        }
        group->values.push_back(value);
        // The element with index 2^53 - 2 was the last one a group may take.
        if (index + 1 > 9007199254740990ull) {
            ErrorObject* error = ErrorObject::createError(
                state, ErrorCode::TypeError, String::fromASCII("Too many result on GroupBy function", 35), true);
            // The iterator is still open at this point, so it is closed with the error as its
            // completion, which also ends the endless loop.
            iteratorClose(state, record, Value(error), true);
        }
    }
}

} // namespace Kestrone
