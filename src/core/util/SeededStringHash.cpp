#include "core/util/SeededStringHash.h"

#include "kestrone/SipHash.h"

#include <cstring>

namespace Quendril {

namespace {

using Kestrone::SipHasher;

inline uint64_t loadLittleEndian64(const LChar* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

inline uint64_t loadLittleEndian32(const LChar* bytes)
{
    uint32_t word;
    std::memcpy(&word, bytes, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap32(word);
#endif
    return word;
}

// 8-bit storage: eight bytes per word, read as a little-endian number; the
// last 1-7 bytes likewise, fetched with overlapping reads that stay inside
// the text.
uint64_t hashBytes(const LChar* bytes, size_t length)
{
    SipHasher state;
    size_t fullEnd = length & ~size_t(7);
    for (size_t i = 0; i < fullEnd; i += 8)
        state.absorb(loadLittleEndian64(bytes + i));
    size_t rest = length - fullEnd;
    const LChar* tail = bytes + fullEnd;
    uint64_t last = 0;
    if (rest >= 4)
        last = loadLittleEndian32(tail) | (loadLittleEndian32(tail + rest - 4) << (8 * (rest - 4)));
    else if (rest)
        last = tail[0] | (uint64_t(tail[rest / 2]) << (8 * (rest / 2))) | (uint64_t(tail[rest - 1]) << (8 * (rest - 1)));
    return state.finish(last, length);
}

// Four 16-bit units as four bytes (low byte of each); bits above 0xFF are
// collected in overflow.
inline uint64_t narrowFour(const char16_t* units, uint64_t& overflow)
{
    uint64_t wide = uint64_t(units[0]) | (uint64_t(units[1]) << 16) | (uint64_t(units[2]) << 32) | (uint64_t(units[3]) << 48);
    overflow |= wide;
    return (wide & 0xFF) | ((wide >> 8) & 0xFF00) | ((wide >> 16) & 0xFF0000) | ((wide >> 24) & 0xFF000000);
}

inline uint64_t narrowTwo(const char16_t* units, uint64_t& overflow)
{
    overflow |= uint64_t(units[0]) | uint64_t(units[1]);
    return (units[0] & 0xFF) | ((units[1] & 0xFF) << 8);
}

// 16-bit storage whose units all fit in a byte, hashed as hashBytes would
// hash those bytes (the common case, so done four units at a time). False
// when some unit is above 0xFF.
bool hashNarrowedUnits(const char16_t* units, size_t length, uint64_t& result)
{
    SipHasher state;
    uint64_t overflow = 0;
    size_t fullEnd = length & ~size_t(7);
    for (size_t i = 0; i < fullEnd; i += 8)
        state.absorb(narrowFour(units + i, overflow) | (narrowFour(units + i + 4, overflow) << 32));
    size_t rest = length - fullEnd;
    const char16_t* tail = units + fullEnd;
    uint64_t last = 0;
    if (rest >= 4)
        last = narrowFour(tail, overflow) | (narrowFour(tail + rest - 4, overflow) << (8 * (rest - 4)));
    else if (rest >= 2)
        last = narrowTwo(tail, overflow) | (narrowTwo(tail + rest - 2, overflow) << (8 * (rest - 2)));
    else if (rest) {
        overflow |= tail[0];
        last = tail[0] & 0xFF;
    }
    if (overflow & 0xFF00FF00FF00FF00ull)
        return false;
    result = state.finish(last, length);
    return true;
}

// Wider storage: each unit becomes one lane of LaneBytes bytes, packed the
// way hashBytes reads 8-bit storage, so equal content hashes alike. False
// (and no result) when some unit does not fit in a lane.
template<size_t LaneBytes, typename Unit>
bool hashLanes(const Unit* units, size_t length, uint64_t& result)
{
    constexpr size_t lanesPerWord = 8 / LaneBytes;
    SipHasher state;
    uint32_t all = 0;
    size_t fullEnd = length - length % lanesPerWord;
    for (size_t i = 0; i < fullEnd; i += lanesPerWord) {
        uint64_t word = 0;
        for (size_t lane = 0; lane < lanesPerWord; ++lane) {
            all |= units[i + lane];
            word |= static_cast<uint64_t>(units[i + lane]) << (8 * LaneBytes * lane);
        }
        state.absorb(word);
    }
    uint64_t last = 0;
    for (size_t i = fullEnd; i < length; ++i) {
        all |= units[i];
        last |= static_cast<uint64_t>(units[i]) << (8 * LaneBytes * (i - fullEnd));
    }
    if constexpr (LaneBytes < 4) {
        if (all >> (8 * LaneBytes))
            return false;
    }
    result = state.finish(last, length * LaneBytes);
    return true;
}

} // namespace

uint64_t seededStringHash(const LChar* units, size_t length)
{
    return hashBytes(units, length);
}

uint64_t seededStringHash(const char16_t* units, size_t length)
{
    // Most texts fit in bytes: try that first, widen only when a unit does not fit.
    uint64_t result;
    if (!hashNarrowedUnits(units, length, result))
        hashLanes<2>(units, length, result);
    return result;
}

uint64_t seededStringHash(const char32_t* units, size_t length)
{
    uint64_t result;
    if (!hashLanes<1>(units, length, result) && !hashLanes<2>(units, length, result))
        hashLanes<4>(units, length, result);
    return result;
}

uint64_t seededStringHash(const StringBufferAccessData& data)
{
    switch (data.charKind) {
    case CharKind8:
        return seededStringHash(data.bytes(), data.length);
    case CharKind16:
        return seededStringHash(data.units16(), data.length);
    default:
        return seededStringHash(data.units32(), data.length);
    }
}

} // namespace Quendril
