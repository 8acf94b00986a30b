// Functions made from strings at run time: the Function constructor and its
// generator and async siblings. The source text is assembled as
//   ["'use strict'; "] kind-prefix name "(" p1 "," ... pn "\n)" " {\n" body "\n}"
// with kind-prefix "function ", "function* ", "async function " or
// "async function* ", parsed as exactly one function (its name is no binding
// inside it), and the function is created in the realm's global environment
// (never the caller's scopes). A body that is a reloadable string gives a
// reloadable source, rebuilt from the header and the body when asked for.
#pragma once

#include "kestrone/Value.h"

#include <cstddef>

namespace Kestrone {

class ExecutionState;
class ScriptFunctionObject;
class String;

class DynamicFunctionSource {
public:
    struct Kind {
        bool strict;
        bool generator;
        bool async;
    };

    // Converts the parameters (first to last) and then the body with
    // ToString and assembles the source text.
    static String* generate(
        ExecutionState& state, String* name, size_t parameterCount, const Value* parameters, const Value& body, Kind kind);

    // Asks the realm's dynamic-code check (unless the source is the engine's
    // own), assembles, parses and creates the function. Text that does not
    // parse as one function raises SyntaxError.
    static ScriptFunctionObject* createFunction(ExecutionState& state, String* name, size_t parameterCount,
        const Value* parameters, const Value& body, Kind kind, bool isInternalSource);

    // The realm's dynamic-code check: a refusal is thrown as EvalError with
    // the check's message. `isEval` tells eval code from constructed
    // functions.
    static void checkDynamicCodeAllowed(ExecutionState& state, bool isEval);
};

} // namespace Kestrone
