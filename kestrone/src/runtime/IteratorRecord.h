// The iteration protocol's record {iterator, its "next" method as read once,
// done flag}, made by GetIterator (IteratorObject::getIterator) and
// GetIteratorDirect, and stepped by the protocol operations of
// IteratorObject (IteratorObject.h). A small collected heap value that
// interpreter registers, generators and native loops hold; scripts never see
// it.
//
// The interpreter's for-of, spread and array patterns use the loop-shaped
// members below (create, step, close, collectRest, collectSpread): they mark
// the record done before anything that can throw, so that an iterator whose
// next threw is never closed, and they walk a string by code points
// themselves while its iteration is the realm's initial one.
#pragma once

#include "runtime/Object.h"
#include "kestrone/PointerValue.h"
#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ArrayObject;
class ExecutionState;

class IteratorRecord : public PointerValue {
public:
    IteratorRecord(Object* iterator, const Value& nextMethod)
        : m_iterator(iterator)
        , m_nextMethod(nextMethod)
    {
    }
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void*) {}

    bool isIteratorRecord() const override { return true; }

    // The protocol's fields. The iterator is null only for a record that
    // `create` made over a string that it walks itself.
    Object* iterator() const { return m_iterator; }
    Value nextMethod() const { return m_nextMethod; }
    bool done() const { return m_done; }
    void setDone(bool done) { m_done = done; }

    // The interpreter's GetIterator: TypeError "%s is not iterable" when the
    // value has no iterator method.
    static IteratorRecord* create(ExecutionState& state, const Value& iterable);
    bool isDone() const { return m_done; }
    // The next value; answers false (and marks the record done) at the end.
    // An exception from `next` or from the result marks the record done too,
    // so that nobody closes the iterator afterwards.
    bool step(ExecutionState& state, Value& value);
    // Closes an iterator left before its end: its `return` method, if any,
    // is called. With a throw pending, what `return` does is ignored;
    // otherwise its exceptions pass and a result that is not an object is a
    // TypeError. Does nothing for a finished record.
    void close(ExecutionState& state, bool throwPending);

    // A new array of the values left (the record is done afterwards).
    ArrayObject* collectRest(ExecutionState& state);
    // A new spread-marker array of all the values of `iterable`.
    static ArrayObject* collectSpread(ExecutionState& state, const Value& iterable);
    // Whether `value` is such a marker array, and the arguments with every
    // marker replaced by its elements.
    static bool isSpreadMarker(const Value& value);
    static void expandSpreadMarkers(ExecutionState& state, size_t argc, const Value* argv, ValueVector& out);

private:
    IteratorRecord() = default;
    bool stepNative(ExecutionState& state, Value& value);

    // Word 1 of every heap value is its kind tag: 0 says "none of the value
    // kinds", so a record held in a Value never passes for an object.
    [[maybe_unused]] uintptr_t m_kindTag = 0;
    Object* m_iterator = nullptr;
    Value m_nextMethod;
    // The walked string or array when there is no iterator object.
    Value m_source;
    size_t m_index = 0;
    bool m_done = false;
};

} // namespace Kestrone
