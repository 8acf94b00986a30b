// DataView and DataView.prototype: the constructor and the typed get and set
// members of each element type, in either byte order.
#include "runtime/ArrayBufferObject.h"
#include "runtime/Context.h"
#include "runtime/DataViewObject.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/builtins/BuiltinTypedArray.h"

namespace Kestrone {

namespace {

// Common exit for an index, offset or length that cannot be used, reached from toIndexOrThrow and
// from the constructor's window checks.
[[noreturn]] void throwRangeError(ExecutionState& state)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "DataView", false, "",
        "%s: ArrayBuffer length minus the byteOffset is not a multiple of the element size");
}

// A detached buffer is a TypeError, not a RangeError: the numbers may be fine, but there is no
// storage left to apply them to.
[[noreturn]] void throwDetached(ExecutionState& state)
{
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, "DataView", false, "", "%s: Detached buffer cannot be used here");
}

// A view whose buffer is detached (or that has none: DataView.prototype)
// or shrank below the view's window.
[[noreturn]] void throwUnusableView(ExecutionState& state, DataViewObject* view)
{
    // The null test has to come first, because isDetached is called through the buffer pointer.
    if (!view->buffer() || view->buffer()->isDetached())
        throwDetached(state);
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, "DataView", false, "", "%s: the view lies outside its resized buffer");
}

// Turns a script value into an index. The conversion can run script, such as a valueOf method, so
// what a caller learned about a buffer before this call may no longer hold after it.
uint64_t toIndexOrThrow(ExecutionState& state, const Value& value)
{
    // Left uninitialized on purpose of order: it is read only after toIndex has reported success,
    // since the throw does not return.
    uint64_t index;
    if (!Builtins::toIndex(state, value, index))
        throwRangeError(state);
    return index;
}

// Validates in a fixed order that script can observe: new, the buffer argument, the offset, the
// detached state, the length, and last the prototype lookup. With a 16-byte buffer and offset 4,
// leaving out the length gives a 12-byte view.
Value builtinDataViewConstructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    if (!newTarget)
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Constructor requires 'new'");
    if (!argv[0].isObject() || !argv[0].asPointerValue()->isArrayBufferObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "DataView", false, "", "%s: this value is not an ArrayBuffer object");
    auto* buffer = static_cast<ArrayBufferObject*>(argv[0].asPointerValue());
    uint64_t offset = argc >= 2 ? toIndexOrThrow(state, argv[1]) : 0;
    // Tested after the offset conversion, since that conversion may itself have detached the
    // buffer.
    if (buffer->isDetached())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "DataView", false, "", "%s: ArrayBuffer is detached buffer");
    uint64_t bufferByteLength = buffer->byteLength();
    // An offset equal to the buffer length is allowed and gives an empty view: for 16 bytes,
    // offset 16 passes and 17 throws.
    if (offset > bufferByteLength)
        throwRangeError(state);
    bool lengthTracking = argc < 3;
    bool explicitLength = argc >= 3 && !argv[2].isUndefined();
    uint64_t viewByteLength;
    if (explicitLength) {
        // This conversion may run script too, while bufferByteLength was read before it. The
        // second round of checks below covers that case as well.
        viewByteLength = toIndexOrThrow(state, argv[2]);
        if (offset + viewByteLength > bufferByteLength)
            throwRangeError(state);
    } else {
        // Cannot wrap below zero, because the offset was checked against this same length above.
        viewByteLength = bufferByteLength - offset;
    }
    // Reading new.target's "prototype" may run script that detaches or
    // shrinks the buffer: the window is checked again against it.
    Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::dataViewPrototype);
    if (buffer->isDetached())
        throwDetached(state);
    // The length is read afresh; the earlier value may be stale by now.
    bufferByteLength = buffer->byteLength();
    if (offset > bufferByteLength || (explicitLength && offset + viewByteLength > bufferByteLength))
        throwRangeError(state);
    // Follows the fresh length. If a 16-byte buffer shrank to 8 during the lookup, a view at
    // offset 4 gets 4 bytes, not 12.
    if (!explicitLength)
        viewByteLength = bufferByteLength - offset;
    // The view is created after the last check, so a failed construction leaves no
    // half-initialized view behind.
    auto* view = new DataViewObject(state, prototype);
    view->setBuffer(buffer, static_cast<size_t>(offset), static_cast<size_t>(viewByteLength),
        lengthTracking && buffer->isResizable());
    return Value(view);
}

// Checks the receiver for the typed get and set members. It does not look at the buffer, so
// DataView.prototype, a DataViewObject without one, passes here; getMember and setMember test the
// state of the view later, after their conversions.
DataViewObject* thisView(ExecutionState& state, const Value& thisValue, const char* functionName)
{
    Object* object = thisValue.toObject(state);
    if (!object->isDataViewObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "DataView", true, functionName, "%s: this value is not a DataView object");
    return static_cast<DataViewObject*>(object);
}

// Shared body of the typed getters. The receiver is checked first, then the index is converted,
// and only then is the view's state examined, because the conversion may detach or shrink the
// buffer.
template<TypedArrayType type>
Value getMember(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, const char* functionName)
{
    DataViewObject* view = thisView(state, thisValue, functionName);
    uint64_t index = toIndexOrThrow(state, argv[0]);
    // A missing second argument means big-endian.
    bool littleEndian = argc >= 2 && argv[1].toBoolean();
    if (view->isOutOfBounds())
        throwUnusableView(state, view);
    // The whole element must fit in the view, not just its first byte. In a 4-byte view an Int16
    // can be read at index 2 (2 + 2 = 4) but not at 3.
    if (index + elementSizeOf(type) > view->byteLength())
        ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "DataView", false, "", "%s: invalid range");
    // The index counts from the start of the view, so the view's offset is added: index 2 in a
    // view at offset 4 reads from buffer byte 6.
    return view->buffer()->getValueFromBuffer(state, view->byteOffset() + index, type, littleEndian);
}

// Shared body of the typed setters. It mirrors getMember, with the value conversion added between
// the index conversion and the checks.
template<TypedArrayType type>
Value setMember(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, const char* functionName)
{
    DataViewObject* view = thisView(state, thisValue, functionName);
    uint64_t index = toIndexOrThrow(state, argv[0]);
    // Converted even when the index turns out to be out of range, so an exception thrown by the
    // conversion takes precedence over the RangeError. Doing this after the checks would let
    // script detach or shrink the buffer between the check and the write.
    Value numeric = toElementNumeric(state, type, argv[1]);
    bool littleEndian = argc >= 3 && argv[2].toBoolean();
    if (view->isOutOfBounds())
        throwUnusableView(state, view);
    if (index + elementSizeOf(type) > view->byteLength())
        ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "DataView", false, "", "%s: invalid range");
    // The value is already numeric at this point, so the write needs no ExecutionState and follows
    // directly on the bounds check.
    view->buffer()->writeConverted(view->byteOffset() + index, type, numeric, littleEndian);
    return Value();
}

// Makes one getter and one setter with the native function signature. The first parameter forms
// the function names and the text for error messages, the second picks the TypedArrayType.
#define KESTRONE_DATA_VIEW_MEMBERS(name, kind)                                                                       \
    Value builtinDataViewGet##name(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*) \
    {                                                                                                                \
        return getMember<TypedArrayType::kind>(state, thisValue, argc, argv, "get" #name);                          \
    }                                                                                                                \
    Value builtinDataViewSet##name(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*) \
    {                                                                                                                \
        return setMember<TypedArrayType::kind>(state, thisValue, argc, argv, "set" #name);                          \
    }
// The list of element types is expanded once to define the functions and twice more in
// installDataView to register them, so a new row adds a getter and a setter together.
#define KESTRONE_FOR_EACH_DATA_VIEW_TYPE(F) \
    F(Float32, Float32)                     \
    F(Float64, Float64)                     \
    F(Int8, Int8)                           \
    F(Int16, Int16)                         \
    F(Int32, Int32)                         \
    F(Uint8, Uint8)                         \
    F(Uint16, Uint16)                       \
    F(Uint32, Uint32)                       \
    F(BigInt64, BigInt64)                   \
    F(BigUint64, BigUint64)
KESTRONE_FOR_EACH_DATA_VIEW_TYPE(KESTRONE_DATA_VIEW_MEMBERS)
#undef KESTRONE_DATA_VIEW_MEMBERS

DataViewObject* getterView(ExecutionState& state, const Value& thisValue, const char* message)
{
    // Stricter than thisView: primitives are not wrapped, and a view without a buffer is refused,
    // so reading DataView.prototype.byteLength throws. The order of the tests matters, as the cast
    // is valid only once the type is known.
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isDataViewObject()
        || !static_cast<DataViewObject*>(thisValue.asPointerValue())->buffer())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", message);
    return static_cast<DataViewObject*>(thisValue.asPointerValue());
}

// Works on a view whose buffer is detached too, since it does not ask isOutOfBounds.
Value builtinDataViewBufferGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(getterView(state, thisValue, "get DataView.prototype.buffer called on incompatible receiver")->buffer());
}

// The size is returned as a double, which holds lengths beyond the 32-bit integer range.
Value builtinDataViewByteLengthGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    DataViewObject* view = getterView(state, thisValue, "get DataView.prototype.byteLength called on incompatible receiver");
    if (view->isOutOfBounds())
        throwUnusableView(state, view);
    return Value(static_cast<double>(view->byteLength()));
}

// The offset is refused for an out-of-bounds view just like the length, although the number itself
// is stored in the view.
Value builtinDataViewByteOffsetGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    DataViewObject* view = getterView(state, thisValue, "get DataView.prototype.byteOffset called on incompatible receiver");
    if (view->isOutOfBounds())
        throwUnusableView(state, view);
    return Value(static_cast<double>(view->byteOffset()));
}

} // namespace

void GlobalObject::installDataView(ExecutionState& state)
{
    if (m_dataView)
        return;
    VMInstance* vm = m_context->vmInstance();
    AtomicString name(state, "DataView");

    NativeFunctionObject* constructor = Builtins::createConstructor(state, name, builtinDataViewConstructor, 1);
    m_dataView = constructor;
    // The prototype is a DataViewObject that gets no buffer here; the null tests in
    // throwUnusableView and getterView exist for it.
    auto* prototype = new DataViewObject(state, m_objectPrototype);
    m_dataViewPrototype = prototype;
    prototype->convertToNonTransitionStructure(state, true);
    Builtins::linkConstructorAndPrototype(state, constructor, prototype);
    // Makes Object.prototype.toString report "[object DataView]" for views.
    Builtins::defineValue(state, prototype, ObjectPropertyName(vm->toStringTagSymbol()), Value(name.string()),
        Builtins::toStringTagAttributes);
// The declared length is 1 because the byte order argument is optional; the setters below declare
// 2 for the same reason.
#define KESTRONE_DEFINE_GETTER(name, kind) \
    Builtins::defineMethod(state, prototype, AtomicString(state, "get" #name), builtinDataViewGet##name, 1);
#define KESTRONE_DEFINE_SETTER(name, kind) \
    Builtins::defineMethod(state, prototype, AtomicString(state, "set" #name), builtinDataViewSet##name, 2);
    KESTRONE_FOR_EACH_DATA_VIEW_TYPE(KESTRONE_DEFINE_GETTER)
    KESTRONE_FOR_EACH_DATA_VIEW_TYPE(KESTRONE_DEFINE_SETTER)
#undef KESTRONE_DEFINE_GETTER
#undef KESTRONE_DEFINE_SETTER
    struct Getter {
        const char* name;
        const char* getterName;
        NativeFunctionPointer function;
    };
    // The property name and the function name differ: the property "buffer" has a getter function
    // called "get buffer".
    static const Getter getters[] = {
        { "buffer", "get buffer", builtinDataViewBufferGetter },
        { "byteLength", "get byteLength", builtinDataViewByteLengthGetter },
        { "byteOffset", "get byteOffset", builtinDataViewByteOffsetGetter },
    };
    // The null setter makes these accessors read-only.
    for (const Getter& getter : getters)
        Builtins::defineAccessor(state, prototype, ObjectPropertyName(AtomicString(state, getter.name)),
            Builtins::createFunction(state, AtomicString(state, getter.getterName), getter.function, 0), nullptr);

    // The global name is published last, once the prototype has its members.
    Builtins::publishGlobal(state, this, name, Value(constructor));
}

} // namespace Kestrone
