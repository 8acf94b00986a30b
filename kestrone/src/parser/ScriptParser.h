// Turns source text into a Script: parses it with the collector paused,
// builds the top-level code block and generates its byte code. Parse errors
// and the generator's resource limits come back as an error kind and message.
#pragma once

#include "kestrone/ErrorCode.h"

namespace Kestrone {

class Context;
class ExecutionState;
class Script;
class String;
struct ScriptParseOptions;

class ScriptParser {
public:
    struct InitializeScriptResult {
        Script* script = nullptr;
        ErrorCode errorCode = ErrorCode::None;
        String* errorMessage = nullptr;
    };

    explicit ScriptParser(Context* context)
        : m_context(context)
    {
    }

    // `isEval`: the text is indirect eval code (it keeps its lexical
    // declarations, and in strict code all of them, in a record of its own).
    InitializeScriptResult initializeScript(String* source, String* sourceName, bool isEval = false);
    // Direct eval code: parsed with the permissions, strictness and scope
    // of its caller (`options.parent`); every name of it is found by name.
    InitializeScriptResult initializeDirectEval(String* source, const ScriptParseOptions& options);
    // The script, or throws the reported error.
    static Script* scriptOrThrow(const InitializeScriptResult& result, ExecutionState& state);

private:
    Context* m_context;
};

} // namespace Kestrone
