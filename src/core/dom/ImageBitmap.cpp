/*
 * Holds an image buffer for scripts and parses the options for making one. A transfer takes three
 * steps: transfer packs the buffer and the origin-clean flag and closes the sender,
 * createTransferReceivingInstance makes an empty bitmap, and transferReceive fills it. The copying
 * path only logs and yields bitmaps without pixels. Size queries go through image(), so the closed
 * state is checked in one place.
 */
#include "core/dom/ImageBitmap.h"

#include "core/dom/ExecutionContext.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <cstring>

namespace Quendril {

namespace {

    struct Choice {
        const char* text;
        uint8_t value;
    };

    // The value of the exact text in the table; the field stays without a
    // match.
    template <size_t Count>
    void choose(const Choice (&choices)[Count], const String* text, uint8_t& field)
    {
        // Without a text the field keeps its value, so fresh options stay at their defaults, such
        // as Low for the resize quality.
        if (!text)
            return;
        std::string bytes = text->toUTF8String();
        for (const Choice& choice : choices) {
            if (bytes == choice.text) {
                field = choice.value;
                return;
            }
        }
    }

    void logUnsupported(const char* signature)
    {
        QUENDRIL_LOG_WARN("Unsupported Unsupported method %s", signature);
    }

} // namespace

void ImageBitmapOptions::setImageOrientation(const String* text)
{
    static const Choice choices[] = { { "none", OrientationNone }, { "flipY", FlipY } };
    choose(choices, text, imageOrientation);
}

void ImageBitmapOptions::setPremultiplyAlpha(const String* text)
{
    static const Choice choices[] = { { "none", PremultiplyNone }, { "premultiply", Premultiply },
        { "default", PremultiplyDefault } };
    choose(choices, text, premultiplyAlpha);
}

void ImageBitmapOptions::setColorSpaceConversion(const String* text)
{
    static const Choice choices[]
        = { { "none", ConversionNone }, { "default", ConversionDefault } };
    choose(choices, text, colorSpaceConversion);
}

void ImageBitmapOptions::setResizeQuality(const String* text)
{
    static const Choice choices[]
        = { { "pixelated", Pixelated }, { "low", Low }, { "medium", Medium }, { "high", High } };
    choose(choices, text, resizeQuality);
}

int32_t ImageBitmapOptions::toImageRenderingValue(const ImageBitmapOptions& options)
{
    // The enum's own numbers cannot be returned: Pixelated is 0 but maps to 2, and Low is 1 but
    // maps to 0.
    switch (options.resizeQuality) {
    case Low:
        return 0;
    case Medium:
        return 1;
    case Pixelated:
    case High:
        return 2;
    }
    // The field is a plain uint8_t, so it could hold a number outside the enum; such a value ends
    // here. setResizeQuality stores only values from its table.
    RELEASE_ASSERT_NOT_REACHED();
}

ImageBitmap::ImageBitmap(ExecutionContext* context, BufferedNativeImageDataImpl* image)
    : m_context(context)
    , m_image(image)
{
}

ScriptBindingInstance* ImageBitmap::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

uint32_t ImageBitmap::width() const
{
    // Read through image() rather than m_image, so that a closed bitmap measures 0.
    BufferedNativeImageDataImpl* pixels = image();
    return pixels ? static_cast<uint32_t>(pixels->width()) : 0;
}

uint32_t ImageBitmap::height() const
{
    BufferedNativeImageDataImpl* pixels = image();
    return pixels ? static_cast<uint32_t>(pixels->height()) : 0;
}

void ImageBitmap::close()
{
    m_closed = true;
    // The flag alone already makes image() return null; clearing the pointer also stops this
    // bitmap from holding on to the buffer. Closing twice changes nothing further.
    m_image = nullptr;
}

SerializedPlatformObjectData* ImageBitmap::serialize(SerializingMap&)
{
    logUnsupported("virtual Quendril::SerializedData* "
                   "Quendril::ImageBitmap::serialize(Quendril::SerializingMap&)");
    return new SerializedImageBitmap();
}

void ImageBitmap::deserialize(SerializedPlatformObjectData*, DeserializingMap&) const
{
    logUnsupported("virtual void Quendril::ImageBitmap::deserialize(Quendril::SerializedData*, "
                   "Quendril::DeserializingMap&) const");
}

TransferedData* ImageBitmap::transfer()
{
    // The buffer has to be taken before close(), after which image() gives null. A bitmap that was
    // already closed hands over a null image.
    auto* data = new TransferedImageBitmap(image(), m_originClean);
    close();
    return data;
}

void ImageBitmap::transferReceive(TransferedData* data)
{
    // The cast is unchecked, so data must be a record of the kind that transfer() makes.
    auto* transferred = static_cast<TransferedImageBitmap*>(data);
    m_image = transferred->m_image;
    m_originClean = transferred->m_originClean;
    // The receiver counts as open even if the sender was closed before its transfer; it then has
    // no image and still measures 0 by 0.
    m_closed = false;
    // The buffer has one owner again.
    transferred->m_image = nullptr;
}

ScriptWrappable* SerializedImageBitmap::createDeserializingInstance(ExecutionContext* context) const
{
    logUnsupported("virtual Quendril::ScriptWrappable* "
                   "Quendril::SerializedImageBitmap::createDeserializingInstance(Quendril::"
                   "ExecutionContext*) const");
    return new ImageBitmap(context, nullptr);
}

ScriptWrappable* TransferedImageBitmap::createTransferReceivingInstance(ExecutionContext* context) const
{
    // The new bitmap is empty and marked origin-clean until transferReceive runs, which sets both
    // the buffer and the sender's flag.
    return new ImageBitmap(context, nullptr);
}

} // namespace Quendril
