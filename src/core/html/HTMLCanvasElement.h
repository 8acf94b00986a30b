// The canvas element: its width and height attributes as the size of its
// drawing surface (300 by 150 when absent). Drawing contexts come later.
#pragma once

#include "core/html/HTMLElement.h"

#include <cstdint>

namespace Quendril {

class HTMLCanvasElement final : public HTMLElement {
public:
    HTMLCanvasElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLCanvasElement)

    // The attribute as a decimal integer (leading white space and a sign
    // allowed, 0 without digits), taken as unsigned; 300 and 150 when the
    // attribute is absent.
    uint32_t width() const;
    uint32_t height() const;

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
};

// The canvas's reading of a size attribute (null: absent).
uint32_t parseCanvasDimension(String* text, uint32_t absent);

} // namespace Quendril
