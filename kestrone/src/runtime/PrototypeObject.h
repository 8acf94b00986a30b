// Objects that serve as prototypes: the builtin prototype objects, the global
// object and Object.prototype. They always count as used as a prototype and
// tell the VM when an array-index key appears on them, so that arrays can
// leave their fast element mode.
#pragma once

#include "runtime/Object.h"

namespace Kestrone {

class PrototypeObject : public Object {
public:
    // The realm's Object.prototype as prototype.
    explicit PrototypeObject(ExecutionState& state);
    PrototypeObject(ExecutionState& state, Object* prototype, size_t valueCount = 0);

    bool isEverSetAsPrototypeObject() const override { return true; }
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override
    {
        return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
    }
    void markAsPrototypeObject(ExecutionState& state) override;

    static const void* classTag();

protected:
    explicit PrototypeObject(ClassTagOnlyTag tag)
        : Object(tag)
    {
    }
};

// Object.prototype: an immutable prototype (always null).
class ObjectPrototypeObject : public PrototypeObject {
public:
    // Creates the realm's Object.prototype: null prototype, private structure.
    static ObjectPrototypeObject* createImmutablePrototypeObject(ExecutionState& state);

    bool setPrototype(ExecutionState& state, const Value& prototype) override;

    static const void* classTag();

private:
    explicit ObjectPrototypeObject(ExecutionState& state)
        : PrototypeObject(state, nullptr)
    {
    }
    explicit ObjectPrototypeObject(ClassTagOnlyTag tag)
        : PrototypeObject(tag)
    {
    }
};

// [[SetPrototypeOf]] of an immutable-prototype object: true only for the
// current prototype; nothing ever changes.
bool setImmutablePrototype(ExecutionState& state, Object* object, const Value& prototype);

} // namespace Kestrone
