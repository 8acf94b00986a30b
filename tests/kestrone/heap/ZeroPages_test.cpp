#include "heap/ZeroPages.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using Kestrone::ZeroPages;

constexpr size_t pageBytes = 4096;

// Only resident pages whose every byte is zero are given back: a page whose
// only non-zero byte is its last one, or its first, keeps its contents, and
// a page given back reads zero and takes what is written to it next.
TEST(ZeroPages, OnlyPagesOfZerosAreGivenBack)
{
    struct Page {
        int fill; // -1: never touched
        size_t nonZeroAt; // a byte set to 1 when below pageBytes
        bool givenBack;
    };
    static const Page pages[] = {
        { 0x5a, pageBytes, false },
        { 0, pageBytes, true },
        { 0, pageBytes - 1, false },
        { 0, 0, false },
        { 0, 100, false },
        { -1, pageBytes, false },
        { 0, pageBytes, true },
    };
    constexpr size_t count = sizeof(pages) / sizeof(pages[0]);
    // Framed by untouched pages so that the mapping is not merged with a
    // neighbour of other contents.
    auto* mapped = static_cast<unsigned char*>(
        mmap(nullptr, (count + 2) * pageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mapped, MAP_FAILED);
    unsigned char* memory = mapped + pageBytes;
    for (size_t i = 0; i < count; i++) {
        if (pages[i].fill < 0)
            continue;
        memset(memory + i * pageBytes, pages[i].fill, pageBytes);
        if (pages[i].nonZeroAt < pageBytes)
            memory[i * pageBytes + pages[i].nonZeroAt] = 1;
    }
    EXPECT_GE(ZeroPages::giveBack(), 2u);
    unsigned char residency[count];
    ASSERT_EQ(mincore(memory, count * pageBytes, residency), 0);
    for (size_t i = 0; i < count; i++) {
        bool expectResident = pages[i].fill >= 0 && !pages[i].givenBack;
        EXPECT_EQ(residency[i] & 1, expectResident ? 1 : 0) << "page " << i;
        for (size_t j = 0; j < pageBytes; j++) {
            unsigned char expected = pages[i].fill < 0 ? 0 : static_cast<unsigned char>(pages[i].fill);
            if (j == pages[i].nonZeroAt)
                expected = 1;
            if (memory[i * pageBytes + j] != expected) {
                ADD_FAILURE() << "page " << i << " byte " << j;
                break;
            }
        }
    }
    memory[pageBytes + 8] = 7;
    EXPECT_EQ(memory[pageBytes + 8], 7);
    munmap(mapped, (count + 2) * pageBytes);
}

} // namespace
