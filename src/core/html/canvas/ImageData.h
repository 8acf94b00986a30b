// A block of RGBA pixels that scripts read and write: rows of width x 4
// bytes (red, green, blue, alpha, colour not premultiplied) in a
// Uint8ClampedArray of the script engine. The 2D context makes them,
// fills them from the canvas and writes them back. A posted ImageData
// carries its size and pixels to the receiving context.
#pragma once

#include "binding/ScriptWrappable.h"
#include "binding/Serializable.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {
class Uint8ClampedArrayObjectRef;
}

namespace Quendril {

class ExecutionContext;

class ImageData final : public ScriptWrappable, public Serializable {
public:
    // A zero-filled image. Throws IndexSizeError for a zero side and for a
    // size beyond the limits (checked in 64 bits before anything is
    // allocated), and when the script engine refuses the buffer.
    static ImageData* create(ExecutionContext*, uint32_t width, uint32_t height);
    // An image over the array (shared, not copied); height 0 means "from
    // the length". Throws InvalidStateError for an empty array or a length
    // that is no multiple of 4, IndexSizeError for a width of 0, a length
    // that is no multiple of 4 x width, or a height that does not match.
    static ImageData* create(ExecutionContext*, Kestrone::Uint8ClampedArrayObjectRef*, uint32_t width,
        uint32_t height = 0);

    // Widths from 2^29 and byte counts from 2^31 - 1 are refused.
    static bool sizeWithinLimits(uint64_t width, uint64_t height);

    QUENDRIL_WRAPPER_OF(ImageData)
    ScriptBindingInstance* scriptBindingInstance() override;
    bool isSerializable() const override { return true; }
    Serializable* asSerializable() override { return this; }

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    Kestrone::Uint8ClampedArrayObjectRef* data() const { return m_data; }
    // The first pixel byte of the array (its view's offset honoured); null
    // when the buffer is detached.
    uint8_t* pixels() const;
    size_t byteLength() const;
    bool isDetached() const;

    SerializedPlatformObjectData* serialize(SerializingMap&) override;
    void deserialize(SerializedPlatformObjectData*, DeserializingMap&) const override { }

private:
    ImageData(ExecutionContext*, Kestrone::Uint8ClampedArrayObjectRef*, uint32_t width, uint32_t height);

    ExecutionContext* m_context;
    Kestrone::Uint8ClampedArrayObjectRef* m_data;
    uint32_t m_width;
    uint32_t m_height;
};

// The structured-clone record of an ImageData: its size and a copy of its
// pixels.
class SerializedImageData final : public SerializedPlatformObjectData {
public:
    SerializedImageData(uint32_t width, uint32_t height, const uint8_t* pixels);
    ScriptWrappable* createDeserializingInstance(ExecutionContext*) const override;

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }

private:
    uint32_t m_width;
    uint32_t m_height;
    // Pointer-free collected memory, width x height x 4 bytes; null when
    // there was nothing to copy.
    uint8_t* m_pixels { nullptr };
};

} // namespace Quendril
