// The walkers of Array.prototype: forEach, map, filter, some, every, the
// finds, the searches, reduce, reduceRight and at. All are generic over
// array-likes; the element walk (presence test, value read, jumps over
// holes) is ArrayLike::ElementWalk, whose fast-array reads re-check the
// array's length and storage on every step, so a callback that shrinks the
// array never makes the walk read past it.
#include "runtime/ArrayLikeOperations.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/builtins/BuiltinArray.h"
#include "runtime/builtins/BuiltinInstallation.h"

#include <cmath>

namespace Kestrone {
namespace ArrayBuiltins {

namespace {

using ArrayLike::ElementWalk;
using ArrayLike::indexValue;

// The common start of the callback methods: ToObject of the this value, its
// length, then the callable test of the callback.
struct CallbackWalk {
    // The initializers run in the order the members are declared, and length and walk both need
    // object. Reading the length may run a getter, and it happens before the callback is tested,
    // so an exception from there wins over the TypeError.
    CallbackWalk(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, const char* name)
        : object(thisValue.toObject(state))
        , length(ArrayLike::length(state, object))
        , callback(argv[0])
        , callbackThis(Builtins::argument(argc, argv, 1))
        , walk(object)
    {
        if (!isCallable(callback))
            throwPrototypeError(state, ErrorCode::TypeError, name, "%s: callback is not callable");
    }

    // callback(value, index, object) with the walk's this value.
    Value call(ExecutionState& state, const Value& value, uint64_t index)
    {
        // The third argument is the converted object, so a primitive receiver shows up in the
        // callback as its wrapper.
        Value arguments[3] = { value, indexValue(index), Value(object) };
        return Object::call(state, callback, callbackThis, 3, arguments);
    }
    bool test(ExecutionState& state, const Value& value, uint64_t index) { return call(state, value, index).toBoolean(); }

    Object* object;
    // Read once at the start: elements appended by the callback lie beyond it and are not visited.
    uint64_t length;
    Value callback;
    // The second argument, or undefined when it was not passed. reduce and reduceRight take that
    // argument as the initial value and do not use this field.
    Value callbackThis;
    ElementWalk walk;
};

// IsStrictlyEqual with the int32 case inline.
bool strictlyEqual(ExecutionState& state, const Value& a, const Value& b)
{
    // The shortcut needs both sides to be int32. A number held as a double, or a mixed pair, goes
    // to the full comparison.
    if (a.isInt32() && b.isInt32())
        return a == b;
    return a.strictEqualsTo(state, b);
}

} // namespace

Value forEach(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    CallbackWalk c(state, thisValue, argc, argv, "forEach");
    c.walk.forward(state, 0, c.length, [&](uint64_t index, const Value& value) {
        c.call(state, value, index);
        // The walk goes on as long as the visitor returns true; the callback's own result is
        // dropped.
        return true;
    });
    return Value();
}

Value map(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    CallbackWalk c(state, thisValue, argc, argv, "map");
    // The result is created at full length because the walk skips holes and nothing is stored for
    // them. Doubling [1, , 3] gives [2, , 6], still of length 3.
    Object* result = arraySpeciesCreate(state, c.object, c.length);
    c.walk.forward(state, 0, c.length, [&](uint64_t index, const Value& value) {
        ArrayLike::createDataPropertyOrThrow(state, result, index, c.call(state, value, index));
        return true;
    });
    return Value(result);
}

Value filter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    CallbackWalk c(state, thisValue, argc, argv, "filter");
    // The result starts empty and grows with each accepted element, as the number of matches is
    // not known beforehand.
    Object* result = arraySpeciesCreate(state, c.object, 0);
    uint64_t to = 0;
    c.walk.forward(state, 0, c.length, [&](uint64_t index, const Value& value) {
        // to advances only on a match, so the result has no gaps: keeping values above 1 from [1,
        // 5, , 7] stores 5 at 0 and 7 at 1. The value stored is the one read before the callback
        // ran, even if the callback has since changed the element.
        if (c.test(state, value, index))
            ArrayLike::createDataPropertyOrThrow(state, result, to++, value);
        return true;
    });
    return Value(result);
}

Value some(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    CallbackWalk c(state, thisValue, argc, argv, "some");
    // The test is negated because a false from the visitor stops the walk. A stop therefore means
    // a match, and an empty range runs to its end and gives false.
    bool ranToEnd = c.walk.forward(
        state, 0, c.length, [&](uint64_t index, const Value& value) { return !c.test(state, value, index); });
    return Value(!ranToEnd);
}

Value every(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    CallbackWalk c(state, thisValue, argc, argv, "every");
    // The first failing test stops the walk and makes the answer false. With no elements there is
    // nothing to fail, so the answer is true.
    return Value(c.walk.forward(
        state, 0, c.length, [&](uint64_t index, const Value& value) { return c.test(state, value, index); }));
}

namespace {

// find and its three siblings: every index read with [[Get]], holes
// included; answers the index found or -1.
int64_t findIndexOf(ExecutionState& state, CallbackWalk& c, bool fromEnd, Value& found)
{
    for (uint64_t step = 0; step < c.length; step++) {
        // Counting steps upwards in both directions keeps the unsigned index from wrapping below
        // 0. For length 3 from the end, steps 0, 1, 2 visit 2, 1, 0.
        uint64_t index = fromEnd ? c.length - 1 - step : step;
        Value value = c.walk.get(state, index);
        if (c.test(state, value, index)) {
            // The value tested is handed back, not read again, since the callback may have changed
            // the element.
            found = value;
            return static_cast<int64_t>(index);
        }
    }
    return -1;
}

Value indexResult(int64_t index)
{
    // Any negative index means not found. Real indices stay below 2^53, so they fit the signed
    // type.
    return index < 0 ? Value(-1) : indexValue(static_cast<uint64_t>(index));
}

} // namespace

Value find(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    CallbackWalk c(state, thisValue, argc, argv, "find");
    // Stays undefined unless findIndexOf writes it, which gives the right answer when nothing
    // matches. A matched element can also be undefined; only the index methods tell the two apart.
    Value found;
    findIndexOf(state, c, false, found);
    return found;
}

Value findIndex(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    CallbackWalk c(state, thisValue, argc, argv, "findIndex");
    Value found;
    return indexResult(findIndexOf(state, c, false, found));
}

Value findLast(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    CallbackWalk c(state, thisValue, argc, argv, "findLast");
    Value found;
    findIndexOf(state, c, true, found);
    return found;
}

Value findLastIndex(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    CallbackWalk c(state, thisValue, argc, argv, "findLastIndex");
    Value found;
    return indexResult(findIndexOf(state, c, true, found));
}

Value indexOf(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    // An empty object answers before the start argument is converted, so that argument's valueOf
    // does not run.
    if (!length)
        return Value(-1);
    double relative = argc < 2 ? 0 : ArrayLike::toIntegerOrInfinity(state, argv[1]);
    if (relative >= static_cast<double>(length))
        return Value(-1);
    // A negative start counts from the end: -2 against length 5 begins at index 3. One reaching
    // before the first element begins at 0.
    uint64_t start = ArrayLike::resolveRelative(relative, length);
    Value searched = argv[0];
    int64_t found = -1;
    // The walk skips holes, so searching for undefined does not match one, unlike includes.
    // Returning false ends the walk at the first match.
    ElementWalk(object).forward(state, start, length, [&](uint64_t index, const Value& value) {
        if (!strictlyEqual(state, value, searched))
            return true;
        found = static_cast<int64_t>(index);
        return false;
    });
    return indexResult(found);
}

Value lastIndexOf(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    if (!length)
        return Value(-1);
    // argc decides, not the value: an explicit undefined converts to 0 and searches index 0 alone,
    // while a missing argument starts at the last element.
    double relative = argc < 2 ? static_cast<double>(length - 1) : ArrayLike::toIntegerOrInfinity(state, argv[1]);
    int64_t start;
    if (relative >= 0) {
        // Clamping as doubles comes before the cast, so Infinity becomes the last index.
        start = relative >= static_cast<double>(length - 1) ? static_cast<int64_t>(length - 1)
                                                             : static_cast<int64_t>(relative);
    } else {
        // For length 5, -2 starts at index 3, while -6 gives -1 and nothing is searched. -Infinity
        // also ends here, before the cast.
        double fromEnd = static_cast<double>(length) + relative;
        if (fromEnd < 0)
            return Value(-1);
        start = static_cast<int64_t>(fromEnd);
    }
    Value searched = argv[0];
    int64_t found = -1;
    ElementWalk(object).backward(state, start, [&](uint64_t index, const Value& value) {
        if (!strictlyEqual(state, value, searched))
            return true;
        found = static_cast<int64_t>(index);
        return false;
    });
    return indexResult(found);
}

Value includes(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    if (!length)
        return Value(false);
    double relative = argc < 2 ? 0 : ArrayLike::toIntegerOrInfinity(state, argv[1]);
    if (relative == INFINITY)
        return Value(false);
    ElementWalk walk(object);
    for (uint64_t index = ArrayLike::resolveRelative(relative, length); index < length; index++) {
        // Each index is read with get, holes included, so a hole counts as undefined.
        // SameValueZero also lets NaN match NaN, which indexOf cannot do.
        if (walk.get(state, index).equalsToBySameValueZero(state, argv[0]))
            return Value(true);
    }
    return Value(false);
}

namespace {

[[noreturn]] void throwEmptyReduce(ExecutionState& state, const char* name)
{
    throwPrototypeError(state, ErrorCode::TypeError, name, "%s: reduce of empty array with no initial value");
}

Value callReducer(ExecutionState& state, CallbackWalk& c, const Value& accumulator, const Value& value, uint64_t index)
{
    Value arguments[4] = { accumulator, value, indexValue(index), Value(c.object) };
    // Reducers are called with undefined as their this value, not with callbackThis.
    return Object::call(state, c.callback, Value(), 4, arguments);
}

} // namespace

Value reduce(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    CallbackWalk c(state, thisValue, argc, argv, "reduce");
    // The count decides, so an explicit undefined is a valid initial value and prevents the
    // empty-array error.
    bool hasInitial = argc >= 2;
    Value accumulator = Builtins::argument(argc, argv, 1);
    uint64_t start = 0;
    if (!hasInitial) {
        // The first present index, found one index at a time.
        bool found = false;
        // The increment also runs after the successful read, which leaves start just past the
        // element taken as accumulator. For [ , 4, 5] the accumulator is 4 and the walk begins at
        // 2.
        for (; start < c.length && !found; start++)
            found = c.walk.read(state, start, accumulator);
        if (!found)
            throwEmptyReduce(state, "reduce");
    }
    c.walk.forward(state, start, c.length, [&](uint64_t index, const Value& value) {
        accumulator = callReducer(state, c, accumulator, value, index);
        return true;
    });
    return accumulator;
}

Value reduceRight(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    CallbackWalk c(state, thisValue, argc, argv, "reduceRight");
    bool hasInitial = argc >= 2;
    Value accumulator = Builtins::argument(argc, argv, 1);
    // Signed, because length 0 gives -1. Both loops then have nothing to visit, and only a missing
    // initial value makes that an error.
    int64_t start = static_cast<int64_t>(c.length) - 1;
    if (!hasInitial) {
        bool found = false;
        while (start >= 0 && !found) {
            found = c.walk.read(state, static_cast<uint64_t>(start), accumulator);
            // After a hit, start moves to the next lower index so the element is not reduced
            // twice; after a hole, the walk supplies the next index to try.
            start = found ? start - 1 : c.walk.nextBackward(state, start);
        }
        if (!found)
            throwEmptyReduce(state, "reduceRight");
    }
    c.walk.backward(state, start, [&](uint64_t index, const Value& value) {
        accumulator = callReducer(state, c, accumulator, value, index);
        return true;
    });
    return accumulator;
}

Value at(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    double relative = ArrayLike::toIntegerOrInfinity(state, argv[0]);
    // For length 3, -1 gives index 2 and -4 gives -1, which answers undefined. The range test is
    // made on the double, so infinities are refused before the cast.
    double index = relative >= 0 ? relative : static_cast<double>(length) + relative;
    if (index < 0 || index >= static_cast<double>(length))
        return Value();
    return ElementWalk(object).get(state, static_cast<uint64_t>(index));
}

} // namespace ArrayBuiltins
} // namespace Kestrone
