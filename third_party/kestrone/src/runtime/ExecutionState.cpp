#include "runtime/ExecutionState.h"

#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/Value.h"

namespace Kestrone {

void ExecutionState::throwException(const Value& value)
{
    m_context->throwException(*this, value);
}

void throwStackOverflowError(ExecutionState& state)
{
    // Creating the error object needs a little stack of its own: the limit
    // sits 256 KiB above the end of the stack, so there is room below it.
    ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "Maximum call stack size exceeded");
}

} // namespace Kestrone
