// The hash the parser keys short names and texts by: the tag table and the
// per-parse atom cache use it. It reads the bytes eight at a time (then
// four, and the last up to three together), multiplying after each piece,
// and mixes the result so that its low bits, which pick the slots, depend
// on every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Quendril {

// The steps of the hash, for a caller that has the pieces at hand (the
// atom cache reads a short text as two words).
struct HTMLNameHash {
    static constexpr uint64_t multiplier = 0x9E3779B97F4A7C15ull;
    uint64_t value;

    explicit HTMLNameHash(size_t length)
        : value(length * multiplier)
    {
    }
    // A piece of eight or four bytes.
    void mix(uint64_t piece)
    {
        value = (value ^ piece) * multiplier;
        value ^= value >> 29;
    }
    // The last one to three bytes.
    void mixTail(uint64_t piece) { value = (value ^ piece) * multiplier; }
    uint32_t finish() const
    {
        uint64_t hash = value ^ (value >> 32);
        hash *= 0xD6E8FEB86659FD93ull;
        hash ^= hash >> 32;
        return static_cast<uint32_t>(hash);
    }
};

inline uint32_t hashHTMLNameBytes(const char* bytes, size_t length)
{
    HTMLNameHash hash(length);
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        hash.mix(word);
    }
    if (length - i >= 4) {
        uint32_t word;
        std::memcpy(&word, bytes + i, 4);
        hash.mix(word);
        i += 4;
    }
    if (i < length) {
        uint64_t word = 0;
        for (size_t shift = 0; i < length; ++i, shift += 8)
            word |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << shift;
        hash.mixTail(word);
    }
    return hash.finish();
}

} // namespace Quendril
