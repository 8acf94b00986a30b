#include "runtime/RegExpPrototypeObject.h"

#include "runtime/ObjectPropertyDescriptor.h"

namespace Kestrone {

bool RegExpPrototypeObject::holdsRememberedProtocol(Object* exec) const
{
    if (!m_protocolStructure || structure() != m_protocolStructure)
        return false;
    // The same structure: exec's slot still holds a data value and each
    // getter's slot an accessor pair; only the values may have changed.
    const StoredValue* slots = values();
    if (slots[m_execSlot].toValue() != Value(exec))
        return false;
    for (size_t i = 0; i < flagGetterCount; i++) {
        if (reinterpret_cast<const ObjectAccessorPair*>(slots[m_getterSlots[i]].word()) != m_getterPairs[i])
            return false;
    }
    return true;
}

void RegExpPrototypeObject::rememberProtocolSlots(uint32_t execSlot, const uint32_t* getterSlots)
{
    m_protocolStructure = structure();
    m_execSlot = execSlot;
    for (size_t i = 0; i < flagGetterCount; i++) {
        m_getterSlots[i] = getterSlots[i];
        m_getterPairs[i] = reinterpret_cast<const ObjectAccessorPair*>(values()[getterSlots[i]].word());
    }
}

void RegExpPrototypeObject::rememberMethodSlots(const uint32_t* methodSlots)
{
    m_methodStructure = structure();
    for (size_t i = 0; i < protocolMethodCount; i++)
        m_methodSlots[i] = methodSlots[i];
}


} // namespace Kestrone
