#include "core/util/Base64.h"

#include <cstdint>

namespace Quendril {

std::string encodeBase64(const char* bytes, size_t length)
{
    static const char alphabet[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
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

} // namespace Quendril
