/*
 * Implements the objects that serve as prototypes: it derives their class tags, tells the VM about
 * index-like keys and keeps the prototype of Object.prototype fixed.
 */
#include "runtime/PrototypeObject.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/VMInstance.h"

namespace Kestrone {

PrototypeObject::PrototypeObject(ExecutionState& state)
    : Object(state)
{
}

PrototypeObject::PrototypeObject(ExecutionState& state, Object* prototype, size_t valueCount)
    : Object(state, prototype, valueCount)
{
}

// The tag is the first word of a probe on the stack, which common C++ ABIs use for the vtable
// pointer. The static local computes it once.
const void* PrototypeObject::classTag()
{
    static const void* tag = [] {
        PrototypeObject probe(ClassTagOnly);
        probe.m_structure = nullptr;
        probe.m_prototypeOrRareData = nullptr;
        probe.m_values = nullptr;
        return *reinterpret_cast<const void* const*>(&probe);
    }();
    return tag;
}

void PrototypeObject::markAsPrototypeObject(ExecutionState& state)
{
    VMInstance* vm = state.context()->vmInstance();
    // The VM-wide flag is tested first, so the structure's keys are not searched once it is set.
    if (vm->didSomePrototypeObjectDefineIndexedProperty())
        return;
    if (m_structure->hasIndexLikeKey())
        vm->somePrototypeObjectDefineIndexedProperty(state);
}

ObjectPrototypeObject* ObjectPrototypeObject::createImmutablePrototypeObject(ExecutionState& state)
{
    auto* prototype = new ObjectPrototypeObject(state);
    prototype->convertToNonTransitionStructure(state);
    return prototype;
}

Object* Object::createImmutablePrototypeObject(ExecutionState& state)
{
    return ObjectPrototypeObject::createImmutablePrototypeObject(state);
}

const void* ObjectPrototypeObject::classTag()
{
    static const void* tag = [] {
        ObjectPrototypeObject probe(ClassTagOnly);
        probe.m_structure = nullptr;
        probe.m_prototypeOrRareData = nullptr;
        probe.m_values = nullptr;
        return *reinterpret_cast<const void* const*>(&probe);
    }();
    return tag;
}

bool ObjectPrototypeObject::setPrototype(ExecutionState& state, const Value& prototype)
{
    return setImmutablePrototype(state, this, prototype);
}

// Compares instead of assigning: for Object.prototype, null answers true and an object answers
// false. Refusal is only the result; turning it into an error is left to the caller.
bool setImmutablePrototype(ExecutionState& state, Object* object, const Value& prototype)
{
    return object->getPrototype(state) == prototype;
}

} // namespace Kestrone
