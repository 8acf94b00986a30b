// The iteration state behind for-of loops, spread elements and array
// patterns: the iterator object with its `next` method and a done flag. Until
// the realm's arrays and strings have their iterator methods, an array or a
// string without a Symbol.iterator method is walked here directly, index by
// index (code points for strings), as their iterators would. The record lives
// in an interpreter register; scripts never see it.
#pragma once

#include "runtime/Object.h"
#include "runtime/PointerValue.h"
#include "runtime/Value.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ArrayObject;
class ExecutionState;
class Object;

class IteratorRecord : public PointerValue {
public:
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void*) { }

    // GetIterator(value): TypeError "%s is not iterable" when it has no
    // iterator method (and is no array or string).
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
    // Whether `value` is a spread-marker array (CollectSpreadElements makes them).
    static bool isSpreadMarker(const Value& value);

private:
    IteratorRecord() = default;
    bool stepNative(ExecutionState& state, Value& value);

    // Word 1 of every heap value is its kind tag: 0 for the engine's records.
    [[maybe_unused]] uintptr_t m_kindTag = 0;
    Object* m_iterator = nullptr;
    Value m_next;
    // The walked array or string when there is no iterator object.
    Value m_source;
    size_t m_index = 0;
    bool m_done = false;
};

} // namespace Kestrone
