/*
 * Trims and lowercases a colour text, has the CSS colour parser read it, and turns the resulting
 * pair into a Color. The caller's color is written only on success.
 */
#include "core/html/canvas/CanvasColor.h"

#include "core/css/values/CSSColorParser.h"
#include "core/css/values/NamedColors.h"
#include "platform/text/String.h"

namespace Quendril {

bool parseCanvasColor(const String* text, Color& color)
{
    if (!text)
        return false;
    std::string word = text->toUTF8String();
    // The value tokenizer hands the grammar trimmed words.
    size_t first = word.find_first_not_of(" \t\n\r\f");
    if (first == std::string::npos)
        return false;
    // For two spaces, "Red" and one space, first is 2 and the last kept index 4, so 4 - 2 + 1 = 3
    // characters remain.
    word = word.substr(first, word.find_last_not_of(" \t\n\r\f") - first + 1);
    // Colour keywords and functions are ASCII case-insensitive.
    for (char& c : word) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    CSSStyleValuePair pair;
    if (!updateValueColor(pair, word))
        return false;
    if (pair.valueKind == CSSStyleValuePair::kColor) {
        color = Color::fromPayload(pair.value);
        return true;
    }
    // Relies on the order of the named colours: values from kNamedColorCurrentColor on are
    // refused.
    if (pair.valueKind == CSSStyleValuePair::kNamedColor && pair.keywordValue() < kNamedColorCurrentColor) {
        color = namedColorToColor(pair.keywordValue());
        return true;
    }
    return false;
}

String* serializeCanvasColor(const Color& color)
{
    return color.alpha == 255 ? color.toHexString() : color.toString();
}

} // namespace Quendril
