// The mutable matrix's constructor and static factories, and scaleSelf,
// whose missing scaleY scales like scaleX.
#include "binding/generated/DOMMatrixInitBinding.h"
#include "wrappers/BindingSupport.h"
#include "wrappers/DOMMatrixConversions.h"

#include <cmath>

namespace Quendril {

// Shares the conversion with the read-only class; the template argument alone decides which class
// is built.
ScriptWrappable* dommatrixConstructorCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* init)
{
    return Bindings::matrixFromInit<DOMMatrix>(state, init);
}

Kestrone::ValueRef* fromMatrixDOMMatrixCustom(Kestrone::ExecutionStateRef* state, DOMMatrixInit other)
{
    return Bindings::wrapperResult(DOMMatrix::fromMatrix(Bindings::executionContextOf(state), other));
}

// The flag true demands a Float32Array, so a Float64Array throws before its length is read.
Kestrone::ValueRef* fromFloat32ArrayDOMMatrixCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* array)
{
    return Bindings::wrapperResult(Bindings::matrixFromTypedArray<DOMMatrix>(state, array, true));
}

Kestrone::ValueRef* fromFloat64ArrayDOMMatrixCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* array)
{
    return Bindings::wrapperResult(Bindings::matrixFromTypedArray<DOMMatrix>(state, array, false));
}

Kestrone::ValueRef* scaleSelfDOMMatrixCustom(Kestrone::ExecutionStateRef* state, DOMMatrix* matrix,
    Kestrone::ValueRef* scaleX, Kestrone::ValueRef* scaleY, double scaleZ, double originX, double originY,
    double originZ)
{
    // scaleY is converted before scaleX, an order a script can observe through valueOf. NAN is
    // just a placeholder, replaced below once x is known.
    double y = Bindings::optionalNumber(state, scaleY, NAN);
    double x = Bindings::optionalNumber(state, scaleX, 1);
    // Tests the argument, not y, so an explicit NaN stays NaN. One argument 2 gives x = 2, y = 2;
    // (undefined, 3) gives x = 1, y = 3; a null scaleY converts to 0.
    if (scaleY->isUndefined())
        y = x;
    return Bindings::wrapperResult(matrix->scaleSelf(x, y, scaleZ, originX, originY, originZ));
}

} // namespace Quendril
