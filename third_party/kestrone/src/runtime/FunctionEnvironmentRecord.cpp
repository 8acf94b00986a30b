/*
 * Answers what a call's record knows about `this` and `super` from the function that runs.
 */
#include "runtime/FunctionEnvironmentRecord.h"

#include "parser/CodeBlockTree.h"
#include "runtime/ScriptFunctionObject.h"

namespace Kestrone {

bool FunctionEnvironmentRecord::hasThisBinding()
{
    return !m_function->codeBlock()->isArrowFunctionExpression;
}

bool FunctionEnvironmentRecord::hasSuperBinding()
{
    return hasThisBinding() && m_function->homeObject();
}

Value FunctionEnvironmentRecord::getSuperBase(ExecutionState& state)
{
    Object* home = m_function->homeObject();
    if (!home)
        return Value();
    // Read on each call, so a later change of the home object's prototype is seen.
    return home->getPrototype(state);
}

} // namespace Kestrone
