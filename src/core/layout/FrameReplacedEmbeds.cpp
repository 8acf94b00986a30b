/*
 * Supplies the natural sizes of canvas, inline frame and object boxes as LayoutUnits, which hold
 * 64 raw units per pixel. Canvas sizes come as numbers from the element and inline frame sizes are
 * parsed from attributes; both paths saturate at the largest raw value rather than overflow.
 */
#include "core/layout/FrameReplacedEmbeds.h"

#include "core/dom/Element.h"
#include "core/dom/HTMLCanvasElement.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

LayoutUnit clampedPixels(double pixels)
{
    // 300 pixels give raw 19200. The comparison is made in double before the cast, because
    // converting a double outside the int32_t range is undefined.
    double raw = pixels * 64.0;
    return raw >= 2147483647.0 ? LayoutUnit::fromRaw(2147483647) : LayoutUnit::fromRaw(static_cast<int32_t>(raw));
}

} // namespace

LayoutUnit inlineFrameDimension(String* text, uint32_t fallback)
{
    uint32_t value = !text || text->isEmpty() ? fallback : parseCanvasDimension(text, fallback);
    // Tested before multiplying: 33554430 * 64 is 2147483520 and still fits, while 67108864 * 64
    // would wrap to 0 in 32 bits.
    if (value > 0x1fffffe)
        return LayoutUnit::fromRaw(2147483647);
    return LayoutUnit::fromRaw(static_cast<int32_t>(value * 64));
}

IntrinsicSize FrameReplacedCanvas::intrinsicSize() const
{
    IntrinsicSize size;
    size.hasSize = true;
    size.hasRatio = true;
    Node* owner = node();
    // Used only when the owner is missing or is not a canvas element.
    uint32_t width = 300, height = 150;
    if (owner && owner->isHTMLCanvasElement()) {
        width = static_cast<HTMLCanvasElement*>(owner)->width();
        height = static_cast<HTMLCanvasElement*>(owner)->height();
    }
    size.width = clampedPixels(width);
    size.height = clampedPixels(height);
    return size;
}

IntrinsicSize FrameReplacedIFrame::intrinsicSize() const
{
    IntrinsicSize size;
    size.hasSize = true;
    Node* owner = node();
    const Element* element = owner && owner->isElement() ? static_cast<const Element*>(owner) : nullptr;
    size.width = inlineFrameDimension(element ? element->getAttribute("width") : nullptr, 300);
    size.height = inlineFrameDimension(element ? element->getAttribute("height") : nullptr, 150);
    return size;
}

IntrinsicSize FrameReplacedObject::intrinsicSize() const
{
    // The placeholder content of an object answers 300 by 300.
    IntrinsicSize size;
    size.hasSize = true;
    size.hasRatio = true;
    size.width = size.height = LayoutUnit::fromInt(300);
    return size;
}

} // namespace Quendril
