// A realm. For now it holds its VM, the VM's static strings, the default
// structures copied from the VM and the few builtin prototypes the object
// model needs (created on first use); globals and the rest join as they are
// built.
#pragma once

namespace Kestrone {

class ExecutionState;
class Object;
class ObjectStructure;
class StaticStrings;
struct ToStringRecursionList;
class VMInstance;

class Context {
public:
    explicit Context(VMInstance* instance);

    VMInstance* vmInstance() const { return m_instance; }
    StaticStrings& staticStrings() const { return *m_staticStrings; }
    ToStringRecursionList& toStringRecursionList() const { return *m_toStringRecursionList; }

    ObjectStructure* defaultStructureForObject() const { return m_defaultStructureForObject; }
    ObjectStructure* defaultStructureForStringObject() const { return m_defaultStructureForStringObject; }

    // Object.prototype, String.prototype, Symbol.prototype and the String
    // Iterator prototype of this realm, created on first use (the global
    // object takes them over later).
    Object* objectPrototype(ExecutionState& state);
    Object* stringPrototype(ExecutionState& state);
    Object* symbolPrototype(ExecutionState& state);
    Object* stringIteratorPrototype(ExecutionState& state);

private:
    VMInstance* m_instance;
    StaticStrings* m_staticStrings;
    ToStringRecursionList* m_toStringRecursionList;
    ObjectStructure* m_defaultStructureForObject;
    ObjectStructure* m_defaultStructureForStringObject;
    Object* m_objectPrototype;
    Object* m_stringPrototype;
    Object* m_symbolPrototype;
    Object* m_stringIteratorPrototype;
};

} // namespace Kestrone
