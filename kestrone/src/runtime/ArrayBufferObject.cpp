/*
 * Keeps an ArrayBuffer's bytes in a BackingStore and tells the buffer's views where they are.
 * Allocation drops the old store, may collect garbage, then attaches a new store and registers the
 * buffer as its observer. A change the store reports passes through backingStoreChanged to
 * m_views, and so to the registered views. While no store is attached, data() is null and the
 * lengths are 0.
 */
#include "runtime/ArrayBufferObject.h"

#include "runtime/ArrayBufferView.h"
#include "runtime/BackingStore.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/builtins/BuiltinInstallation.h"

#include <gc.h>

#include <algorithm>

namespace Kestrone {

namespace {

[[noreturn]] void throwAllocationFailed(ExecutionState& state)
{
    ErrorObject::throwBuiltinError(
        state, ErrorCode::RangeError, "ArrayBuffer", false, "", "%s: ArrayBuffer buffer allocation failed");
}

// Before taking `byteLength` bytes of platform memory: when the request is
// large against the collected heap, collect first so that the stores of
// unreachable buffers give their bytes back.
void applyCollectionPressure(size_t byteLength)
{
    GC_word divisor = GC_get_free_space_divisor();
    divisor = divisor <= 5 ? 1 : divisor / 6;
    // A divisor setting of 5 or less makes the share the whole heap; 12 makes it half. For a 64 MB
    // share, a 640 MB request runs 10 / 3 = 3 rounds and a 100 MB one still runs one. A share of 0
    // also means one round, without dividing by it.
    size_t share = GC_get_heap_size() / divisor;
    if (share >= byteLength)
        return;
    size_t rounds = share ? (byteLength / share) / 3 : 0;
    if (!rounds)
        rounds = 1;
    for (size_t i = 0; i < rounds; i++)
        GC_gcollect_and_unmap();
    GC_invoke_finalizers();
}

} // namespace

ArrayBufferObject::ArrayBufferObject(ExecutionState& state)
    : ArrayBufferObject(state, state.context()->globalObject()->arrayBufferPrototype(state))
{
}

ArrayBufferObject::ArrayBufferObject(ExecutionState& state, Object* prototype)
    : Object(state, prototype)
{
    addFinalizer(finalize, nullptr);
}

void ArrayBufferObject::finalize(PointerValue* object, void*)
{
    auto* buffer = static_cast<ArrayBufferObject*>(object);
    buffer->m_views.release();
}

ArrayBufferObject* ArrayBufferObject::allocateArrayBuffer(ExecutionState& state, Object* constructor,
    uint64_t byteLength, bool hasMaxByteLength, uint64_t maxByteLength, bool makeResizable)
{
    Object* prototype = Builtins::prototypeFromNewTarget(state, constructor, &GlobalObject::arrayBufferPrototype);
    if (byteLength > maximumByteLength)
        throwAllocationFailed(state);
    auto* buffer = new ArrayBufferObject(state, prototype);
    if (hasMaxByteLength && maxByteLength > maximumByteLength)
        throwAllocationFailed(state);
    if (hasMaxByteLength && makeResizable)
        buffer->allocateResizableBuffer(state, byteLength, maxByteLength);
    else
        buffer->allocateBuffer(state, byteLength);
    return buffer;
}

ArrayBufferObject* ArrayBufferObject::cloneArrayBuffer(
    ExecutionState& state, ArrayBufferObject* source, size_t sourceByteOffset, size_t length)
{
    ArrayBufferObject* clone
        = allocateArrayBuffer(state, state.context()->globalObject()->arrayBuffer(state), length);
    if (source->isDetached())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "TypedArray", true, "constructor", "%s: Detached buffer cannot be used here");
    // The source's length is read after the allocation, as is its detached state. With 10 bytes,
    // offset 8 and length 4, only 2 bytes are copied; an offset past the end gives 0 instead of a
    // wrapped difference.
    size_t available = source->byteLength() > sourceByteOffset ? source->byteLength() - sourceByteOffset : 0;
    clone->fillData(source->data() + sourceByteOffset, std::min(length, available));
    return clone;
}

void ArrayBufferObject::allocateBuffer(ExecutionState& state, size_t byteLength)
{
    // The old store goes first: if the allocation fails, the views are left with no stale pointer,
    // and the collection no longer reaches the old store through this object.
    dropStore();
    m_views.notify(nullptr, 0);
    applyCollectionPressure(byteLength);
    BackingStore* store = BackingStore::createDefaultNonSharedBackingStore(byteLength);
    if (!store)
        throwAllocationFailed(state);
    attachBuffer(store);
}

void ArrayBufferObject::allocateResizableBuffer(ExecutionState& state, size_t byteLength, size_t maxByteLength)
{
    dropStore();
    m_views.notify(nullptr, 0);
    // The pressure is reckoned on the maximum, which the store may grow to, not on the starting
    // length.
    applyCollectionPressure(maxByteLength);
    BackingStore* store = BackingStore::createDefaultResizableNonSharedBackingStore(byteLength, maxByteLength);
    if (!store)
        throwAllocationFailed(state);
    attachBuffer(store);
}

void ArrayBufferObject::dropStore()
{
    if (!m_backingStore)
        return;
    // Otherwise the old store would go on reporting its changes to views that now belong to
    // another one. The views are not told here; that is left to the callers.
    m_backingStore->observers().remove(this);
    m_backingStore = nullptr;
}

void ArrayBufferObject::attachBuffer(BackingStore* store)
{
    dropStore();
    m_backingStore = store;
    if (!store) {
        m_views.notify(nullptr, 0);
        return;
    }
    // Remembered so that isResizable gives the same answer once the store is gone.
    m_wasResizable = store->isResizable();
    store->observers().add(this, backingStoreChanged);
    m_views.notify(store->data(), store->byteLength());
}

void ArrayBufferObject::detachArrayBuffer()
{
    dropStore();
    m_views.notify(nullptr, 0);
}

void ArrayBufferObject::backingStoreChanged(Object* object, uint8_t* data, size_t byteLength)
{
    static_cast<ArrayBufferObject*>(object)->m_views.notify(data, byteLength);
}

bool ArrayBufferObject::isResizable() const
{
    return m_backingStore ? m_backingStore->isResizable() : m_wasResizable;
}

uint8_t* ArrayBufferObject::data() const
{
    return m_backingStore ? m_backingStore->data() : nullptr;
}

size_t ArrayBufferObject::byteLength() const
{
    return m_backingStore ? m_backingStore->byteLength() : 0;
}

size_t ArrayBufferObject::maxByteLength() const
{
    if (!m_backingStore)
        return 0;
    return m_backingStore->isResizable() ? m_backingStore->maxByteLength() : m_backingStore->byteLength();
}

void ArrayBufferObject::fillData(const uint8_t* bytes, size_t length)
{
    // memmove must not be given a null pointer, even for no bytes. The length is not compared with
    // the store's, so callers must keep it within byteLength().
    if (length && data())
        memmove(data(), bytes, length);
}

Value ArrayBufferObject::getValueFromBuffer(ExecutionState&, size_t byteIndex, TypedArrayType type, bool isLittleEndian)
{
    const uint8_t* place = data() + byteIndex;
    if (isLittleEndian)
        return readElement(type, place);
    uint8_t reversed[8];
    size_t size = elementSizeOf(type);
    // The bytes 01 02 of a big-endian 16-bit element become 02 01 here, which reads as 0x0102, or
    // 258.
    for (size_t i = 0; i < size; i++)
        reversed[i] = place[size - 1 - i];
    return readElement(type, reversed);
}

void ArrayBufferObject::setValueInBuffer(
    ExecutionState& state, size_t byteIndex, TypedArrayType type, const Value& value, bool isLittleEndian)
{
    Value numeric = toElementNumeric(state, type, value);
    // Converting the value can run script that detaches or shrinks the buffer, so the range is
    // tested only now. In 8 bytes, a 4-byte element at 6 would end at 10, and the write is dropped
    // without an error.
    if (isDetached() || byteIndex + elementSizeOf(type) > byteLength())
        return;
    writeConverted(byteIndex, type, numeric, isLittleEndian);
}

void ArrayBufferObject::writeConverted(size_t byteIndex, TypedArrayType type, const Value& numeric, bool isLittleEndian)
{
    // Expects a value already converted for this type and a range already tested, as
    // setValueInBuffer does.
    uint8_t* place = data() + byteIndex;
    if (isLittleEndian) {
        writeElement(type, place, numeric);
        return;
    }
    uint8_t bytes[8];
    size_t size = elementSizeOf(type);
    writeElement(type, bytes, numeric);
    for (size_t i = 0; i < size; i++)
        place[i] = bytes[size - 1 - i];
}

void ArrayBufferObject::addView(ArrayBufferView* view)
{
    m_views.add(view, ArrayBufferView::bufferChanged);
}

void ArrayBufferObject::removeView(ArrayBufferView* view)
{
    m_views.remove(view);
}

} // namespace Kestrone
