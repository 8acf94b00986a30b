// The record of a script function call: the declarative bindings of the
// function (parameters, var and top-level lexical names that closures
// capture) plus what the call itself answers: the running function, the this
// value, new.target, and through the function's home object the super base.
// Arrows have a record too, without a this or super binding, so that the
// walks for `this` and `super` go on to the code around them.
#pragma once

#include "runtime/DeclarativeEnvironmentRecord.h"

namespace Kestrone {

class ScriptFunctionObject;

class FunctionEnvironmentRecord : public DeclarativeEnvironmentRecord {
public:
    // `newTarget` is null for a call.
    FunctionEnvironmentRecord(ScriptFunctionObject* function, const Value& thisValue, Object* newTarget)
        : m_function(function)
        , m_thisValue(thisValue)
        , m_newTarget(newTarget)
    {
    }

    ScriptFunctionObject* function() const { return m_function; }
    bool isFunctionEnvironmentRecord() override { return true; }
    bool hasThisBinding() override;
    Value getThisBinding(ExecutionState&) override { return m_thisValue; }
    bool hasSuperBinding() override;
    // The prototype of the function's home object (null when it has none),
    // undefined when the function has no home object.
    Value getSuperBase(ExecutionState& state) override;
    Object* newTarget() override { return m_newTarget; }

private:
    ScriptFunctionObject* m_function;
    Value m_thisValue;
    Object* m_newTarget;
};

} // namespace Kestrone
