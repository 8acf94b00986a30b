// The argument conversions that DOMMatrixReadOnly and DOMMatrix share: the
// constructor's init, the typed arrays of fromFloat32Array and
// fromFloat64Array, and the optional numbers of scale and rotate.
#pragma once

#include "core/dom/DOMMatrix.h"
#include "kestrone/ValueRef.h"

namespace Quendril {
namespace Bindings {

// The constructor's init for Matrix (DOMMatrixReadOnly or DOMMatrix):
// undefined gives the identity; an array or typed array the 6 or 16
// numbers, its length checked before any element is read; anything else
// the transform-list text (a primitive that is no string: the empty text,
// which the native refuses).
template<typename Matrix> Matrix* matrixFromInit(Kestrone::ExecutionStateRef*, Kestrone::ValueRef* init);
// A typed array of the kind (Float32Array when float32, else Float64Array)
// with 6 or 16 elements; another value is "Illegal invocation".
template<typename Matrix> Matrix* matrixFromTypedArray(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*, bool float32);

// An optional number: the fallback when undefined, else ToNumber.
double optionalNumber(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*, double fallback);

} // namespace Bindings
} // namespace Quendril
