// ArrayBuffer objects: a script object over a BackingStore, with the weak
// list of the views (typed arrays and DataViews) that look at its bytes. A
// buffer without a store is detached (or was never given memory); a store
// may hold null data for an empty buffer, which is not detached. Every
// change of the bytes' place or length reaches every view at once.
#pragma once

#include "runtime/Object.h"
#include "runtime/TypedArrayType.h"
#include "runtime/WeakObserverList.h"

namespace Kestrone {

class ArrayBufferView;
class BackingStore;

class ArrayBufferObject : public Object {
public:
    // The largest length or maximum a script may ask for.
    static constexpr uint64_t maximumByteLength = 209999999;

    // An empty, detached buffer with the realm's ArrayBuffer.prototype.
    explicit ArrayBufferObject(ExecutionState& state);
    ArrayBufferObject(ExecutionState& state, Object* prototype);

    bool isArrayBuffer() const override { return true; }
    bool isArrayBufferObject() const override { return true; }
    // ArrayBuffer.prototype is an ordinary object, but a buffer may serve
    // as a prototype.
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override
    {
        return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
    }

    // AllocateArrayBuffer: the prototype from `constructor` (the realm's
    // ArrayBuffer.prototype by default), then a zero-filled store; a
    // resizable one when `hasMaxByteLength` and `makeResizable`. RangeError
    // "ArrayBuffer: ArrayBuffer buffer allocation failed" above the limit or
    // when the platform has no memory.
    static ArrayBufferObject* allocateArrayBuffer(ExecutionState& state, Object* constructor, uint64_t byteLength,
        bool hasMaxByteLength = false, uint64_t maxByteLength = 0, bool makeResizable = true);
    // A fixed buffer of the realm holding `length` bytes of `source` from
    // `sourceByteOffset`; the detached-buffer TypeError when the source is
    // detached.
    static ArrayBufferObject* cloneArrayBuffer(
        ExecutionState& state, ArrayBufferObject* source, size_t sourceByteOffset, size_t length);

    // Drops the current store, then attaches new platform memory; RangeError
    // when the platform refuses it (the buffer then stays detached).
    void allocateBuffer(ExecutionState& state, size_t byteLength);
    void allocateResizableBuffer(ExecutionState& state, size_t byteLength, size_t maxByteLength);
    // Drops the current store and attaches `store` (null detaches).
    void attachBuffer(BackingStore* store);
    // DetachArrayBuffer: every view sees no data and length 0.
    void detachArrayBuffer();

    BackingStore* backingStore() const { return m_backingStore; }
    bool isDetached() const { return !m_backingStore; }
    // Also true of a detached buffer that was resizable.
    bool isResizable() const;
    uint8_t* data() const;
    size_t byteLength() const;
    size_t maxByteLength() const;

    // Copies `length` bytes to the start of the data.
    void fillData(const uint8_t* bytes, size_t length);
    // The element of `type` at `byteIndex` (the caller checked the range).
    Value getValueFromBuffer(ExecutionState& state, size_t byteIndex, TypedArrayType type, bool isLittleEndian);
    // Converts `value` for `type` (which may run script) and writes it at
    // `byteIndex`; a write that no longer fits the buffer after the
    // conversion is dropped.
    void setValueInBuffer(
        ExecutionState& state, size_t byteIndex, TypedArrayType type, const Value& value, bool isLittleEndian);
    // The same with a value converted already.
    void writeConverted(size_t byteIndex, TypedArrayType type, const Value& numeric, bool isLittleEndian);

    void addView(ArrayBufferView* view);
    void removeView(ArrayBufferView* view);
    const WeakObserverList& views() const { return m_views; }

private:
    static void backingStoreChanged(Object* buffer, uint8_t* data, size_t byteLength);
    static void finalize(PointerValue* buffer, void*);
    void dropStore();
    void registerFinalizer();

    WeakObserverList m_views;
    BackingStore* m_backingStore = nullptr;
    // Whether the last store was resizable: a detached buffer keeps saying
    // so (resizability is the buffer's, not the store's).
    bool m_wasResizable = false;
};

} // namespace Kestrone
