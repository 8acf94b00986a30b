// The iteration protocol as the engine's natives and the interpreter use it
// (for-of, spread, destructuring, Array.from, the collection constructors):
// - `IteratorRecord`: {iterator, its "next" method as read once, done flag}.
// - `IteratorObject`: the base of the engine's native iterators, an ordinary
//   object whose `advance` yields the next {value, done} step, and the home of
//   the protocol's operations as static members.
//
// A loop over a script iterable, from native code or an interpreter slow path:
//
//     IteratorRecord* record = IteratorObject::getIterator(state, iterable);
//     while (true) {
//         auto step = IteratorObject::iteratorStepValue(state, record);
//         if (!step.first)
//             break;
//         try {
//             use(step.second);
//         } catch (const Value& thrown) {
//             IteratorObject::iteratorClose(state, record, thrown, true); // rethrows
//         }
//     }
//
// An early exit (break, return) calls iteratorClose with the normal
// completion value instead.
#pragma once

#include "runtime/IteratorRecord.h"
#include "runtime/Object.h"

#include <utility>

namespace Kestrone {

// One group of a GroupBy result: the key and its values in iteration order.
// Lives in the collected heap (the vector's storage too).
struct KeyedGroup {
    Value key;
    ValueVector values;

    static KeyedGroup* create(const Value& key);
};
typedef std::vector<KeyedGroup*, GCAllocator<KeyedGroup*>> KeyedGroupList;

// How GroupBy turns a callback result into a key: ToPropertyKey
// (Object.groupBy), or the value itself with -0 made +0 (Map.groupBy).
enum class GroupByKeyCoercion {
    Property,
    Zero,
};

class IteratorObject : public Object {
public:
    IteratorObject(ExecutionState& state, Object* prototype)
        : Object(state, prototype)
    {
    }

    bool isIteratorObject() const override { return true; }
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override
    {
        return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
    }

    // The next value and whether the iteration is done.
    virtual std::pair<Value, bool> advance(ExecutionState& state) = 0;

    // advance, wrapped in a new iterator result object (the end of every
    // native iterator's "next").
    Value next(ExecutionState& state);

    // GetIterator. `method` empty: looked up under Symbol.iterator (or, for
    // an asynchronous iterator, Symbol.asyncIterator). A value that is not
    // iterable fails in the call of its missing method.
    static IteratorRecord* getIterator(
        ExecutionState& state, const Value& value, bool sync = true, const Value& method = Value(Value::EmptyValue));
    // GetIteratorDirect: the record of an object that is an iterator itself.
    static IteratorRecord* getIteratorDirect(ExecutionState& state, Object* iterator);
    // IteratorNext: the result object (TypeError "result is not an object"
    // otherwise). `value` empty: next is called without an argument.
    static Object* iteratorNext(
        ExecutionState& state, IteratorRecord* record, const Value& value = Value(Value::EmptyValue));
    static bool iteratorComplete(ExecutionState& state, Object* result);
    static Value iteratorValue(ExecutionState& state, Object* result);
    // IteratorStep: the result object, or null when the iterator is done.
    // The record's done flag is left alone.
    static Object* iteratorStep(ExecutionState& state, IteratorRecord* record);
    // IteratorStepValue: (false, undefined) when done, else (true, value).
    // Only a throwing "value" read marks the record done.
    static std::pair<bool, Value> iteratorStepValue(ExecutionState& state, IteratorRecord* record);
    // IteratorClose: calls the iterator's "return". With `isThrow` the
    // completion value is thrown again whatever return did; otherwise it is
    // answered, unless return threw or answered a non-object.
    static Value iteratorClose(ExecutionState& state, IteratorRecord* record, const Value& completion, bool isThrow);
    // CreateIterResultObject: {value, done} with the realm's Object.prototype.
    static Object* createIterResultObject(ExecutionState& state, const Value& value, bool done);
    // IterableToList (nothing closes the iterator when a step throws).
    static ValueVector iterableToList(
        ExecutionState& state, const Value& items, const Value& method = Value(Value::EmptyValue));

    // GroupBy: the groups in the order their keys first appeared (keys
    // compared with SameValue after the coercion).
    static KeyedGroupList groupBy(
        ExecutionState& state, const Value& items, const Value& callback, GroupByKeyCoercion coercion);

    // GetMethod(value, key): undefined when absent or null, TypeError when
    // present and not callable.
    static Value getMethod(ExecutionState& state, const Value& value, const ObjectPropertyName& key);
};

} // namespace Kestrone
