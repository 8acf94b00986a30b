#include "runtime/FunctionEnvironmentRecord.h"

#include "kestrone/HeapStress.h"
#include "parser/CodeBlockTree.h"
#include "runtime/ErrorObject.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/String.h"

#include <gc.h>
#include <new>

namespace Kestrone {

const size_t FunctionEnvironmentRecord::environmentOffset = sizeof(FunctionEnvironmentRecord);
const size_t FunctionEnvironmentRecord::bindingsOffset
    = sizeof(FunctionEnvironmentRecord) + sizeof(LexicalEnvironment);

static_assert(sizeof(FunctionEnvironmentRecord) % alignof(LexicalEnvironment) == 0
        && (sizeof(FunctionEnvironmentRecord) + sizeof(LexicalEnvironment)) % alignof(FunctionEnvironmentRecord) == 0,
    "the environment and the bindings follow the record unpadded");

LexicalEnvironment* FunctionEnvironmentRecord::createWithEnvironment(ScriptFunctionObject* function,
    const Value& thisValue, Object* newTarget, bool thisBound, LexicalEnvironment* outer, size_t bindingCount)
{
    HeapStress::countAllocation();
    // The collector hands out cleared memory: the room for the bindings
    // holds nothing until they are added.
    auto* block = static_cast<char*>(GC_MALLOC(bindingsOffset + bindingCount * sizeof(Binding)));
    if (!block)
        throw std::bad_alloc();
    auto* record = ::new (block) FunctionEnvironmentRecord(function, thisValue, newTarget, thisBound);
    if (bindingCount)
        record->keepBindingsIn(reinterpret_cast<Binding*>(block + bindingsOffset), bindingCount);
    return ::new (block + environmentOffset) LexicalEnvironment(record, outer);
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
    if (isThisBound())
        ErrorObject::throwBuiltinError(state, ErrorCode::ReferenceError, String::emptyString(), false,
            String::emptyString(), "Super constructor may only be called once");
    m_thisValue = thisValue;
    m_thisState |= thisBoundBit;
}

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
    return home->getPrototype(state);
}

} // namespace Kestrone
