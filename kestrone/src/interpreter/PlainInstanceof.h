// The interpreter loop's instanceof test of a plain script function (see
// ByteCodeInterpreter::plainInstanceof), defined here so that the loop's
// handler takes it without a call: the test runs by the million in programs
// that tell their records apart by constructor (list pairs and the like).
#pragma once

#include "interpreter/ByteCodeInterpreter.h"
#include "interpreter/PropertyInlineCaches.h"
#include "parser/CodeBlockTree.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/Global.h"
#include "runtime/GlobalObject.h"
#include "runtime/Object.h"
#include "runtime/ScriptFunctionObject.h"

namespace Kestrone {

__attribute__((always_inline)) inline bool ByteCodeInterpreter::plainInstanceof(
    ExecutionState& state, const Value& value, const Value& constructor, bool& holds)
{
    if (!constructor.isPointerValue() || !ScriptFunctionObject::isScriptFunction(constructor.asPointerValue()))
        return false;
    auto* function = static_cast<ScriptFunctionObject*>(constructor.asPointerValue());
    // The settled structure is shared and holds "length", "name" and
    // "prototype" alone (no symbol key, so no Symbol.hasInstance of the
    // function's own); it is compared first, as it answers most misses.
    if (function->structure() != function->codeBlock()->context->functionStructures().settledConstructor)
        return false;
    Object* functionPrototype = state.context()->globalObject()->functionPrototypeIfMade();
    if (!functionPrototype || prototypeWordOf(function) != functionPrototype)
        return false;
    holds = false;
    if (!value.isPointerValue())
        return true;
    // The settled structure has "prototype" as a plain data property. It
    // needs to be an object only when the walk below does not meet it (an
    // object the walk meets is one, and the word of a value of another kind
    // is never an object's address), so it is tested there alone.
    Value prototype = function->values()[ScriptFunctionObject::prototypePropertySlot].toValue();
    const Global::ClassTags& tags = Global::classTags();
    Object* walk = static_cast<Object*>(value.asPointerValue());
    // A plain object's class tag tells an object: the object tests (spelled
    // out, as the loop is past the compiler's limits for inlining and
    // Value::isObject became a call) are left to other values.
    const void* tag = *reinterpret_cast<const void* const*>(walk);
    if (tag != tags.object && tag != tags.prototypeObject)
        return !value.asPointerValue()->isObject();
    for (;;) {
        walk = walk->rawPrototype();
        if (!walk)
            return prototype.isPointerValue() && prototype.asPointerValue()->isObject();
        if (walk == prototype.asPointerValue()) {
            holds = true;
            return true;
        }
        tag = *reinterpret_cast<const void* const*>(walk);
        if (tag != tags.object && tag != tags.prototypeObject)
            return false;
    }
}

} // namespace Kestrone
