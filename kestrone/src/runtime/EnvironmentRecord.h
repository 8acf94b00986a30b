// Environment records hold the bindings of one scope; LexicalEnvironment
// pairs chain them into a scope chain. This is the interface every record
// shares; the global record is the first kind built (block, function, object
// and module records join with the parts that create them). Binding names
// are atomic strings compared by identity.
#pragma once

#include "runtime/AtomicString.h"
#include "kestrone/Value.h"

#include <cstddef>

namespace Kestrone {

class ExecutionState;
class InterpretedCodeBlock;

class EnvironmentRecord;

struct BindingLookupResult {
    static constexpr size_t notFoundIndex = ~size_t(0);
    // The binding is a property of the global object or of a with object:
    // only the by-name operations apply.
    static constexpr size_t objectPropertyIndex = ~size_t(0) - 1;

    EnvironmentRecord* record;
    size_t index;
    // The binding may be uninitialised (a let, const or class binding).
    bool isLexical;

    bool isFound() const { return index != notFoundIndex; }
};

struct BindingValueResult {
    bool found;
    Value value;
};

class EnvironmentRecord {
public:
    // Collected memory; records are never deleted one by one.
    static void* operator new(size_t size);
    static void operator delete(void*) { }
    virtual ~EnvironmentRecord() = default;

    virtual BindingLookupResult hasBinding(ExecutionState& state, const AtomicString& name) = 0;
    // var-like bindings are created holding undefined, lexical ones
    // uninitialised.
    virtual void createBinding(ExecutionState& state, const AtomicString& name, bool canDelete, bool isMutable,
        bool isVarDeclaration, InterpretedCodeBlock* codeBlock);
    // The first assignment of a binding, without checks.
    virtual void initializeBinding(ExecutionState& state, const AtomicString& name, const Value& value);
    // Raises the dead-zone ReferenceError and the constant TypeError.
    virtual void setMutableBinding(ExecutionState& state, const AtomicString& name, const Value& value);
    virtual BindingValueResult getBindingValue(ExecutionState& state, const AtomicString& name);
    virtual bool deleteBinding(ExecutionState& state, const AtomicString& name);
    virtual Value getThisBinding(ExecutionState& state);
    virtual bool hasThisBinding() { return false; }
    // `super` property lookups may start here (functions with a home object).
    virtual bool hasSuperBinding() { return false; }
    // The object super property lookups start from, or undefined or null
    // (only records with a super binding are asked).
    virtual Value getSuperBase(ExecutionState& state);
    // The new.target of a construct call; null for a call and for records
    // that are not function records.
    virtual Object* newTarget() { return nullptr; }
    virtual bool isGlobalEnvironmentRecord() { return false; }
    virtual bool isObjectEnvironmentRecord() { return false; }
    virtual bool isDeclarativeEnvironmentRecord() { return false; }
    // The record of a script function call (FunctionEnvironmentRecord).
    virtual bool isFunctionEnvironmentRecord() { return false; }
    virtual bool isModuleEnvironmentRecord() { return false; }
    // Every record of this engine lives in collected memory.
    virtual bool isHeapAllocated() { return true; }
    // var declarations made at run time (by eval) may be added here.
    virtual bool acceptsVarDeclarations() { return false; }

    // isDeclarativeEnvironmentRecord() without the virtual call, for the
    // interpreter's binding-place fast path.
    bool isDeclarativeRecord() const { return m_isDeclarative; }

protected:
    bool m_isDeclarative = false;
};

// One link of a scope chain: a record and the environment around it.
class LexicalEnvironment {
public:
    static void* operator new(size_t size);
    static void operator delete(void*) { }

    LexicalEnvironment(EnvironmentRecord* record, LexicalEnvironment* outer)
        : m_record(record)
        , m_outer(outer)
        , m_serial(++s_lastSerial)
    {
    }
    EnvironmentRecord* record() const { return m_record; }
    LexicalEnvironment* outer() const { return m_outer; }
    // Only for a call's record moving out of its frame (see
    // FrameFunctionEnvironmentRecord): the environments inside it that a
    // closure keeps go on to the moved one, which holds the same bindings.
    void setOuter(LexicalEnvironment* outer) { m_outer = outer; }
    // A number no other environment made on this thread has (never 0): an
    // environment at the same address later (a call's frame used again, or
    // collected memory handed out anew) has another, so the interpreter's
    // binding-place caches can key on it.
    uint64_t serial() const { return m_serial; }
    // A new serial, for an environment whose bindings, or those of one on
    // its chain, moved (the caches keyed on the old one hold their old
    // addresses).
    void renewSerial() { m_serial = ++s_lastSerial; }

private:
    // Initial-exec, as DeclarativeEnvironmentRecord's layout epoch.
    __attribute__((tls_model("initial-exec"))) static inline thread_local uint64_t s_lastSerial = 0;

    EnvironmentRecord* m_record;
    LexicalEnvironment* m_outer;
    uint64_t m_serial;
};

} // namespace Kestrone
