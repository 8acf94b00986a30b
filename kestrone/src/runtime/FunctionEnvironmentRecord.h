// The record of a script function call: the declarative bindings of the call
// plus what the call itself knows: the function that runs, the this value,
// the new.target of a construct call (null for a plain call), and through the
// function's home object the super base. Arrow functions get one too,
// without a this or super binding, so that the walks for `this`, `super` and
// new.target pass over theirs to the code around them.
#pragma once

#include "runtime/DeclarativeEnvironmentRecord.h"

#include <cstdint>

namespace Kestrone {

class Object;
class ScriptFunctionObject;

class FunctionEnvironmentRecord : public DeclarativeEnvironmentRecord {
public:
    // A derived class constructor's record starts without a this value
    // (`thisBound` false): `super(...)` binds it.
    FunctionEnvironmentRecord(ScriptFunctionObject* function, const Value& thisValue, Object* newTarget, bool thisBound)
        : DeclarativeEnvironmentRecord(static_cast<uint8_t>((thisBound ? thisBoundBit : 0) | callRecordBit))
        , m_function(function)
        , m_thisValue(thisValue)
        , m_newTarget(newTarget)
    {
    }

    // A call's record and its environment (around `outer`) in one block of
    // collected memory, with room for `bindingCount` bindings after them;
    // answers the environment (see createInOneBlock).
    static LexicalEnvironment* createWithEnvironment(ScriptFunctionObject* function, const Value& thisValue,
        Object* newTarget, bool thisBound, LexicalEnvironment* outer, size_t bindingCount);

    bool isFunctionEnvironmentRecord() override { return true; }

    ScriptFunctionObject* function() const { return m_function; }
    Object* newTarget() override { return m_newTarget; }
    bool hasThisBinding() override;
    // A ReferenceError while a derived constructor's this is not bound yet.
    Value getThisBinding(ExecutionState&) override;
    // Binds a derived constructor's this; a ReferenceError when it already is.
    void bindThisValue(ExecutionState&, const Value& thisValue);
    // The this value and whether it is bound yet, read without a check.
    bool isThisBound() const { return m_callState & thisBoundBit; }
    const Value& thisValue() const { return m_thisValue; }
    // Whether the `new` that runs this derived constructor call reads the
    // bound this from this record when the call returns (the interpreter's
    // own frames do), rather than being told by `super(...)`.
    bool constructReadsThis() const { return m_callState & constructReadsThisBit; }
    void setConstructReadsThis() { m_callState |= constructReadsThisBit; }
    bool hasSuperBinding() override;
    // The prototype of the function's home object (null when it has none),
    // undefined when the function has no home object.
    Value getSuperBase(ExecutionState& state) override;

    // Every call's record says so in its byte of flags (m_callState, see
    // callState()), so that a walk up an environment chain finds the
    // nearest one without a virtual call; a record in its call's frame
    // that moves to collected memory when a closure is made
    // (FrameFunctionEnvironmentRecord) says that too.
    static constexpr uint8_t callRecordBit = 4;
    static constexpr uint8_t movesOnClosureBit = 8;

private:
    ScriptFunctionObject* m_function;
    Value m_thisValue;
    Object* m_newTarget;
    // Both flags in one byte (m_callState), which a call's set-up writes
    // once.
    static constexpr uint8_t thisBoundBit = 1;
    static constexpr uint8_t constructReadsThisBit = 2;
};

} // namespace Kestrone
