/*
 * Turns script values into native matrices for both matrix classes. An initial value is sorted by
 * kind: array-likes have their length read first and their elements copied through a fixed buffer,
 * other values become text. The typed-array route checks the kind and then joins the same element
 * path. Reading and converting can run script or throw, so the order of steps is visible to pages.
 */
#include "wrappers/DOMMatrixConversions.h"

#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

#include <vector>

namespace Quendril {
namespace Bindings {

namespace {

// The "length" of an array-like as an element count; values outside the
// 32-bit range (and NaN) count as no valid length.
size_t arrayLength(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    double length = value->asObject()->get(state, asciiString("length"))->toNumber(state);
    // The negated test also catches NaN, which fails every comparison; casting NaN or an
    // out-of-range double would be undefined. A length of 6.9 truncates to 6.
    if (!(length >= 0) || length > 4294967295.0)
        return 0;
    return static_cast<size_t>(length);
}

// Reads exactly count elements (6 or 16) through ToNumber; any other count
// goes to the native unread, which refuses it.
template<typename Matrix>
Matrix* fromElements(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value, size_t count)
{
    ExecutionContext* context = executionContextOf(state);
    double values[16] = {};
    // The buffer has 16 slots, so this test also bounds the loop's writes.
    if (count == 6 || count == 16) {
        for (size_t i = 0; i < count; ++i)
            values[i] = sequenceElement(state, value, static_cast<int32_t>(i))->toNumber(state);
    }
    return Matrix::create(context, values, count);
}

} // namespace

template<typename Matrix> Matrix* matrixFromInit(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* init)
{
    ExecutionContext* context = executionContextOf(state);
    if (init->isUndefined())
        return new Matrix(context);
    // Must come before the text case, because an array is an object too and would otherwise be
    // stringified. [1, 0, 0, 1, 5, 7] arrives here with count 6.
    if (init->isObject() && isSequenceObject(state, init))
        return fromElements<Matrix>(state, init, arrayLength(state, init));
    String* text = init->isString() || init->isObject() ? toNativeString(state, init) : String::emptyString;
    return Matrix::create(context, text);
}

template<typename Matrix>
Matrix* matrixFromTypedArray(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value, bool float32)
{
    if (float32 ? !value->isFloat32ArrayObject() : !value->isFloat64ArrayObject())
        throwIllegalInvocation(state);
    return fromElements<Matrix>(state, value, arrayLength(state, value));
}

double optionalNumber(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value, double fallback)
{
    return value->isUndefined() ? fallback : value->toNumber(state);
}

// The template bodies live in this source file, so other files link against these instantiations;
// a further matrix type needs its own.
template DOMMatrixReadOnly* matrixFromInit<DOMMatrixReadOnly>(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);
template DOMMatrix* matrixFromInit<DOMMatrix>(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);
template DOMMatrixReadOnly* matrixFromTypedArray<DOMMatrixReadOnly>(
    Kestrone::ExecutionStateRef*, Kestrone::ValueRef*, bool);
template DOMMatrix* matrixFromTypedArray<DOMMatrix>(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*, bool);

} // namespace Bindings
} // namespace Quendril
