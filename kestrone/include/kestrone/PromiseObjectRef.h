// Promises the embedder owns and settles.
#pragma once

#include "kestrone/ObjectRef.h"

namespace Kestrone {

class PromiseObjectRef : public ObjectRef {
public:
    enum class PromiseState : uint8_t {
        Pending = 0,
        FulFilled = 1,
        Rejected = 2,
    };

    // A pending promise; the VM's promise hook hears of it.
    static PromiseObjectRef* create(ExecutionStateRef* state);
    void fulfill(ExecutionStateRef* state, ValueRef* value);
    void reject(ExecutionStateRef* state, ValueRef* reason);
    PromiseState state();
    ValueRef* promiseResult();
};

} // namespace Kestrone
