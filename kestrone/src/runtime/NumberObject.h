// The wrapper object of a number primitive: what `new Number(...)` makes and
// what ToObject makes of a number. The number is kept bit for bit (-0 stays
// -0).
#pragma once

#include "runtime/Object.h"

namespace Kestrone {

class NumberObject : public Object {
public:
    // The realm's Number.prototype as prototype (installing Number first).
    NumberObject(ExecutionState& state, double value);
    NumberObject(ExecutionState& state, Object* prototype, double value);

    bool isNumberObject() const override { return true; }
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override
    {
        return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
    }

    double primitiveValue() const { return m_value; }
    void setPrimitiveValue(double value) { m_value = value; }

private:
    double m_value;
};

} // namespace Kestrone
