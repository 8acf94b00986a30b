// The interpreter's routines around calls: meta-properties and the calls the
// loop does not make inline.

#include "interpreter/ByteCodeInterpreter.h"

#include "runtime/ExecutionState.h"
#include "runtime/Object.h"

namespace Kestrone {

Value ByteCodeInterpreter::readMetaProperty(ExecutionState& state, uint8_t)
{
    Object* newTarget = state.getNewTarget();
    return newTarget ? Value(newTarget) : Value();
}

} // namespace Kestrone
