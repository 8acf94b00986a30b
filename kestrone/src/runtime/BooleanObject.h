// The wrapper object of a boolean primitive: what `new Boolean(...)` makes
// and what ToObject makes of true and false.
#pragma once

#include "runtime/Object.h"

namespace Kestrone {

class BooleanObject : public Object {
public:
    // The realm's Boolean.prototype as prototype (installing Boolean first).
    BooleanObject(ExecutionState& state, bool value);
    BooleanObject(ExecutionState& state, Object* prototype, bool value);

    bool isBooleanObject() const override { return true; }
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override
    {
        return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
    }

    bool primitiveValue() const { return m_flags & 1; }
    // Bit 0 only; the other flag bits stay.
    void setPrimitiveValue(bool value) { m_flags = (m_flags & ~1) | (value ? 1 : 0); }

private:
    uint8_t m_flags;
};

} // namespace Kestrone
