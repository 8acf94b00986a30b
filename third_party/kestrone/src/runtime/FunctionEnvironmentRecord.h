// The record of a script function call: the declarative bindings of the call
// plus what the call itself knows, the function that runs and the
// new.target of a construct call (null for a plain call). Arrow functions get
// one too; code looking for new.target passes over theirs.
#pragma once

#include "runtime/DeclarativeEnvironmentRecord.h"

namespace Kestrone {

class Object;
class ScriptFunctionObject;

class FunctionEnvironmentRecord : public DeclarativeEnvironmentRecord {
public:
    FunctionEnvironmentRecord(ScriptFunctionObject* function, Object* newTarget)
        : m_function(function)
        , m_newTarget(newTarget)
    {
    }

    bool isFunctionEnvironmentRecord() override { return true; }

    ScriptFunctionObject* function() const { return m_function; }
    Object* newTarget() const { return m_newTarget; }

    // The record of the nearest non-arrow function call around `environment`
    // (arrows see their creator's), or null in script and module code.
    static FunctionEnvironmentRecord* nearestNonArrow(LexicalEnvironment* environment);

private:
    ScriptFunctionObject* m_function;
    Object* m_newTarget;
};

} // namespace Kestrone
