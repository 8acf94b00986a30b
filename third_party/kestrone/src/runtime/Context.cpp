/*
 * Sets up a realm over a VM and hands out its built-in prototypes. The constructor takes the
 * shared tables and structures from the VM and leaves the prototypes null; each accessor makes its
 * object on the first call and returns the same one afterwards. The others get their parent from
 * objectPrototype, so they can be asked for in any order.
 */
#include "runtime/Context.h"

#include "runtime/ExecutionState.h"
#include "runtime/PrototypeObject.h"
#include "runtime/StringObject.h"
#include "runtime/VMInstance.h"

namespace Kestrone {

// The static strings and the recursion list are held by address, so the VM must outlive the realm.
// Making a prototype takes an ExecutionState, which is not at hand here.
Context::Context(VMInstance* instance)
    : m_instance(instance)
    , m_staticStrings(&instance->staticStrings())
    , m_toStringRecursionList(&instance->toStringRecursionList())
    , m_defaultStructureForObject(instance->rootStructure())
    , m_defaultStructureForStringObject(instance->stringObjectStructure())
    , m_objectPrototype(nullptr)
    , m_stringPrototype(nullptr)
    , m_symbolPrototype(nullptr)
    , m_stringIteratorPrototype(nullptr)
{
}

Object* Context::objectPrototype(ExecutionState& state)
{
    if (!m_objectPrototype)
        m_objectPrototype = ObjectPrototypeObject::createImmutablePrototypeObject(state);
    return m_objectPrototype;
}

Object* Context::stringPrototype(ExecutionState& state)
{
    if (!m_stringPrototype) {
        // String.prototype is itself a String wrapper over the empty string.
        auto* prototype = new StringObject(state, objectPrototype(state), String::emptyString());
        prototype->convertToNonTransitionStructure(state, true);
        // Stored last, so the accessor never hands out a prototype before its structure is
        // converted.
        m_stringPrototype = prototype;
    }
    return m_stringPrototype;
}

Object* Context::symbolPrototype(ExecutionState& state)
{
    if (!m_symbolPrototype) {
        auto* prototype = new PrototypeObject(state, objectPrototype(state));
        prototype->convertToNonTransitionStructure(state);
        m_symbolPrototype = prototype;
    }
    return m_symbolPrototype;
}

Object* Context::stringIteratorPrototype(ExecutionState& state)
{
    if (!m_stringIteratorPrototype) {
        auto* prototype = new PrototypeObject(state, objectPrototype(state));
        prototype->convertToNonTransitionStructure(state);
        m_stringIteratorPrototype = prototype;
    }
    return m_stringIteratorPrototype;
}

} // namespace Kestrone
