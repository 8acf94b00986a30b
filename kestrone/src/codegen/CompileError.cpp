/*
 * Builds generator-limit errors as plain values, and separately turns any stored compile error
 * into a thrown error object.
 */
#include "codegen/CompileError.h"

#include "runtime/ErrorObject.h"
#include "runtime/String.h"

#include <cstring>

namespace Kestrone {

CompileError CompileError::generatorLimit(const char* message)
{
    // Index, line and column keep their default of -1.
    CompileError error;
    error.kind = ErrorCode::SyntaxError;
    error.message = String::fromASCII(message, strlen(message));
    return error;
}

void CompileError::throwInto(ExecutionState& state) const
{
    ErrorObject::throwBuiltinError(state, kind, message);
}

} // namespace Kestrone
