/*
 * Creates strict native functions without a name that own a fixed array of values in collected
 * memory. Code running as such a function gets it back through callee and reads or writes its
 * slots there. The cast in callee is unchecked, so the running native function must have been
 * created as this class.
 */
#include "runtime/NativeFunctionObjectWithSlots.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "kestrone/HeapStress.h"
#include "runtime/KestroneAssert.h"

#include <gc.h>
#include <new>

namespace Kestrone {

static NativeFunctionInfo slotFunctionInfo(NativeFunctionPointer callback, size_t length)
{
    return NativeFunctionInfo { NativeFunctionInfo::Strict, AtomicString(), callback, length };
}

NativeFunctionObjectWithSlots::NativeFunctionObjectWithSlots(
    ExecutionState& state, NativeFunctionPointer callback, size_t length, size_t slotCount)
    : NativeFunctionObject(state, slotFunctionInfo(callback, length))
    , m_slots(nullptr)
    , m_slotCount(slotCount)
{
    if (slotCount) {
        HeapStress::countAllocation();
        m_slots = static_cast<Value*>(GC_MALLOC(slotCount * sizeof(Value)));
        KESTRONE_RELEASE_ASSERT(m_slots);
        // The slots must hold undefined from the start, so each one is constructed in place.
        for (size_t index = 0; index < slotCount; index++)
            new (&m_slots[index]) Value();
    }
}

NativeFunctionObjectWithSlots* NativeFunctionObjectWithSlots::callee(ExecutionState& state)
{
    return static_cast<NativeFunctionObjectWithSlots*>(state.nativeCallee());
}

} // namespace Kestrone
