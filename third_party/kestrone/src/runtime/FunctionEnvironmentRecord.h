// The record of a script function call: the declarative bindings of the call
// plus what the call itself knows: the function that runs, the this value,
// the new.target of a construct call (null for a plain call), and through the
// function's home object the super base. Arrow functions get one too,
// without a this or super binding, so that the walks for `this`, `super` and
// new.target pass over theirs to the code around them.
#pragma once

#include "runtime/DeclarativeEnvironmentRecord.h"

namespace Kestrone {

class Object;
class ScriptFunctionObject;

class FunctionEnvironmentRecord : public DeclarativeEnvironmentRecord {
public:
    FunctionEnvironmentRecord(ScriptFunctionObject* function, const Value& thisValue, Object* newTarget)
        : m_function(function)
        , m_thisValue(thisValue)
        , m_newTarget(newTarget)
    {
    }

    bool isFunctionEnvironmentRecord() override { return true; }

    ScriptFunctionObject* function() const { return m_function; }
    Object* newTarget() override { return m_newTarget; }
    bool hasThisBinding() override;
    Value getThisBinding(ExecutionState&) override { return m_thisValue; }
    bool hasSuperBinding() override;
    // The prototype of the function's home object (null when it has none),
    // undefined when the function has no home object.
    Value getSuperBase(ExecutionState& state) override;

private:
    ScriptFunctionObject* m_function;
    Value m_thisValue;
    Object* m_newTarget;
};

} // namespace Kestrone
