#include "runtime/SeededStringHash.h"

#include "kestrone/SipHash.h"

namespace Kestrone {

namespace {

// Bytes are packed little-endian, eight per word; the last 1-7 the same way.
uint64_t hashLatin1(const LChar* bytes, size_t length)
{
    SipHasher state;
    size_t fullEnd = length & ~size_t(7);
    for (size_t i = 0; i < fullEnd; i += 8) {
        uint64_t word = 0;
        for (size_t lane = 0; lane < 8; ++lane)
            word |= uint64_t(bytes[i + lane]) << (8 * lane);
        state.absorb(word);
    }
    uint64_t last = 0;
    for (size_t i = fullEnd; i < length; ++i)
        last |= uint64_t(bytes[i]) << (8 * (i - fullEnd));
    return state.finish(last, length);
}

// 16-bit units: as bytes (exactly as hashLatin1) when every unit fits in
// one, otherwise two bytes per unit.
uint64_t hashUTF16(const char16_t* units, size_t length)
{
    char16_t all = 0;
    for (size_t i = 0; i < length; ++i)
        all |= units[i];
    constexpr size_t wideLanes = 4;
    size_t lanes = all <= 0xFF ? 8 : wideLanes;
    size_t laneBits = all <= 0xFF ? 8 : 16;
    SipHasher state;
    size_t fullEnd = length - length % lanes;
    for (size_t i = 0; i < fullEnd; i += lanes) {
        uint64_t word = 0;
        for (size_t lane = 0; lane < lanes; ++lane)
            word |= uint64_t(units[i + lane]) << (laneBits * lane);
        state.absorb(word);
    }
    uint64_t last = 0;
    for (size_t i = fullEnd; i < length; ++i)
        last |= uint64_t(units[i]) << (laneBits * (i - fullEnd));
    return state.finish(last, length * (laneBits / 8));
}

} // namespace

uint64_t seededStringHash(const StringBufferAccess& access)
{
    if (access.has8BitContent)
        return hashLatin1(access.latin1(), access.length);
    return hashUTF16(access.utf16(), access.length);
}

} // namespace Kestrone
