// The members of %TypedArray%.prototype: copying and slicing, search and
// sort, the callback walks, join and the iterators.
#include "runtime/ArrayBufferObject.h"
#include "runtime/ArrayIteratorObject.h"
#include "runtime/ArrayLikeOperations.h"
#include "runtime/ArraySort.h"
#include "runtime/BigInt.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GCVector.h"
#include "runtime/GlobalObject.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/ToStringRecursionGuard.h"
#include "runtime/TypedArrayObject.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/builtins/BuiltinTypedArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kestrone {

namespace {

// Throws unless the receiver is a usable typed array, which is what makes the cast valid
// afterwards. Nearly all members start here; set and subarray do their own receiver checks
// instead.
TypedArrayObject* validate(ExecutionState& state, const Value& thisValue)
{
    TypedArrayObject::validateTypedArray(state, thisValue);
    return static_cast<TypedArrayObject*>(thisValue.asPointerValue());
}

// A relative index (negative counts from the end) clamped to [0, length].
size_t relative(ExecutionState& state, const Value& value, size_t length)
{
    // The conversion can run script (a valueOf method), so the buffer may be detached or resized
    // by the time this returns. Callers that touch memory afterwards have to look at the length
    // again. With length 10, -3 gives 7, -20 gives 0 and 25 gives 10.
    double integer = Builtins::toIntegerOrInfinity(state, value);
    double size = static_cast<double>(length);
    // The clamping is done on doubles because the integer may be plus or minus Infinity, which
    // must not reach the cast to size_t.
    if (integer < 0)
        return static_cast<size_t>(std::max(size + integer, 0.0));
    return static_cast<size_t>(std::min(integer, size));
}

Value indexValue(size_t index)
{
    return ArrayLike::indexValue(index);
}

// The noreturn mark matters: callers carry on after the call as if the tested condition had been
// ruled out.
[[noreturn]] void throwSetError(ExecutionState& state, ErrorCode code, const char* message)
{
    ErrorObject::throwBuiltinError(state, code, "TypedArray", true, "set", message);
}

// Copies a whole typed array into target, starting at element targetOffset. The caller has already
// made sure that targetOffset is not negative and that target is in bounds; the source is checked
// here. Nothing is written until the length and kind tests have passed, so a throw leaves target
// unchanged.
void setFromTypedArray(ExecutionState& state, TypedArrayObject* target, double targetOffset, TypedArrayObject* source)
{
    if (source->isOutOfBounds())
        TypedArrayObject::throwDetachedError(state);
    size_t targetLength = target->arrayLength();
    size_t sourceLength = source->arrayLength();
    // The sum is made in doubles so that an offset of Infinity or a huge one fails the test
    // instead of wrapping. A source of 4 elements at offset 5 does not fit a target of 8, since 9
    // > 8.
    if (static_cast<double>(sourceLength) + targetOffset > static_cast<double>(targetLength))
        throwSetError(state, ErrorCode::RangeError, "Invalid array length");
    // BigInt and Number elements have no implicit conversion between them, so a mixed pair is
    // refused even when the source is empty.
    if (source->isBigIntKind() != target->isBigIntKind())
        throwSetError(state, ErrorCode::TypeError, "Cannot mix BigIntArray with other Array");
    // The cast has to stay below the range test: only there is the offset known to be finite and
    // no larger than the target length.
    size_t offset = static_cast<size_t>(targetOffset);
    if (source->typedArrayType() == target->typedArrayType()) {
        // One block move; memmove copes with overlapping windows of one buffer.
        size_t size = target->elementSize();
        if (sourceLength)
            memmove(target->rawAddress() + offset * size, source->rawAddress(), sourceLength * size);
        return;
    }
    // Different kinds over one buffer: read the source from a copy.
    const uint8_t* bytes = source->rawAddress();
    // Without the copy, a write could destroy source elements not read yet. Take a Uint8 source
    // and a Uint16 target that both start at byte 0: storing element 0 fills bytes 0 and 1, so
    // source element 1 would be lost before its turn.
    std::vector<uint8_t> copy;
    if (source->buffer() == target->buffer()) {
        copy.assign(bytes, bytes + source->byteLength());
        bytes = copy.data();
    }
    TypedArrayType sourceType = source->typedArrayType();
    size_t sourceSize = source->elementSize();
    // Elements are decoded from the byte pointer rather than through the source object, so the
    // same loop serves both the live buffer and the copy.
    for (size_t i = 0; i < sourceLength; i++)
        target->setConvertedElement(offset + i, readElement(sourceType, bytes + i * sourceSize));
}

// Checks the receiver's type first, then converts the offset, and only then tests for a detached
// buffer, because the conversion itself can detach it. A typed-array source goes to
// setFromTypedArray; anything else is read as an array-like object, element by element.
Value builtinTypedArraySet(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isTypedArrayObject())
        throwSetError(state, ErrorCode::TypeError, "%s: this value is not a Typed Array object");
    auto* target = static_cast<TypedArrayObject*>(thisValue.asPointerValue());
    double targetOffset = argc < 2 ? 0 : Builtins::toIntegerOrInfinity(state, argv[1]);
    if (targetOffset < 0)
        throwSetError(state, ErrorCode::RangeError, "Start offset is negative");
    if (target->isOutOfBounds())
        TypedArrayObject::throwDetachedError(state);
    if (argv[0].isObject() && argv[0].asPointerValue()->isTypedArrayObject()) {
        setFromTypedArray(state, target, targetOffset, static_cast<TypedArrayObject*>(argv[0].asPointerValue()));
        return Value();
    }
    // The target length is taken before the source is touched. Reading the source's length or
    // elements can run script, and the range test below deliberately uses this earlier value.
    size_t targetLength = target->arrayLength();
    // Primitives are wrapped, so a string such as "12" is read as two elements; undefined and null
    // throw here.
    Object* source = argv[0].toObject(state);
    uint64_t sourceLength = ArrayLike::length(state, source);
    if (static_cast<double>(sourceLength) + targetOffset > static_cast<double>(targetLength))
        throwSetError(state, ErrorCode::RangeError, "Invalid array length");
    size_t offset = static_cast<size_t>(targetOffset);
    // Each element is read, converted and stored before the next is read. If a getter or a
    // conversion throws halfway, the elements stored so far stay in the target.
    for (uint64_t k = 0; k < sourceLength; k++) {
        Value value = source->getIndexedPropertyValue(state, indexValue(k), Value(source));
        Value numeric = toElementNumeric(state, target->typedArrayType(), value);
        // A getter or conversion may have detached or shrunk the buffer:
        // the store checks the current length.
        target->setConvertedElement(offset + k, numeric);
    }
    return Value();
}

// Builds a new view over the same buffer; no elements are copied. The receiver is checked only for
// its type, so a view whose buffer is detached is not rejected at this point.
Value builtinTypedArraySubarray(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isTypedArrayObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "TypedArray", true, "subarray", "%s: called on incompatible receiver");
    auto* array = static_cast<TypedArrayObject*>(thisValue.asPointerValue());
    ArrayBufferObject* buffer = array->buffer();
    size_t sourceLength = array->arrayLength();
    size_t byteOffset = array->windowByteOffset();
    size_t begin = relative(state, argv[0], sourceLength);
    // A view that follows the length of its buffer, asked for a subarray without an end, passes
    // only the buffer and the offset on. Leaving the length out lets the new view follow the
    // buffer too; giving one would fix its size.
    bool tracking = array->isLengthTracking() && argv[1].isUndefined();
    size_t end = argv[1].isUndefined() ? sourceLength : relative(state, argv[1], sourceLength);
    size_t size = array->elementSize();
    // The offset counts bytes from the start of the buffer, not from this view. For 4-byte
    // elements, a view at byte 8 with 6 elements and subarray(2, 5) give the offset 8 + 2 * 4 = 16
    // and the length 3. An end at or before the beginning gives length 0 rather than a wrapped
    // difference.
    Value arguments[3] = { Value(buffer), Value(static_cast<double>(byteOffset + begin * size)),
        Value(static_cast<double>(end > begin ? end - begin : 0)) };
    return Value(Builtins::typedArraySpeciesCreate(state, array, tracking ? 2 : 3, arguments));
}

// Moves a run of elements within the array. On [1, 2, 3, 4, 5], copyWithin(0, 3) has to = 0, from
// = 3 and final = 5, so count is min(2, 5) = 2 and the result is [4, 5, 3, 4, 5].
Value builtinTypedArrayCopyWithin(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    TypedArrayObject* array = validate(state, thisValue);
    size_t length = array->arrayLength();
    size_t to = relative(state, argv[0], length);
    size_t from = relative(state, argv[1], length);
    size_t final = argc < 3 || argv[2].isUndefined() ? length : relative(state, argv[2], length);
    if (final <= from || to >= length)
        return thisValue;
    // The count is limited by the room after the destination as well as by the source range, so
    // the move never runs past the end of the array.
    size_t count = std::min(final - from, length - to);
    if (array->isOutOfBounds())
        TypedArrayObject::throwDetachedError(state);
    // The conversions may have shrunk the buffer: clamp to what is left.
    size_t current = array->arrayLength();
    // This return also protects the subtractions below, which are unsigned and would wrap if from
    // or to lay beyond the current length.
    if (from >= current || to >= current)
        return thisValue;
    // If 8 elements shrank to 5 while the arguments of copyWithin(0, 4) were converted, the count
    // of 4 becomes min(4, min(1, 5)) = 1.
    count = std::min(count, std::min(current - from, current - to));
    size_t size = array->elementSize();
    memmove(array->rawAddress() + to * size, array->rawAddress() + from * size, count * size);
    return thisValue;
}

// Copies a range into a new array made by the species constructor. That constructor is script: it
// may shrink or detach this buffer, and may return an array of another type or one over the same
// buffer. The steps after the call deal with each of these.
Value builtinTypedArraySlice(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    TypedArrayObject* array = validate(state, thisValue);
    size_t length = array->arrayLength();
    size_t start = relative(state, argv[0], length);
    size_t final = argv[1].isUndefined() ? length : relative(state, argv[1], length);
    size_t count = final > start ? final - start : 0;
    Value argument = Value(static_cast<double>(count));
    TypedArrayObject* result = Builtins::typedArraySpeciesCreate(state, array, 1, &argument);
    // An empty slice returns before the detached test, so it does not throw even when the
    // constructor detached the buffer.
    if (!count)
        return Value(result);
    if (array->isOutOfBounds())
        TypedArrayObject::throwDetachedError(state);
    // The species constructor may have shrunk the buffer: copy what is left.
    size_t current = array->arrayLength();
    final = std::min(final, current);
    if (result->typedArrayType() == array->typedArrayType()) {
        size_t size = array->elementSize();
        // After a shrink, final can be below start, and the unsigned subtraction that follows
        // would then wrap to a huge byte count.
        if (final <= start)
            return Value(result);
        // The result's own byte length is a second limit, so the copy stays inside the result's
        // window whatever the constructor returned.
        size_t bytes = std::min((final - start) * size, result->byteLength());
        uint8_t* to = result->rawAddress();
        const uint8_t* from = array->rawAddress() + start * size;
        // Here memmove would give a different answer. With bytes 1, 2, 3, 4, slice(0, 3) and a
        // result window that starts one byte further on, the loop writes 1 three times and leaves
        // 1, 1, 1, 1, while memmove would leave 1, 1, 2, 3.
        if (to > from && to < from + bytes) {
            // A species result over the same bytes, further on: the copy runs
            // forwards byte by byte, so what it wrote is read again.
            for (size_t i = 0; i < bytes; i++)
                to[i] = from[i];
        } else {
            memmove(to, from, bytes);
        }
        return Value(result);
    }
    // With different element types each value is read and converted on its own. The index n counts
    // from 0 in the result while k walks the source range.
    for (size_t k = start, n = 0; k < final; k++, n++)
        result->setElement(state, n, array->elementAt(k));
    return Value(result);
}

// Converts the value once, before the range arguments, and stores that result in each slot. On a
// length of 5, fill(7, -3, -1) gives k = 2 and final = 4, so elements 2 and 3 are set.
Value builtinTypedArrayFill(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    TypedArrayObject* array = validate(state, thisValue);
    size_t length = array->arrayLength();
    Value numeric = toElementNumeric(state, array->typedArrayType(), argv[0]);
    size_t k = argc < 2 ? 0 : relative(state, argv[1], length);
    size_t final = argc < 3 || argv[2].isUndefined() ? length : relative(state, argv[2], length);
    if (array->isOutOfBounds())
        TypedArrayObject::throwDetachedError(state);
    // The conversions above may have shrunk the buffer. Only the end needs clamping: if k is now
    // past it, the loop does not run.
    final = std::min(final, array->arrayLength());
    for (; k < final; k++)
        array->setConvertedElement(k, numeric);
    return thisValue;
}

Value builtinTypedArrayWith(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    TypedArrayObject* array = validate(state, thisValue);
    size_t length = array->arrayLength();
    double relativeIndex = Builtins::toIntegerOrInfinity(state, argv[0]);
    // A negative index counts from the length read before any conversion: on 4 elements, -1 gives
    // 3. The value stays a double because it may still be negative or infinite until the range
    // test has passed.
    double actual = relativeIndex >= 0 ? relativeIndex : static_cast<double>(length) + relativeIndex;
    // The value is converted before the index is tested, so a conversion that shrinks the buffer
    // is noticed by the test, which asks for the current length.
    Value numeric = toElementNumeric(state, array->typedArrayType(), argv[1]);
    if (!(actual >= 0 && actual < static_cast<double>(array->arrayLength())))
        ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "",
            "%s: ArrayBuffer length minus the byteOffset is not a multiple of the element size");
    TypedArrayObject* result = Builtins::typedArrayCreateSameType(state, array, length);
    size_t chosen = static_cast<size_t>(actual);
    for (size_t k = 0; k < length; k++)
        result->setConvertedElement(k, k == chosen ? numeric : array->elementAt(k));
    return Value(result);
}

Value builtinTypedArrayAt(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    TypedArrayObject* array = validate(state, thisValue);
    size_t length = array->arrayLength();
    double relativeIndex = Builtins::toIntegerOrInfinity(state, argv[0]);
    double k = relativeIndex >= 0 ? relativeIndex : static_cast<double>(length) + relativeIndex;
    // Both ends are tested on the double, so Infinity and -Infinity give undefined and never reach
    // the cast.
    if (k < 0 || k >= static_cast<double>(length))
        return Value();
    return array->elementAt(static_cast<size_t>(k));
}

// Swaps raw bytes in place, so elements are not decoded and their bit patterns survive. No script
// runs after validation, which is why the byte pointer may be kept for the whole loop. With an odd
// length the middle element stays put.
Value builtinTypedArrayReverse(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    TypedArrayObject* array = validate(state, thisValue);
    size_t length = array->arrayLength();
    size_t size = array->elementSize();
    uint8_t* bytes = array->rawAddress();
    // Holds one element during a swap; 8 bytes is the largest element size this allows for.
    uint8_t swap[8];
    for (size_t lower = 0; lower < length / 2; lower++) {
        size_t upper = length - 1 - lower;
        memcpy(swap, bytes + lower * size, size);
        memcpy(bytes + lower * size, bytes + upper * size, size);
        memcpy(bytes + upper * size, swap, size);
    }
    return thisValue;
}

Value builtinTypedArrayToReversed(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    TypedArrayObject* array = validate(state, thisValue);
    size_t length = array->arrayLength();
    // The copy is made with the receiver's own element type and does not go through the species
    // constructor, unlike slice, map and filter.
    TypedArrayObject* result = Builtins::typedArrayCreateSameType(state, array, length);
    for (size_t k = 0; k < length; k++)
        result->setConvertedElement(k, array->elementAt(length - 1 - k));
    return Value(result);
}

// Search ------------------------------------------------------------------------------------

// Whether the element at `index` is strictly equal to `search`.
bool strictlyEquals(ExecutionState& state, TypedArrayObject* array, size_t index, const Value& search)
{
    // A BigInt array can match only a BigInt and the other arrays only a Number: searching for 1
    // in an array holding 1n finds nothing. Other types of search value are refused below without
    // reading the element.
    if (array->isBigIntKind() != search.isBigInt())
        return false;
    if (!search.isBigInt() && !search.isNumber())
        return false;
    return array->elementAt(index).strictEqualsTo(state, search);
}

Value builtinTypedArrayIndexOf(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    TypedArrayObject* array = validate(state, thisValue);
    size_t length = array->arrayLength();
    if (!length)
        return Value(-1);
    double n = argc < 2 ? 0 : Builtins::toIntegerOrInfinity(state, argv[1]);
    // Besides saving a search, this keeps Infinity away from the cast in the next step.
    if (n >= static_cast<double>(length))
        return Value(-1);
    size_t k = n >= 0 ? static_cast<size_t>(n) : static_cast<size_t>(std::max(static_cast<double>(length) + n, 0.0));
    // Converting the start index may have shrunk the buffer. Elements that are gone are skipped
    // here, so they cannot match.
    size_t end = std::min(length, array->arrayLength());
    for (; k < end; k++) {
        if (strictlyEquals(state, array, k, argv[0]))
            return indexValue(k);
    }
    return Value(-1);
}

Value builtinTypedArrayLastIndexOf(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    TypedArrayObject* array = validate(state, thisValue);
    size_t length = array->arrayLength();
    if (!length)
        return Value(-1);
    // The argument count decides, not the value: an explicit undefined converts to 0 and searches
    // only index 0, while a missing argument starts from the last element.
    double n = argc < 2 ? static_cast<double>(length) - 1 : Builtins::toIntegerOrInfinity(state, argv[1]);
    // With a length of 5, a start of -2 gives k = 3. A start further back than the length gives a
    // negative k, and the loop does not run.
    double k = n >= 0 ? std::min(n, static_cast<double>(length) - 1) : static_cast<double>(length) + n;
    size_t end = std::min(length, array->arrayLength());
    // The counter is a double so that it can step below 0 and end the loop; an unsigned counter
    // would wrap round instead.
    for (; k >= 0; k--) {
        size_t index = static_cast<size_t>(k);
        if (index < end && strictlyEquals(state, array, index, argv[0]))
            return indexValue(index);
    }
    return Value(-1);
}

Value builtinTypedArrayIncludes(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    TypedArrayObject* array = validate(state, thisValue);
    size_t length = array->arrayLength();
    if (!length)
        return Value(false);
    double n = argc < 2 ? 0 : Builtins::toIntegerOrInfinity(state, argv[1]);
    if (n >= static_cast<double>(length))
        return Value(false);
    size_t k = n >= 0 ? static_cast<size_t>(n) : static_cast<size_t>(std::max(static_cast<double>(length) + n, 0.0));
    // Unlike indexOf, this walks the full length read at the start. Elements lost to a shrink read
    // as undefined, so a search for undefined can succeed on them.
    for (; k < length; k++) {
        // SameValueZero treats NaN as equal to itself, so includes finds a NaN that indexOf does
        // not.
        if (array->elementAt(k).equalsToBySameValueZero(state, argv[0]))
            return Value(true);
    }
    return Value(false);
}

// Sort --------------------------------------------------------------------------------------

struct TypedArrayLessThan {
    ExecutionState* state;
    // Points at the caller's value, which has to outlive the sort.
    const Value* comparison;
    // Set when no comparison function was given; the comparison value is then never called.
    bool useDefault;

    bool operator()(const Value& x, const Value& y) const
    {
        if (useDefault) {
            // An array holds either BigInts or Numbers throughout, so testing x is enough to know
            // the type of y.
            if (x.isBigInt())
                return static_cast<BigInt*>(x.asPointerValue())->lessThan(static_cast<BigInt*>(y.asPointerValue()));
            double a = x.asNumber(), b = y.asNumber();
            // NaN is never less than anything, and every other number is less than NaN, so NaNs
            // gather at the end. A plain a < b would be false both ways and give the sort no
            // consistent order.
            if (std::isnan(a))
                return false;
            if (std::isnan(b))
                return true;
            // The < operator sees -0 and +0 as equal; the sign test puts -0 first.
            if (a == 0 && b == 0)
                return std::signbit(a) && !std::signbit(b);
            return a < b;
        }
        Value arguments[2] = { x, y };
        Value result = Object::call(*state, *comparison, Value(), 2, arguments);
        double number = result.toNumber(*state);
        // A NaN result, for example from a function that returns nothing, compares false and so
        // counts as not less.
        return number < 0;
    }
};

// Sorts a snapshot of source and writes it to target, which may be the same array. The comparison
// function is script and may change or shrink the array in the middle of the sort; working on
// copied values keeps the sort itself unaffected by that.
void sortInto(ExecutionState& state, TypedArrayObject* source, TypedArrayObject* target, size_t length, const Value& comparefn)
{
    if (!length)
        return;
    ValueVector values(length);
    for (size_t i = 0; i < length; i++)
        values[i] = source->elementAt(i);
    ValueVector auxiliary(length);
    TypedArrayLessThan lessThan { &state, &comparefn, comparefn.isUndefined() };
    mergeSort(values.data(), length, auxiliary.data(), lessThan);
    // The values came from an array of the same element type, so they need no new conversion.
    for (size_t i = 0; i < length; i++)
        target->setConvertedElement(i, values[i]);
}

void checkComparison(ExecutionState& state, const Value& comparefn, const char* functionName)
{
    if (!comparefn.isUndefined() && !isCallable(comparefn))
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "Array", true, functionName, "%s: first argument is not callable");
}

Value builtinTypedArraySort(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    // The comparison function is checked before the receiver, so if both are wrong the error is
    // about the function.
    checkComparison(state, argv[0], "sort");
    TypedArrayObject* array = validate(state, thisValue);
    sortInto(state, array, array, array->arrayLength(), argv[0]);
    return thisValue;
}

Value builtinTypedArrayToSorted(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    checkComparison(state, argv[0], "toSorted");
    TypedArrayObject* array = validate(state, thisValue);
    size_t length = array->arrayLength();
    TypedArrayObject* result = Builtins::typedArrayCreateSameType(state, array, length);
    sortInto(state, array, result, length, argv[0]);
    return Value(result);
}

// Callback walks ----------------------------------------------------------------------------

enum class Walk { Every, Some, ForEach, Find, FindIndex, FindLast, FindLastIndex };

// Shared loop of the seven callback members. The kind chooses the direction, which callback result
// ends the walk early, and what is returned if none does. The length is read once: elements added
// by a callback are not visited, and the walk does not stop when the buffer shrinks.
Value walk(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Walk kind, const char* functionName)
{
    TypedArrayObject* array = validate(state, thisValue);
    size_t length = array->arrayLength();
    // Tested before the loop, so a bad callback throws for an empty array as well.
    if (!isCallable(argv[0]))
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "TypedArray", true, functionName, "%s: callback is not callable");
    Value thisArg = Builtins::argument(argc, argv, 1);
    bool backwards = kind == Walk::FindLast || kind == Walk::FindLastIndex;
    for (size_t step = 0; step < length; step++) {
        // For a length of 4, a backward walk turns steps 0 to 3 into indexes 3 to 0, so one
        // unsigned loop serves both directions.
        size_t k = backwards ? length - 1 - step : step;
        // Read just before its call, so it shows changes made by earlier callbacks. It is kept
        // because find and findLast return the value the callback was given, even if that callback
        // overwrote the slot.
        Value element = array->elementAt(k);
        Value arguments[3] = { element, indexValue(k), thisValue };
        bool result = Object::call(state, argv[0], thisArg, 3, arguments).toBoolean();
        switch (kind) {
        case Walk::Every:
            if (!result)
                return Value(false);
            break;
        case Walk::Some:
            if (result)
                return Value(true);
            break;
        case Walk::ForEach:
            break;
        case Walk::Find:
        case Walk::FindLast:
            if (result)
                return element;
            break;
        case Walk::FindIndex:
        case Walk::FindLastIndex:
            if (result)
                return indexValue(k);
            break;
        }
    }
    // Reached when no callback ended the walk, and at once for an empty array: every then gives
    // true and some gives false. The default covers forEach, find and findLast, which give
    // undefined.
    switch (kind) {
    case Walk::Every:
        return Value(true);
    case Walk::Some:
        return Value(false);
    case Walk::FindIndex:
    case Walk::FindLastIndex:
        return Value(-1);
    default:
        return Value();
    }
}

// Gives each member the signature that the member tables need. The function name is passed
// separately because it appears in error messages.
#define KESTRONE_WALK_MEMBER(name, kind, functionName)                                                      \
    Value builtinTypedArray##name(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*) \
    {                                                                                                       \
        return walk(state, thisValue, argc, argv, Walk::kind, functionName);                                \
    }
KESTRONE_WALK_MEMBER(Every, Every, "every")
KESTRONE_WALK_MEMBER(Some, Some, "some")
KESTRONE_WALK_MEMBER(ForEach, ForEach, "forEach")
KESTRONE_WALK_MEMBER(Find, Find, "find")
KESTRONE_WALK_MEMBER(FindIndex, FindIndex, "findIndex")
KESTRONE_WALK_MEMBER(FindLast, FindLast, "findLast")
KESTRONE_WALK_MEMBER(FindLastIndex, FindLastIndex, "findLastIndex")
#undef KESTRONE_WALK_MEMBER

Value builtinTypedArrayFilter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    TypedArrayObject* array = validate(state, thisValue);
    size_t length = array->arrayLength();
    if (!isCallable(argv[0]))
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "TypedArray", true, "filter", "%s: callback is not callable");
    Value thisArg = Builtins::argument(argc, argv, 1);
    // The result's length is not known until every callback has run, so the accepted elements are
    // collected first. The species constructor is therefore called after the callbacks here, but
    // before them in map.
    ValueVector kept;
    for (size_t k = 0; k < length; k++) {
        Value element = array->elementAt(k);
        Value arguments[3] = { element, indexValue(k), thisValue };
        if (Object::call(state, argv[0], thisArg, 3, arguments).toBoolean())
            kept.push_back(element);
    }
    Value count = Value(static_cast<double>(kept.size()));
    TypedArrayObject* result = Builtins::typedArraySpeciesCreate(state, array, 1, &count);
    for (size_t n = 0; n < kept.size(); n++)
        result->setElement(state, n, kept[n]);
    return Value(result);
}

Value builtinTypedArrayMap(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    TypedArrayObject* array = validate(state, thisValue);
    size_t length = array->arrayLength();
    if (!isCallable(argv[0]))
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "TypedArray", true, "map", "%s: callback is not callable");
    Value thisArg = Builtins::argument(argc, argv, 1);
    Value count = Value(static_cast<double>(length));
    TypedArrayObject* result = Builtins::typedArraySpeciesCreate(state, array, 1, &count);
    for (size_t k = 0; k < length; k++) {
        Value arguments[3] = { array->elementAt(k), indexValue(k), thisValue };
        // The callback may return anything, so the value goes through setElement, which is given
        // the state, rather than setConvertedElement, which takes values already converted. That
        // conversion can run script too.
        result->setElement(state, k, Object::call(state, argv[0], thisArg, 3, arguments));
    }
    return Value(result);
}

// Folds the elements from either end. Without an initial value the first element visited becomes
// the accumulator and is not passed to the callback as an element. For reduceRight on 3 elements
// that is index 2, and the calls then see indexes 1 and 0.
Value reduce(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, bool right)
{
    const char* functionName = right ? "reduceRight" : "reduce";
    TypedArrayObject* array = validate(state, thisValue);
    size_t length = array->arrayLength();
    if (!isCallable(argv[0]))
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "TypedArray", true, functionName, "%s: callback is not callable");
    // With neither elements nor an initial value there is nothing to return, so this throws. An
    // empty array with an initial value returns that value without a call.
    if (!length && argc < 2)
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "TypedArray", true, functionName,
            "%s: reduce of empty array with no initial value");
    size_t step = 0;
    Value accumulator;
    // The count is tested rather than the value, so an explicit undefined is a valid initial
    // value.
    if (argc >= 2) {
        accumulator = argv[1];
    } else {
        accumulator = array->elementAt(right ? length - 1 : 0);
        step = 1;
    }
    for (; step < length; step++) {
        size_t k = right ? length - 1 - step : step;
        Value arguments[4] = { accumulator, array->elementAt(k), indexValue(k), thisValue };
        accumulator = Object::call(state, argv[0], Value(), 4, arguments);
    }
    return accumulator;
}

Value builtinTypedArrayReduce(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    return reduce(state, thisValue, argc, argv, false);
}

Value builtinTypedArrayReduceRight(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    return reduce(state, thisValue, argc, argv, true);
}

// Strings and iterators ---------------------------------------------------------------------

Value builtinTypedArrayJoin(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    TypedArrayObject* array = validate(state, thisValue);
    size_t length = array->arrayLength();
    // Converting the separator can run script that shrinks the buffer, but the length was read
    // before it. Lost elements then add no text while their separators remain: three elements cut
    // down to one holding 7 join as "7,,".
    String* separator = argv[0].isUndefined() ? AtomicString(state, ",").string() : argv[0].toString(state);
    ToStringRecursionList& list = state.context()->toStringRecursionList();
    if (list.contains(array) || !length)
        return Value(String::emptyString());
    ToStringRecursionGuard guard(state, list, array);
    StringBuilder builder;
    for (size_t k = 0; k < length; k++) {
        if (k && separator->length()) {
            if (builder.length() > (size_t(1) << 29) - separator->length())
                ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "Invalid string length");
            builder.appendString(separator);
        }
        Value element = array->elementAt(k);
        if (!element.isUndefinedOrNull())
            builder.appendString(element.toString(state));
    }
    return Value(builder.finalize(&state));
}

Value builtinTypedArrayToLocaleString(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    TypedArrayObject* array = validate(state, thisValue);
    ToStringRecursionList& list = state.context()->toStringRecursionList();
    // An array already being turned into a string further up the call chain gives the empty
    // string, which ends the recursion.
    if (list.contains(array))
        return Value(String::emptyString());
    size_t length = array->arrayLength();
    // The loop calls script for its elements. Should a replaced toLocaleString ask for the string
    // of this same array, the entry held by the guard makes the inner call take the return above.
    ToStringRecursionGuard guard(state, list, array);
    StringBuilder builder;
    AtomicString toLocaleString(state, "toLocaleString");
    for (size_t k = 0; k < length; k++) {
        if (k)
            builder.appendChar(',');
        Value element = array->elementAt(k);
        // An element gone with a shrunk or detached buffer adds nothing.
        if (element.isUndefinedOrNull())
            continue;
        // The wrapper object serves only to look the method up; the getter and the method itself
        // receive the primitive element as their this value.
        Object* wrapper = element.toObject(state);
        Value method = wrapper->get(state, ObjectPropertyName(toLocaleString)).value(state, element);
        builder.appendString(Object::call(state, method, element, 0, nullptr).toString(state));
    }
    return Value(builder.finalize(&state));
}

// In this and the two members below, a bad receiver throws when the member is called, not at the
// iterator's first step.
Value builtinTypedArrayKeys(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(new ArrayIteratorObject(state, validate(state, thisValue), ArrayIteratorKind::Keys));
}

Value builtinTypedArrayValues(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(new ArrayIteratorObject(state, validate(state, thisValue), ArrayIteratorKind::Values));
}

Value builtinTypedArrayEntries(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(new ArrayIteratorObject(state, validate(state, thisValue), ArrayIteratorKind::Entries));
}

} // namespace

// Definition order is the order in which script sees the property names, so the tables are walked
// as written: the first table, toString, the second table, then values and the iterator symbol.
void Builtins::defineTypedArrayPrototypeMembers(ExecutionState& state, GlobalObject* global, Object* prototype)
{
    struct Member {
        const char* name;
        NativeFunctionPointer function;
        // More than the visible length property: the functions read argv below this count without
        // testing argc, and test argc for arguments beyond it. A member that starts to read
        // another argument needs either a larger length or such a test.
        size_t length;
    };
    // Two tables are used only so that toString can be defined between them.
    static const Member before[] = {
        { "subarray", builtinTypedArraySubarray, 2 },
        { "set", builtinTypedArraySet, 1 },
        { "some", builtinTypedArraySome, 1 },
        { "sort", builtinTypedArraySort, 1 },
        { "toReversed", builtinTypedArrayToReversed, 0 },
        { "toSorted", builtinTypedArrayToSorted, 1 },
        { "copyWithin", builtinTypedArrayCopyWithin, 2 },
        { "every", builtinTypedArrayEvery, 1 },
        { "fill", builtinTypedArrayFill, 1 },
        { "filter", builtinTypedArrayFilter, 1 },
        { "find", builtinTypedArrayFind, 1 },
        { "findIndex", builtinTypedArrayFindIndex, 1 },
        { "findLast", builtinTypedArrayFindLast, 1 },
        { "findLastIndex", builtinTypedArrayFindLastIndex, 1 },
        { "forEach", builtinTypedArrayForEach, 1 },
        { "join", builtinTypedArrayJoin, 1 },
        { "map", builtinTypedArrayMap, 1 },
        { "reduce", builtinTypedArrayReduce, 1 },
        { "reduceRight", builtinTypedArrayReduceRight, 1 },
        { "reverse", builtinTypedArrayReverse, 0 },
        { "slice", builtinTypedArraySlice, 2 },
        { "toLocaleString", builtinTypedArrayToLocaleString, 0 },
        { "with", builtinTypedArrayWith, 2 },
    };
    static const Member after[] = {
        { "indexOf", builtinTypedArrayIndexOf, 1 },
        { "lastIndexOf", builtinTypedArrayLastIndexOf, 1 },
        { "includes", builtinTypedArrayIncludes, 1 },
        { "keys", builtinTypedArrayKeys, 0 },
        { "entries", builtinTypedArrayEntries, 0 },
        { "at", builtinTypedArrayAt, 1 },
    };
    for (const Member& member : before)
        defineMethod(state, prototype, AtomicString(state, member.name), member.function, member.length);
    // The Array function object itself is installed, not a copy, so comparing the two toString
    // properties in script gives true.
    defineValue(state, prototype, ObjectPropertyName(state.context()->staticStrings().toString),
        Value(global->arrayToString(state)));
    for (const Member& member : after)
        defineMethod(state, prototype, AtomicString(state, member.name), member.function, member.length);
    // The function object is kept so that the iterator property below holds the very same function
    // as values; defining it twice would make two distinct objects.
    NativeFunctionObject* values = defineMethod(state, prototype, AtomicString(state, "values"), builtinTypedArrayValues, 0);
    defineValue(state, prototype, ObjectPropertyName(state.context()->vmInstance()->iteratorSymbol()), Value(values));
}

} // namespace Kestrone
