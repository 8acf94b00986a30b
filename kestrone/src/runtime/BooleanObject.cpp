/*
 * Builds the wrapper object of a boolean, stored as 1 or 0 in m_flags; the default prototype comes
 * from the global object of the state's context.
 */
#include "runtime/BooleanObject.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"

namespace Kestrone {

BooleanObject::BooleanObject(ExecutionState& state, bool value)
    : BooleanObject(state, state.context()->globalObject()->booleanPrototype(state), value)
{
}

BooleanObject::BooleanObject(ExecutionState& state, Object* prototype, bool value)
    : Object(state, prototype)
    , m_flags(value ? 1 : 0)
{
}

} // namespace Kestrone
