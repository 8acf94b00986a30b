#include "heap/LargePages.h"

#include <cstdint>
#include <cstring>
#include <gc.h>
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

// Zeroing gives back memory: only the block's own whole pages, which read
// zero afterwards and keep what is then written to them; the partial pages at
// its ends are written.
TEST(LargePages, ZeroingClearsTheBlockAndLeavesItsNeighbours)
{
    size_t mapped = 10 * LargePages::pageSize;
    void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(memory);
    struct Case {
        size_t offset;
        size_t length;
    };
    static const Case cases[] = {
        { LargePages::pageSize + 24, 6 * LargePages::pageSize + 40 },
        { 2 * LargePages::pageSize, 3 * LargePages::pageSize },
        { 4096 + 8, LargePages::pageSize }, // no whole page: all written
    };
    for (const Case& c : cases) {
        memset(bytes, 0xab, mapped);
        unsigned char* block = bytes + c.offset;
        LargePages::zero(block, c.length);
        size_t wrong = 0;
        for (size_t at = 0; at < mapped; at++)
            wrong += bytes[at] != (at >= c.offset && at < c.offset + c.length ? 0 : 0xab);
        EXPECT_EQ(wrong, 0u) << c.offset;
        for (size_t at = 0; at < c.length; at += 4093)
            block[at] = static_cast<unsigned char>(at % 251 + 1);
        for (size_t at = 0; at < c.length; at += 4093)
            wrong += block[at] != at % 251 + 1;
        EXPECT_EQ(wrong, 0u) << c.offset;
    }
    munmap(memory, mapped);
}

// A block handed out again after it was freed full of data reads zero.
TEST(LargePages, ReusedBlocksComeBackZero)
{
    GC_INIT();
    for (size_t bytes : { size_t(4096), 5 * LargePages::pageSize + 24 }) {
        for (int round = 0; round < 3; round++) {
            auto* block = static_cast<unsigned char*>(LargePages::allocateScanned(bytes));
            ASSERT_NE(block, nullptr);
            size_t nonZero = 0;
            for (size_t at = 0; at < bytes; at++)
                nonZero += block[at] != 0;
            EXPECT_EQ(nonZero, 0u) << bytes << " " << round;
            memset(block, 0xff, bytes);
            GC_FREE(block);
        }
    }
}

} // namespace
