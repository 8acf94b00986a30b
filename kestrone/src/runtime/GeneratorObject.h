// The objects generator functions return: an ordinary object with the
// generator's state and, inside it, the pauser that keeps the suspended body.
// %GeneratorPrototype%'s next, return and throw resume it.
#pragma once

#include "runtime/ExecutionPauser.h"
#include "runtime/Object.h"

namespace Kestrone {

class GeneratorObject : public Object {
public:
    enum class State : int32_t {
        SuspendedStart = 0,
        SuspendedYield = 1,
        Executing = 2,
        CompletedReturn = 3,
        CompletedThrow = 4,
    };
    enum class ResumeKind {
        Return,
        Throw,
    };

    GeneratorObject(ExecutionState& state, Object* prototype, ExtendedExecutionState* bodyState, Value* registerFile,
        ByteCodeBlock* block);

    bool isGeneratorObject() const override { return true; }

    State generatorState() const { return m_state; }
    void setGeneratorState(State state) { m_state = state; }
    ExecutionPauser* pauser() { return &m_pauser; }

    // next(value), return(value) and throw(value) on `thisValue`.
    static Value generatorResume(ExecutionState& state, const Value& thisValue, const Value& value);
    static Value generatorResumeAbrupt(ExecutionState& state, const Value& thisValue, const Value& value, ResumeKind kind);

private:
    static GeneratorObject* generatorValidate(ExecutionState& state, const Value& thisValue);

    State m_state = State::SuspendedStart;
    ExecutionPauser m_pauser;
};

} // namespace Kestrone
