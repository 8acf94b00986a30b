// The global environment record of a realm: its object part is the global
// object, its declarative part the realm's storage of global let, const and
// class declarations (shared by all the realm's scripts). Script execution
// asks it the redeclaration questions of global declaration instantiation
// and creates the bindings through it.
#pragma once

#include "runtime/EnvironmentRecord.h"

namespace Kestrone {

class Context;
class GlobalObject;
class Script;

class GlobalEnvironmentRecord : public EnvironmentRecord {
public:
    // `script`: the script whose global code runs under the record, if any.
    explicit GlobalEnvironmentRecord(Context* context, Script* script = nullptr);
    Script* script() const { return m_script; }

    // Declarative bindings first (their index in the storage, lexical), then
    // properties of the global object (objectPropertyIndex).
    BindingLookupResult hasBinding(ExecutionState& state, const AtomicString& name) override;
    // A lexical binding joins the declarative storage uninitialised; a var
    // becomes an own property of the global object with the value undefined,
    // writable, enumerable and configurable only when `canDelete` (an
    // existing property stays as it is).
    void createBinding(ExecutionState& state, const AtomicString& name, bool canDelete, bool isMutable,
        bool isVarDeclaration, InterpretedCodeBlock* codeBlock) override;
    void initializeBinding(ExecutionState& state, const AtomicString& name, const Value& value) override;
    void setMutableBinding(ExecutionState& state, const AtomicString& name, const Value& value) override;
    BindingValueResult getBindingValue(ExecutionState& state, const AtomicString& name) override;
    bool deleteBinding(ExecutionState& state, const AtomicString& name) override;
    Value getThisBinding(ExecutionState& state) override;
    bool hasThisBinding() override { return true; }
    bool isGlobalEnvironmentRecord() override { return true; }
    bool acceptsVarDeclarations() override { return true; }

    // A let, const or class declaration of an earlier script.
    bool hasLexicalDeclaration(const AtomicString& name) const;
    // A non-configurable own property of the global object.
    bool hasRestrictedGlobalProperty(ExecutionState& state, const AtomicString& name) const;
    // A function may be declared: a configurable own property, or a
    // writable and enumerable data property, or none on an extensible object.
    bool canDeclareGlobalFunction(ExecutionState& state, const AtomicString& name) const;
    bool canDeclareGlobalVar(ExecutionState& state, const AtomicString& name) const;
    // Binds a declared function on the global object: a new or configurable
    // property becomes a writable, enumerable data property (configurable
    // when `canDelete`, as for eval code); any other keeps its attributes and
    // takes the value.
    void createGlobalFunctionBinding(ExecutionState& state, const AtomicString& name, const Value& function, bool canDelete);

private:
    size_t lexicalIndexOf(const AtomicString& name) const;

    Context* m_context;
    GlobalObject* m_globalObject;
    Script* m_script;
};

} // namespace Kestrone
