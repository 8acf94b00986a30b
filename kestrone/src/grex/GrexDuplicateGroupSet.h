// A set of small non-negative integers in one 64-bit word: the 1-based
// indices of the duplicated group names whose slots an iteration of a
// repeated group saves. With the top bit set the set is inline (members 0 to
// 62 in bits 0 to 62); otherwise the word is the address of a block, shifted
// right by one, that holds the bit count (a multiple of 64) and then the bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace RUZ {
namespace Grex {

class DuplicateGroupSet {
public:
    static constexpr uint64_t inlineBit = uint64_t(1) << 63;

    DuplicateGroupSet() = default;
    ~DuplicateGroupSet() { release(); }
    DuplicateGroupSet(const DuplicateGroupSet&) = delete;
    DuplicateGroupSet& operator=(const DuplicateGroupSet&) = delete;

    // False when a block cannot be allocated (the set is unchanged).
    bool add(uint32_t member);
    // Makes this set a copy of `other`; false when a block cannot be
    // allocated.
    bool copyFrom(const DuplicateGroupSet& other);
    // Frees a block; the set becomes empty.
    // Inline, as are count, blockBytes and placeCopy for an inline set: a
    // repeated group's every iteration makes and copies a set, most often
    // the empty one of a pattern without duplicated names.
    void release()
    {
        if (!(m_word & inlineBit))
            freeBlock();
        m_word = inlineBit;
    }

    uint32_t count() const { return m_word == inlineBit ? 0 : countIn(m_word); }
    bool contains(uint32_t member) const;
    template<typename Visitor>
    void forEach(Visitor visit) const { forEachIn(m_word, visit); }

    // The bytes a copy of the set needs outside its word (0 when inline),
    // and such a copy placed at `memory` (8-byte aligned): the word of a set
    // whose block lives there and is never freed.
    size_t blockBytes() const { return (m_word & inlineBit) ? 0 : blockBytesOfBlock(); }
    uint64_t placeCopy(void* memory) const { return (m_word & inlineBit) ? m_word : placeBlockCopy(memory); }

    uint64_t word() const { return m_word; }
    static uint32_t countIn(uint64_t word);
    template<typename Visitor>
    static void forEachIn(uint64_t word, Visitor visit)
    {
        if (word & inlineBit) {
            for (uint64_t bits = word & ~inlineBit; bits; bits &= bits - 1)
                visit(uint32_t(__builtin_ctzll(bits)));
            return;
        }
        const uint64_t* block = blockOf(word);
        uint64_t wordCount = block[0] / 64;
        for (uint64_t i = 0; i < wordCount; i++) {
            for (uint64_t bits = block[1 + i]; bits; bits &= bits - 1)
                visit(uint32_t(i * 64 + uint64_t(__builtin_ctzll(bits))));
        }
    }

private:
    void freeBlock();
    size_t blockBytesOfBlock() const;
    uint64_t placeBlockCopy(void* memory) const;
    static const uint64_t* blockOf(uint64_t word) { return reinterpret_cast<const uint64_t*>(word << 1); }

    uint64_t m_word = inlineBit;
};

} // namespace Grex
} // namespace RUZ
