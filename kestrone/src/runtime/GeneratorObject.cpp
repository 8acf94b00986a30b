/*
 * Resumes a generator's body for next, return and throw. Both ways in check the receiver first,
 * answer at once when the generator has completed, and otherwise mark it executing and hand
 * control to its pauser. Two flags tell the pauser a return or a throw from a plain next.
 */
#include "runtime/GeneratorObject.h"

#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/IteratorObject.h"

namespace Kestrone {

GeneratorObject::GeneratorObject(
    ExecutionState& state, Object* prototype, ExtendedExecutionState* bodyState, Value* registerFile, ByteCodeBlock* block)
    : Object(state, prototype)
    , m_pauser(this, bodyState, registerFile, block)
{
}

GeneratorObject* GeneratorObject::generatorValidate(ExecutionState& state, const Value& thisValue)
{
    if (!thisValue.isObject())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "%s: this value is not an object");
    if (!thisValue.asPointerValue()->isGeneratorObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "Generator", true, "next", "%s: called on incompatible receiver");
    auto* generator = static_cast<GeneratorObject*>(thisValue.asPointerValue());
    // A body that calls next on its own generator arrives here with the state still Executing.
    if (generator->m_state == State::Executing)
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Generator is already running");
    return generator;
}

Value GeneratorObject::generatorResume(ExecutionState& state, const Value& thisValue, const Value& value)
{
    GeneratorObject* generator = generatorValidate(state, thisValue);
    // Takes in both completed states, which must stay last in the enum; the value passed in is
    // dropped.
    if (generator->m_state >= State::CompletedReturn)
        return Value(IteratorObject::createIterResultObject(state, Value(), true));
    generator->m_state = State::Executing;
    return ExecutionPauser::start(
        state, &generator->m_pauser, generator, value, false, false, ExecutionPauser::StartFrom::Generator);
}

Value GeneratorObject::generatorResumeAbrupt(
    ExecutionState& state, const Value& thisValue, const Value& value, ResumeKind kind)
{
    GeneratorObject* generator = generatorValidate(state, thisValue);
    // A body that never started has no try block to run, so it is not entered: return(5) on a new
    // generator moves the state from 0 to 3 and gives 5 with done true.
    if (generator->m_state == State::SuspendedStart)
        generator->m_state = State::CompletedReturn;
    if (generator->m_state >= State::CompletedReturn) {
        if (kind == ResumeKind::Throw)
            state.context()->throwException(state, value);
        return Value(IteratorObject::createIterResultObject(state, value, true));
    }
    // Only a generator suspended at a yield gets this far.
    generator->m_state = State::Executing;
    return ExecutionPauser::start(state, &generator->m_pauser, generator, value, kind == ResumeKind::Return,
        kind == ResumeKind::Throw, ExecutionPauser::StartFrom::Generator);
}

} // namespace Kestrone
