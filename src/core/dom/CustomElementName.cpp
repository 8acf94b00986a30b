/*
 * Decides whether a string may name a custom element, by its shape first and then against a short
 * list of reserved words.
 */
#include "core/dom/CustomElementName.h"

#include "platform/text/String.h"

namespace Quendril {

namespace {

bool isNameCharacter(char32_t c)
{
    if (c == '-' || c == '.' || c == '_' || (c >= '0' && c <= '9') || c == 0xb7 || (c >= 'a' && c <= 'z'))
        return true;
    // Inclusive bounds in rising order; a character in a gap, such as 0xd7 or 0xf7, is refused,
    // and so are "A" to "Z", which no test here admits.
    static constexpr char32_t ranges[][2] = {
        { 0xc0, 0xd6 },
        { 0xd8, 0xf6 },
        { 0xf8, 0x37d },
        { 0x37f, 0x1fff },
        { 0x200c, 0x200d },
        { 0x203f, 0x2040 },
        { 0x2070, 0x218f },
        { 0x2c00, 0x2fef },
        { 0x3001, 0xd7ff },
        { 0xf900, 0xfdcf },
        { 0xfdf0, 0xfffd },
        { 0x10000, 0xeffff },
    };
    for (const auto& range : ranges) {
        if (c >= range[0] && c <= range[1])
            return true;
    }
    return false;
}

} // namespace

bool isValidCustomElementName(const String* name)
{
    if (!name || name->length() < 2)
        return false;
    char32_t first = name->charAt(0);
    if (first < 'a' || first > 'z')
        return false;
    bool hyphen = false;
    for (size_t i = 0; i < name->length(); ++i) {
        char32_t c = name->charAt(i);
        if (!isNameCharacter(c))
            return false;
        hyphen |= c == '-';
    }
    if (!hyphen)
        return false;
    static const char* const reserved[] = { "annotation-xml", "color-profile", "font-face", "font-face-src",
        "font-face-uri", "font-face-format", "font-face-name", "missing-glyph" };
    // These words pass every test above, so they need this lookup; an exact compare is enough
    // because no capital letter gets this far.
    for (const char* word : reserved) {
        if (name->equals(word))
            return false;
    }
    return true;
}

} // namespace Quendril
