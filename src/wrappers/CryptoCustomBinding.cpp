// crypto.getRandomValues: the argument must be a typed array or a DataView
// ("Illegal invocation" otherwise); the native tests its element type, then
// its length, and fills it in place.
#include "core/page/Crypto.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

Kestrone::ValueRef* getRandomValuesCryptoCustom(Kestrone::ExecutionStateRef* state, Crypto* crypto,
    Kestrone::ValueRef* array)
{
    if (!array->isObject() || !array->isArrayBufferView())
        Bindings::throwIllegalInvocation(state);
    return crypto->getRandomValues(array);
}

} // namespace Quendril
