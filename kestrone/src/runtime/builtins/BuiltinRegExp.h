// What the String builtins use of RegExp.
#pragma once

#include "kestrone/Value.h"

namespace Kestrone {

class ExecutionState;
class Object;
class String;

// RegExpExec: calls R's "exec" when it is callable (its result must be null
// or an object), else the initial exec, which needs a RegExp object.
Value regExpExec(ExecutionState& state, Object* regexp, String* subject);

} // namespace Kestrone
