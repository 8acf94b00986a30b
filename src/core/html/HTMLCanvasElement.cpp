#include "core/html/HTMLCanvasElement.h"

#include "platform/text/String.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace Quendril {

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
    if (value > UINT32_MAX)
        value = UINT32_MAX;
    return static_cast<uint32_t>(negative ? -value : value);
}

HTMLCanvasElement::HTMLCanvasElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
}

uint32_t HTMLCanvasElement::width() const { return parseCanvasDimension(getAttribute("width"), 300); }

uint32_t HTMLCanvasElement::height() const { return parseCanvasDimension(getAttribute("height"), 150); }

void HTMLCanvasElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (name.namespaceURI() || !name.localName())
        return;
    if ((name.localName()->equals("width") || name.localName()->equals("height")) && frame())
        setNeedsRepaint();
}

} // namespace Quendril
