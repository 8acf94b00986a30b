// The class of RegExp.prototype objects: the only objects that answer the
// RegExp prototype type test, in any realm. They are not RegExp objects
// (no source, flags or lastIndex).
//
// The String and RegExp methods match natively only while exec and the flag
// getters are the built-in ones. Finding them by name on every call cost
// more than many a match, so the object remembers where it last found them:
// while its structure is the one it had then, the same slots hold the same
// kinds of property; while no property was defined or deleted since, the
// getters' slots hold what they held, and exec's value alone is compared.
#pragma once

#include "runtime/PrototypeObject.h"

#include <cstdint>

namespace Kestrone {

class ObjectStructure;

class RegExpPrototypeObject : public PrototypeObject {
public:
    RegExpPrototypeObject(ExecutionState& state, Object* prototype)
        : PrototypeObject(state, prototype)
    {
    }

    bool isRegExpPrototypeObject() const override { return true; }
    // Both count a change of the object's own properties (see
    // holdsRememberedProtocol), then do what a prototype's do.
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override;
    bool deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;

    // exec and the flag getters (in the order of `flagGetterCount` names the
    // caller keeps) whose slots were remembered.
    static constexpr size_t flagGetterCount = 9;
    // Whether the remembered slots are still this object's and hold `exec`
    // as a data value and the accessor pairs they held when remembered: an
    // accessor's slot changes only by a definition or a deletion, which the
    // object counts, so the same structure and count leave them as they
    // were, and only exec's value (which a cached write may store) is read.
    bool holdsRememberedProtocol(Object* exec) const
    {
        return m_protocolStructure && structure() == m_protocolStructure && m_changes == m_protocolChanges
            && values()[m_execSlot].toValue() == Value(exec);
    }
    // Remembers exec's slot in the current structure and the count of
    // changes; the caller checked by name that the object holds exec and
    // the built-in getters.
    void rememberProtocolSlots(uint32_t execSlot);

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
    // Definitions and deletions of own properties so far, and their number
    // when the slots were remembered.
    uint64_t m_changes = 0;
    uint64_t m_protocolChanges = 0;
    uint32_t m_execSlot = 0;
    // Kept apart from the structure above: a structure remembered here
    // is the one the slots were found in.
    ObjectStructure* m_methodStructure = nullptr;
    uint32_t m_methodSlots[protocolMethodCount] = { noSlot, noSlot, noSlot, noSlot };
};

} // namespace Kestrone
