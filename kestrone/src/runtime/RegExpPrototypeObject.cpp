/*
 * Records where lookups by name found the prototype's properties, as structures and slots that the
 * header's inline checks compare later, and counts definitions and deletions so that those checks
 * notice them.
 */
#include "runtime/RegExpPrototypeObject.h"

#include "runtime/ObjectPropertyDescriptor.h"

namespace Kestrone {

bool RegExpPrototypeObject::defineOwnProperty(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    // Counted before the base call, so even a refused definition ends holdsRememberedProtocol's
    // match until the slots are remembered again.
    m_changes++;
    return PrototypeObject::defineOwnProperty(state, name, descriptor);
}

bool RegExpPrototypeObject::deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    m_changes++;
    return PrototypeObject::deleteOwnProperty(state, name);
}

void RegExpPrototypeObject::rememberProtocolSlots(uint32_t execSlot, Object* exec)
{
    m_protocolStructure = structure();
    m_protocolChanges = m_changes;
    m_execSlot = execSlot;
    m_protocolExec = exec;
}

void RegExpPrototypeObject::rememberSpeciesLinks(uint32_t constructorSlot, Object* constructor, uint32_t speciesSlot)
{
    m_linkStructure = structure();
    m_constructorSlot = constructorSlot;
    m_linkedConstructor = constructor;
    m_speciesStructure = constructor->structure();
    m_speciesSlot = speciesSlot;
    // Read without a check, so speciesSlot must come from the constructor's current structure.
    m_speciesPair = constructor->values()[speciesSlot].word();
}

void RegExpPrototypeObject::rememberMethodSlots(const uint32_t* methodSlots)
{
    m_methodStructure = structure();
    // Slots only, no values: rememberedMethod sees a later store to a method's slot.
    for (size_t i = 0; i < protocolMethodCount; i++)
        m_methodSlots[i] = methodSlots[i];
}


} // namespace Kestrone
