/*
 * Converts between raw bytes and base64 text, in both directions through a 24-bit group that holds
 * three bytes or four symbols. Encoding pads a short tail with "="; decoding stops at the first
 * character it cannot map and keeps what came before. Neither function carries state between
 * calls.
 */
#include "core/util/Base64.h"

#include <cstdint>

namespace Quendril {

std::string encodeBase64(const char* bytes, size_t length)
{
    static const char alphabet[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((length + 2) / 3 * 4);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        uint32_t group = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += alphabet[group >> 18];
        out += alphabet[(group >> 12) & 63];
        out += alphabet[(group >> 6) & 63];
        out += alphabet[group & 63];
    }
    // One or two bytes remain, and the missing low bits stay zero. A lone "M" (77) gives indexes
    // 19 and 16, so "TQ==".
    if (i < length) {
        uint32_t group = data[i] << 16;
        if (i + 1 < length)
            group |= data[i + 1] << 8;
        out += alphabet[group >> 18];
        out += alphabet[(group >> 12) & 63];
        out += i + 1 < length ? alphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string decodeBase64Prefix(const char* text, size_t length)
{
    auto value = [](unsigned char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    std::string out;
    out.reserve(length / 4 * 3 + 2);
    uint32_t group = 0;
    int symbols = 0;
    for (size_t i = 0; i < length; ++i) {
        int v = value(static_cast<unsigned char>(text[i]));
        if (v < 0)
            break;
        group = (group << 6) | static_cast<uint32_t>(v);
        if (++symbols == 4) {
            out += static_cast<char>(group >> 16);
            out += static_cast<char>((group >> 8) & 0xFF);
            out += static_cast<char>(group & 0xFF);
            group = 0;
            symbols = 0;
        }
    }
    // Two symbols carry 12 bits and three carry 18, so the spare 4 or 2 low bits are dropped: "TQ"
    // leaves 1232 in the group, and 1232 >> 4 is 77, "M".
    if (symbols == 2) {
        out += static_cast<char>(group >> 4);
    } else if (symbols == 3) {
        out += static_cast<char>(group >> 10);
        out += static_cast<char>((group >> 2) & 0xFF);
    }
    return out;
}

} // namespace Quendril
