// The global object of a realm. For now it carries the realm's error
// constructors' prototypes, filled together on first need; the realm's global
// bindings and the other builtin fields join with the builtins.
#pragma once

#include "runtime/ErrorCode.h"
#include "runtime/Object.h"

namespace Kestrone {

class GlobalObject : public Object {
public:
    explicit GlobalObject(ExecutionState& state);

    bool isGlobalObject() const override { return true; }

    // The eight error kinds in field order: Error, ReferenceError, TypeError,
    // RangeError, SyntaxError, URIError, EvalError, AggregateError.
    static constexpr size_t errorKindCount = 8;

    // The prototype for an error code (codes outside 1..7 give Error's);
    // null until installError ran.
    Object* errorPrototype(ErrorCode code) const { return m_errorPrototypes[fieldIndexOf(code)]; }
    Object* errorConstructor(ErrorCode code) const { return m_errorConstructors[fieldIndexOf(code)]; }

    // Creates the error prototypes with their "name" and empty "message"
    // properties. The constructors belong to the builtins and stay null here.
    void installError(ExecutionState& state);

    static size_t fieldIndexOf(ErrorCode code);

private:
    Object* m_errorConstructors[errorKindCount] = {};
    Object* m_errorPrototypes[errorKindCount] = {};
};

} // namespace Kestrone
