// The interpreter's routines around calls: meta-properties and the calls the
// loop does not make inline.

#include "interpreter/ByteCodeInterpreter.h"

#include "runtime/ExecutionState.h"
#include "runtime/FunctionEnvironmentRecord.h"
#include "runtime/Object.h"

namespace Kestrone {

Value ByteCodeInterpreter::readMetaProperty(ExecutionState& state, uint8_t)
{
    FunctionEnvironmentRecord* record = FunctionEnvironmentRecord::nearestNonArrow(state.lexicalEnvironment());
    if (!record || !record->newTarget())
        return Value();
    return Value(record->newTarget());
}

} // namespace Kestrone
