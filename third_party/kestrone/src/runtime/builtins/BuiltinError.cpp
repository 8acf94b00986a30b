// Error, the native errors and %ThrowTypeError%.
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/PrototypeObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {

// Builds the eight error prototypes in one pass; a filled slot 0 marks the work as done, so a
// repeated call changes nothing.
void GlobalObject::installError(ExecutionState& state)
{
    if (m_errorPrototypes[0])
        return;
    StaticStrings& strings = m_context->staticStrings();
    // The order must match fieldIndexOf, which callers use to index the same slots.
    const AtomicString names[errorKindCount] = { strings.Error, strings.ReferenceError, strings.TypeError,
        strings.RangeError, strings.SyntaxError, strings.URIError, strings.EvalError, strings.AggregateError };
    for (size_t i = 0; i < errorKindCount; i++) {
        // Error.prototype inherits from the object prototype and the other seven from
        // Error.prototype, so slot 0 has to be stored before the second pass reads it.
        Object* parent = i ? m_errorPrototypes[0] : m_objectPrototype;
        auto* prototype = new PrototypeObject(state, parent);
        Builtins::defineValue(state, prototype, ObjectPropertyName(strings.name), Value(names[i].string()));
        Builtins::defineValue(state, prototype, ObjectPropertyName(strings.message), Value(String::emptyString()));
        m_errorPrototypes[i] = prototype;
    }
}

} // namespace Kestrone
