/*
 * Walks script iterables for the interpreter: create obtains an iterator and its next method, step
 * hands out values one at a time, and close ends a walk that is left early. A string may be walked
 * without an iterator object; m_source and m_index then hold the position, and a null m_iterator
 * selects that path in step and close. Both set m_done before running any script code, so a record
 * that finished or failed is neither stepped nor closed again. collectRest drains a record through
 * step, and collectSpread flags the resulting array so that expandSpreadMarkers can flatten it
 * into an argument list later.
 */
#include "runtime/IteratorRecord.h"

#include "interpreter/ByteCodeInterpreter.h"
#include "kestrone/HeapStress.h"
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/GlobalObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/KestroneAssert.h"
#include "runtime/Object.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringObject.h"
#include "runtime/VMInstance.h"

#include <gc.h>

namespace Kestrone {

// The collector owns the memory and scans it for pointers, so a reachable record keeps its
// iterator, next method and source string alive. The class's operator delete does nothing.
void* IteratorRecord::operator new(size_t size)
{
    HeapStress::countAllocation();
    void* memory = GC_MALLOC(size);
    KESTRONE_RELEASE_ASSERT(memory);
    return memory;
}

IteratorRecord* IteratorRecord::create(ExecutionState& state, const Value& iterable)
{
    auto* record = new IteratorRecord();
    // A string is walked here by code points while String.prototype's
    // iterator method and the String Iterator's next are the initial ones,
    // which would yield the same values.
    if (iterable.isString() && state.context()->globalObject()->hasInitialStringIteration(state)) {
        // m_iterator stays null here, which is what later sends step to stepNative and lets close
        // return without calling anything.
        record->m_source = iterable;
        return record;
    }
    Value method;
    // A primitive's method is looked up from its prototype, with the
    // primitive itself as receiver (its wrapper has no own symbol-keyed
    // property), so `[...5]` finds Number.prototype's method if one is set.
    if (iterable.isObject()) {
        method = getProperty(state, static_cast<Object*>(iterable.asPointerValue()),
            ObjectPropertyName(state.context()->vmInstance()->iteratorSymbol()));
    } else if (!iterable.isUndefinedOrNull()) {
        Object* start = ByteCodeInterpreter::lookupStartOfPrimitive(state, iterable);
        method = start->get(state, ObjectPropertyName(state.context()->vmInstance()->iteratorSymbol()), iterable)
                     .value(state, iterable);
    }
    // A null method counts as absent, like undefined. Any other value that is not callable gets
    // past this check and is left to Object::call.
    if (method.isUndefinedOrNull()) {
        // Only these primitives are turned into text for the message, so 5 gives "5 is not
        // iterable"; converting an object could run its own toString.
        String* what = iterable.isUndefinedOrNull() || iterable.isNumber() || iterable.isBoolean() || iterable.isString()
            ? iterable.toString(state)
            : String::fromASCII("object", 6);
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, what, false, String::emptyString(), "%s is not iterable");
    }
    Value iterator = Object::call(state, method, iterable, 0, nullptr);
    if (!iterator.isObject())
        throwTypeError(state, "Result of the Symbol.iterator method is not an object");
    record->m_iterator = static_cast<Object*>(iterator.asPointerValue());
    // Read once, so a script that replaces the iterator's next during the loop does not affect
    // this record.
    record->m_nextMethod = getProperty(state, record->m_iterator, ObjectPropertyName(state.context()->staticStrings().next));
    return record;
}

// m_index counts 16-bit units, not code points. For "a" followed by a surrogate pair the length is
// 3: the first call moves the index from 0 to 1, the second takes units 1 and 2 as one string and
// moves it to 3, and the third answers false.
bool IteratorRecord::stepNative(ExecutionState& state, Value& value)
{
    String* text = m_source.asString();
    if (m_index >= text->length())
        return false;
    CodePointAtResult point = text->codePointAt(m_index);
    value = point.unitCount == 1 ? Value(StringObject::unitString(state, static_cast<char16_t>(point.codePoint)))
                                 : Value(text->substring(m_index, m_index + point.unitCount));
    m_index += point.unitCount;
    return true;
}

// `value` is written only when the answer is true.
bool IteratorRecord::step(ExecutionState& state, Value& value)
{
    if (m_done)
        return false;
    // Marked done first: an exception below leaves it so.
    m_done = true;
    if (!m_iterator) {
        if (!stepNative(state, value))
            return false;
        m_done = false;
        return true;
    }
    Value result = Object::call(state, m_nextMethod, Value(m_iterator), 0, nullptr);
    if (!result.isObject())
        throwTypeError(state, "IteratorResult is not an object");
    auto* object = static_cast<Object*>(result.asPointerValue());
    // "done" is read before "value", and a finished result's "value" is never read, so a getter
    // there does not run.
    if (getProperty(state, object, ObjectPropertyName(state.context()->staticStrings().done)).toBoolean())
        return false;
    value = getProperty(state, object, ObjectPropertyName(state.context()->staticStrings().value));
    // Reopened only once the value has been read; a throw from next, "done" or "value" skips this
    // line.
    m_done = false;
    return true;
}

void IteratorRecord::close(ExecutionState& state, bool throwPending)
{
    if (m_done)
        return;
    // Set before `return` runs, so a second close after `return` threw does nothing.
    m_done = true;
    if (!m_iterator)
        return;
    Value result;
    // The try covers both the lookup of `return`, which may be a getter, and its call. Only thrown
    // script values are caught; other C++ exceptions pass even with a throw pending.
    try {
        Value method = getProperty(state, m_iterator, ObjectPropertyName(state.context()->staticStrings().stringReturn));
        if (method.isUndefinedOrNull())
            return;
        result = Object::call(state, method, Value(m_iterator), 0, nullptr);
    } catch (const Value&) {
        if (throwPending)
            return;
        throw;
    }
    if (!throwPending && !result.isObject())
        throwTypeError(state, "Iterator close result is not an object");
}

// A record that is already done gives an empty array. If a step throws, the values gathered so far
// are dropped with the array.
ArrayObject* IteratorRecord::collectRest(ExecutionState& state)
{
    auto* array = new ArrayObject(state);
    Value value;
    uint32_t index = 0;
    // Defined, not assigned: a setter at an index of Array.prototype is not run.
    while (step(state, value))
        array->defineLiteralElements(state, index++, 1, &value);
    return array;
}

ArrayObject* IteratorRecord::collectSpread(ExecutionState& state, const Value& iterable)
{
    ArrayObject* array = create(state, iterable)->collectRest(state);
    // The flag sits in the rare data, not in a property, and tells a spread argument from an
    // ordinary array passed as one argument.
    array->ensureRareData()->setFlag(ObjectRareData::IsSpreadArray, true);
    return array;
}

bool IteratorRecord::isSpreadMarker(const Value& value)
{
    if (!value.isObject())
        return false;
    auto* object = static_cast<Object*>(value.asPointerValue());
    return object->hasRareData() && object->rareData()->hasFlag(ObjectRareData::IsSpreadArray);
}

// Appends to `out` without clearing it. For f(0, ...[1, [2]], [3]) the arguments are 0, a marker
// and [3], and `out` receives 0, 1, [2], [3]: only markers are opened, and only one level deep.
void IteratorRecord::expandSpreadMarkers(ExecutionState& state, size_t argc, const Value* argv, ValueVector& out)
{
    for (size_t index = 0; index < argc; index++) {
        if (!isSpreadMarker(argv[index])) {
            out.push_back(argv[index]);
            continue;
        }
        auto* marker = static_cast<ArrayObject*>(argv[index].asPointerValue());
        for (uint32_t element = 0; element < marker->length(); element++)
            out.push_back(getProperty(state, marker, ObjectPropertyName::fromIndex(element)));
    }
}

} // namespace Kestrone
