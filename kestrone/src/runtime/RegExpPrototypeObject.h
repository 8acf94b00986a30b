// The class of RegExp.prototype objects: the only objects that answer the
// RegExp prototype type test, in any realm. They are not RegExp objects
// (no source, flags or lastIndex).
//
// The String and RegExp methods match natively only while exec and the flag
// getters are the built-in ones. Finding them by name on every call cost
// more than many a match, so the object remembers where it last found them:
// while its structure is the one it had then, the same slots hold the same
// kinds of property, and comparing their values answers.
#pragma once

#include "runtime/PrototypeObject.h"

#include <cstdint>

namespace Kestrone {

class ObjectAccessorPair;
class ObjectStructure;

class RegExpPrototypeObject : public PrototypeObject {
public:
    RegExpPrototypeObject(ExecutionState& state, Object* prototype)
        : PrototypeObject(state, prototype)
    {
    }

    bool isRegExpPrototypeObject() const override { return true; }

    // exec and the flag getters (in the order of `flagGetterCount` names the
    // caller keeps) whose slots were remembered.
    static constexpr size_t flagGetterCount = 9;
    // Whether the remembered slots are still this object's and hold `exec`
    // as a data value and the accessor pairs they held when remembered.
    bool holdsRememberedProtocol(Object* exec) const;
    // Remembers the slots of the current structure and the accessor pairs
    // in the getters' slots; the caller checked by name that they hold exec
    // and the built-in getters.
    void rememberProtocolSlots(uint32_t execSlot, const uint32_t* getterSlots);

    // The symbol-keyed methods String.prototype looks up on a RegExp, by
    // their slots while the structure is the remembered one.
    enum ProtocolMethod : uint8_t { MatchMethod, ReplaceMethod, SearchMethod, SplitMethod, protocolMethodCount };
    static constexpr uint32_t noSlot = UINT32_MAX;
    // Remembers where each method lives as an own data property of the
    // current structure (noSlot: not so); the caller checked it by name.
    void rememberMethodSlots(const uint32_t* methodSlots);
    // The method's value from its remembered slot, or the empty value when
    // the structure changed since or it was not an own data property.
    Value rememberedMethod(ProtocolMethod method) const
    {
        if (!methodSlotsAreCurrent() || m_methodSlots[method] == noSlot)
            return Value(Value::EmptyValue);
        return values()[m_methodSlots[method]].toValue();
    }
    bool methodSlotsAreCurrent() const { return m_methodStructure && structure() == m_methodStructure; }

private:
    ObjectStructure* m_protocolStructure = nullptr;
    uint32_t m_execSlot = 0;
    uint32_t m_getterSlots[flagGetterCount] = {};
    // A pair is never changed once made (redefining an accessor stores a
    // new one), so the same pair in a slot has the same getter; held here,
    // the pairs stay alive, and no new pair can take one's address.
    const ObjectAccessorPair* m_getterPairs[flagGetterCount] = {};
    // Kept apart from the structure above: a structure remembered here
    // is the one the slots were found in.
    ObjectStructure* m_methodStructure = nullptr;
    uint32_t m_methodSlots[protocolMethodCount] = { noSlot, noSlot, noSlot, noSlot };
};

} // namespace Kestrone
