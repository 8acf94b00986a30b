// WeakRef objects: the target sits hidden behind a disappearing link, which
// the collector clears when nothing else holds the target.
#pragma once

#include "runtime/Object.h"

#include <cstdint>

namespace Kestrone {

class WeakRefObject : public Object {
public:
    WeakRefObject(ExecutionState& state, Object* prototype, PointerValue* target);
    bool isWeakRefObject() const override { return true; }
    // The target, or undefined once it was collected.
    Value deref() const;

private:
    uintptr_t m_hiddenTarget;
};

} // namespace Kestrone
