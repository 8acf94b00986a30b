// The wrapper object of a BigInt primitive: what ToObject makes of a BigInt
// (`Object(5n)`), and the wrapper of 0n through which the BigInt builtins
// look up properties of BigInt primitives.
#pragma once

#include "runtime/Object.h"

namespace Kestrone {

class BigInt;

class BigIntObject : public Object {
public:
    // The realm's BigInt.prototype as prototype (installing BigInt first).
    BigIntObject(ExecutionState& state, BigInt* value);
    BigIntObject(ExecutionState& state, Object* prototype, BigInt* value);

    bool isBigIntObject() const override { return true; }

    BigInt* primitiveValue() const { return m_primitiveValue; }

private:
    BigInt* m_primitiveValue;
};

} // namespace Kestrone
