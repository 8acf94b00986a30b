// The read-only matrix's constructor and static factories, and scale and
// rotate, whose later arguments default from the earlier ones.
#include "binding/generated/DOMMatrixInitBinding.h"
#include "wrappers/BindingSupport.h"
#include "wrappers/DOMMatrixConversions.h"

#include <cmath>

namespace Quendril {

ScriptWrappable* dommatrixreadonlyConstructorCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* init)
{
    return Bindings::matrixFromInit<DOMMatrixReadOnly>(state, init);
}

Kestrone::ValueRef* fromMatrixDOMMatrixReadOnlyCustom(Kestrone::ExecutionStateRef* state, DOMMatrixInit other)
{
    return Bindings::wrapperResult(DOMMatrixReadOnly::fromMatrix(Bindings::executionContextOf(state), other));
}

Kestrone::ValueRef* fromFloat32ArrayDOMMatrixReadOnlyCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* array)
{
    return Bindings::wrapperResult(Bindings::matrixFromTypedArray<DOMMatrixReadOnly>(state, array, true));
}

// The flag false demands a Float64Array; a Float32Array is refused even with 6 or 16 elements.
Kestrone::ValueRef* fromFloat64ArrayDOMMatrixReadOnlyCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* array)
{
    return Bindings::wrapperResult(Bindings::matrixFromTypedArray<DOMMatrixReadOnly>(state, array, false));
}

// A missing scaleY scales like scaleX.
Kestrone::ValueRef* scaleDOMMatrixReadOnlyCustom(Kestrone::ExecutionStateRef* state, DOMMatrixReadOnly* matrix,
    Kestrone::ValueRef* scaleX, Kestrone::ValueRef* scaleY, double scaleZ, double originX, double originY, double originZ)
{
    // Same order as scaleSelf: scaleY converts first, with NAN holding its place until x is known.
    double y = Bindings::optionalNumber(state, scaleY, NAN);
    double x = Bindings::optionalNumber(state, scaleX, 1);
    // Looks at the argument itself, so a scaleY that converts to NaN is kept. With no arguments
    // both factors are 1.
    if (scaleY->isUndefined())
        y = x;
    return Bindings::wrapperResult(matrix->scale(x, y, scaleZ, originX, originY, originZ));
}

// One angle rotates about z; two about x then y; three about all axes.
Kestrone::ValueRef* rotateDOMMatrixReadOnlyCustom(Kestrone::ExecutionStateRef* state, DOMMatrixReadOnly* matrix,
    Kestrone::ValueRef* rotX, Kestrone::ValueRef* rotY, Kestrone::ValueRef* rotZ)
{
    // The angles convert from last to first, and all of them before a form is chosen, so a
    // throwing conversion stops the call before the matrix is used.
    double z = Bindings::optionalNumber(state, rotZ, 0);
    double y = Bindings::optionalNumber(state, rotY, 0);
    double x = Bindings::optionalNumber(state, rotX, 0);
    // The form depends on which arguments are undefined, not on their values: (30) takes the
    // single-angle form, while (30, 0) takes the two-angle form with y = 0.
    if (rotY->isUndefined() && rotZ->isUndefined())
        return Bindings::wrapperResult(matrix->rotate(x));
    if (rotZ->isUndefined())
        return Bindings::wrapperResult(matrix->rotate(x, y));
    // A given rotZ selects this form even when rotY is missing: (30, undefined, 50) calls
    // rotate(30, 0, 50).
    return Bindings::wrapperResult(matrix->rotate(x, y, z));
}

} // namespace Quendril
