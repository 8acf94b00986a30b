// The base of the engine's native iterators: an ordinary object whose advance
// operation yields the next {value, done} step. The iterator builtins (next,
// the helpers) stand on it.
#pragma once

#include "runtime/Object.h"

#include <utility>

namespace Kestrone {

class IteratorObject : public Object {
public:
    IteratorObject(ExecutionState& state, Object* prototype)
        : Object(state, prototype)
    {
    }

    bool isIteratorObject() const override { return true; }
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override
    {
        return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
    }

    // The next value and whether the iteration is done.
    virtual std::pair<Value, bool> advance(ExecutionState& state) = 0;
};

} // namespace Kestrone
