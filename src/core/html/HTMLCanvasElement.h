// The canvas element: its width and height attributes as the size of its
// drawing surface (300 by 150 when absent, negative or unreadable), the one
// rendering context it hands out ("2d" or "bitmaprenderer"), and its pixels
// encoded as PNG or JPEG for data URLs and blobs.
#pragma once

#include "core/html/HTMLElement.h"

#include <cstdint>
#include <string>

namespace Quendril {

class Blob;
class CanvasRenderingContext;

class HTMLCanvasElement final : public HTMLElement {
public:
    HTMLCanvasElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLCanvasElement)

    // The attribute as a non-negative decimal integer (leading white space
    // and a "+" allowed, digits after the number ignored); 300 and 150
    // when the attribute is absent, negative or has no digits.
    uint32_t width() const;
    uint32_t height() const;
    void setWidth(uint32_t);
    void setHeight(uint32_t);

    // "2d" gives the 2D context and "bitmaprenderer" the bitmap rendering
    // context, made on the first call; the same context on later calls of
    // its kind. Null for any other text (compared exactly) and for the
    // other kind once a context exists.
    CanvasRenderingContext* getContext(String* contextId);
    CanvasRenderingContext* renderingContext() const { return m_context; }

    // "data:image/png;base64,..." for the type "image/png" or none, or
    // "data:image/jpeg;base64,..." at the quality (0 to 1; other values
    // give the encoder's default); any other type logs a warning. A canvas without a context answers the
    // PNG of a transparent image of its size; "data:," when there is no
    // image (a zero side, a bitmap rendering context, a refused surface).
    // Throws SecurityError when the context drew an image of another origin.
    String* toDataURL(String* type = nullptr, double quality = -1);
    // The same encoding as a Blob of that type: what toBlob's callback
    // receives (null where toDataURL answers "data:,").
    Blob* toBlob(String* type = nullptr, double quality = -1);

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;

private:
    // The encoded image and its MIME type; false when there is none.
    bool encode(String* type, double quality, std::string& bytes, const char*& mimeType);

    CanvasRenderingContext* m_context { nullptr };
};

// The canvas's reading of a size attribute (null: absent): the decimal
// value, saturated at 2^32 - 1, with a sign allowed; 0 without digits.
uint32_t parseCanvasDimension(String* text, uint32_t absent);

} // namespace Quendril
