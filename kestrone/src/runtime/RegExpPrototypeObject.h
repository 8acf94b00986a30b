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
    // Whether the remembered slots are still this object's and hold the
    // remembered exec as a data value and the accessor pairs they held when
    // remembered: an accessor's slot changes only by a definition or a
    // deletion, which the object counts, so the same structure and count
    // leave them as they were, and only exec's value (which a cached write
    // may store) is read.
    bool holdsRememberedProtocol() const
    {
        return m_protocolStructure && structure() == m_protocolStructure && m_changes == m_protocolChanges
            && values()[m_execSlot].toValue() == Value(m_protocolExec);
    }
    // Remembers exec's slot in the current structure, `exec` and the count
    // of changes; the caller checked by name that the object holds `exec`
    // (the realm's initial one) and the built-in getters.
    void rememberProtocolSlots(uint32_t execSlot, Object* exec);

    // What split checks besides: "constructor" as an own data property
    // holding the realm's RegExp constructor, whose own Symbol.species is the
    // accessor as installed. Remembered as the slots found by name: the
    // link's in this object's structure, the accessor pair's in the
    // constructor's. A structure kept means the same properties with the
    // same attributes at the same slots; an accessor pair is never changed,
    // a definition stores a new one; so the link's value and the pair's
    // address answer.
    bool holdsRememberedSpeciesLinks() const
    {
        return m_linkStructure && structure() == m_linkStructure
            && values()[m_constructorSlot].toValue() == Value(m_linkedConstructor)
            && m_linkedConstructor->structure() == m_speciesStructure
            && m_linkedConstructor->values()[m_speciesSlot].word() == m_speciesPair;
    }
    // The caller found them as installed by name at these slots.
    void rememberSpeciesLinks(uint32_t constructorSlot, Object* constructor, uint32_t speciesSlot);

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
    // rememberedMethod(method) == initial, in one pass.
    bool holdsRememberedMethod(ProtocolMethod method, Object* initial) const
    {
        return m_methodStructure && structure() == m_methodStructure && m_methodSlots[method] != noSlot
            && values()[m_methodSlots[method]].toValue() == Value(initial);
    }

private:
    ObjectStructure* m_protocolStructure = nullptr;
    // Definitions and deletions of own properties so far, and their number
    // when the slots were remembered.
    uint64_t m_changes = 0;
    uint64_t m_protocolChanges = 0;
    uint32_t m_execSlot = 0;
    Object* m_protocolExec = nullptr;
    // Kept apart from the structure above: a structure remembered here
    // is the one the slots were found in.
    ObjectStructure* m_methodStructure = nullptr;
    uint32_t m_methodSlots[protocolMethodCount] = { noSlot, noSlot, noSlot, noSlot };
    // The split links' record (see holdsRememberedSpeciesLinks).
    ObjectStructure* m_linkStructure = nullptr;
    Object* m_linkedConstructor = nullptr;
    ObjectStructure* m_speciesStructure = nullptr;
    uintptr_t m_speciesPair = 0;
    uint32_t m_constructorSlot = 0;
    uint32_t m_speciesSlot = 0;
};

} // namespace Kestrone
