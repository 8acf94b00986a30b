// Parsing and running scripts (and, later, modules) of a context.
#pragma once

#include "kestrone/ErrorCode.h"
#include "kestrone/ValueRef.h"

#include <cstddef>

namespace Kestrone {

struct InitializeScriptResult {
    ScriptRef* script = nullptr; // null on failure
    StringRef* parseErrorMessage = nullptr; // the empty string on success
    ErrorCode parseErrorCode = ErrorCode::None;

    bool isSuccessful() const { return script; }
};

class ScriptParserRef {
public:
    // Parse errors come back in the result, never as exceptions.
    InitializeScriptResult initializeScript(StringRef* source, StringRef* sourceName, bool isModule = false);
    // A module whose one export, "default", is the value of the JSON text
    // (read when the module is evaluated: a malformed text fails it then).
    InitializeScriptResult initializeJSONModule(StringRef* source, StringRef* sourceName);
};

class ScriptRef {
public:
    StringRef* src();
    StringRef* sourceCode();
    bool isModule();
    // Whether the script ran (its top-level byte code is gone; a module:
    // its evaluation began).
    bool isExecuted();
    // The completion value; throws through the caller's sandbox. A module
    // is linked and evaluated: the value is the promise of its evaluation,
    // which an asynchronous module settles later.
    ValueRef* execute(ExecutionStateRef* state);

    size_t moduleRequestsLength();
    StringRef* moduleRequest(size_t index);
    ObjectRef* moduleNamespace(ExecutionStateRef* state);
    bool wasThereErrorOnModuleEvaluation();
    ValueRef* moduleEvaluationError();
};

} // namespace Kestrone
