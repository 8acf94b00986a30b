// Function objects whose code is a native callback: the callback, the name,
// the argument count ("length") and the strict and constructor flags. Their
// prototype is the realm's Function.prototype (installed first when needed).
#pragma once

#include "runtime/AtomicString.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/Object.h"

#include <cstdint>
#include <type_traits>

namespace Kestrone {

// The callback of a native function: the state of its own native frame, the
// this value, the arguments and new.target (null for a call).
typedef Value (*NativeFunctionPointer)(
    ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);

struct NativeFunctionInfo {
    enum Flags : uint8_t {
        Strict = 1,
        Constructor = 2,
    };

    // A word of its own: the function object keeps a copy of this record
    // and the collector reads that object word by word. A narrower field
    // would leave padding bytes copied from wherever the record was built
    // (the stack), beside a flag value of 1 that makes the word look like a
    // tagged reference to whatever object those bytes once pointed to.
    uintptr_t flags;
    AtomicString name;
    NativeFunctionPointer callback;
    size_t argumentCount;

    bool isStrict() const { return flags & Strict; }
    bool isConstructor() const { return flags & Constructor; }
};

static_assert(std::has_unique_object_representations<NativeFunctionInfo>::value,
    "no padding in a record the collector scans as part of its function");

class NativeFunctionObject : public Object {
public:
    // Defines the own "length" and "name" (read-only, hidden, configurable).
    NativeFunctionObject(ExecutionState& state, const NativeFunctionInfo& info);
    // A builtin constructor: the own "prototype" (fixed, undefined until the
    // installer stores the prototype in it), then "length" and "name".
    enum BuiltinConstructorTag { BuiltinConstructor };
    NativeFunctionObject(ExecutionState& state, const NativeFunctionInfo& info, BuiltinConstructorTag);
    // A function with a given prototype (Function.prototype itself has
    // Object.prototype).
    NativeFunctionObject(ExecutionState& state, const NativeFunctionInfo& info, Object* prototype);

    bool isFunctionObject() const override { return true; }
    bool isNativeFunctionObject() const override { return true; }
    bool isCallable() const override { return true; }
    bool isConstructor() const override { return m_info.isConstructor(); }

    const NativeFunctionInfo& info() const { return m_info; }
    // The realm the function was created in.
    Context* getFunctionRealm(ExecutionState& state) override;

    // Runs the callback in a native frame under `state`, after the stack
    // guard. Sloppy functions see the realm's global object for an undefined
    // or null this value.
    Value call(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv) override;
    // A getter call from a property cache. A function with a getter bridge
    // (an embedder's attribute getter) has it called straight in the native
    // frame built here, with the receiver alone; the frame is the one a call
    // would build, so errors, stack traces and the caller's realm read the
    // same. Others, and an undefined or null receiver, take the call above.
    typedef Value (*GetterBridge)(ExecutionState& frame, NativeFunctionObject* getter, const Value& receiver);
    void setGetterBridge(GetterBridge bridge) { m_getterBridge = bridge; }
    bool hasGetterBridge() const { return m_getterBridge; }
    __attribute__((always_inline)) Value callGetter(ExecutionState& state, const Value& receiver)
    {
        if (!m_getterBridge || receiver.isUndefinedOrNull())
            return invoke(state, receiver, 0, nullptr, nullptr);
        checkStackLimit(state);
        ExecutionBudget::spend();
        ExecutionState frame = ExecutionState::forNativeCall(state.context(), this, &state, 0, nullptr, m_info.isStrict());
        return m_getterBridge(frame, this, receiver);
    }
    // Constructors run the callback with new.target (this function when
    // null); the callback answers the new object. Others throw a TypeError.
    Value construct(ExecutionState& state, size_t argc, Value* argv, Object* newTarget) override;

private:
    void defineLengthAndName(ExecutionState& state);
    void setLengthAndName(ExecutionState& state);
    // Runs the callback with at least "length" arguments.
    // Missing arguments up to "length" read as undefined; a call that
    // brings them all (every getter call) runs without the copy.
    Value invoke(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget)
    {
        if (__builtin_expect(argc < m_info.argumentCount, 0))
            return invokeWithMissingArguments(state, thisValue, argc, argv, newTarget);
        return invokeCallback(state, thisValue, argc, argv, newTarget);
    }
    Value invokeWithMissingArguments(
        ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    // Runs the callback in its native frame with these arguments.
    Value invokeCallback(ExecutionState& state, const Value& thisValue, size_t argc, Value* arguments, Object* newTarget)
    {
        checkStackLimit(state);
        ExecutionBudget::spend();
        ExecutionState calleeState
            = ExecutionState::forNativeCall(state.context(), this, &state, argc, arguments, m_info.isStrict());
        if (!newTarget && !m_info.isStrict() && thisValue.isUndefinedOrNull())
            return m_info.callback(calleeState, realmGlobalObject(state), argc, arguments, nullptr);
        return m_info.callback(calleeState, thisValue, argc, arguments, newTarget);
    }
    // The global object of the running realm, a sloppy function's this value
    // for undefined and null.
    static Value realmGlobalObject(ExecutionState& state);

    NativeFunctionInfo m_info;
    Context* m_realm;
    GetterBridge m_getterBridge = nullptr;
};

} // namespace Kestrone
