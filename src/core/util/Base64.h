// Standard base64 (A-Z, a-z, 0-9, "+", "/", "=" padding, no line breaks).
#pragma once

#include <cstddef>
#include <string>

namespace Quendril {

std::string encodeBase64(const char* bytes, size_t length);
inline std::string encodeBase64(const std::string& bytes)
{
    return encodeBase64(bytes.data(), bytes.size());
}

// Decodes up to the first byte that is "=" or outside the alphabet: every
// four symbols give three bytes, a final two or three give one or two, a
// final single symbol gives nothing.
std::string decodeBase64Prefix(const char* text, size_t length);

} // namespace Quendril
