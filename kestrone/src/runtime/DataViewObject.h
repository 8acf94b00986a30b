// DataView objects: byte-addressed views of an ArrayBuffer (element size 1).
// DataView.prototype is one too, without a buffer.
#pragma once

#include "runtime/ArrayBufferView.h"

namespace Kestrone {

class DataViewObject final : public ArrayBufferView {
public:
    DataViewObject(ExecutionState& state, Object* prototype)
        : ArrayBufferView(state, prototype)
    {
    }

    bool isDataViewObject() const override { return true; }
    size_t elementSize() const override { return 1; }
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override
    {
        return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
    }
};

} // namespace Kestrone
