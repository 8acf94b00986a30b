// How native code raises a JavaScript error. Until error objects and sandboxes
// exist, the error travels as a native exception carrying its kind and its
// formatted message.
#pragma once

#include "runtime/ErrorCode.h"

#include <string>

namespace Kestrone {

class ExecutionState;

struct BuiltinError {
    ErrorCode code;
    std::string message;
};

class ErrorObject {
public:
    // The first "%s" of `messageTemplate` becomes the qualified name: the
    // object name, ".prototype" when `isPrototype`, then "." and the function
    // name when there is one.
    [[noreturn]] static void throwBuiltinError(ExecutionState& state, ErrorCode code, const char* objectName,
        bool isPrototype, const char* functionName, const char* messageTemplate);
};

} // namespace Kestrone
