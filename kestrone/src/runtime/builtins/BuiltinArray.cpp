// Array: the installation, the constructor with isArray, from and of,
// ArraySpeciesCreate, the array iterators, and join and toString.
#include "runtime/RuntimeHelpers.h"
#include "runtime/builtins/BuiltinArray.h"

#include "interpreter/PropertyInlineCaches.h"
#include "runtime/ArrayIteratorObject.h"
#include "runtime/ArrayLikeOperations.h"
#include "runtime/ArrayObject.h"
#include "runtime/TypedArrayObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/PrototypeObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/ToStringRecursionGuard.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {

namespace {

// Construct(constructor, [length]) or Construct(constructor, []).
Object* constructWith(ExecutionState& state, const Value& constructor, size_t argc, Value* argv)
{
    // The constructor also serves as its own new target, so a subclass builds instances of itself.
    // The cast needs an object: callers test isConstructor first.
    Object* target = asObject(constructor);
    Value result = target->construct(state, argc, argv, target);
    return result.toObject(state);
}

// The constructor and its statics ------------------------------------------------------

Value builtinArrayConstructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    // A single numeric argument is a length; any other argument list, the empty one included, is
    // the elements. The length stays 0 in the second case.
    uint64_t length = 0;
    bool argumentsAreElements = argc != 1;
    if (argc == 1) {
        if (argv[0].isNumber()) {
            double number = argv[0].asNumber();
            // The round trip through uint32 rejects whatever is not a whole number from 0 to 2^32
            // - 1: -1 converts to 4294967295, 1.5 to 1 and NaN to 0, and none of these equals the
            // number it came from.
            uint32_t converted = argv[0].toUint32(state);
            if (static_cast<double>(converted) != number)
                ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "Invalid array length");
            length = converted;
        } else {
            // A lone argument of another type is an element: Array("3") holds one string, while
            // Array(3) has length 3 and no elements.
            argumentsAreElements = true;
        }
    }
    // Without a new target this is a plain call, and Array(3) then builds the same array as new
    // Array(3).
    Object* target = newTarget ? newTarget : state.nativeCallee();
    // The realm's own Array has a fixed "prototype" (neither writable nor
    // configurable): the realm's Array.prototype, without the lookup.
    GlobalObject* global = state.context()->globalObject();
    Object* prototype = global && target == global->array(state)
        ? global->arrayPrototype(state)
        : Builtins::prototypeFromNewTarget(state, target, &GlobalObject::arrayPrototype);
    ArrayObject* array = ArrayObject::createWithLength(state, argumentsAreElements ? 0 : length, prototype);
    if (argumentsAreElements && argc)
        array->defineLiteralElements(state, 0, argc, argv);
    return Value(array);
}

Value builtinArrayIsArray(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    return Value(ArrayLike::isArray(state, argv[0]));
}

Value builtinArrayFrom(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    Value items = argv[0];
    // An explicit undefined counts as no mapper. Anything else must be callable, and that is
    // checked before items is touched, so a bad mapper fails without running user code from the
    // source.
    bool mapping = argc >= 2 && !argv[1].isUndefined();
    Value mapper = Builtins::argument(argc, argv, 1);
    if (mapping && !isCallable(mapper))
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "", false, "", "argument map function should be undefined or function");
    Value mapperThis = Builtins::argument(argc, argv, 2);
    bool useConstructor = thisValue.isConstructor();

    Value method = IteratorObject::getMethod(
        state, items, ObjectPropertyName(state.context()->vmInstance()->iteratorSymbol()));
    // An iterator method takes precedence over the length: an object that has both is iterated.
    // The array-like path below is for items without such a method.
    if (!method.isUndefined()) {
        // The result is made before the iterator is opened, so a throwing constructor leaves no
        // iterator to close. It gets no length argument because the number of items is not known
        // yet.
        Object* result = useConstructor ? constructWith(state, thisValue, 0, nullptr) : new ArrayObject(state);
        IteratorRecord* record = IteratorObject::getIterator(state, items, true, method);
        for (uint64_t index = 0;; index++) {
            if (index >= ArrayLike::maximumLength) {
                ErrorObject* error = ErrorObject::createError(
                    state, ErrorCode::TypeError, String::fromASCII("Got invalid index", 17), true);
                // Nothing after this call leaves the loop, so it is relied on to throw the error
                // once the iterator is closed.
                IteratorObject::iteratorClose(state, record, Value(error), true);
            }
            // Stepping and reading the value stay outside the try block: an error from the
            // iterator itself passes straight through, while a failure of the mapper or of the
            // store closes the iterator first.
            Object* step = IteratorObject::iteratorStep(state, record);
            if (!step) {
                // At the end, index equals the number of items stored. The length is written
                // explicitly because a result from a custom constructor need not maintain one.
                ArrayLike::setLength(state, result, index);
                return Value(result);
            }
            Value value = IteratorObject::iteratorValue(state, step);
            try {
                if (mapping) {
                    Value arguments[2] = { value, ArrayLike::indexValue(index) };
                    value = Object::call(state, mapper, mapperThis, 2, arguments);
                }
                ArrayLike::createDataPropertyOrThrow(state, result, index, value);
            } catch (const Value& thrown) {
                // Closes the iterator with the thrown value as the outcome, so that the caller
                // sees the mapper's or the store's error.
                IteratorObject::iteratorClose(state, record, thrown, true);
            }
        }
    }

    Object* arrayLike = items.toObject(state);
    // The length is read once. A mapper that grows or shrinks the source changes what later reads
    // find, but not how many elements the result gets.
    uint64_t length = ArrayLike::length(state, arrayLike);
    Value lengthValue(static_cast<double>(length));
    Object* result = useConstructor ? constructWith(state, thisValue, 1, &lengthValue)
                                    : ArrayObject::createWithLength(state, length);
    ArrayLike::ElementWalk walk(arrayLike);
    for (uint64_t index = 0; index < length; index++) {
        // A missing index reads as undefined and is then stored as a real element, so { length: 2
        // } gives two undefined elements and not two holes.
        Value value = walk.get(state, index);
        if (mapping) {
            Value arguments[2] = { value, ArrayLike::indexValue(index) };
            value = Object::call(state, mapper, mapperThis, 2, arguments);
        }
        ArrayLike::createDataPropertyOrThrow(state, result, index, value);
    }
    ArrayLike::setLength(state, result, length);
    return Value(result);
}

Value builtinArrayOf(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    // The count goes to a custom constructor as its single argument. The arguments themselves are
    // stored one by one, which is why Array.of(7) holds a 7 while Array(7) has length 7 and no
    // elements.
    Value lengthValue(static_cast<double>(argc));
    Object* result = thisValue.isConstructor() ? constructWith(state, thisValue, 1, &lengthValue)
                                               : ArrayObject::createWithLength(state, argc);
    for (size_t index = 0; index < argc; index++)
        ArrayLike::createDataPropertyOrThrow(state, result, index, argv[index]);
    ArrayLike::setLength(state, result, argc);
    return Value(result);
}

// Iterators ---------------------------------------------------------------------------

Value builtinArrayKeys(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    // Nothing is read from the object here: the iterator keeps the object itself and asks for its
    // length and elements at each step, so changes made during iteration are seen.
    return Value(new ArrayIteratorObject(state, thisValue.toObject(state), ArrayIteratorKind::Keys));
}

Value builtinArrayValues(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(new ArrayIteratorObject(state, thisValue.toObject(state), ArrayIteratorKind::Values));
}

Value builtinArrayEntries(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(new ArrayIteratorObject(state, thisValue.toObject(state), ArrayIteratorKind::Entries));
}

Value builtinArrayIteratorNext(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    // next can be called on any value, so the type is established before the cast below.
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isArrayIteratorObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "ArrayIterator", true, "next", "%s: called on incompatible receiver");
    return static_cast<ArrayIteratorObject*>(thisValue.asPointerValue())->next(state);
}

// join and toString ------------------------------------------------------------------

// Appends `count` separators, testing the length limit before the run.
void appendSeparators(ExecutionState& state, StringBuilder& builder, String* separator, uint64_t count)
{
    size_t separatorLength = separator->length();
    if (!separatorLength || !count)
        return;
    // The first test keeps the unsigned subtraction from wrapping. Dividing the room left avoids
    // the overflow that count * separatorLength could have: with room for 10 characters and a
    // separator of 3, a count of 3 passes and 4 throws. An array-like may have a huge length, so
    // this has to come before the loop.
    if (builder.length() > String::maximumLength || count > (String::maximumLength - builder.length()) / separatorLength)
        ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "Invalid string length");
    for (uint64_t index = 0; index < count; index++)
        builder.appendString(separator);
}

// After an undefined element (or a hole) the walk jumps to the next index
// that may hold a value, so runs of holes and undefined cost one search and
// their separators go in as one run.
Value builtinArrayJoin(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    // The length is read before the separator is converted, and both conversions may run user
    // code. A later change of length does not alter the number of separators.
    uint64_t length = ArrayLike::length(state, object);
    String* separator = argv[0].isUndefined() ? stringsOf(state).singleCharString(static_cast<unsigned char>(',')).string()
                                              : argv[0].toString(state);
    ToStringRecursionList& converting = state.context()->toStringRecursionList();
    // A cycle (an array that holds itself) joins as the empty string.
    if (converting.contains(object))
        return Value(String::emptyString());
    // The object is entered only after the test above, which would otherwise find it on every
    // call. Nested joins reached through element.toString see it there.
    ToStringRecursionGuard guard(state, converting, object);
    StringBuilder builder;
    ArrayLike::ElementWalk walk(object);
    walk.collectKeysOnce();
    uint64_t index = 0;
    while (length) {
        Value element = walk.get(state, index);
        // Null and undefined add no text, but their separators still count: [1, null, 2] joins as
        // "1,,2".
        if (!element.isUndefinedOrNull())
            builder.appendString(element.toString(state));
        if (builder.length() > String::maximumLength)
            ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "Invalid string length");
        // For [1, , , 4] the indexes visited are 0, 1 and 3: one separator goes in after the 1,
        // then two for the step from 1 to 3, giving "1,,,4". Null does not start a search; it
        // moves on by one.
        uint64_t next = element.isUndefined() ? walk.nextForward(state, index, length) : index + 1;
        if (next >= length)
            break;
        appendSeparators(state, builder, separator, next - index);
        index = next;
    }
    // Adds the separators of a tail with no values. With length 3 and a value at index 0 only, the
    // loop stops at index 1 after one separator, and 3 - 1 - 1 = 1 more is due. If the last index
    // was visited, the count is 0.
    if (length)
        appendSeparators(state, builder, separator, length - index - 1);
    return Value(builder.finalize(&state));
}

Value builtinArrayToString(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    Object* object = thisValue.toObject(state);
    // join is looked up on the object, so an overridden one takes effect. When it is not callable,
    // the realm's Object.prototype.toString answers instead.
    Value join = object->get(state, ObjectPropertyName(stringsOf(state).join)).value(state, Value(object));
    if (!isCallable(join))
        join = Value(state.context()->globalObject()->objectPrototypeToString(state));
    return Object::call(state, join, Value(object), 0, nullptr);
}

} // namespace

// ArraySpeciesCreate -------------------------------------------------------------------

Object* arraySpeciesCreate(ExecutionState& state, Object* source, uint64_t length)
{
    // Only arrays take part in species lookup; for any other source its constructor property is
    // not even read.
    if (!ArrayLike::isArray(state, Value(source)))
        return ArrayObject::createWithLength(state, length);
    // Both reads are the same ones array after array: through the keyed
    // reads' table.
    Value constructor = getThroughKeyedReads(state, source, ObjectPropertyName(stringsOf(state).constructor), Value(source), false);
    if (constructor.isConstructor()) {
        // An array from another realm whose constructor is that realm's own Array gets a result of
        // the current realm: the constructor is dropped to undefined, which also skips the species
        // read. Subclasses from other realms are left as they are.
        Context* realm = asObject(constructor)->getFunctionRealm(state);
        if (realm != state.context() && constructor == Value(realm->globalObject()->array(state)))
            constructor = Value();
    }
    if (constructor.isObject()) {
        constructor = getThroughKeyedReads(
            state, asObject(constructor), ObjectPropertyName(state.context()->vmInstance()->speciesSymbol()), constructor, false);
        // A null species asks for the default, just as undefined does.
        if (constructor.isNull())
            constructor = Value();
    }
    // The realm's own Array (the common case: an array whose species was
    // left alone) would make exactly this array: the constructor reads only
    // its own "prototype", which nothing can change, and throws the same
    // RangeError for a length past 2^32 - 1.
    if (constructor.isUndefined() || constructor == Value(state.context()->globalObject()->array(state)))
        return ArrayObject::createWithLength(state, length);
    // Reached by a primitive constructor property, such as a number, which skipped the species
    // step, and by a species that is neither undefined, null nor a constructor.
    if (!constructor.isConstructor())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "Array", false, "", "%s: this value is not a Constructor");
    Value lengthValue(static_cast<double>(length));
    return constructWith(state, constructor, 1, &lengthValue);
}

void ArrayBuiltins::throwPrototypeError(
    ExecutionState& state, ErrorCode code, const char* functionName, const char* templateString)
{
    ErrorObject::throwBuiltinError(state, code, "Array", true, functionName, templateString);
}

// The array iterator ---------------------------------------------------------------------

ArrayIteratorObject::ArrayIteratorObject(ExecutionState& state, Object* iterated, ArrayIteratorKind kind)
    : IteratorObject(state, state.context()->globalObject()->arrayIteratorPrototype(state))
    , m_iterated(iterated)
    , m_kind(kind)
{
}

std::pair<Value, bool> ArrayIteratorObject::advance(ExecutionState& state)
{
    // A null m_iterated marks a finished iterator, which answers done without reading the object
    // again.
    if (!m_iterated)
        return { Value(), true };
    uint64_t index = m_nextIndex;
    uint64_t length;
    if (m_iterated->isTypedArrayObject()) {
        // A typed array's buffer may have been detached or shrunk since.
        auto* array = static_cast<TypedArrayObject*>(m_iterated);
        if (array->isOutOfBounds())
            TypedArrayObject::throwDetachedError(state);
        length = array->arrayLength();
    } else {
        // Read again at each step, so elements pushed during iteration are visited too.
        length = ArrayLike::length(state, m_iterated);
    }
    if (index >= length) {
        // Dropping the object makes the end final: an array that grows afterwards does not revive
        // the iterator. It also stops the iterator from holding the array.
        m_iterated = nullptr;
        return { Value(), true };
    }
    // The index moves on before the element is read: a throwing getter still
    // advances the iterator.
    m_nextIndex = index + 1;
    // Keys finish here without reading the element, so no getter runs and holes yield their index
    // as well.
    if (m_kind == ArrayIteratorKind::Keys)
        return { ArrayLike::indexValue(index), false };
    Value value = ArrayLike::ElementWalk(m_iterated).get(state, index);
    if (m_kind == ArrayIteratorKind::Values)
        return { value, false };
    // Each step builds a new two-element array, so a caller may keep or change one pair without
    // affecting the next.
    Value pair[2] = { ArrayLike::indexValue(index), value };
    auto* entry = new ArrayObject(state, 2);
    entry->defineLiteralElements(state, 0, 2, pair);
    return { Value(entry), false };
}

// Installation ------------------------------------------------------------------------------

void GlobalObject::installArray(ExecutionState& state)
{
    // Installation happens once per global. m_array is set before the rest is built, so a nested
    // call made meanwhile returns here, possibly with other fields still unset.
    if (m_array)
        return;
    StaticStrings& strings = m_context->staticStrings();
    VMInstance* vm = m_context->vmInstance();
    using Builtins::defineMethod;
    namespace A = ArrayBuiltins;

    NativeFunctionObject* constructor = Builtins::createConstructor(state, strings.Array, builtinArrayConstructor, 1);
    m_array = constructor;
    Builtins::defineSpeciesGetter(state, constructor);

    // Array.prototype is itself an array, of length 0, and inherits from Object.prototype.
    auto* prototype = new ArrayObject(state, m_objectPrototype, 0);
    m_arrayPrototype = prototype;
    prototype->convertToNonTransitionStructure(state, true);
    Builtins::defineValue(state, prototype, ObjectPropertyName(strings.constructor), Value(constructor));

    defineMethod(state, constructor, strings.isArray, builtinArrayIsArray, 1);
    defineMethod(state, constructor, strings.from, builtinArrayFrom, 1);
    defineMethod(state, constructor, strings.of, builtinArrayOf, 0);

    // Array.prototype in the order of its property table.
    defineMethod(state, prototype, strings.concat, A::concat, 1);
    defineMethod(state, prototype, strings.forEach, A::forEach, 1);
    defineMethod(state, prototype, strings.indexOf, A::indexOf, 1);
    defineMethod(state, prototype, strings.lastIndexOf, A::lastIndexOf, 1);
    defineMethod(state, prototype, strings.join, builtinArrayJoin, 1);
    defineMethod(state, prototype, strings.every, A::every, 1);
    defineMethod(state, prototype, strings.fill, A::fill, 1);
    defineMethod(state, prototype, strings.includes, A::includes, 1);
    defineMethod(state, prototype, strings.filter, A::filter, 1);
    defineMethod(state, prototype, strings.reduce, A::reduce, 1);
    defineMethod(state, prototype, strings.reduceRight, A::reduceRight, 1);
    defineMethod(state, prototype, strings.reverse, A::reverse, 0);
    defineMethod(state, prototype, strings.pop, A::pop, 0);
    defineMethod(state, prototype, strings.push, A::push, 1);
    defineMethod(state, prototype, strings.shift, A::shift, 0);
    defineMethod(state, prototype, strings.slice, A::slice, 2);
    defineMethod(state, prototype, strings.splice, A::splice, 2);
    defineMethod(state, prototype, strings.sort, A::sort, 1);
    defineMethod(state, prototype, strings.toLocaleString, A::toLocaleString, 0);
    // Created apart from its definition because the function is also kept in m_arrayToString; the
    // property and the field share one function object.
    m_arrayToString = Builtins::createFunction(state, strings.toString, builtinArrayToString, 0);
    Builtins::defineValue(state, prototype, ObjectPropertyName(strings.toString), Value(m_arrayToString));
    defineMethod(state, prototype, strings.map, A::map, 1);
    defineMethod(state, prototype, strings.some, A::some, 1);
    defineMethod(state, prototype, strings.unshift, A::unshift, 1);
    defineMethod(state, prototype, strings.keys, builtinArrayKeys, 0);
    defineMethod(state, prototype, strings.find, A::find, 1);
    defineMethod(state, prototype, strings.findIndex, A::findIndex, 1);
    defineMethod(state, prototype, strings.copyWithin, A::copyWithin, 2);
    defineMethod(state, prototype, strings.with, A::with, 2);
    defineMethod(state, prototype, strings.at, A::at, 1);
    defineMethod(state, prototype, strings.findLast, A::findLast, 1);
    defineMethod(state, prototype, strings.findLastIndex, A::findLastIndex, 1);
    defineMethod(state, prototype, strings.flat, A::flat, 0);
    defineMethod(state, prototype, strings.flatMap, A::flatMap, 1);
    defineMethod(state, prototype, strings.toReversed, A::toReversed, 0);
    defineMethod(state, prototype, strings.toSorted, A::toSorted, 1);
    defineMethod(state, prototype, strings.toSpliced, A::toSpliced, 2);

    // The names that `with` statements do not see on arrays.
    auto* unscopables = new Object(state, nullptr);
    // The object has no prototype, so an inherited name such as toString is not mistaken for an
    // entry of the list.
    unscopables->convertToNonTransitionStructure(state);
    // In the order the standard lists them (their key order shows).
    const AtomicString* unscopableNames[] = { &strings.at, &strings.copyWithin, &strings.entries, &strings.fill,
        &strings.find, &strings.findIndex, &strings.findLast, &strings.findLastIndex, &strings.flat, &strings.flatMap,
        &strings.includes, &strings.keys, &strings.toReversed, &strings.toSorted, &strings.toSpliced,
        &strings.values };
    for (const AtomicString* name : unscopableNames)
        Builtins::defineValue(
            state, unscopables, ObjectPropertyName(*name), Value(true), Builtins::dataPropertyAttributes);

    // values and the Symbol.iterator property must be the same function object, so it is created
    // once, kept in a field and defined under both keys.
    m_arrayPrototypeValues = defineMethod(state, prototype, strings.values, builtinArrayValues, 0);
    Builtins::defineValue(state, prototype, ObjectPropertyName(vm->iteratorSymbol()), Value(m_arrayPrototypeValues));
    defineMethod(state, prototype, strings.entries, builtinArrayEntries, 0);
    // Scripts can neither assign this property nor see it in enumeration, but they can still
    // redefine or delete it.
    Builtins::defineValue(state, prototype, ObjectPropertyName(vm->unscopablesSymbol()), Value(unscopables),
        ObjectPropertyDescriptor::NonWritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
            | ObjectPropertyDescriptor::ConfigurablePresent);

    // Slot 0 of the constructor holds its "prototype" property. It is filled by position here, as
    // the prototype object did not exist when the constructor was created.
    constructor->setValueAt(0, Value(prototype));

    // This prototype is shared by the iterators of keys, values and entries; the kind stored in
    // each iterator tells them apart. It inherits from the realm's general iterator prototype.
    auto* arrayIterator = new PrototypeObject(state, iteratorPrototype(state));
    m_arrayIteratorPrototype = arrayIterator;
    arrayIterator->convertToNonTransitionStructure(state, true);
    defineMethod(state, arrayIterator, strings.next, builtinArrayIteratorNext, 0);
    Builtins::defineValue(state, arrayIterator, ObjectPropertyName(vm->toStringTagSymbol()),
        Value(AtomicString(state, "Array Iterator").string()), Builtins::toStringTagAttributes);

    // The global name is published last, when the constructor and both prototypes are complete.
    Builtins::publishGlobal(state, this, strings.Array, Value(constructor));
}

} // namespace Kestrone
