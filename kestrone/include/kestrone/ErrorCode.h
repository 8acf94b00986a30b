// The kinds of error the engine raises.
#pragma once

#include <cstdint>

namespace Kestrone {

enum ErrorCode : uint8_t {
    None = 0,
    ReferenceError = 1,
    TypeError = 2,
    SyntaxError = 3,
    RangeError = 4,
    URIError = 5,
    EvalError = 6,
    AggregateError = 7,
};

} // namespace Kestrone
