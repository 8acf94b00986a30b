/*
 * Keeps a canvas element's size and rendering context, and encodes its picture as PNG or JPEG. The
 * size lives only in the width and height attributes. The first getContext call with a known id
 * creates m_context and fixes its kind for good. toDataURL and toBlob both go through encode,
 * which reads the context's surface, or makes up a transparent image when there is no context. A
 * change of either size attribute is passed on to the context and to the frame.
 */
#include "core/html/HTMLCanvasElement.h"

#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/fileapi/Blob.h"
#include "core/html/canvas/CanvasRenderingContext2D.h"
#include "core/html/canvas/ImageBitmapRenderingContext.h"
#include "core/util/Cryptographic.h"
#include "platform/canvas/CanvasSurface.h"
#include "platform/canvas/image/ImageEncoder.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Quendril {

// The absent value is returned only for null text; text without leading digits gives 0, and "12px"
// gives 12. A minus sign wraps around, so "-1" gives 4294967295.
uint32_t parseCanvasDimension(String* text, uint32_t absent)
{
    if (!text)
        return absent;
    std::string bytes = text->toUTF8String();
    size_t i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\f' || bytes[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '-' || bytes[i] == '+'))
        negative = bytes[i++] == '-';
    // Saturates at 2^33 so that the unsigned reading of a large value stays
    // large.
    int64_t value = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (bytes[i] - '0'), int64_t(1) << 33);
    // Without this clamp a value held at 2^33 would become 0 when cut to 32 bits.
    if (value > UINT32_MAX)
        value = UINT32_MAX;
    return static_cast<uint32_t>(negative ? -value : value);
}

namespace {

// A canvas size attribute: a non-negative integer, else the default (a
// negative size would ask for an enormous surface).
uint32_t canvasSize(String* text, uint32_t fallback)
{
    if (!text)
        return fallback;
    std::string bytes = text->toUTF8String();
    size_t i = bytes.find_first_not_of(" \t\n\f\r");
    if (i == std::string::npos)
        return fallback;
    if (bytes[i] == '+')
        ++i;
    // A digit must come first here, since parseCanvasDimension would read "abc" as 0 and wrap "-5"
    // to 4294967291. Text after the digits is let through, and "0" stays 0 instead of giving the
    // default.
    if (i >= bytes.size() || bytes[i] < '0' || bytes[i] > '9')
        return fallback;
    return parseCanvasDimension(text, fallback);
}

} // namespace

HTMLCanvasElement::HTMLCanvasElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
}

// The attribute is parsed at each call, so there is no stored size to keep in step.
uint32_t HTMLCanvasElement::width() const { return canvasSize(getAttribute("width"), 300); }

uint32_t HTMLCanvasElement::height() const { return canvasSize(getAttribute("height"), 150); }

// A size above 2147483647 (a negative number converted to unsigned) writes
// the default size instead.
void HTMLCanvasElement::setWidth(uint32_t value)
{
    setAttribute("width", String::fromASCII(std::to_string(value > INT32_MAX ? 300u : value)));
}

void HTMLCanvasElement::setHeight(uint32_t value)
{
    setAttribute("height", String::fromASCII(std::to_string(value > INT32_MAX ? 150u : value)));
}

CanvasRenderingContext* HTMLCanvasElement::getContext(String* contextId)
{
    if (!contextId)
        return nullptr;
    ExecutionContext* context = document() ? document()->executionContext() : nullptr;
    if (contextId->equals("2d")) {
        // The context is made once and the same object is returned from then on. If it is of the
        // other kind the answer is null, and the existing context stays untouched.
        if (!m_context) {
            m_context = new CanvasRenderingContext2D(context, this);
            m_context->setOriginClean(true);
        }
        return m_context->isCanvasRenderingContext2D() ? m_context : nullptr;
    }
    if (contextId->equals("bitmaprenderer")) {
        if (!m_context) {
            m_context = new ImageBitmapRenderingContext(context, this);
            m_context->setOriginClean(true);
        }
        return m_context->isImageBitmapRenderingContext() ? m_context : nullptr;
    }
    // An unknown id creates nothing, so a later call can still choose either kind.
    return nullptr;
}

// Fills bytes and mimeType and returns true, or returns false when the type is not supported,
// there are no pixels to read or the encoder gives nothing. The outputs may be used only after
// true, as mimeType can be left unset.
bool HTMLCanvasElement::encode(String* type, double quality, std::string& bytes, const char*& mimeType)
{
    // This test comes before the type is looked at, so a context that is not origin clean throws
    // even for an unsupported type.
    if (m_context && !m_context->originClean())
        throw new DOMException(document() ? document()->executionContext() : nullptr, DOMException::SecurityError);
    bool jpeg = type && type->equals("image/jpeg");
    if (type && !jpeg && !type->equals("image/png")) {
        QUENDRIL_LOG_WARN("Unsupported Unsupported data type %s(%s)", type->toUTF8String().c_str(),
            "Quendril::String* Quendril::HTMLCanvasElement::toDataURL(Quendril::String*, double)");
        return false;
    }
    // A null type means PNG.
    mimeType = jpeg ? "image/jpeg" : "image/png";
    std::vector<uint8_t> pixels;
    uint32_t width, height;
    if (m_context) {
        // Drawing still pending in the context has to reach the surface before its pixels are
        // read.
        m_context->flush();
        CanvasSurface* surface = m_context->surface();
        if (!surface)
            return false;
        MappedBuffer mapped = surface->mapBuffer(0, 0, surface->pixelWidth(), surface->pixelHeight());
        if (!mapped.pixels || !mapped.pixelWidth || !mapped.pixelHeight)
            return false;
        width = static_cast<uint32_t>(mapped.pixelWidth);
        height = static_cast<uint32_t>(mapped.pixelHeight);
        // The encoders read packed rows.
        size_t rowBytes = size_t(width) * 4;
        pixels.resize(rowBytes * height);
        // Rows in the mapped buffer lie stride bytes apart, which can be more than their pixels
        // take, so they are copied one by one. A row 100 pixels wide is 400 bytes here.
        for (uint32_t row = 0; row < height; ++row)
            std::memcpy(&pixels[row * rowBytes], static_cast<const uint8_t*>(mapped.pixels) + row * mapped.stride, rowBytes);
    } else {
        // Without a context the canvas is a transparent image of its size.
        width = this->width();
        height = this->height();
        // The product is taken in 64 bits: in 32 bits, 65536 by 65536 would wrap to 0 and pass the
        // limit.
        if (!width || !height || uint64_t(width) * height > CanvasSurfaceSimple::kMaxPixelCount)
            return false;
        // Four zero bytes make one transparent pixel; the default 300 by 150 takes 180000 bytes.
        pixels.assign(size_t(width) * height * 4, 0);
    }
    // A quality of 0.92 becomes 92. NaN, infinity and numbers outside 0 to 1 are passed as -1. PNG
    // takes no quality at all.
    int jpegQuality = std::isfinite(quality) && quality >= 0 && quality <= 1 ? static_cast<int>(std::lround(quality * 100)) : -1;
    std::vector<uint8_t> encoded = jpeg ? encodeJPEG(pixels.data(), width, height, PixelOrderBGRA, jpegQuality)
                                        : encodePNG(pixels.data(), width, height, PixelOrderBGRA);
    if (encoded.empty())
        return false;
    bytes.assign(encoded.begin(), encoded.end());
    return true;
}

String* HTMLCanvasElement::toDataURL(String* type, double quality)
{
    std::string bytes;
    const char* mimeType;
    // Failure gives an empty data URL, not null; the SecurityError from encode goes through to the
    // caller.
    if (!encode(type, quality, bytes, mimeType))
        return String::fromASCII("data:,");
    return String::fromASCII(std::string("data:") + mimeType + ";base64," + base64Encode(bytes));
}

Blob* HTMLCanvasElement::toBlob(String* type, double quality)
{
    std::string bytes;
    const char* mimeType;
    // Unlike toDataURL, failure is reported as null.
    if (!encode(type, quality, bytes, mimeType))
        return nullptr;
    ExecutionContext* context = document() ? document()->executionContext() : nullptr;
    return Blob::create(context, bytes.data(), bytes.size(), String::fromASCII(mimeType));
}

void HTMLCanvasElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (name.namespaceURI() || !name.localName())
        return;
    if (!name.localName()->equals("width") && !name.localName()->equals("height"))
        return;
    // The old and new values are not compared, so writing the same size again also reaches the
    // context.
    if (m_context)
        m_context->onResize();
    if (frame()) {
        // The intrinsic size follows the attributes.
        setNeedsLayout();
        // The box can keep its size when style sets it, while the picture in it has changed, so a
        // repaint is asked for as well as layout.
        setNeedsRepaint();
    }
}

} // namespace Quendril
