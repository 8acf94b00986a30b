/*
 * Base behaviour of pointer values: the finalizer operations must not be reached here, while
 * calling or constructing is an ordinary script error, a TypeError.
 */
#include "kestrone/PointerValue.h"

#include "runtime/ErrorObject.h"
#include "runtime/KestroneAssert.h"
#include "kestrone/Value.h"

namespace Kestrone {

void PointerValue::addFinalizer(FinalizerFunction, void*)
{
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

bool PointerValue::removeFinalizer(FinalizerFunction, void*)
{
    // Control does not get past this, in release builds too, so no result is returned.
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

Value PointerValue::call(ExecutionState& state, const Value&, size_t, Value*)
{
    // This leaves by throwing, which is why no Value is returned.
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Callee is not a function object");
}

Value PointerValue::construct(ExecutionState& state, size_t, Value*, Object*)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Callee is not a constructor");
}

void PointerValue::constructWithReceiver(ExecutionState& state, size_t, Value*, Object*, Object*)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Callee is not a constructor");
}

} // namespace Kestrone
