/*
 * Keeps a view's cached address, element count and bounds flag in step with its buffer: attaching
 * and the buffer's notifications both end in update, which derives them afresh from the stored
 * window.
 */
#include "runtime/ArrayBufferView.h"

#include "runtime/ArrayBufferObject.h"

namespace Kestrone {

bool ArrayBufferView::isOutOfBounds() const
{
    return !m_buffer || m_buffer->isDetached() || m_isOutOfBounds;
}

void ArrayBufferView::setBuffer(ArrayBufferObject* buffer, size_t byteOffset, size_t byteLength, bool isLengthTracking)
{
    if (m_buffer)
        m_buffer->removeView(this);
    m_buffer = buffer;
    m_byteOffset = byteOffset;
    m_byteLength = byteLength;
    m_isLengthTracking = isLengthTracking;
    // The window fields must be set by now, since update reads them to decide whether the view
    // fits.
    update(buffer->data(), buffer->byteLength(), buffer->isDetached());
    buffer->addView(this);
}

void ArrayBufferView::bufferChanged(Object* object, uint8_t* data, size_t byteLength)
{
    auto* view = static_cast<ArrayBufferView*>(object);
    view->update(data, byteLength, view->m_buffer->isDetached());
}

void ArrayBufferView::update(uint8_t* data, size_t bufferByteLength, bool isDetached)
{
    size_t size = elementSize();
    bool fits;
    if (isDetached) {
        fits = false;
    } else if (m_isLengthTracking) {
        fits = bufferByteLength >= m_byteOffset;
        // Only whole elements count: 10 buffer bytes, offset 4 and 4-byte elements give 6 / 4 * 4
        // = 4 bytes, one element.
        if (fits)
            m_byteLength = (bufferByteLength - m_byteOffset) / size * size;
    } else {
        fits = m_byteOffset + m_byteLength <= bufferByteLength;
    }
    m_isOutOfBounds = !fits;
    if (!fits) {
        m_rawAddress = nullptr;
        m_arrayLength = 0;
        return;
    }
    m_rawAddress = data ? data + m_byteOffset : nullptr;
    m_arrayLength = m_byteLength / size;
}

} // namespace Kestrone
