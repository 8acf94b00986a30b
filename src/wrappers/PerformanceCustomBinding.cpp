// performance.getEntriesByType: no timeline is kept; the arguments are
// ignored, the native logs its warning and the answer is a new empty array.
#include "core/timing/Performance.h"
#include "kestrone/ObjectRef.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

Kestrone::ValueRef* getEntriesByTypePerformanceCustom(Kestrone::ExecutionStateRef* state, Performance* performance,
    size_t, Kestrone::ValueRef**)
{
    performance->getEntriesByType(nullptr);
    return Kestrone::ArrayObjectRef::create(state);
}

} // namespace Quendril
