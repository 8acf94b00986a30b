// A realm: its VM, the VM's static strings, the default structures copied
// from the VM, the global object with the this-value of global code, the
// embedder's hooks, the global-variable cache and the few builtin prototypes
// the object model needs (created on first use).
#pragma once

#include "kestrone/GCAllocator.h"
#include "runtime/GCVector.h"
#include "kestrone/Value.h"
#include "runtime/LegacyRegExpStatics.h"

#include <tsl/robin_map.h>

#include <atomic>
#include <functional>

namespace Kestrone {

class ExecutionState;
class GlobalObject;
class Object;
class ObjectAccessorPair;
class String;
class ObjectStructure;
class StaticStrings;
struct ToStringRecursionList;
class VMInstance;

// The byte code keeps the address of one record per global name and realm;
// the interpreter fills it.
struct GlobalVariableCacheRecord {
    size_t lexicalIndex;
    String* name;
    ObjectStructure* structure;
    void* slot;
    // An own accessor of the global object ("document", "window"): its
    // slot, valid while the global object has `accessorStructure` and the
    // realm `accessorLexicalCount` lexical declarations. Reads only: the
    // fields above stay empty for it, so writes take their slow path.
    ObjectStructure* accessorStructure;
    size_t accessorSlot;
    size_t accessorLexicalCount;
};

// A global let, const or class declaration of the realm's scripts.
struct GlobalLexicalDeclaration {
    static constexpr uint64_t isMutable = 2;

    String* name;
    uint64_t flags;
};

class Context {
public:
    // Asked for a global name that no object on the global object's
    // prototype chain has; answers the value or an empty value.
    typedef Value (*IdentifierHook)(ExecutionState& state, Context* context, String* name, void* data);
    // Asked before eval (isEval true) and before the Function constructors
    // build a function; a non-null message is thrown as EvalError.
    typedef String* (*DynamicCodeCheck)(ExecutionState& state, Context* context, bool isEval, void* data);

    explicit Context(VMInstance* instance);

    // How many realms the process has made: while it is one, every state
    // runs in that realm, and no walk up the callers can meet another.
    static size_t madeCount() { return s_madeCount.load(std::memory_order_relaxed); }

    GlobalObject* globalObject() const { return m_globalObject; }
    Object* globalThisValue() const { return m_globalThisValue; }
    // Makes `object` the this-value of global code and the value of the
    // global "globalThis".
    void setGlobalThisValue(Object* object);

    // Hands the value to the VM's innermost sandbox; without one the process
    // stops.
    [[noreturn]] void throwException(ExecutionState& state, const Value& value);
    // Everything throwException does but the throw itself, for a throw that
    // the interpreter hands to its catching part directly.
    void recordException(ExecutionState& state, const Value& value);

    GlobalVariableCacheRecord* findOrCreateGlobalVariableCache(String* atomicName);

    // The global lexical declarations in declaration order, and their values
    // in the slot encoding (the word 0 while a declaration is not initialised).
    GCVector<GlobalLexicalDeclaration, true>& globalLexicalDeclarations() { return m_globalLexicalDeclarations; }
    GCVector<StoredValue, true>& globalLexicalValues() { return m_globalLexicalValues; }

    void setIdentifierHook(IdentifierHook hook, void* data)
    {
        m_identifierHook = hook;
        m_identifierHookData = data;
    }
    IdentifierHook identifierHook() const { return m_identifierHook; }
    void* identifierHookData() const { return m_identifierHookData; }
    void setDynamicCodeCheck(DynamicCodeCheck check, void* data)
    {
        m_dynamicCodeCheck = check;
        m_dynamicCodeCheckData = data;
    }
    DynamicCodeCheck dynamicCodeCheck() const { return m_dynamicCodeCheck; }
    void* dynamicCodeCheckData() const { return m_dynamicCodeCheckData; }

    VMInstance* vmInstance() const { return m_instance; }
    StaticStrings& staticStrings() const { return *m_staticStrings; }
    ToStringRecursionList& toStringRecursionList() const { return *m_toStringRecursionList; }

    ObjectStructure* defaultStructureForObject() const { return m_defaultStructureForObject; }
    ObjectStructure* defaultStructureForStringObject() const { return m_defaultStructureForStringObject; }

    // The structures a new script function ends with ("length" and "name",
    // then "prototype" for a constructor) and that of a constructor's fresh
    // prototype object ("constructor"): remembered from the first function
    // made each way, so that later ones take them without adding their
    // properties one by one. A constructor's "prototype" makes its object
    // when first read; once its slot holds a value, a constructor of the
    // remembered structure takes `settledConstructor`, where "prototype" is
    // a plain data property.
    struct FunctionStructures {
        ObjectStructure* plain = nullptr;
        ObjectStructure* constructor = nullptr;
        ObjectStructure* prototypeObject = nullptr;
        ObjectStructure* settledConstructor = nullptr;
    };
    FunctionStructures& functionStructures() { return m_functionStructures; }

    // Object.prototype, String.prototype, Symbol.prototype and the String
    // Iterator prototype of this realm, created on first use (the global
    // object takes them over later). String.prototype, the lookup base of
    // string primitives, and the String Iterator prototype are made by the
    // String installer (GlobalObject::installString), which the first use of
    // either runs.
    Object* objectPrototype(ExecutionState& state);
    Object* stringPrototype(ExecutionState&)
    {
        if (!m_stringPrototype)
            installString();
        return m_stringPrototype;
    }
    Object* symbolPrototype(ExecutionState& state);
    Object* stringIteratorPrototype(ExecutionState&)
    {
        if (!m_stringIteratorPrototype)
            installString();
        return m_stringIteratorPrototype;
    }
    // For the String installer: records the two objects as it makes them.
    void setStringPrototype(Object* prototype) { m_stringPrototype = prototype; }
    void setStringIteratorPrototype(Object* prototype) { m_stringIteratorPrototype = prototype; }

    // The last match of the realm's regular expressions.
    LegacyRegExpStatics& legacyRegExpStatics() { return m_legacyRegExpStatics; }

private:
    static std::atomic<size_t> s_madeCount;
    // Runs the String installer in this realm.
    void installString();

    struct AddressHash {
        size_t operator()(String* name) const { return reinterpret_cast<size_t>(name); }
    };
    typedef tsl::robin_map<String*, GlobalVariableCacheRecord*, AddressHash, std::equal_to<String*>,
        GCAllocator<std::pair<String*, GlobalVariableCacheRecord*>>>
        GlobalVariableCacheMap;

    VMInstance* m_instance;
    GlobalObject* m_globalObject = nullptr;
    Object* m_globalThisValue = nullptr;
    IdentifierHook m_identifierHook = nullptr;
    void* m_identifierHookData = nullptr;
    DynamicCodeCheck m_dynamicCodeCheck = nullptr;
    void* m_dynamicCodeCheckData = nullptr;
    // In collected memory: the map's buckets keep the names and records alive.
    GlobalVariableCacheMap* m_globalVariableCache = nullptr;
    GCVector<GlobalLexicalDeclaration, true> m_globalLexicalDeclarations;
    GCVector<StoredValue, true> m_globalLexicalValues;
    StaticStrings* m_staticStrings;
    ToStringRecursionList* m_toStringRecursionList;
    ObjectStructure* m_defaultStructureForObject;
    ObjectStructure* m_defaultStructureForStringObject;
    FunctionStructures m_functionStructures;
    Object* m_objectPrototype;
    Object* m_stringPrototype;
    Object* m_symbolPrototype;
    Object* m_stringIteratorPrototype;
    LegacyRegExpStatics m_legacyRegExpStatics;
};

} // namespace Kestrone
