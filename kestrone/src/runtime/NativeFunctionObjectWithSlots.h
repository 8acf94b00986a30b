// A native function that carries a fixed number of values of its own (the
// resolving functions of a promise, the element functions of Promise.all and
// the like). The callback finds them through the function being called,
// `state.nativeCallee()`. The function is strict, not a constructor, and
// named by the empty string unless a name is given.
#pragma once

#include "runtime/NativeFunctionObject.h"

#include <cstddef>

namespace Kestrone {

class NativeFunctionObjectWithSlots : public NativeFunctionObject {
public:
    // `slotCount` values, all undefined.
    NativeFunctionObjectWithSlots(
        ExecutionState& state, NativeFunctionPointer callback, size_t length, size_t slotCount);

    size_t slotCount() const { return m_slotCount; }
    const Value& slot(size_t index) const { return m_slots[index]; }
    void setSlot(size_t index, const Value& value) { m_slots[index] = value; }

    // The slots of the function that runs the current native callback.
    static NativeFunctionObjectWithSlots* callee(ExecutionState& state);

private:
    // Collected memory, reachable from the function.
    Value* m_slots;
    size_t m_slotCount;
};

} // namespace Kestrone
