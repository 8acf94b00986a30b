/*
 * Gives the embedder its handles for backing stores, array buffers, typed arrays and data views.
 * The methods turn a handle into the engine object, forward to it and turn the answer back into a
 * handle; they keep no state of their own. Buffers and views are made without memory: a buffer
 * gets it from allocateBuffer or attachBuffer, and setBuffer then lays a view over a window of
 * that buffer. New views take their prototype from the global object of the running state's
 * context.
 */
#include "api/HandleConversion.h"
#include "runtime/ArrayBufferObject.h"
#include "runtime/BackingStore.h"
#include "runtime/Context.h"
#include "runtime/DataViewObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/TypedArrayObject.h"

namespace Kestrone {

// The deleter callback and its data go to the engine's store together with the memory; nothing is
// copied at this level.
BackingStoreRef* BackingStoreRef::createNonSharedBackingStore(
    void* data, size_t byteLength, BackingStoreRefDeleterCallback callback, void* callbackData)
{
    return toRef<BackingStoreRef>(BackingStore::createNonSharedBackingStore(data, byteLength, callback, callbackData));
}

void* BackingStoreRef::data()
{
    return toImpl(this)->data();
}

size_t BackingStoreRef::byteLength()
{
    return toImpl(this)->byteLength();
}

// The cast is unchecked, so the handle must really be that of an array buffer.
static ArrayBufferObject* bufferOf(ArrayBufferObjectRef* ref)
{
    return static_cast<ArrayBufferObject*>(toImpl(ref));
}

// No length is taken here, so the caller follows up with allocateBuffer or attachBuffer before
// expecting bytes.
ArrayBufferObjectRef* ArrayBufferObjectRef::create(ExecutionStateRef* state)
{
    return toRef<ArrayBufferObjectRef>(new ArrayBufferObject(toState(state)));
}

void ArrayBufferObjectRef::allocateBuffer(ExecutionStateRef* state, size_t byteLength)
{
    bufferOf(this)->allocateBuffer(toState(state), byteLength);
}

void ArrayBufferObjectRef::attachBuffer(BackingStoreRef* backingStore)
{
    // A null handle is passed on as a null store instead of going through the handle conversion.
    bufferOf(this)->attachBuffer(backingStore ? toImpl(backingStore) : nullptr);
}

uint8_t* ArrayBufferObjectRef::rawBuffer()
{
    return bufferOf(this)->data();
}

size_t ArrayBufferObjectRef::byteLength()
{
    return bufferOf(this)->byteLength();
}

// Only a buffer without a store is detached: an empty buffer's store may
// hold no memory at all and is still usable.
bool ArrayBufferObjectRef::isDetachedBuffer()
{
    return bufferOf(this)->isDetached();
}

// Unchecked like bufferOf: the handle must belong to a view.
static ArrayBufferView* viewOf(ArrayBufferViewRef* ref)
{
    return static_cast<ArrayBufferView*>(toImpl(ref));
}

ArrayBufferObjectRef* ArrayBufferViewRef::buffer()
{
    return toRef<ArrayBufferObjectRef>(viewOf(this)->buffer());
}

// The view derives its element count from the window and its element size,
// so `arrayLength` only restates what the window gives.
void ArrayBufferViewRef::setBuffer(ArrayBufferObjectRef* buffer, size_t byteOffset, size_t byteLength, size_t)
{
    // The buffer is required here, unlike the store in attachBuffer, which may be null.
    KESTRONE_ASSERT(buffer);
    // Offset and length both count bytes, not elements. A 32-byte window under a Float64 array
    // holds 4 elements, whatever the caller passed as the last argument.
    viewOf(this)->setBuffer(bufferOf(buffer), byteOffset, byteLength, false);
}

uint8_t* ArrayBufferViewRef::rawBuffer()
{
    return viewOf(this)->rawAddress();
}

size_t ArrayBufferViewRef::byteLength()
{
    return viewOf(this)->byteLength();
}

size_t ArrayBufferViewRef::byteOffset()
{
    return viewOf(this)->byteOffset();
}

size_t ArrayBufferViewRef::arrayLength()
{
    return viewOf(this)->arrayLength();
}

static TypedArrayObject* createTypedArray(ExecutionStateRef* stateRef, TypedArrayKind kind)
{
    ExecutionState& state = toState(stateRef);
    // Taking the prototype from the state's own context ties the new array to the realm that is
    // running, so the same kind created under another context's state gets that context's
    // prototype.
    Object* prototype = state.context()->globalObject()->typedArrayPrototype(state, kind);
    return TypedArrayObject::create(state, kind, prototype);
}

static bool isTypedArrayOfKind(ValueRef* value, TypedArrayKind kind)
{
    // The object test has to come first: asPointerValue only reinterprets the word, and for a
    // number or undefined that word is no address to read a kind from.
    if (!value->isObject() || !toValue(value).asPointerValue()->isTypedArrayObject())
        return false;
    // The cast is valid only after the test above. Kinds must match exactly, so a Uint8Clamped
    // array answers false when asked for Uint8.
    return static_cast<TypedArrayObject*>(toValue(value).asPointerValue())->typedArrayType() == kind;
}

// Name is pasted into the handle class, the ValueRef test and the TypedArrayKind constant, so the
// three must be spelled alike. Int8, for example, yields Int8ArrayObjectRef::create and
// ValueRef::isInt8ArrayObject, both using TypedArrayKind::Int8.
#define KESTRONE_DEFINE_TYPED_ARRAY_REF(Name)                                            \
    Name##ArrayObjectRef* Name##ArrayObjectRef::create(ExecutionStateRef* state)        \
    {                                                                                    \
        return toRef<Name##ArrayObjectRef>(createTypedArray(state, TypedArrayKind::Name)); \
    }                                                                                    \
    bool ValueRef::is##Name##ArrayObject()                                               \
    {                                                                                    \
        return isTypedArrayOfKind(this, TypedArrayKind::Name);                           \
    }
// A new element kind needs a line here or, like the two BigInt kinds below, a create and a test
// written out by hand.
KESTRONE_DEFINE_TYPED_ARRAY_REF(Int8)
KESTRONE_DEFINE_TYPED_ARRAY_REF(Uint8)
KESTRONE_DEFINE_TYPED_ARRAY_REF(Int16)
KESTRONE_DEFINE_TYPED_ARRAY_REF(Uint16)
KESTRONE_DEFINE_TYPED_ARRAY_REF(Int32)
KESTRONE_DEFINE_TYPED_ARRAY_REF(Uint32)
KESTRONE_DEFINE_TYPED_ARRAY_REF(Uint8Clamped)
KESTRONE_DEFINE_TYPED_ARRAY_REF(Float32)
KESTRONE_DEFINE_TYPED_ARRAY_REF(Float64)
#undef KESTRONE_DEFINE_TYPED_ARRAY_REF

BigInt64ArrayObjectRef* BigInt64ArrayObjectRef::create(ExecutionStateRef* state)
{
    return toRef<BigInt64ArrayObjectRef>(createTypedArray(state, TypedArrayKind::BigInt64));
}

BigUint64ArrayObjectRef* BigUint64ArrayObjectRef::create(ExecutionStateRef* state)
{
    return toRef<BigUint64ArrayObjectRef>(createTypedArray(state, TypedArrayKind::BigUint64));
}

bool ValueRef::isBigInt64ArrayObject()
{
    return isTypedArrayOfKind(this, TypedArrayKind::BigInt64);
}

bool ValueRef::isBigUint64ArrayObject()
{
    return isTypedArrayOfKind(this, TypedArrayKind::BigUint64);
}

DataViewObjectRef* DataViewObjectRef::create(ExecutionStateRef* stateRef)
{
    ExecutionState& state = toState(stateRef);
    // A data view has no element kind, so it bypasses createTypedArray and uses a prototype of its
    // own.
    return toRef<DataViewObjectRef>(
        new DataViewObject(state, state.context()->globalObject()->dataViewPrototype(state)));
}

bool DataViewObjectRef::isDataViewObject(ValueRef* value)
{
    // As in isTypedArrayOfKind, the object test guards the pointer read that follows it.
    return value->isObject() && toValue(value).asPointerValue()->isDataViewObject();
}

} // namespace Kestrone
