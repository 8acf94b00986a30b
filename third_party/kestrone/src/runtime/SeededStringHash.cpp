/*
 * Computes a keyed 64-bit hash of a string's contents. seededStringHash picks a loop by storage
 * width, the loop packs the characters into 64-bit words, and SipState mixes each word and then
 * the tail with the length. The key is drawn once per process, so hashes agree within a run but
 * differ between runs and must not be stored or exchanged.
 */
#include "runtime/SeededStringHash.h"

#include <sys/random.h>

#include <cstring>
#include <random>

namespace Kestrone {

namespace {

struct HashKey {
    uint64_t k0;
    uint64_t k1;
};

HashKey makeKey()
{
    HashKey key { 0, 0 };
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&key);
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked, so the loop continues from `filled`. An error
    // or a zero result leaves the key short and leads to the fallback below.
    while (filled < sizeof(key)) {
        ssize_t got = getrandom(bytes + filled, sizeof(key) - filled, 0);
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    if (filled < sizeof(key)) {
        // No kernel source: the C++ library's.
        std::random_device device;
        // Both halves are replaced, including bytes already filled. Each joins two 32-bit draws,
        // one in the upper half and one in the lower.
        key.k0 = (uint64_t(device()) << 32) ^ device();
        key.k1 = (uint64_t(device()) << 32) ^ device();
    }
    return key;
}

const HashKey& processKey()
{
    // A function-local static is initialised once even when several threads arrive together; a
    // changing key would make equal strings hash differently.
    static const HashKey key = makeKey();
    return key;
}

inline uint64_t rotateLeft(uint64_t value, int bits)
{
    // `bits` must lie in 1 to 63, since a shift by 64 is undefined; the rounds use 13 to 32.
    return (value << bits) | (value >> (64 - bits));
}

// SipHash with one compression round per word and three finishing rounds.
class SipState {
public:
    explicit SipState(const HashKey& key)
        : m_v0(key.k0 ^ 0x736f6d6570736575ull)
        , m_v1(key.k1 ^ 0x646f72616e646f6dull)
        , m_v2(key.k0 ^ 0x6c7967656e657261ull)
        , m_v3(key.k1 ^ 0x7465646279746573ull)
    {
    }
    void absorb(uint64_t word)
    {
        m_v3 ^= word;
        round();
        m_v0 ^= word;
    }
    // lastWord holds the bytes after the last full word; byteCount is the
    // length of the whole input.
    uint64_t finish(uint64_t lastWord, size_t byteCount)
    {
        // The tail fills at most seven bytes, so the top byte is free for the length modulo 256.
        // For "abc" the word is 0x0300000000636261. The length keeps a trailing zero character
        // from hashing like no character.
        absorb(lastWord | (static_cast<uint64_t>(byteCount) << 56));
        m_v2 ^= 0xff;
        round();
        round();
        round();
        return m_v0 ^ m_v1 ^ m_v2 ^ m_v3;
    }

private:
    void round()
    {
        m_v0 += m_v1;
        m_v1 = rotateLeft(m_v1, 13);
        m_v1 ^= m_v0;
        m_v0 = rotateLeft(m_v0, 32);
        m_v2 += m_v3;
        m_v3 = rotateLeft(m_v3, 16);
        m_v3 ^= m_v2;
        m_v0 += m_v3;
        m_v3 = rotateLeft(m_v3, 21);
        m_v3 ^= m_v0;
        m_v2 += m_v1;
        m_v1 = rotateLeft(m_v1, 17);
        m_v1 ^= m_v2;
        m_v2 = rotateLeft(m_v2, 32);
    }

    uint64_t m_v0;
    uint64_t m_v1;
    uint64_t m_v2;
    uint64_t m_v3;
};

// Bytes are packed little-endian, eight per word; the last 1-7 the same way.
uint64_t hashLatin1(const LChar* bytes, size_t length)
{
    SipState state(processKey());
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
    // The OR of all units exceeds 0xFF exactly when some unit does. Narrow text must take the byte
    // layout, so that the same string hashes alike in either storage.
    char16_t all = 0;
    for (size_t i = 0; i < length; ++i)
        all |= units[i];
    constexpr size_t wideLanes = 4;
    size_t lanes = all <= 0xFF ? 8 : wideLanes;
    size_t laneBits = all <= 0xFF ? 8 : 16;
    SipState state(processKey());
    // Five wide units give fullEnd 4: one full word, then one unit in the tail.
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
    // The length counts bytes: two wide units pass 4, two narrow ones 2.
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
