// The members of Array.prototype that reorder, cut, join up or flatten:
// sort and toSorted (over the objects' sort operations), reverse, splice,
// concat, slice, toSpliced, toReversed, flat, flatMap and toLocaleString.
// Generic over array-likes through the element walk, whose reads and stores
// spend budget steps, so that a huge length ends with the script.
#include "interpreter/PropertyInlineCaches.h"
#include "runtime/ArrayLikeOperations.h"
#include "runtime/ArrayObject.h"
#include "runtime/ArraySort.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/ToStringRecursionGuard.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinArray.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {
namespace ArrayBuiltins {

namespace {

using ArrayLike::ElementWalk;

// Serves results that would exceed ArrayLike::maximumLength, in spliceRange and concat. The error
// is a TypeError, not a RangeError.
[[noreturn]] void throwInvalidArrayLength(ExecutionState& state)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Invalid array length");
}

// Undefined passes and selects the default order; null or any other value that cannot be called
// throws. sort and toSorted run this before they convert the receiver, so a bad comparison fails
// before the length is read.
void checkComparison(ExecutionState& state, const Value& comparison, const char* functionName)
{
    if (!comparison.isUndefined() && !isCallable(comparison))
        throwPrototypeError(state, ErrorCode::TypeError, functionName, "%s: first argument is not callable");
}

// Turns a script argument into an absolute index: with length 5, -2 becomes 3. The conversion can
// run script code (a valueOf, for instance), so its place among the other steps is visible.
// Callers subtract the result from length unsigned and rely on it not exceeding length.
uint64_t relativeArgument(ExecutionState& state, const Value& value, uint64_t length)
{
    return ArrayLike::resolveRelative(ArrayLike::toIntegerOrInfinity(state, value), length);
}

// The start and the counts of splice and toSpliced.
struct SpliceRange {
    // Absolute index, at most the length.
    uint64_t start;
    // At most length - start, so that length - removed cannot wrap below zero.
    uint64_t removed;
    // The arguments after the first two, or 0 when there are fewer than two.
    uint64_t inserted;
};

// Works out all three numbers before the callers create or change anything, so a failing
// conversion or an excessive length leaves the receiver as it was, apart from what script code run
// by the conversions does. With length 5, splice(1, 2, a, b, c) gives start 1, removed 2 and
// inserted 3, hence a new length of 6.
SpliceRange spliceRange(ExecutionState& state, size_t argc, Value* argv, uint64_t length)
{
    SpliceRange range { relativeArgument(state, Builtins::argument(argc, argv, 0), length), 0, 0 };
    // The number of arguments decides, not their values: splice(1) on length 5 removes the 4
    // elements from index 1 on, splice() removes none, and splice(1, undefined) goes to the other
    // branch, where the count converts to 0.
    if (argc == 1) {
        range.removed = length - range.start;
    } else if (argc >= 2) {
        range.inserted = argc - 2;
        double count = ArrayLike::toIntegerOrInfinity(state, argv[1]);
        double room = static_cast<double>(length - range.start);
        // Clamped while still a double, because casting an infinity or a value too large for
        // uint64_t is undefined. With a room of 4, a count of 9 gives 4 and a count of -3 gives 0.
        range.removed = count <= 0 ? 0 : count >= room ? length - range.start : static_cast<uint64_t>(count);
    }
    // Subtracts before adding, so the unsigned sum does not dip below zero on the way.
    if (length - range.removed + range.inserted > ArrayLike::maximumLength)
        throwInvalidArrayLength(state);
    return range;
}

// Decides whether concat spreads a value or appends it as one element. Primitives are appended
// whole, strings included.
bool isConcatSpreadable(ExecutionState& state, const Value& value)
{
    if (!value.isObject())
        return false;
    // Hardly any object has the symbol: its absence along a chain is
    // remembered too.
    Value spreadable = getThroughKeyedReads(
        state, asObject(value), ObjectPropertyName(state.context()->vmInstance()->isConcatSpreadableSymbol()), value, true);
    // A value set for the symbol overrides the array test both ways: false keeps an array whole,
    // true spreads a plain array-like.
    if (!spreadable.isUndefined())
        return spreadable.toBoolean();
    return ArrayLike::isArray(state, value);
}

// Copies the source's present elements into `target` from `targetIndex` on,
// opening nested arrays while `depth` is above 0, and answers the next free
// target index. A mapper (flatMap) replaces each top-level element first.
// Every level checks the native stack: an array that holds itself, opened
// without a depth bound, ends with a RangeError.
uint64_t flattenIntoArray(ExecutionState& state, Object* target, Object* source, uint64_t sourceLength,
    uint64_t targetIndex, const Value* mapper, const Value& mapperThis, double depth)
{
    checkStackLimit(state);
    ElementWalk(source).forward(state, 0, sourceLength, [&](uint64_t index, Value element) {
        // Nested calls get no mapper, so flatMap's function sees just the elements of the
        // receiver. What it returns still goes through the depth test below.
        if (mapper) {
            Value arguments[3] = { element, ArrayLike::indexValue(index), Value(source) };
            element = Object::call(state, *mapper, mapperThis, 3, arguments);
        }
        // At depth 0 an array is stored whole without being examined. Flattening [1, [2, [3]]]
        // with depth 1 stores 1 at index 0, opens the inner array with depth 0, stores 2 at index
        // 1 and [3] at index 2, and answers 3. An infinite depth stays infinite when 1 is
        // subtracted.
        if (depth > 0 && element.isObject() && ArrayLike::isArray(state, element)) {
            Object* nested = asObject(element);
            // The lambda holds targetIndex by reference, so the next sibling continues where the
            // nested array ended. An empty nested array hands back the same index and takes no
            // slot.
            targetIndex = flattenIntoArray(
                state, target, nested, ArrayLike::length(state, nested), targetIndex, nullptr, Value(), depth - 1);
            return true;
        }
        if (targetIndex >= ArrayLike::maximumLength)
            ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "invalid index");
        // The target index moves on for stored elements alone, so holes of the source close up in
        // the result.
        ArrayLike::createDataPropertyOrThrow(state, target, targetIndex++, element);
        return true;
    });
    return targetIndex;
}

} // namespace

// Sorts the receiver in place and answers that same object. The length is read once, before a
// comparison function can run, and bounds the whole sort.
Value sort(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    checkComparison(state, argv[0], "sort");
    bool useDefault = !argc || argv[0].isUndefined();
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    object->sort(state, length, SortLessThan(state, useDefault, &argv[0]));
    return Value(object);
}

// Sorts into a new array and answers that. The result is a plain ArrayObject of the receiver's
// length; unlike slice or splice, no species constructor is asked.
Value toSorted(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    checkComparison(state, argv[0], "toSorted");
    bool useDefault = !argc || argv[0].isUndefined();
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    ArrayObject* result = ArrayObject::createWithLength(state, length);
    object->toSorted(state, result, length, SortLessThan(state, useDefault, &argv[0]));
    return Value(result);
}

// Swaps pairs from both ends towards the middle. With length 5 the middle is 2, so the pairs are
// (0, 4) and (1, 3) and index 2 stays untouched. Holes are mirrored as holes, by deleting the
// opposite index.
Value reverse(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    uint64_t middle = length / 2;
    ElementWalk walk(object);
    uint64_t lower = 0;
    while (lower < middle) {
        uint64_t upper = length - 1 - lower;
        Value lowerValue, upperValue;
        // Both ends are read before either is written, since the first store would overwrite a
        // value still needed. In the branches below the lower index is changed first, an order
        // that a proxy or a setter can observe.
        bool lowerExists = walk.read(state, lower, lowerValue);
        bool upperExists = walk.read(state, upper, upperValue);
        if (lowerExists && upperExists) {
            ArrayLike::setThrowing(state, object, lower, upperValue);
            ArrayLike::setThrowing(state, object, upper, lowerValue);
        } else if (upperExists) {
            ArrayLike::setThrowing(state, object, lower, upperValue);
            ArrayLike::deleteElementOrThrow(state, object, upper);
        } else if (lowerExists) {
            ArrayLike::deleteElementOrThrow(state, object, lower);
            ArrayLike::setThrowing(state, object, upper, lowerValue);
        } else {
            // Neither end exists: jump to the next pair with an element at
            // either end.
            uint64_t nextLower = walk.nextForward(state, lower, middle);
            // Scans down from the upper end; a negative answer means that nothing is left there.
            // The index found is then mirrored to the lower index of its pair. With length 10 and
            // a single element at 7, mirrored is 10 - 1 - 7 = 2, so the loop goes straight to the
            // pair (2, 7).
            int64_t nextUpper = walk.nextBackward(state, static_cast<int64_t>(upper));
            uint64_t mirrored = nextUpper < 0 ? length : length - 1 - static_cast<uint64_t>(nextUpper);
            uint64_t next = nextLower < mirrored ? nextLower : mirrored;
            // A jump that does not move ahead would repeat the same pair forever, and one at or
            // past the middle means that no pair is left to swap.
            if (next <= lower || next >= middle)
                break;
            // The pair at next has not been handled yet, so the continue skips the increment.
            lower = next;
            continue;
        }
        lower++;
    }
    return Value(object);
}

// Copies the removed elements out first, then closes or opens the gap, writes the new items and
// sets the length. The copy must come first because the moves overwrite the removed range. The
// answer is the array of removed elements, not the receiver.
Value splice(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    SpliceRange range = spliceRange(state, argc, argv, length);
    Object* removed = arraySpeciesCreate(state, object, range.removed);
    ElementWalk walk(object);
    for (uint64_t index = 0; index < range.removed; index++) {
        Value value;
        if (walk.read(state, range.start + index, value))
            ArrayLike::createDataPropertyOrThrow(state, removed, index, value);
    }
    // Holes were skipped in the copy, so the length is set explicitly; otherwise holes at the end
    // of the removed range would not count.
    ArrayLike::setLength(state, removed, range.removed);

    // A fast-mode array whose stores meet nothing else shifts its vector.
    if (ArrayObject::isArrayObject(object)
        && static_cast<ArrayObject*>(object)->trySpliceFast(
            state, length, range.start, range.removed, range.inserted, argv + 2))
        return Value(removed);
    // Moves one element on the general path. A hole is carried along as a deletion, or the target
    // would keep its old value.
    auto move = [&](uint64_t from, uint64_t to) {
        Value value;
        if (walk.read(state, from, value))
            ArrayLike::setElementOrThrow(state, object, to, value);
        else
            ArrayLike::deleteElementOrThrow(state, object, to);
    };
    // The tail moves left, so it is walked upwards and each source is read before a later move
    // overwrites it. With length 5, start 1, removed 2 and inserted 1, index 3 goes to 2 and 4 to
    // 3; then the leftover index 4 is deleted.
    if (range.inserted < range.removed) {
        for (uint64_t index = range.start; index < length - range.removed; index++)
            move(index + range.removed, index + range.inserted);
        for (uint64_t index = length; index > length - range.removed + range.inserted; index--)
            ArrayLike::deleteElementOrThrow(state, object, index - 1);
    } else if (range.inserted > range.removed) {
        // The tail moves right, so it is walked downwards for the same reason. With length 5,
        // start 1, removed 1 and inserted 2, index 4 goes to 5, 3 to 4 and 2 to 3, which frees 1
        // and 2. Equal counts need no move at all.
        for (uint64_t index = length - range.removed; index > range.start; index--)
            move(index + range.removed - 1, index + range.inserted - 1);
    }
    // The new items start at argv[2], behind the start and the delete count.
    for (uint64_t index = 0; index < range.inserted; index++)
        ArrayLike::setElementOrThrow(state, object, range.start + index, argv[index + 2]);
    ArrayLike::setLength(state, object, length - range.removed + range.inserted);
    return Value(removed);
}

// Appends the receiver and then the arguments to a new object. count is the next free index of the
// result and includes holes, so later items keep their distance.
Value concat(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    Object* result = arraySpeciesCreate(state, object, 0);
    uint64_t count = 0;
    // Item 0 is the receiver and item n is argv[n - 1], hence the <= in the bound.
    for (size_t item = 0; item <= argc; item++) {
        Value element = item ? argv[item - 1] : Value(object);
        if (!isConcatSpreadable(state, element)) {
            if (count >= ArrayLike::maximumLength)
                throwInvalidArrayLength(state);
            ArrayLike::createDataPropertyOrThrow(state, result, count++, element);
            continue;
        }
        Object* spread = asObject(element);
        uint64_t length = ArrayLike::length(state, spread);
        // Checked before copying, against the source's length and not its number of present
        // elements, so a source made of holes counts in full.
        if (count + length > ArrayLike::maximumLength)
            throwInvalidArrayLength(state);
        // A fast-mode array without holes into a fast-mode result: one copy.
        if (ArrayObject::isArrayObject(spread) && ArrayObject::isArrayObject(result)
            && static_cast<ArrayObject*>(result)->tryAppendFastElementsOf(
                state, static_cast<ArrayObject*>(spread), count, length)) {
            // The fast copy bypasses the element walk, so its budget steps are charged here.
            ExecutionBudget::spend(length);
            count += length;
            continue;
        }
        // Holes are not visited, but count + index keeps their places free in the result.
        ElementWalk(spread).forward(state, 0, length, [&](uint64_t index, const Value& value) {
            ArrayLike::createDataPropertyOrThrow(state, result, count + index, value);
            return true;
        });
        count += length;
    }
    // Needed for holes at the end: concatenating an empty array with [1, , ] stores only index 0,
    // yet the length must be 2.
    ArrayLike::setLength(state, result, count);
    return Value(result);
}

// Copies the range from start up to, but not including, end. argv[0] and argv[1] are read without
// a look at argc, so the call must supply both slots even when the script passes fewer arguments.
Value slice(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    uint64_t start = relativeArgument(state, argv[0], length);
    uint64_t end = argv[1].isUndefined() ? length : relativeArgument(state, argv[1], length);
    // Crossed bounds give an empty result instead of an unsigned wrap: slice(3, 1) on length 5
    // counts 0.
    uint64_t count = end > start ? end - start : 0;
    Object* result = arraySpeciesCreate(state, object, count);
    // A run without holes of a fast-mode array into a fast-mode result: one
    // copy, as concat makes it.
    if (count && ArrayObject::isArrayObject(object) && ArrayObject::isArrayObject(result)
        && static_cast<ArrayObject*>(result)->tryAppendFastElementsOf(
            state, static_cast<ArrayObject*>(object), 0, count, start)) {
        ExecutionBudget::spend(count);
        ArrayLike::setLength(state, result, count);
        return Value(result);
    }
    // Indexes are rebased to the result: slice(2, 4) stores elements 2 and 3 at 0 and 1. Holes
    // stay holes, and the length set afterwards covers those at the end.
    ElementWalk(object).forward(state, start, end, [&](uint64_t index, const Value& value) {
        ArrayLike::createDataPropertyOrThrow(state, result, index - start, value);
        return true;
    });
    ArrayLike::setLength(state, result, count);
    return Value(result);
}

// Builds the result in three runs: the part before start, the new items, then the rest after the
// removed range. The receiver is not written. Every index of the result is stored, so it has no
// holes, unlike that of splice.
Value toSpliced(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    SpliceRange range = spliceRange(state, argc, argv, length);
    uint64_t newLength = length - range.removed + range.inserted;
    ArrayObject* result = ArrayObject::createWithLength(state, newLength);
    ElementWalk walk(object);
    uint64_t to = 0;
    for (; to < range.start; to++)
        ArrayLike::setElementOrThrow(state, result, to, walk.get(state, to));
    for (uint64_t index = 0; index < range.inserted; index++)
        ArrayLike::setElementOrThrow(state, result, to++, argv[index + 2]);
    // Bounded by the target index, with from running along. For length 5, start 1, removed 2 and
    // inserted 1, newLength is 4, so from takes 3 and 4 while to takes 2 and 3.
    for (uint64_t from = range.start + range.removed; to < newLength; from++)
        ArrayLike::setElementOrThrow(state, result, to++, walk.get(state, from));
    return Value(result);
}

// Fills a new plain array from the far end of the receiver. Each index is stored, so holes are not
// mirrored as reverse does it.
Value toReversed(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    ArrayObject* result = ArrayObject::createWithLength(state, length);
    ElementWalk walk(object);
    for (uint64_t index = 0; index < length; index++)
        ArrayLike::setElementOrThrow(state, result, index, walk.get(state, length - 1 - index));
    return Value(result);
}

Value flat(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    // A missing depth opens one level. Zero or a negative depth opens none and just copies the
    // present elements.
    double depth = !argc || argv[0].isUndefined() ? 1 : ArrayLike::toIntegerOrInfinity(state, argv[0]);
    Object* result = arraySpeciesCreate(state, object, 0);
    flattenIntoArray(state, result, object, length, 0, nullptr, Value(), depth);
    return Value(result);
}

// Maps and flattens in one pass. The length is read before the function is checked, so a throwing
// length getter wins over a bad argument.
Value flatMap(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    if (!isCallable(argv[0]))
        throwPrototypeError(state, ErrorCode::TypeError, "flatMap", "%s: first argument is not callable");
    Value mapperThis = Builtins::argument(argc, argv, 1);
    Object* result = arraySpeciesCreate(state, object, 0);
    // Depth 1 opens just the array a mapper call returns: a result of [x, [y]] contributes x and
    // the array [y].
    flattenIntoArray(state, result, object, length, 0, &argv[0], mapperThis, 1);
    return Value(result);
}

// Each element's own toLocaleString, given this call's arguments, joined by
// commas into one builder.
Value toLocaleString(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    ToStringRecursionList& converting = state.context()->toStringRecursionList();
    // An array met again while it is still being converted contributes an empty string, which ends
    // cycles: for a = [1, a] the text is "1,". The list belongs to the context, so nested calls
    // see it too.
    if (converting.contains(object))
        return Value(String::emptyString());
    ToStringRecursionGuard guard(state, converting, object);
    uint64_t length = ArrayLike::length(state, object);
    ObjectPropertyName methodName(state.context()->staticStrings().toLocaleString);
    StringBuilder builder;
    ElementWalk walk(object);
    for (uint64_t index = 0; index < length; index++) {
        if (index)
            builder.appendChar(',');
        Value element = walk.get(state, index);
        // Undefined and null leave their place between the commas empty: [1, null, 2] gives
        // "1,,2".
        if (!element.isUndefinedOrNull()) {
            // The wrapper serves only for the lookup. A getter and the method itself receive the
            // original element as this, so a primitive stays a primitive.
            Object* wrapper = element.toObject(state);
            Value method = wrapper->get(state, methodName, element).value(state, element);
            Value text = Object::call(state, method, element, argc, argv);
            builder.appendString(text.toString(state));
        }
        // Tested after each element, so that an oversized text stops the loop early and not only
        // when the string is built.
        if (builder.length() > String::maximumLength)
            ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "Invalid string length");
    }
    return Value(builder.finalize(&state));
}

} // namespace ArrayBuiltins
} // namespace Kestrone
