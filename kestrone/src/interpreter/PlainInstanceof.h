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
    // The object tests are spelled out: the loop is past the compiler's
    // limits for inlining, and Value::isObject became a call.
    if (!value.isPointerValue() || !value.asPointerValue()->isObject())
        return true;
    // The settled structure has "prototype" as a plain data property.
    Value prototype = function->values()[ScriptFunctionObject::prototypePropertySlot].toValue();
    if (!prototype.isPointerValue() || !prototype.asPointerValue()->isObject())
        return false;
    const Global::ClassTags& tags = Global::classTags();
    Object* walk = static_cast<Object*>(value.asPointerValue());
    for (;;) {
        const void* tag = *reinterpret_cast<const void* const*>(walk);
        if (tag != tags.object && tag != tags.prototypeObject)
            return false;
        walk = walk->rawPrototype();
        if (!walk)
            return true;
        if (walk == prototype.asPointerValue()) {
            holds = true;
            return true;
        }
    }
}

} // namespace Kestrone
