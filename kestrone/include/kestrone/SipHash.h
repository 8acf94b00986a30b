// SipHash-1-3 under a key drawn at random once per process: the keyed hash
// that hash tables use where a page or script chooses the keys, so that it
// cannot make them collide. Callers pack their input into little-endian
// 64-bit words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kestrone {

struct SipHashKey {
    uint64_t k0;
    uint64_t k1;
};

// A fresh key from the kernel's random source.
SipHashKey makeSipHashKey();

// The process's key, made on first use.
inline const SipHashKey& processSipHashKey()
{
    static const SipHashKey key = makeSipHashKey();
    return key;
}

// SipHash with one compression round per word and three finishing rounds.
class SipHasher {
public:
    explicit SipHasher(const SipHashKey& key = processSipHashKey())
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
        absorb(lastWord | (static_cast<uint64_t>(byteCount) << 56));
        m_v2 ^= 0xff;
        round();
        round();
        round();
        return m_v0 ^ m_v1 ^ m_v2 ^ m_v3;
    }

private:
    static uint64_t rotateLeft(uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }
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

} // namespace Kestrone
