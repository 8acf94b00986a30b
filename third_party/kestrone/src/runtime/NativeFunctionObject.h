// Function objects whose code is a native callback. For now they carry what
// the error objects' stack accessors and native frames need: the callback,
// the name, the argument count and the strict and constructor flags; the
// realm's Function.prototype and construction join with the function
// builtins.
#pragma once

#include "runtime/AtomicString.h"
#include "runtime/Object.h"

#include <cstdint>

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

    uint8_t flags;
    AtomicString name;
    NativeFunctionPointer callback;
    size_t argumentCount;

    bool isStrict() const { return flags & Strict; }
    bool isConstructor() const { return flags & Constructor; }
};

class NativeFunctionObject : public Object {
public:
    // Defines the own "length" and "name" (read-only, hidden, configurable).
    NativeFunctionObject(ExecutionState& state, const NativeFunctionInfo& info);

    bool isFunctionObject() const override { return true; }
    bool isNativeFunctionObject() const override { return true; }
    bool isCallable() const override { return true; }
    bool isConstructor() const override { return m_info.isConstructor(); }

    const NativeFunctionInfo& info() const { return m_info; }

    // Runs the callback in a native frame under `state`, after the stack
    // guard. Sloppy functions see the realm's global object for an undefined
    // or null this value.
    Value call(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv) override;

private:
    NativeFunctionInfo m_info;
};

} // namespace Kestrone
