// %TypedArray% and the eleven typed-array constructors: installation from
// the kind table, construction in its four argument forms, from and of, the
// prototype's accessors and the creation operations the members share.
#include "runtime/ArrayBufferObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/IteratorObject.h"
#include "runtime/PrototypeObject.h"
#include "runtime/ArrayLikeOperations.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/TypedArrayObject.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/builtins/BuiltinTypedArray.h"

#include <cstring>

namespace Kestrone {

namespace {

// Builds typed arrays and wires their constructors into the global object. One template serves the
// eleven kinds and picks a path by its first argument: a length allocates directly, while an
// object makes a target without a buffer, to which a helper attaches one before elements are
// stored. The creation operations instead call a constructor that may belong to script, so they
// pass its result through validateCreated before handing it on. Installation sets up the shared
// intrinsic and its prototype first, because the kinds inherit from both, then records the kinds
// by TypedArrayType and publishes them.
[[noreturn]] void throwOffsetError(ExecutionState& state)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "TypedArray", false, "",
        "%s: ArrayBuffer length minus the byteOffset is not a multiple of the element size");
}

// Gives target its own buffer holding the source's elements, so later writes to one do not show in
// the other. The size follows the target's element size: three one-byte elements copied into an
// eight-byte kind need 3 * 8 = 24 bytes.
void initializeFromTypedArray(ExecutionState& state, TypedArrayObject* target, TypedArrayObject* source)
{
    if (source->isOutOfBounds())
        TypedArrayObject::throwDetachedError(state);
    size_t elementLength = source->arrayLength();
    size_t byteLength = elementLength * target->elementSize();
    GlobalObject* global = state.context()->globalObject();
    ArrayBufferObject* data;
    // Equal kinds have equal element sizes, so byteLength also measures the source's range and the
    // bytes can be copied without conversion, starting at the source's own offset.
    if (source->typedArrayType() == target->typedArrayType()) {
        data = ArrayBufferObject::cloneArrayBuffer(state, source->buffer(), source->byteOffset(), byteLength);
    } else {
        data = ArrayBufferObject::allocateArrayBuffer(state, global->arrayBuffer(state), byteLength);
        // The source is checked again after the allocation, since its elements are about to be
        // read and the first check describes the state before that call.
        if (source->isOutOfBounds())
            TypedArrayObject::throwDetachedError(state);
        if (source->isBigIntKind() != target->isBigIntKind() && elementLength)
            ErrorObject::throwBuiltinError(
                state, ErrorCode::TypeError, "TypedArray", true, "constructor", "Cannot mix BigIntArray with other Array");
        target->setBuffer(data, 0, byteLength, false);
        // If the source holds fewer elements now than when it was measured, the loop stops at the
        // shorter count while target keeps its computed size: 10 measured and 6 left copies 6.
        size_t count = std::min(elementLength, source->arrayLength());
        for (size_t i = 0; i < count; i++)
            target->setConvertedElement(i, source->elementAt(i));
        return;
    }
    target->setBuffer(data, 0, byteLength, false);
}

// Makes target a view on an existing buffer, copying no bytes. The offset and then the length are
// converted before the buffer's state is read, because a conversion can run script that detaches
// or resizes the buffer.
void initializeFromArrayBuffer(
    ExecutionState& state, TypedArrayObject* target, ArrayBufferObject* buffer, const Value& byteOffset, const Value& length)
{
    size_t elementSize = target->elementSize();
    uint64_t offset;
    // The offset must be a multiple of the element size. With four-byte elements 8 passes, while 6
    // throws before the length argument is even converted.
    if (!Builtins::toIndex(state, byteOffset, offset) || offset % elementSize)
        throwOffsetError(state);
    uint64_t newLength = 0;
    if (!length.isUndefined() && !Builtins::toIndex(state, length, newLength))
        throwOffsetError(state);
    if (buffer->isDetached())
        TypedArrayObject::throwDetachedError(state);
    uint64_t bufferByteLength = buffer->byteLength();
    // With no length given, a view on a resizable buffer follows the buffer's size, so no fixed
    // byte length is worked out. An offset equal to the current length is accepted and gives a
    // view that is empty for now.
    if (length.isUndefined() && buffer->isResizable()) {
        if (offset > bufferByteLength)
            throwOffsetError(state);
        target->setBuffer(buffer, static_cast<size_t>(offset), 0, true);
        return;
    }
    uint64_t newByteLength;
    if (length.isUndefined()) {
        // The offset is already aligned, so an aligned buffer length leaves a whole number of
        // elements: 16 bytes at offset 4 leave 12, or three four-byte elements. The offset test
        // must precede the subtraction, which is unsigned and would wrap.
        if (bufferByteLength % elementSize || offset > bufferByteLength)
            throwOffsetError(state);
        newByteLength = bufferByteLength - offset;
    } else {
        newByteLength = newLength * elementSize;
        // An explicit length may stop short of the buffer's end or meet it exactly. At offset 8,
        // three four-byte elements end at 8 + 12 = 20, which fits a 20-byte buffer and throws for
        // a 16-byte one.
        if (newLength > ArrayBufferObject::maximumByteLength || offset + newByteLength > bufferByteLength)
            throwOffsetError(state);
    }
    target->setBuffer(buffer, static_cast<size_t>(offset), static_cast<size_t>(newByteLength), false);
}

void allocateElements(ExecutionState& state, TypedArrayObject* target, uint64_t length)
{
    // A length beyond the maximum becomes UINT64_MAX instead of being multiplied, leaving the
    // refusal to allocateArrayBuffer. The setBuffer call below relies on that function not
    // returning for such a request.
    uint64_t byteLength = length > ArrayBufferObject::maximumByteLength ? UINT64_MAX : length * target->elementSize();
    ArrayBufferObject* data = ArrayBufferObject::allocateArrayBuffer(
        state, state.context()->globalObject()->arrayBuffer(state), byteLength);
    target->setBuffer(data, 0, static_cast<size_t>(byteLength), false);
}

// Instantiated once per kind by the table further down, so the kind is known at compile time and
// the functions still share the signature that createConstructor takes.
template<TypedArrayType type>
Value builtinTypedArrayKindConstructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    if (!newTarget)
        throwTypeError(state, "Constructor requires 'new'");
    if (!argc)
        return Value(TypedArrayObject::allocateTypedArray(state, type, newTarget, 0));
    Value first = argv[0];
    // A primitive first argument is a length. Undefined gives 0 and non-negative int32 values skip
    // the conversion; for the rest, "4" gives 4, 2.9 gives 2 and -0.5 truncates to zero and
    // passes, while -1 and Infinity throw.
    if (!first.isObject()) {
        uint64_t length = 0;
        if (first.isInt32() && first.asInt32() >= 0) {
            length = static_cast<uint64_t>(first.asInt32());
        } else if (!first.isUndefined()) {
            double integer = Builtins::toIntegerOrInfinity(state, first);
            if (integer < 0 || integer > 9007199254740991.0)
                ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "TypedArray", false, "",
                    "%s: first argument is an invalid length value");
            length = static_cast<uint64_t>(integer);
        }
        // The cap keeps the count within size_t and its product with an eight-byte element from
        // wrapping. Where size_t has 64 bits it has no effect, since the largest accepted length,
        // 2^53 - 1, is below 2^60 - 1.
        size_t count = length > SIZE_MAX / 16 ? SIZE_MAX / 16 : static_cast<size_t>(length);
        return Value(TypedArrayObject::allocateTypedArray(state, type, newTarget, count));
    }
    // The target starts without a buffer, so a branch below has to attach one before storing
    // elements or letting the target be returned.
    TypedArrayObject* target = TypedArrayObject::allocateTypedArray(state, type, newTarget, TypedArrayObject::noBuffer);
    PointerValue* object = first.asPointerValue();
    // Typed arrays and array buffers are recognised before the iterator lookup, so a typed array
    // is copied from its storage and a script-defined iterator method on it is not consulted here.
    if (object->isTypedArrayObject()) {
        initializeFromTypedArray(state, target, static_cast<TypedArrayObject*>(object));
    } else if (object->isArrayBufferObject()) {
        initializeFromArrayBuffer(state, target, static_cast<ArrayBufferObject*>(object), Builtins::argument(argc, argv, 1),
            Builtins::argument(argc, argv, 2));
    } else {
        Value method = IteratorObject::getMethod(
            state, first, ObjectPropertyName(state.context()->vmInstance()->iteratorSymbol()));
        // Without an iterator method the object is read as an array-like. Its length is taken
        // once, then reads and stores alternate, so a getter for index 1 runs after element 0 has
        // been stored.
        if (method.isUndefined()) {
            auto* arrayLike = static_cast<Object*>(object);
            uint64_t length = ArrayLike::length(state, arrayLike);
            allocateElements(state, target, length);
            for (uint64_t k = 0; k < length; k++)
                target->setElement(state, k, arrayLike->getIndexedPropertyValue(state, ArrayLike::indexValue(k), first));
        } else {
            // The iterable is drained into a list first, because the buffer cannot be sized until
            // the number of values is known.
            ValueVector values = IteratorObject::iterableToList(state, first, method);
            allocateElements(state, target, values.size());
            for (size_t k = 0; k < values.size(); k++)
                target->setElement(state, k, values[k]);
        }
    }
    return Value(target);
}

// Checks what a constructor returned before the built-ins use it. The constructor may be script
// and return an unrelated object, so validateTypedArray has to run before the cast.
TypedArrayObject* validateCreated(ExecutionState& state, const Value& created, size_t argc, Value* argv, const char* shortMessage)
{
    TypedArrayObject::validateTypedArray(state, created);
    auto* result = static_cast<TypedArrayObject*>(created.asPointerValue());
    // The length is compared when the sole argument is a number. After a request for 5 elements, a
    // result of 4 throws and one of 8 passes; calls with several arguments, such as buffer, offset
    // and length, skip the test.
    if (argc == 1 && argv[0].isNumber() && static_cast<double>(result->arrayLength()) < argv[0].asNumber()) {
        if (shortMessage)
            throwTypeError(state, shortMessage);
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "TypedArray", false, "", "Invalid array length");
    }
    return result;
}

// Throws for a plain call and for new alike, as newTarget is ignored. The function object exists
// to carry the members that the kinds inherit.
Value builtinTypedArrayConstructor(ExecutionState& state, const Value&, size_t, Value*, Object*)
{
    throwTypeError(state, "Callee is not a constructor");
}

Object* thisConstructor(ExecutionState& state, const Value& thisValue)
{
    if (!thisValue.isConstructor())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "TypedArray", false, "", "%s: this value is not a Constructor");
    return static_cast<Object*>(thisValue.asPointerValue());
}

Value builtinTypedArrayFrom(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    Object* constructor = thisConstructor(state, thisValue);
    Value mapfn = Builtins::argument(argc, argv, 1);
    Value thisArg = Builtins::argument(argc, argv, 2);
    bool mapping = !mapfn.isUndefined();
    // Tested before the source is touched, so a bad mapfn throws without the source's iterator
    // method being looked up.
    if (mapping && !(mapfn.isPointerValue() && mapfn.asPointerValue()->isCallable()))
        throwTypeError(state, "mapfn is not callable");
    Value source = argv[0];
    Value method = IteratorObject::getMethod(
        state, source, ObjectPropertyName(state.context()->vmInstance()->iteratorSymbol()));
    // Called from the store loops once the target exists, so mapping and writing alternate; if
    // mapfn throws at index 3, elements 0 to 2 have already been stored. Without a mapfn the value
    // passes through unchanged.
    auto mapped = [&](const Value& value, uint64_t k) {
        if (!mapping)
            return value;
        Value arguments[2] = { value, ArrayLike::indexValue(k) };
        return Object::call(state, mapfn, thisArg, 2, arguments);
    };
    // The iterator is exhausted before the target is created and before mapfn first runs, so mapfn
    // cannot influence which values are iterated.
    if (!method.isUndefined()) {
        ValueVector values = IteratorObject::iterableToList(state, source, method);
        Value length = Value(static_cast<double>(values.size()));
        TypedArrayObject* target = Builtins::typedArrayCreate(state, constructor, 1, &length);
        for (size_t k = 0; k < values.size(); k++)
            target->set(state, ObjectPropertyName::fromKeyValue(state, ArrayLike::indexValue(k)), mapped(values[k], k));
        return Value(target);
    }
    // Array-like values are not collected up front: a value is read, mapped and stored before the
    // next is read, so mapfn can change what later indices yield. The length stays as first read.
    Object* arrayLike = source.toObject(state);
    uint64_t length = ArrayLike::length(state, arrayLike);
    Value lengthValue = Value(static_cast<double>(length));
    TypedArrayObject* target = Builtins::typedArrayCreate(state, constructor, 1, &lengthValue);
    for (uint64_t k = 0; k < length; k++) {
        Value value = arrayLike->getIndexedPropertyValue(state, ArrayLike::indexValue(k), Value(arrayLike));
        target->set(state, ObjectPropertyName::fromKeyValue(state, ArrayLike::indexValue(k)), mapped(value, k));
    }
    return Value(target);
}

// The argument count serves as both the requested length and the loop bound, so of() with no
// arguments asks the constructor for an empty array. Subclasses work because creation goes through
// the receiver.
Value builtinTypedArrayOf(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    Object* constructor = thisConstructor(state, thisValue);
    Value length = Value(static_cast<double>(argc));
    TypedArrayObject* target = Builtins::typedArrayCreate(state, constructor, 1, &length);
    for (size_t k = 0; k < argc; k++)
        target->set(state, ObjectPropertyName::fromKeyValue(state, ArrayLike::indexValue(k)), argv[k]);
    return Value(target);
}

// Checks the receiver's type and makes the cast valid, but does not test for a detached or
// out-of-bounds array. Such an array gets past this point, and the getter returns what the object
// itself reports.
TypedArrayObject* accessorReceiver(ExecutionState& state, const Value& thisValue, const char* functionName)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isTypedArrayObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "TypedArray", true, functionName, "%s: called on incompatible receiver");
    return static_cast<TypedArrayObject*>(thisValue.asPointerValue());
}

} // namespace

// Defined outside the unnamed namespace, unlike the other getters, so it has external linkage and
// can be referred to from other sources.
Value builtinTypedArrayLengthGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(static_cast<double>(accessorReceiver(state, thisValue, "get length")->arrayLength()));
}

namespace {

Value builtinTypedArrayBufferGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(accessorReceiver(state, thisValue, "get buffer")->buffer());
}

Value builtinTypedArrayByteLengthGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(static_cast<double>(accessorReceiver(state, thisValue, "get byteLength")->byteLength()));
}

Value builtinTypedArrayByteOffsetGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(static_cast<double>(accessorReceiver(state, thisValue, "get byteOffset")->byteOffset()));
}


// Returns undefined for a foreign receiver where the other getters throw, so reading the tag on
// the prototype itself, as Object.prototype.toString does, stays harmless.
Value builtinTypedArrayToStringTagGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isTypedArrayObject())
        return Value();
    // The name comes from the element kind rather than the constructor, so an instance of a script
    // subclass still reports its built-in kind.
    const char* name = typedArrayTypeName(static_cast<TypedArrayObject*>(thisValue.asPointerValue())->typedArrayType());
    return Value(AtomicString(state, name).string());
}

// The prototypes of the eleven kinds.
class TypedArrayPrototypeObject final : public Object {
public:
    TypedArrayPrototypeObject(ExecutionState& state, Object* prototype)
        : Object(state, prototype)
    {
    }
    bool isTypedArrayPrototypeObject() const override { return true; }
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override
    {
        return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
    }
};

struct TypedArrayKindEntry {
    TypedArrayType type;
    const char* name;
    NativeFunctionPointer constructor;
};

// Pairs a kind with its global name and its instance of the constructor template. Row order
// decides the order of installation but need not match the enum, because the global's arrays are
// indexed by the type value.
const TypedArrayKindEntry typedArrayKinds[] = {
#define KESTRONE_KIND_ENTRY(kind, element, name) \
    { TypedArrayType::kind, name, builtinTypedArrayKindConstructor<TypedArrayType::kind> },
    KESTRONE_FOR_EACH_TYPED_ARRAY_KIND(KESTRONE_KIND_ENTRY)
#undef KESTRONE_KIND_ENTRY
};

} // namespace

namespace Builtins {

// Passes the constructor as its own newTarget, as a new expression would, and with a single
// numeric argument guarantees a result of at least that length.
TypedArrayObject* typedArrayCreate(ExecutionState& state, Object* constructor, size_t argc, Value* argv)
{
    Value created = constructor->construct(state, argc, argv, constructor);
    return validateCreated(state, created, argc, argv, "invalid TypedArray length");
}

// Lets script choose the constructor through the exemplar's species, falling back to the current
// global's constructor for the exemplar's kind. The null message selects the general wording if
// the result is too short.
TypedArrayObject* typedArraySpeciesCreate(ExecutionState& state, TypedArrayObject* exemplar, size_t argc, Value* argv)
{
    Object* fallback = state.context()->globalObject()->typedArrayConstructor(state, exemplar->typedArrayType());
    Object* constructor = speciesConstructor(state, exemplar, fallback);
    Value created = constructor->construct(state, argc, argv, constructor);
    return validateCreated(state, created, argc, argv, nullptr);
}

// Takes the constructor straight from the current global, with no species lookup, so a subclass
// exemplar yields a plain array of its kind.
TypedArrayObject* typedArrayCreateSameType(ExecutionState& state, TypedArrayObject* exemplar, size_t length)
{
    Object* constructor = state.context()->globalObject()->typedArrayConstructor(state, exemplar->typedArrayType());
    Value argument = Value(static_cast<double>(length));
    Value created = constructor->construct(state, 1, &argument, constructor);
    return validateCreated(state, created, 1, &argument, nullptr);
}

} // namespace Builtins

void GlobalObject::installTypedArray(ExecutionState& state)
{
    if (m_typedArray)
        return;
    VMInstance* vm = m_context->vmInstance();
    using Builtins::defineMethod;

    NativeFunctionObject* intrinsic
        = Builtins::createConstructor(state, AtomicString(state, "TypedArray"), builtinTypedArrayConstructor, 0);
    // Stored at once, since the guard above tests this field: a nested call during the remaining
    // steps returns early rather than creating a second intrinsic.
    m_typedArray = intrinsic;
    defineMethod(state, intrinsic, AtomicString(state, "from"), builtinTypedArrayFrom, 1);
    defineMethod(state, intrinsic, AtomicString(state, "of"), builtinTypedArrayOf, 0);
    Builtins::defineSpeciesGetter(state, intrinsic);

    auto* prototype = new PrototypeObject(state, m_objectPrototype);
    m_typedArrayPrototype = prototype;
    prototype->convertToNonTransitionStructure(state, true);
    Builtins::linkConstructorAndPrototype(state, intrinsic, prototype);
    Builtins::defineTypedArrayPrototypeMembers(state, this, prototype);
    Builtins::defineAccessor(state, prototype, ObjectPropertyName(vm->toStringTagSymbol()),
        Builtins::createFunction(state, AtomicString(state, "get [Symbol.toStringTag]"), builtinTypedArrayToStringTagGetter, 0),
        nullptr);
    struct Getter {
        const char* name;
        const char* getterName;
        NativeFunctionPointer function;
    };
    static const Getter getters[] = {
        { "byteLength", "get byteLength", builtinTypedArrayByteLengthGetter },
        { "byteOffset", "get byteOffset", builtinTypedArrayByteOffsetGetter },
        { "length", "get length", builtinTypedArrayLengthGetter },
        { "buffer", "get buffer", builtinTypedArrayBufferGetter },
    };
    for (const Getter& getter : getters)
        Builtins::defineAccessor(state, prototype, ObjectPropertyName(AtomicString(state, getter.name)),
            Builtins::createFunction(state, AtomicString(state, getter.getterName), getter.function, 0), nullptr);

    AtomicString bytesPerElement(state, "BYTES_PER_ELEMENT");
    for (const TypedArrayKindEntry& kind : typedArrayKinds) {
        AtomicString name(state, kind.name);
        NativeFunctionObject* constructor = Builtins::createConstructor(state, name, kind.constructor, 3);
        auto* kindPrototype = new TypedArrayPrototypeObject(state, prototype);
        kindPrototype->convertToNonTransitionStructure(state, true);
        // Inheriting from the intrinsic is what lets a kind's constructor find from, of and the
        // species getter, which are defined once above. The kind's prototype likewise inherits the
        // shared accessors and methods.
        constructor->setPrototype(state, Value(intrinsic));
        Builtins::linkConstructorAndPrototype(state, constructor, kindPrototype);
        Value size(static_cast<int32_t>(elementSizeOf(kind.type)));
        // Defined on both objects because instances inherit from the prototype and not from the
        // constructor; for a kind with eight-byte elements both read 8.
        Builtins::defineValue(state, constructor, ObjectPropertyName(bytesPerElement), size, Builtins::fixedAttributes);
        Builtins::defineValue(state, kindPrototype, ObjectPropertyName(bytesPerElement), size, Builtins::fixedAttributes);
        m_typedArrayConstructors[static_cast<size_t>(kind.type)] = constructor;
        m_typedArrayPrototypes[static_cast<size_t>(kind.type)] = kindPrototype;
    }
    // Runs as a second pass, so both arrays are filled for the eleven kinds before the first name
    // is published on the global object.
    for (const TypedArrayKindEntry& kind : typedArrayKinds)
        Builtins::publishGlobal(
            state, this, AtomicString(state, kind.name), Value(m_typedArrayConstructors[static_cast<size_t>(kind.type)]));
}

} // namespace Kestrone
