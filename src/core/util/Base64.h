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

} // namespace Quendril
