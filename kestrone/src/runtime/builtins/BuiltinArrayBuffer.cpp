// ArrayBuffer and ArrayBuffer.prototype: fixed-length and resizable
// buffers, resize, transfer and slice.
#include "runtime/ArrayBufferObject.h"
#include "runtime/ArrayBufferView.h"
#include "runtime/BackingStore.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/PrototypeObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/TypedArrayObject.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/builtins/BuiltinTypedArray.h"

#include <algorithm>
#include <cmath>

namespace Kestrone {

namespace Builtins {

// Converts a value to an integer index from 0 to 2^53 - 1. A value out of range gives false, not
// an exception, so each caller can throw its own error; index is then left unwritten. The
// conversion itself can run script and throw. 3.7 gives 3, -0.5 truncates to 0 and is accepted,
// and -1 gives false.
bool toIndex(ExecutionState& state, const Value& value, uint64_t& index)
{
    // A non-negative int32 needs no conversion. A negative one falls through and is refused by the
    // range test below.
    if (value.isInt32() && value.asInt32() >= 0) {
        index = static_cast<uint64_t>(value.asInt32());
        return true;
    }
    double integer = value.isUndefined() ? 0 : toIntegerOrInfinity(state, value);
    // Testing the double before the cast matters: Infinity or anything above 2^53 - 1 must not
    // reach the conversion to uint64_t. The negated form would refuse NaN as well.
    if (!(integer >= 0 && integer <= 9007199254740991.0))
        return false;
    index = static_cast<uint64_t>(integer);
    return true;
}

// Looks up object.constructor and then its species property, and answers the fallback when either
// gives no choice. Both reads can run getters, so a caller must re-check whatever it learned about
// the object before this call.
Object* speciesConstructor(ExecutionState& state, Object* object, Object* fallback)
{
    Value constructor = object->get(state, ObjectPropertyName(state.context()->staticStrings().constructor))
                            .value(state, Value(object));
    // Only undefined selects the fallback here. A null constructor is not an object and throws,
    // whereas a null species below is accepted as no choice.
    if (constructor.isUndefined())
        return fallback;
    if (!constructor.isObject())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "constructor is not an object");
    auto* holder = static_cast<Object*>(constructor.asPointerValue());
    Value species = holder->get(state, ObjectPropertyName(state.context()->vmInstance()->speciesSymbol()))
                        .value(state, constructor);
    if (species.isUndefinedOrNull())
        return fallback;
    if (!species.isConstructor())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "invalid speciesConstructor return");
    return static_cast<Object*>(species.asPointerValue());
}

} // namespace Builtins

namespace {

[[noreturn]] void throwIncompatible(ExecutionState& state, const char* functionName)
{
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, "ArrayBuffer", true, functionName, "%s: called on incompatible receiver");
}

[[noreturn]] void throwInvalidLength(ExecutionState& state, bool isPrototype, const char* functionName)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "ArrayBuffer", isPrototype, functionName,
        "%s: first argument is an invalid length value");
}

// The two tests make the downcast valid. A detached buffer passes, which the getters and resize
// rely on; methods that need the bytes at once use attachedThisBuffer.
ArrayBufferObject* thisBuffer(ExecutionState& state, const Value& thisValue, const char* functionName)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isArrayBufferObject())
        throwIncompatible(state, functionName);
    return static_cast<ArrayBufferObject*>(thisValue.asPointerValue());
}

// The answer holds only until script runs again. A later argument conversion or constructor call
// can detach the buffer, so transfer and slice repeat the test after those steps.
ArrayBufferObject* attachedThisBuffer(ExecutionState& state, const Value& thisValue, const char* functionName)
{
    ArrayBufferObject* buffer = thisBuffer(state, thisValue, functionName);
    if (buffer->isDetached())
        TypedArrayObject::throwDetachedError(state);
    return buffer;
}

// Lengths go out as doubles because a size_t may exceed the int32 range; a double is exact for
// integers up to 2^53.
Value lengthValue(size_t length)
{
    return Value(static_cast<double>(length));
}

Value builtinArrayBufferConstructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    if (!newTarget)
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Constructor requires 'new'");
    uint64_t byteLength;
    // The length is converted before the options are looked at, so an invalid length throws before
    // any maxByteLength getter runs.
    if (!Builtins::toIndex(state, argv[0], byteLength))
        throwInvalidLength(state, false, "");
    Value options = Builtins::argument(argc, argv, 1);
    // A second argument that is not an object is ignored: new ArrayBuffer(8, 16) makes a
    // fixed-length buffer. So does an options object whose maxByteLength is undefined.
    if (argc >= 2 && options.isObject()) {
        Value maximum = static_cast<Object*>(options.asPointerValue())
                            ->get(state, ObjectPropertyName(AtomicString(state, "maxByteLength")))
                            .value(state, options);
        if (!maximum.isUndefined()) {
            uint64_t maxByteLength;
            // The conversion has to come first in this condition, as maxByteLength is unset when
            // it fails. Equal values pass: length 8 with maximum 8 is accepted, length 9 with
            // maximum 8 is a RangeError.
            if (!Builtins::toIndex(state, maximum, maxByteLength) || byteLength > maxByteLength)
                throwInvalidLength(state, false, "");
            return Value(ArrayBufferObject::allocateArrayBuffer(state, newTarget, byteLength, true, maxByteLength, true));
        }
    }
    return Value(ArrayBufferObject::allocateArrayBuffer(state, newTarget, byteLength, false, 0, true));
}

Value builtinArrayBufferIsView(ExecutionState&, const Value&, size_t, Value* argv, Object*)
{
    return Value(argv[0].isObject() && argv[0].asPointerValue()->isArrayBufferView());
}

Value builtinArrayBufferByteLengthGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return lengthValue(thisBuffer(state, thisValue, "get byteLength")->byteLength());
}

Value builtinArrayBufferMaxByteLengthGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return lengthValue(thisBuffer(state, thisValue, "get maxByteLength")->maxByteLength());
}

Value builtinArrayBufferResizableGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisBuffer(state, thisValue, "get resizable")->isResizable());
}

Value builtinArrayBufferDetachedGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisBuffer(state, thisValue, "get detached")->isDetached());
}

Value builtinArrayBufferResize(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    // A detached resizable buffer converts the length before it refuses.
    ArrayBufferObject* buffer = thisBuffer(state, thisValue, "resize");
    // A fixed-length buffer gets the same TypeError as a receiver that is no ArrayBuffer, before
    // the argument is converted.
    if (!buffer->isResizable())
        throwIncompatible(state, "resize");
    // The length stays a double until it is checked, so Infinity can be compared with the maximum
    // below and refused there.
    double newByteLength = Builtins::toIntegerOrInfinity(state, argv[0]);
    if (newByteLength < 0)
        throwInvalidLength(state, true, "resize");
    if (buffer->isDetached())
        TypedArrayObject::throwDetachedError(state);
    if (newByteLength > static_cast<double>(buffer->maxByteLength()))
        throwInvalidLength(state, true, "resize");
    // The value now lies between 0 and the maximum, so the cast to size_t loses nothing.
    buffer->backingStore()->resize(static_cast<size_t>(newByteLength));
    return Value();
}

// Shared body of both transfer methods: makes a new buffer, copies the bytes that fit, then
// detaches the source. The flag picks the name used in errors and whether a resizable source
// yields a resizable result.
Value transfer(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, bool toFixedLength)
{
    ArrayBufferObject* buffer
        = attachedThisBuffer(state, thisValue, toFixedLength ? "transferToFixedLength" : "transfer");
    uint64_t newByteLength = buffer->byteLength();
    if (argc && !argv[0].isUndefined()) {
        if (!Builtins::toIndex(state, argv[0], newByteLength))
            newByteLength = UINT64_MAX;
    }
    // The conversion may have detached or resized the buffer.
    if (buffer->isDetached())
        TypedArrayObject::throwDetachedError(state);
    bool resizable = !toFixedLength && buffer->isResizable();
    // A resizable result inherits the source's maximum. With length 8 and maximum 16, transfer(12)
    // gives length 12 and maximum 16, and transfer(20) throws; transferToFixedLength(20) takes 20
    // as its own maximum, so the check below does not apply.
    uint64_t maximum = resizable ? buffer->maxByteLength() : newByteLength;
    if (resizable && newByteLength <= ArrayBufferObject::maximumByteLength && newByteLength > maximum)
        throwInvalidLength(state, true, "transfer");
    // The realm's own ArrayBuffer constructor is used; unlike slice, no species lookup takes
    // place.
    ArrayBufferObject* result = ArrayBufferObject::allocateArrayBuffer(
        state, state.context()->globalObject()->arrayBuffer(state), newByteLength, true, maximum, resizable);
    // The copy must come before the detach, while the source still has its data. Going from 8 to
    // 12 bytes copies 8, going from 8 to 4 copies 4.
    if (!buffer->isDetached())
        result->fillData(buffer->data(), std::min<size_t>(newByteLength, buffer->byteLength()));
    // Detaching comes last, so an exception from the length checks or the allocation leaves the
    // source as it was.
    buffer->detachArrayBuffer();
    return Value(result);
}

Value builtinArrayBufferTransfer(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    return transfer(state, thisValue, argc, argv, false);
}

Value builtinArrayBufferTransferToFixedLength(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    return transfer(state, thisValue, argc, argv, true);
}

// Copies a byte range into a buffer made by the species constructor. Negative bounds count from
// the end and both are clamped to the length: for 8 bytes, slice(-5, -2) gives first 3, final 6
// and a new length of 3. Crossed bounds give length 0.
Value builtinArrayBufferSlice(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    ArrayBufferObject* buffer = attachedThisBuffer(state, thisValue, "slice");
    double length = static_cast<double>(buffer->byteLength());
    double relativeStart = Builtins::toIntegerOrInfinity(state, argv[0]);
    double first = relativeStart < 0 ? std::max(length + relativeStart, 0.0) : std::min(relativeStart, length);
    double relativeEnd = argv[1].isUndefined() ? length : Builtins::toIntegerOrInfinity(state, argv[1]);
    double final = relativeEnd < 0 ? std::max(length + relativeEnd, 0.0) : std::min(relativeEnd, length);
    size_t newLength = static_cast<size_t>(std::max(final - first, 0.0));

    Object* constructor
        = Builtins::speciesConstructor(state, buffer, state.context()->globalObject()->arrayBuffer(state));
    Value argument = lengthValue(newLength);
    Value created = constructor->construct(state, 1, &argument, constructor);
    auto throwInvalidResult = [&]() {
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "ArrayBuffer", true, "slice",
            "%s: return value of constructor ArrayBuffer is not valid ArrayBuffer");
    };
    // The species constructor may return any value, so the result is checked for type, attachment,
    // identity and size before it is written to. A result longer than asked for is accepted.
    if (!created.isObject() || !created.asPointerValue()->isArrayBufferObject())
        throwInvalidResult();
    auto* result = static_cast<ArrayBufferObject*>(created.asPointerValue());
    if (result->isDetached())
        TypedArrayObject::throwDetachedError(state);
    if (result == buffer || result->byteLength() < newLength)
        throwInvalidResult();
    // The bound conversions and the constructor can all run script that detaches the source, so
    // the test made on entry no longer counts.
    if (buffer->isDetached())
        TypedArrayObject::throwDetachedError(state);
    // The constructor may have shrunk this buffer: copy only what is left.
    size_t start = static_cast<size_t>(first);
    // If slice(3, 6) ran on 8 bytes and the constructor shrank the source to 4, available is 1 and
    // a single byte is copied. If it shrank to 2, the start lies past the end and available is 0,
    // where a plain subtraction would wrap.
    size_t available = buffer->byteLength() > start ? buffer->byteLength() - start : 0;
    result->fillData(buffer->data() + start, std::min(newLength, available));
    return Value(result);
}

} // namespace

void GlobalObject::installArrayBuffer(ExecutionState& state)
{
    // A second call does nothing, so the constructor and prototype are made once per global
    // object.
    if (m_arrayBuffer)
        return;
    StaticStrings& strings = m_context->staticStrings();
    VMInstance* vm = m_context->vmInstance();
    using Builtins::defineMethod;
    AtomicString name(state, "ArrayBuffer");

    NativeFunctionObject* constructor = Builtins::createConstructor(state, name, builtinArrayBufferConstructor, 1);
    m_arrayBuffer = constructor;
    defineMethod(state, constructor, AtomicString(state, "isView"), builtinArrayBufferIsView, 1);
    Builtins::defineSpeciesGetter(state, constructor);

    auto* prototype = new PrototypeObject(state, m_objectPrototype);
    m_arrayBufferPrototype = prototype;
    prototype->convertToNonTransitionStructure(state, true);
    Builtins::linkConstructorAndPrototype(state, constructor, prototype);
    Builtins::defineValue(state, prototype, ObjectPropertyName(vm->toStringTagSymbol()), Value(name.string()),
        Builtins::toStringTagAttributes);
    struct Getter {
        const char* name;
        const char* getterName;
        NativeFunctionPointer function;
    };
    // Each row holds the property name and the separate name of its getter function, which carries
    // the "get " prefix. The accessors are defined without a setter.
    static const Getter getters[] = {
        { "byteLength", "get byteLength", builtinArrayBufferByteLengthGetter },
        { "maxByteLength", "get maxByteLength", builtinArrayBufferMaxByteLengthGetter },
        { "resizable", "get resizable", builtinArrayBufferResizableGetter },
        { "detached", "get detached", builtinArrayBufferDetachedGetter },
    };
    for (const Getter& getter : getters)
        Builtins::defineAccessor(state, prototype, ObjectPropertyName(AtomicString(state, getter.name)),
            Builtins::createFunction(state, AtomicString(state, getter.getterName), getter.function, 0), nullptr);
    defineMethod(state, prototype, AtomicString(state, "resize"), builtinArrayBufferResize, 1);
    // Both transfer methods declare 0 parameters and test argc before reading argv[0]. The natives
    // here that read argv slots unguarded are installed with a count that covers those slots.
    defineMethod(state, prototype, AtomicString(state, "transfer"), builtinArrayBufferTransfer, 0);
    defineMethod(state, prototype, AtomicString(state, "transferToFixedLength"), builtinArrayBufferTransferToFixedLength, 0);
    defineMethod(state, prototype, strings.slice, builtinArrayBufferSlice, 2);

    Builtins::publishGlobal(state, this, name, Value(constructor));
}

} // namespace Kestrone
