// The global environment record of a realm: its object part is the global
// object, its declarative part the realm's storage of global let, const and
// class declarations. Script execution asks it the redeclaration questions of
// global declaration instantiation and creates the bindings through it.
#pragma once

#include "runtime/AtomicString.h"

namespace Kestrone {

class Context;
class ExecutionState;
class GlobalObject;

class GlobalEnvironmentRecord {
public:
    explicit GlobalEnvironmentRecord(Context* context);

    // A let, const or class declaration of an earlier script.
    bool hasLexicalDeclaration(AtomicString name) const;
    // A non-configurable own property of the global object.
    bool hasRestrictedGlobalProperty(ExecutionState& state, AtomicString name) const;
    // A function may be declared: a configurable own property, or a
    // writable and enumerable data property, or none on an extensible object.
    bool canDeclareGlobalFunction(ExecutionState& state, AtomicString name) const;
    bool canDeclareGlobalVar(ExecutionState& state, AtomicString name) const;

    // An uninitialised declarative binding (reads throw until initialised).
    void createLexicalBinding(AtomicString name, bool isConst);
    // A global var: an own property with the value undefined, writable,
    // enumerable and, unless `deletable`, not configurable; an existing
    // property stays as it is.
    void createGlobalVarBinding(ExecutionState& state, AtomicString name, bool deletable);

private:
    Context* m_context;
    GlobalObject* m_globalObject;
};

} // namespace Kestrone
