#include "heap/LargePages.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>

namespace {

using Kestrone::LargePages;

TEST(LargePages, WholePagesInABlock)
{
    constexpr uintptr_t page = LargePages::pageSize;
    struct Case {
        uintptr_t start;
        size_t bytes;
        uintptr_t begin;
        uintptr_t end;
    };
    static const Case cases[] = {
        { 4 * page, 3 * page, 4 * page, 7 * page },
        // The partial pages at both ends stay small.
        { 4 * page + 4096, 3 * page, 5 * page, 7 * page },
        { 4 * page + 24, 2 * page + 4096, 5 * page, 6 * page },
        // Two pages' worth that holds no whole page, and blocks below a page.
        { 4 * page + 8, page, 5 * page, 5 * page },
        { 4 * page + 8, page - 16, 5 * page, 5 * page },
        { 4 * page, page - 4096, 4 * page, 4 * page },
    };
    for (const Case& c : cases) {
        LargePages::Range range = LargePages::wholePagesIn(reinterpret_cast<const void*>(c.start), c.bytes);
        EXPECT_EQ(range.begin, c.begin) << c.start << " " << c.bytes;
        EXPECT_EQ(range.end, c.end) << c.start << " " << c.bytes;
    }
}

// The advice gives back memory: only the block's own whole pages, which read
// zero again afterwards and keep what is then written to them.
TEST(LargePages, AdviceKeepsTheBlockZeroAndItsNeighboursIntact)
{
    size_t mapped = 10 * LargePages::pageSize;
    void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(memory);
    memset(bytes, 0xab, mapped);
    size_t offset = LargePages::pageSize + 24;
    size_t length = 6 * LargePages::pageSize + 40;
    unsigned char* block = bytes + offset;
    memset(block, 0, length);

    LargePages::adviseFreshBlock(block, length);

    size_t wrong = 0;
    for (size_t at = 0; at < mapped; at++)
        wrong += bytes[at] != (at >= offset && at < offset + length ? 0 : 0xab);
    EXPECT_EQ(wrong, 0u);
    for (size_t at = 0; at < length; at += 4093)
        block[at] = static_cast<unsigned char>(at % 251 + 1);
    for (size_t at = 0; at < length; at += 4093)
        wrong += block[at] != at % 251 + 1;
    EXPECT_EQ(wrong, 0u);
    munmap(memory, mapped);
}

} // namespace
