/*
 * Maps bytes to UTF-16 units and code points back to bytes through a 128-entry table for bytes
 * from 0x80 up, or by offset arithmetic for the user-defined encoding.
 */
#include "platform/text/SingleByteCodec.h"

#include "platform/text/TextEncodingLabels.h"

namespace Quendril {

bool decodeSingleByte(const TextEncoding* encoding, const uint8_t* bytes, size_t count, std::u16string& out, bool fatal)
{
    bool userDefined = isUserDefinedEncoding(encoding);
    out.reserve(out.size() + count);
    for (size_t i = 0; i < count; ++i) {
        uint8_t byte = bytes[i];
        if (byte < 0x80) {
            out += static_cast<char16_t>(byte);
            continue;
        }
        // Byte 0x80 gives U+F780 and 0xFF gives U+F7FF; a zero table entry marks a byte with no
        // character.
        char16_t codePoint = userDefined ? static_cast<char16_t>(0xF780 + byte - 0x80) : encoding->highBytes[byte - 0x80];
        if (!codePoint) {
            if (fatal)
                return false;
            codePoint = 0xFFFD;
        }
        out += codePoint;
    }
    return true;
}

int encodeSingleByte(const TextEncoding* encoding, char32_t codePoint)
{
    if (codePoint < 0x80)
        return static_cast<int>(codePoint);
    if (isUserDefinedEncoding(encoding))
        return codePoint >= 0xF780 && codePoint <= 0xF7FF ? static_cast<int>(codePoint - 0xF780 + 0x80) : -1;
    if (!encoding->highBytes || codePoint > 0xFFFF)
        return -1;
    // A zero entry cannot match here, since code points below 0x80 have already returned.
    for (int index = 0; index < 128; ++index) {
        if (encoding->highBytes[index] == codePoint)
            return 0x80 + index;
    }
    return -1;
}

} // namespace Quendril
