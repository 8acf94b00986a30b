// A JavaScript VM. For now it holds what the strings and the object model
// need: the atomic-string set, the static strings, the list of reloadable
// strings, the Symbol.for registry, the root structure with the String
// wrapper's structure, and whether some prototype holds an array-index key. It
// lives in the collected heap; its finalizer runs the destructor.
#pragma once

#include "runtime/AtomicString.h"
#include "runtime/StaticStrings.h"
#include "runtime/Symbol.h"
#include "runtime/ToStringRecursionGuard.h"

#include <vector>

namespace Kestrone {

class ExecutionState;
class ObjectStructure;
class ReloadableString;

class VMInstance {
public:
    static VMInstance* create();

    AtomicStringMap& atomicStringSet() { return m_atomicStringSet; }
    StaticStrings& staticStrings() { return m_staticStrings; }
    // Not scanned by the collector: the list must not keep its strings alive.
    std::vector<ReloadableString*>& reloadableStrings() { return *m_reloadableStrings; }
    ToStringRecursionList& toStringRecursionList() { return m_toStringRecursionList; }
    GlobalSymbolRegistry& globalSymbolRegistry() { return m_globalSymbolRegistry; }

    // The empty root of the shared structure chains, and the structure every
    // String wrapper starts with.
    ObjectStructure* rootStructure() const { return m_rootStructure; }
    ObjectStructure* stringObjectStructure() const { return m_stringObjectStructure; }

    // Once any prototype object holds an array-index key, arrays leave their
    // fast element mode for good.
    bool didSomePrototypeObjectDefineIndexedProperty() const { return m_didSomePrototypeObjectDefineIndexedProperty; }
    void somePrototypeObjectDefineIndexedProperty(ExecutionState& state);

    ~VMInstance();

private:
    VMInstance();

    AtomicStringMap m_atomicStringSet;
    StaticStrings m_staticStrings;
    std::vector<ReloadableString*>* m_reloadableStrings;
    ToStringRecursionList m_toStringRecursionList;
    GlobalSymbolRegistry m_globalSymbolRegistry;
    ObjectStructure* m_rootStructure = nullptr;
    ObjectStructure* m_stringObjectStructure = nullptr;
    bool m_didSomePrototypeObjectDefineIndexedProperty = false;
};

} // namespace Kestrone
