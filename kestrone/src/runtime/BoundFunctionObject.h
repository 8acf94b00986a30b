// The callable that Function.prototype.bind makes: it remembers a target, a
// this value and leading arguments, and forwards calls and constructs to the
// target with the leading arguments before the given ones.
#pragma once

#include "runtime/Object.h"

namespace Kestrone {

class String;

class BoundFunctionObject : public Object {
public:
    // Own "length" and "name" (read-only, hidden, configurable) hold the
    // given values; the prototype is the target's.
    BoundFunctionObject(ExecutionState& state, Object* target, const Value& boundThis, size_t boundArgumentCount,
        const Value* boundArguments, const Value& length, String* name);

    bool isBoundFunctionObject() const override { return true; }
    bool isCallable() const override { return true; }
    bool isConstructor() const override { return m_target->isConstructor(); }

    Object* target() const { return m_target; }
    Value boundThis() const { return m_boundThis.toValue(); }
    size_t boundArgumentCount() const { return m_boundArgumentCount; }
    // One of the bound arguments (index below boundArgumentCount()).
    Value boundArgument(size_t index) const { return m_boundArguments[index].toValue(); }

    // The this value given to the bound function is not used.
    Value call(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv) override;
    // new.target is the target when it was the bound function itself.
    Value construct(ExecutionState& state, size_t argc, Value* argv, Object* newTarget) override;
    Context* getFunctionRealm(ExecutionState& state) override;

private:
    // Calls `run` with the bound arguments followed by the given ones.
    template <typename Run>
    Value withJoinedArguments(size_t argc, Value* argv, const Run& run);

    Object* m_target;
    StoredValue m_boundThis;
    size_t m_boundArgumentCount;
    // Collected, traced: the bound arguments as StoredValues.
    StoredValue* m_boundArguments;
};

} // namespace Kestrone
