// The mutators of Array.prototype: push, pop, shift, unshift, fill,
// copyWithin, and with (a changed copy). Generic over array-likes, with
// lengths and indices as unsigned 64-bit counts up to 2^53 - 1; every store
// goes through the object's own operations, and the length is stored last.
#include "runtime/ArrayLikeOperations.h"
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/builtins/BuiltinArray.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {
namespace ArrayBuiltins {

namespace {

using ArrayLike::ElementWalk;

// Whether length + count passes the largest length. Both are at most
// 2^53 - 1 here (count is an argument count), so the sum cannot wrap.
bool exceedsMaximumLength(uint64_t length, uint64_t count)
{
    return length + count > ArrayLike::maximumLength;
}

[[noreturn]] void throwInvalidLength(ExecutionState& state)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Invalid array length");
}

// A relative bound argument resolved against the length, or `absent` when
// the argument was not passed or is undefined.
uint64_t boundArgument(ExecutionState& state, size_t argc, Value* argv, size_t index, uint64_t length, uint64_t absent)
{
    if (index >= argc || argv[index].isUndefined())
        return absent;
    return ArrayLike::resolveRelative(ArrayLike::toIntegerOrInfinity(state, argv[index]), length);
}

} // namespace

namespace {

// Appends the arguments the general way from the object's length on. Kept
// out of push, whose in-place appends then need no frame of this size.
__attribute__((noinline)) Value pushGenerally(ExecutionState& state, Object* object, size_t argc, Value* argv)
{
    uint64_t length = ArrayLike::length(state, object);
    if (exceedsMaximumLength(length, argc))
        throwInvalidLength(state);
    for (size_t index = 0; index < argc; index++)
        ArrayLike::setElementOrThrow(state, object, length + index, argv[index]);
    ArrayLike::setLength(state, object, length + argc);
    return Value(static_cast<double>(length + argc));
}

} // namespace

Value push(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    // An array appends in place while nothing else can take part; the
    // arguments left (none, usually) go the general way from the new length.
    // push() without arguments still stores the length the general way (a
    // frozen array throws).
    if (argc && ArrayObject::isArrayObject(object)) {
        auto* array = static_cast<ArrayObject*>(object);
        // The common array with room in its vector is checked inline first.
        const Object* objectPrototype = state.context()->globalObject()->objectPrototype();
        size_t appended = 0;
        while (appended < argc
            && (array->tryAppendInPlace(objectPrototype, array->length(), argv[appended])
                || array->tryAppendFast(state, argv[appended])))
            appended++;
        if (appended == argc)
            return Value(array->length());
        argc -= appended;
        argv += appended;
    }
    return pushGenerally(state, object, argc, argv);
}

Value pop(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    Object* object = thisValue.toObject(state);
    Value popped;
    if (ArrayObject::isArrayObject(object) && static_cast<ArrayObject*>(object)->tryPopFast(state, popped))
        return popped;
    uint64_t length = ArrayLike::length(state, object);
    if (!length) {
        ArrayLike::setLength(state, object, 0);
        return Value();
    }
    uint64_t last = length - 1;
    Value element = ElementWalk(object).get(state, last);
    ArrayLike::deleteElementOrThrow(state, object, last);
    ArrayLike::setLength(state, object, last);
    return element;
}

Value shift(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    if (!length) {
        ArrayLike::setLength(state, object, 0);
        return Value();
    }
    ElementWalk walk(object);
    Value first = walk.get(state, 0);
    uint64_t index = 1;
    while (index < length) {
        Value value;
        if (walk.read(state, index, value)) {
            ArrayLike::setThrowing(state, object, index - 1, value);
            index++;
        } else {
            // The indices passed over by the jump hold nothing, so their
            // moves would only delete absent properties.
            ArrayLike::deleteElementOrThrow(state, object, index - 1);
            index = walk.nextForward(state, index, length);
        }
    }
    ArrayLike::deleteElementOrThrow(state, object, length - 1);
    ArrayLike::setLength(state, object, length - 1);
    return first;
}

Value unshift(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    if (argc) {
        if (exceedsMaximumLength(length, argc))
            throwInvalidLength(state);
        ElementWalk walk(object);
        for (uint64_t index = length; index > 0; index--) {
            uint64_t from = index - 1;
            uint64_t to = index + argc - 1;
            Value value;
            if (walk.read(state, from, value))
                ArrayLike::setThrowing(state, object, to, value);
            else
                ArrayLike::deleteElementOrThrow(state, object, to);
        }
        for (size_t index = 0; index < argc; index++)
            ArrayLike::setThrowing(state, object, index, argv[index]);
    }
    ArrayLike::setLength(state, object, length + argc);
    return Value(static_cast<double>(length + argc));
}

Value fill(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    uint64_t start = argc < 2 ? 0 : ArrayLike::resolveRelative(ArrayLike::toIntegerOrInfinity(state, argv[1]), length);
    uint64_t end = boundArgument(state, argc, argv, 2, length, length);
    for (uint64_t index = start; index < end; index++)
        ArrayLike::setElementOrThrow(state, object, index, argv[0]);
    return Value(object);
}

Value copyWithin(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    uint64_t to = ArrayLike::resolveRelative(ArrayLike::toIntegerOrInfinity(state, argv[0]), length);
    uint64_t from = ArrayLike::resolveRelative(ArrayLike::toIntegerOrInfinity(state, argv[1]), length);
    uint64_t final = boundArgument(state, argc, argv, 2, length, length);
    if (final <= from || to >= length)
        return Value(object);
    uint64_t count = std::min(final - from, length - to);
    bool backwards = from < to && to < from + count;
    if (backwards) {
        from += count - 1;
        to += count - 1;
    }
    ElementWalk walk(object);
    for (; count > 0; count--) {
        Value value;
        if (walk.read(state, from, value))
            ArrayLike::setElementOrThrow(state, object, to, value);
        else
            ArrayLike::deleteElementOrThrow(state, object, to);
        if (backwards) {
            from--;
            to--;
        } else {
            from++;
            to++;
        }
    }
    return Value(object);
}

Value with(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    double relative = ArrayLike::toIntegerOrInfinity(state, argv[0]);
    double actual = relative >= 0 ? relative : static_cast<double>(length) + relative;
    if (actual < 0 || actual >= static_cast<double>(length)) {
        StringBuilder message;
        message.appendBytes("Array.prototype.with: index ");
        message.appendString(Value(relative).toString(state));
        if (!length) {
            message.appendBytes(" is out of range: the array is empty");
        } else {
            message.appendBytes(" is out of range: it must be from -");
            message.appendString(String::fromDouble(static_cast<double>(length)));
            message.appendBytes(" to ");
            message.appendString(String::fromDouble(static_cast<double>(length - 1)));
        }
        ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, message.finalize(&state));
    }
    uint64_t replaced = static_cast<uint64_t>(actual);
    ArrayObject* result = ArrayObject::createWithLength(state, length);
    ElementWalk walk(object);
    for (uint64_t index = 0; index < length; index++) {
        Value value = index == replaced ? argv[1] : walk.get(state, index);
        ArrayLike::createDataPropertyOrThrow(state, result, index, value);
    }
    return Value(result);
}

} // namespace ArrayBuiltins
} // namespace Kestrone
