/*
 * Makes pixel blocks over script arrays, hands out raw access to them and copies them for posting.
 * Both create functions settle the size first, so the private constructor takes its arguments as
 * they are. The array stays reachable by scripts, which can detach its buffer, so pixels() looks
 * at the buffer anew on every call and may answer null. Serializing copies the bytes into a
 * record, and the record builds a fresh image through create in the receiving context.
 */
#include "core/html/canvas/ImageData.h"

#include "binding/KestroneBindingInstance.h"
#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"

#include <kestrone/ArrayBufferObjectRef.h>

#include <cstring>
#include <gc.h>

namespace Quendril {

namespace {

constexpr const char* kSizeRangeMessage = "The requested image size exceeds the supported range.";

KestroneBindingInstance* bindingOf(ExecutionContext* context)
{
    return context ? static_cast<KestroneBindingInstance*>(context->scriptBindingInstance()) : nullptr;
}

} // namespace

// The width test comes first so that width * 4 stays below 2^31; with a 32-bit height the product
// then stays below 2^63 and cannot wrap. A square of 23170 needs 2147395600 bytes and passes,
// while 23171 needs 2147580964 and is refused.
bool ImageData::sizeWithinLimits(uint64_t width, uint64_t height)
{
    return width < (uint64_t(1) << 29) && width * 4 * height < 2147483647u;
}

ImageData::ImageData(
    ExecutionContext* context, Kestrone::Uint8ClampedArrayObjectRef* data, uint32_t width, uint32_t height)
    : m_context(context)
    , m_data(data)
    , m_width(width)
    , m_height(height)
{
}

ImageData* ImageData::create(ExecutionContext* context, uint32_t width, uint32_t height)
{
    if (!width || !height)
        throw new DOMException(context, DOMException::IndexSizeError, "sw and sh are must not zero");
    if (!sizeWithinLimits(width, height))
        throw new DOMException(context, DOMException::IndexSizeError, kSizeRangeMessage);
    size_t length = size_t(width) * height * 4;
    // A missing binding, buffer or array each leaves array null, so all of these end in the one
    // exception below.
    KestroneBindingInstance* binding = bindingOf(context);
    Kestrone::ArrayBufferObjectRef* buffer = binding ? binding->createArrayBuffer(length) : nullptr;
    Kestrone::Uint8ClampedArrayObjectRef* array = buffer ? binding->createUint8ClampedArray() : nullptr;
    if (!array || buffer->byteLength() != length)
        throw new DOMException(context, DOMException::IndexSizeError, kSizeRangeMessage);
    array->setBuffer(buffer, 0, length, length);
    return new ImageData(context, array, width, height);
}

ImageData* ImageData::create(
    ExecutionContext* context, Kestrone::Uint8ClampedArrayObjectRef* array, uint32_t width, uint32_t height)
{
    size_t length = array ? array->byteLength() : 0;
    if (!length || length % 4)
        throw new DOMException(context, DOMException::InvalidStateError);
    // With 24 bytes there are 6 pixels: width 3 gives height 2, width 4 leaves a remainder and
    // throws.
    size_t pixels = length / 4;
    if (!width || pixels % width)
        throw new DOMException(context, DOMException::IndexSizeError);
    if (height && height != pixels / width)
        throw new DOMException(context, DOMException::IndexSizeError);
    return new ImageData(context, array, width, static_cast<uint32_t>(pixels / width));
}

ScriptBindingInstance* ImageData::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

bool ImageData::isDetached() const
{
    Kestrone::ArrayBufferObjectRef* buffer = m_data ? m_data->buffer() : nullptr;
    return !buffer || buffer->isDetachedBuffer();
}

// Callers must test for null and should not keep the pointer across script code, which may detach
// the buffer.
uint8_t* ImageData::pixels() const
{
    if (isDetached())
        return nullptr;
    Kestrone::ArrayBufferObjectRef* buffer = m_data->buffer();
    // The view may start anywhere in its buffer.
    if (m_data->byteOffset() + byteLength() > buffer->byteLength())
        return nullptr;
    return buffer->rawBuffer() + m_data->byteOffset();
}

// The smaller of the view's length and what the size calls for, so that a view shorter than the
// image never yields a count past its end.
size_t ImageData::byteLength() const
{
    size_t length = m_data ? m_data->byteLength() : 0;
    size_t wanted = size_t(m_width) * m_height * 4;
    return length < wanted ? length : wanted;
}

SerializedPlatformObjectData* ImageData::serialize(SerializingMap&)
{
    uint8_t* source = pixels();
    // The record copies the full width x height x 4 bytes, so a shorter view is passed on as null
    // instead of being read past its end.
    if (source && byteLength() < size_t(m_width) * m_height * 4)
        source = nullptr;
    return new SerializedImageData(m_width, m_height, source);
}

SerializedImageData::SerializedImageData(uint32_t width, uint32_t height, const uint8_t* pixels)
    : m_width(width)
    , m_height(height)
{
    size_t length = size_t(width) * height * 4;
    if (!pixels || !length)
        return;
    // This allocation is not zero-filled; the copy right after it fills all of it.
    m_pixels = static_cast<uint8_t*>(GC_MALLOC_ATOMIC(length));
    if (m_pixels)
        std::memcpy(m_pixels, pixels, length);
}

ScriptWrappable* SerializedImageData::createDeserializingInstance(ExecutionContext* context) const
{
    // A record of an image whose pixels could not be read arrives blank.
    try {
        // create applies its zero-side and size checks again; a refusal becomes a null result
        // here, not an exception for the receiver.
        ImageData* image = ImageData::create(context, m_width, m_height);
        if (m_pixels && image->pixels())
            std::memcpy(image->pixels(), m_pixels, size_t(m_width) * m_height * 4);
        return image;
    } catch (DOMException*) {
        return nullptr;
    }
}

} // namespace Quendril
