/*
 * Wraps a double in an object: the shorter constructor fetches the realm's Number prototype and
 * delegates to the one that stores the value.
 */
#include "runtime/NumberObject.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"

namespace Kestrone {

NumberObject::NumberObject(ExecutionState& state, double value)
    : NumberObject(state, state.context()->globalObject()->numberPrototype(state), value)
{
}

NumberObject::NumberObject(ExecutionState& state, Object* prototype, double value)
    : Object(state, prototype)
    , m_value(value)
{
}

} // namespace Kestrone
