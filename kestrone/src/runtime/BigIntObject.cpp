/*
 * Builds the wrapper object of a BigInt; without an explicit prototype, it takes the BigInt
 * prototype from the global object of the state's context.
 */
#include "runtime/BigIntObject.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"

namespace Kestrone {

BigIntObject::BigIntObject(ExecutionState& state, BigInt* value)
    : BigIntObject(state, state.context()->globalObject()->bigIntPrototype(state), value)
{
}

BigIntObject::BigIntObject(ExecutionState& state, Object* prototype, BigInt* value)
    : Object(state, prototype)
    , m_primitiveValue(value)
{
}

} // namespace Kestrone
