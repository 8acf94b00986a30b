// A decoded image buffer that scripts draw with (canvas drawImage, the
// bitmap rendering context), made by createImageBitmap. A closed bitmap
// has dropped its buffer and measures 0 by 0. A bitmap in a transfer list
// moves: the receiving side gets its buffer and the sender is closed. A
// bitmap copied (posted without being transferred) arrives without a
// buffer, which also measures 0 by 0 and draws nothing.
#pragma once

#include "binding/ScriptWrappable.h"
#include "binding/Serializable.h"

#include <cstdint>

namespace Quendril {

class BufferedNativeImageDataImpl;
class ExecutionContext;
class String;

// The createImageBitmap options, from their script strings.
struct ImageBitmapOptions {
    enum ImageOrientation : uint8_t { OrientationNone = 0, FlipY = 1 };
    enum PremultiplyAlpha : uint8_t {
        PremultiplyNone = 0,
        Premultiply = 1,
        PremultiplyDefault = 2
    };
    enum ColorSpaceConversion : uint8_t { ConversionNone = 0, ConversionDefault = 1 };
    enum ResizeQuality : uint8_t { Pixelated = 0, Low = 1, Medium = 2, High = 3 };

    uint8_t imageOrientation { OrientationNone };
    uint8_t premultiplyAlpha { PremultiplyDefault };
    uint8_t colorSpaceConversion { ConversionDefault };
    uint32_t resizeWidth { 0 };
    bool hasResizeWidth { false };
    uint32_t resizeHeight { 0 };
    bool hasResizeHeight { false };
    uint8_t resizeQuality { Low };

    // Each takes the exact, case-sensitive script string; any other text
    // leaves the field as it was.
    void setImageOrientation(const String*);
    void setPremultiplyAlpha(const String*);
    void setColorSpaceConversion(const String*);
    void setResizeQuality(const String*);

    // The image rendering value of the canvas that scales the bitmap: low
    // 0, medium 1, pixelated and high 2.
    static int32_t toImageRenderingValue(const ImageBitmapOptions&);
};

class ImageBitmap final : public ScriptWrappable, public Serializable, public Transferable {
public:
    // image: null for a bitmap that has no pixels.
    ImageBitmap(ExecutionContext*, BufferedNativeImageDataImpl* image);

    QUENDRIL_WRAPPER_OF(ImageBitmap)
    ScriptBindingInstance* scriptBindingInstance() override;
    bool isSerializable() const override { return true; }
    bool isTransferable() const override { return true; }
    Serializable* asSerializable() override { return this; }
    Transferable* asTransferable() override { return this; }

    // 0 when closed or without an image.
    uint32_t width() const;
    uint32_t height() const;
    bool isClosed() const { return m_closed; }
    // Drops the image; the bitmap measures 0 by 0 from now on.
    void close();
    // What drawing reads: null when closed or without an image.
    BufferedNativeImageDataImpl* image() const { return m_closed ? nullptr : m_image; }
    // False for a bitmap made from pixels of another origin: a canvas it is
    // drawn into is no longer origin-clean.
    bool originClean() const { return m_originClean; }
    void setOriginClean(bool clean) { m_originClean = clean; }

    // Copying is not supported: each logs a warning; the record is empty
    // and carries no pixels.
    SerializedPlatformObjectData* serialize(SerializingMap&) override;
    void deserialize(SerializedPlatformObjectData*, DeserializingMap&) const override;
    // Hands the buffer and the origin-clean flag over and closes this
    // bitmap.
    TransferedData* transfer() override;
    // Takes over what transfer handed over.
    void transferReceive(TransferedData*) override;

private:
    bool m_closed { false };
    bool m_originClean { true };
    ExecutionContext* m_context;
    BufferedNativeImageDataImpl* m_image;
};

class SerializedImageBitmap final : public SerializedPlatformObjectData {
public:
    // A new bitmap without an image (logs the warning).
    ScriptWrappable* createDeserializingInstance(ExecutionContext*) const override;
};

class TransferedImageBitmap final : public TransferedPlatformObjectData {
public:
    TransferedImageBitmap(BufferedNativeImageDataImpl* image, bool originClean)
        : m_image(image)
        , m_originClean(originClean)
    {
    }
    // A new bitmap without an image, which transferReceive then fills.
    ScriptWrappable* createTransferReceivingInstance(ExecutionContext*) const override;

private:
    BufferedNativeImageDataImpl* m_image;
    bool m_originClean;

    friend class ImageBitmap;
};

} // namespace Quendril
