/*
 * Makes a call's record and answers what `this` and `super` mean inside it, from the flags byte,
 * the stored this value and the function's home object.
 */
#include "runtime/FunctionEnvironmentRecord.h"

#include "parser/CodeBlockTree.h"
#include "runtime/ErrorObject.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/String.h"

namespace Kestrone {

LexicalEnvironment* FunctionEnvironmentRecord::createWithEnvironment(ScriptFunctionObject* function,
    const Value& thisValue, Object* newTarget, bool thisBound, LexicalEnvironment* outer, size_t bindingCount)
{
    return createInOneBlock<FunctionEnvironmentRecord>(outer, bindingCount, function, thisValue, newTarget, thisBound);
}

Value FunctionEnvironmentRecord::getThisBinding(ExecutionState& state)
{
    if (!isThisBound())
        ErrorObject::throwBuiltinError(state, ErrorCode::ReferenceError, String::emptyString(), false,
            String::emptyString(),
            "Must call super constructor in derived class before accessing 'this' or returning from derived constructor");
    return m_thisValue;
}

void FunctionEnvironmentRecord::bindThisValue(ExecutionState& state, const Value& thisValue)
{
    // The check comes before the store, so a second `super(...)` throws and the this value bound
    // first stays.
    if (isThisBound())
        ErrorObject::throwBuiltinError(state, ErrorCode::ReferenceError, String::emptyString(), false,
            String::emptyString(), "Super constructor may only be called once");
    m_thisValue = thisValue;
    m_callState |= thisBoundBit;
}

bool FunctionEnvironmentRecord::hasThisBinding()
{
    return !m_function->codeBlock()->isArrowFunctionExpression;
}

bool FunctionEnvironmentRecord::hasSuperBinding()
{
    // An arrow function answers false whatever its home object, so `super` inside it is looked up
    // further out.
    return hasThisBinding() && m_function->homeObject();
}

Value FunctionEnvironmentRecord::getSuperBase(ExecutionState& state)
{
    Object* home = m_function->homeObject();
    if (!home)
        return Value();
    // Read anew on each ask, so a prototype given to the home object later is the one `super` then
    // uses.
    return home->getPrototype(state);
}

} // namespace Kestrone
