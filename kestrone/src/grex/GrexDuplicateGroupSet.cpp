/*
 * Stores members as bits, switching from the single inline word to a heap block once a member does
 * not fit. Operations first test the inline flag and then work on one of the two layouts. Growth
 * and copying fill a new block completely before releasing the old one, so a failed allocation
 * leaves the set usable.
 */
#include "grex/GrexDuplicateGroupSet.h"

#include <cstdlib>
#include <cstring>

namespace RUZ {
namespace Grex {

namespace {

// The shift keeps the top bit clear, which marks a block; shifting back restores the address
// because a block is aligned and bit 0 is zero: 0x1000 becomes 0x800.
uint64_t wordOfBlock(uint64_t* block)
{
    return reinterpret_cast<uintptr_t>(block) >> 1;
}

} // namespace

bool DuplicateGroupSet::add(uint32_t member)
{
    if (m_word & inlineBit) {
        if (member < 63) {
            m_word |= uint64_t(1) << member;
            return true;
        }
    } else {
        uint64_t* block = const_cast<uint64_t*>(blockOf(m_word));
        if (member < block[0]) {
            block[1 + member / 64] |= uint64_t(1) << (member % 64);
            return true;
        }
    }
    // Move to a block of member + 1 bits, rounded up to a multiple of 64.
    uint64_t bitCount = (uint64_t(member) + 64) / 64 * 64;
    // For member 100 the count is 164 / 64 * 64 = 128 bits, and one extra word holds that count.
    uint64_t* block = static_cast<uint64_t*>(calloc(1 + bitCount / 64, sizeof(uint64_t)));
    if (!block)
        return false;
    block[0] = bitCount;
    forEach([block](uint32_t old) { block[1 + old / 64] |= uint64_t(1) << (old % 64); });
    block[1 + member / 64] |= uint64_t(1) << (member % 64);
    release();
    m_word = wordOfBlock(block);
    return true;
}

bool DuplicateGroupSet::copyFrom(const DuplicateGroupSet& other)
{
    // Without this test an inline set copied to itself would be emptied by release before its word
    // is read.
    if (&other == this)
        return true;
    if (other.m_word & inlineBit) {
        release();
        m_word = other.m_word;
        return true;
    }
    size_t bytes = other.blockBytes();
    uint64_t* block = static_cast<uint64_t*>(malloc(bytes));
    if (!block)
        return false;
    memcpy(block, blockOf(other.m_word), bytes);
    release();
    m_word = wordOfBlock(block);
    return true;
}

void DuplicateGroupSet::freeBlock()
{
    free(const_cast<uint64_t*>(blockOf(m_word)));
}

bool DuplicateGroupSet::contains(uint32_t member) const
{
    if (m_word & inlineBit)
        return member < 63 && (m_word >> member & 1);
    const uint64_t* block = blockOf(m_word);
    return member < block[0] && (block[1 + member / 64] >> (member % 64) & 1);
}

uint32_t DuplicateGroupSet::countIn(uint64_t word)
{
    if (word & inlineBit)
        return uint32_t(__builtin_popcountll(word & ~inlineBit));
    const uint64_t* block = blockOf(word);
    uint32_t count = 0;
    for (uint64_t i = 0; i < block[0] / 64; i++)
        count += uint32_t(__builtin_popcountll(block[1 + i]));
    return count;
}

size_t DuplicateGroupSet::blockBytesOfBlock() const
{
    return size_t(1 + blockOf(m_word)[0] / 64) * sizeof(uint64_t);
}

uint64_t DuplicateGroupSet::placeBlockCopy(void* memory) const
{
    memcpy(memory, blockOf(m_word), blockBytes());
    return wordOfBlock(static_cast<uint64_t*>(memory));
}

} // namespace Grex
} // namespace RUZ
