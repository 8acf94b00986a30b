// The iterator of Array.prototype.keys, values and entries (and of any
// array-like they are called on): the iterated object, the next index and the
// kind. The length is read again on every step; once an index reaches it the
// iterator lets go of the object and stays done.
#pragma once

#include "runtime/IteratorObject.h"

#include <cstdint>

namespace Kestrone {

enum class ArrayIteratorKind : uint32_t {
    Keys = 0,
    Values = 1,
    Entries = 2,
};

class ArrayIteratorObject : public IteratorObject {
public:
    // With the realm's %ArrayIteratorPrototype% (Array is installed first
    // when needed).
    ArrayIteratorObject(ExecutionState& state, Object* iterated, ArrayIteratorKind kind);

    bool isArrayIteratorObject() const override { return true; }
    std::pair<Value, bool> advance(ExecutionState& state) override;

private:
    Object* m_iterated;
    uint64_t m_nextIndex = 0;
    ArrayIteratorKind m_kind;
};

} // namespace Kestrone
