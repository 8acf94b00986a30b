// The hash the parser keys short names and texts by (FNV-1a over bytes):
// the tag table and the per-parse atom cache use it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quendril {

inline uint32_t hashHTMLNameBytes(const char* bytes, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
    return hash;
}

} // namespace Quendril
