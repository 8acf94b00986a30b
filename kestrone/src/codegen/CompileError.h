// Why source text did not become code: the error's kind (SyntaxError for
// nearly everything), its message as the error object will show it, and
// where in the source it was found. Parse errors carry their place; the
// generator's limits (registers, native stack) have none.
#pragma once

#include "kestrone/ErrorCode.h"

#include <cstdint>

namespace Kestrone {

class ExecutionState;
class String;

struct CompileError {
    ErrorCode kind = ErrorCode::None;
    // The text as it is, never a format template (it may quote source text).
    String* message = nullptr;
    // Code-unit offset into the compiled text, line and column (both counted
    // from 1); -1 when the error has no place in the source.
    int64_t index = -1;
    int64_t line = -1;
    int64_t column = -1;

    bool failed() const { return kind != ErrorCode::None; }

    // A limit of the byte-code generator, reported as a SyntaxError with
    // `message` (ASCII text). Thrown by value while the
    // collector is paused; the compiler catches it.
    static CompileError generatorLimit(const char* message);

    // Throws the error into `state` as an error object of its kind.
    [[noreturn]] void throwInto(ExecutionState& state) const;
};

} // namespace Kestrone
