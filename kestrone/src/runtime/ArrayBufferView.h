// The common base of typed arrays and DataView objects: a window of an
// ArrayBuffer. The window (byte offset and byte length) is kept while the
// buffer is too short for it, and the view reads as empty until the buffer
// grows back over it; a length-tracking view (made without an explicit
// length) follows the buffer's length. `rawAddress` caches the first viewed
// byte and `arrayLength` the element count for the element fast paths; both
// are null and 0 while the view is out of bounds or its buffer detached.
#pragma once

#include "runtime/Object.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ArrayBufferObject;

class ArrayBufferView : public Object {
public:
    ArrayBufferView(ExecutionState& state, Object* prototype)
        : Object(state, prototype)
    {
    }

    bool isArrayBufferView() const override { return true; }
    virtual size_t elementSize() const = 0;

    ArrayBufferObject* buffer() const { return m_buffer; }
    uint8_t* rawAddress() const { return m_rawAddress; }
    // Detached, never attached, or its window is past the buffer's end.
    bool isOutOfBounds() const;
    // The window as scripts see it: 0 while out of bounds.
    size_t byteLength() const { return isOutOfBounds() ? 0 : m_byteLength; }
    size_t byteOffset() const { return isOutOfBounds() ? 0 : m_byteOffset; }
    size_t arrayLength() const { return m_arrayLength; }
    // The window's offset as made, also while out of bounds.
    size_t windowByteOffset() const { return m_byteOffset; }
    bool isLengthTracking() const { return m_isLengthTracking; }

    // Attaches the view to `buffer` (leaving any earlier buffer's list)
    // with the given window, registering it in the buffer's view list.
    void setBuffer(ArrayBufferObject* buffer, size_t byteOffset, size_t byteLength, bool isLengthTracking);
    // The buffer's notification: its data now starts at `data` and has
    // `byteLength` bytes (null and 0 when detached).
    static void bufferChanged(Object* view, uint8_t* data, size_t byteLength);

protected:
    // Used only to read a subclass's class tag: touches nothing.
    explicit ArrayBufferView(ClassTagOnlyTag tag)
        : Object(tag)
    {
    }

    void update(uint8_t* data, size_t byteLength, bool isDetached);

    ArrayBufferObject* m_buffer = nullptr;
    uint8_t* m_rawAddress = nullptr;
    size_t m_byteLength = 0;
    size_t m_byteOffset = 0;
    size_t m_arrayLength = 0;
    bool m_isLengthTracking = false;
    bool m_isOutOfBounds = false;
};

} // namespace Kestrone
