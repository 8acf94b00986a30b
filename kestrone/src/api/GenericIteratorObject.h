// An iterator whose steps the embedder computes: each step calls its
// callback with the embedder's data. Its prototype is the realm's
// %IteratorPrototype%.
#pragma once

#include "kestrone/ObjectRef.h"
#include "runtime/IteratorObject.h"

namespace Kestrone {

class GenericIteratorObject : public IteratorObject {
public:
    GenericIteratorObject(ExecutionState& state, Object* prototype,
        GenericIteratorObjectRef::GenericIteratorObjectRefCallback callback, void* data)
        : IteratorObject(state, prototype)
        , m_callback(callback)
        , m_data(data)
    {
    }

    bool isGenericIteratorObject() const override { return true; }
    std::pair<Value, bool> advance(ExecutionState& state) override;

private:
    GenericIteratorObjectRef::GenericIteratorObjectRefCallback m_callback;
    void* m_data;
};

} // namespace Kestrone
