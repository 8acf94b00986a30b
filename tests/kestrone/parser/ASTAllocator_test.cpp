#include "parser/ASTAllocator.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using Kestrone::ASTAllocator;

namespace {

uintptr_t address(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

// Fills the current chunk up to its last byte.
void fillCurrentChunk(ASTAllocator& arena)
{
    size_t remaining = arena.remainingInCurrentChunk();
    if (remaining)
        memset(arena.allocate(remaining), 0xab, remaining);
}

// Whether any whole page inside [start, start + size) is resident (none is
// once the range is unmapped).
bool anyInnerPageResident(const void* start, size_t size)
{
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    uintptr_t first = (address(start) + page - 1) & ~(page - 1);
    uintptr_t end = (address(start) + size) & ~(page - 1);
    if (end <= first)
        return false;
    std::vector<unsigned char> residency((end - first) / page);
    if (mincore(reinterpret_cast<void*>(first), end - first, residency.data())) {
        EXPECT_EQ(errno, ENOMEM) << strerror(errno);
        return false;
    }
    for (unsigned char pageState : residency) {
        if (pageState & 1)
            return true;
    }
    return false;
}

} // namespace

TEST(ASTAllocatorTest, RoundsRequestsToEightBytesAndBumps)
{
    ASTAllocator arena;
    const void* start = arena.currentChunkStart();
    struct {
        size_t request;
        size_t consumed;
    } cases[] = { { 1, 8 }, { 8, 8 }, { 9, 16 }, { 0, 0 }, { 24, 24 } };
    uintptr_t expected = address(start);
    for (const auto& c : cases) {
        void* block = arena.allocate(c.request);
        EXPECT_EQ(address(block), expected) << c.request;
        EXPECT_EQ(address(block) % 8, 0u);
        expected += c.consumed;
    }
    EXPECT_EQ(arena.remainingInCurrentChunk(), 4096 - (expected - address(start)));
}

TEST(ASTAllocatorTest, SmallParseStaysInFirstChunk)
{
    ASTAllocator arena;
    const void* start = arena.currentChunkStart();
    for (int i = 0; i < 100; i++)
        arena.allocate(40);
    EXPECT_EQ(arena.retiredChunkCount(), 0u);
    EXPECT_EQ(arena.currentChunkStart(), start);
    // A request of exactly the remaining bytes fits without growing.
    arena.allocate(arena.remainingInCurrentChunk());
    EXPECT_EQ(arena.retiredChunkCount(), 0u);
    EXPECT_EQ(arena.remainingInCurrentChunk(), 0u);

    arena.reset();
    EXPECT_EQ(arena.currentChunkStart(), start);
    EXPECT_EQ(arena.allocate(8), start);
}

TEST(ASTAllocatorTest, ChunksGrowGeometricallyThenStayFixed)
{
    ASTAllocator arena;
    const size_t expectedSizes[] = { 4096, 16384, 131072, 131072, 131072 };
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(arena.retiredChunkCount(), i);
        EXPECT_EQ(arena.currentChunkSize(), expectedSizes[i]);
        fillCurrentChunk(arena);
        if (i < 4) {
            // The next request does not fit: it comes from the start of a new chunk.
            void* block = arena.allocate(16);
            EXPECT_EQ(block, arena.currentChunkStart());
        }
    }
}

TEST(ASTAllocatorTest, ResetAfterFiveChunksKeepsOnlyTheFirst)
{
    ASTAllocator arena;
    const void* first = arena.currentChunkStart();
    for (int i = 0; i < 4; i++) {
        fillCurrentChunk(arena);
        arena.allocate(8);
    }
    ASSERT_EQ(arena.retiredChunkCount(), 4u);

    arena.reset();
    EXPECT_EQ(arena.retiredChunkCount(), 0u);
    EXPECT_EQ(arena.currentChunkSize(), 4096u);
    EXPECT_EQ(arena.currentChunkStart(), first);
    EXPECT_EQ(arena.remainingInCurrentChunk(), 4096u);
    EXPECT_EQ(arena.allocate(1), first);
}

TEST(ASTAllocatorTest, OversizedRequestGetsABlockOfItsOwn)
{
    ASTAllocator arena;
    void* small = arena.allocate(16);
    // Larger than the 16 KiB chunk that growth would start next.
    const size_t big = 20000;
    uint8_t* block = static_cast<uint8_t*>(arena.allocate(big));
    memset(block, 0x5a, big); // Must be writable to its end without touching the chunk.
    EXPECT_EQ(arena.oversizedBlockCount(), 1u);
    EXPECT_EQ(arena.retiredChunkCount(), 0u);
    // Bumping continues in the current chunk.
    EXPECT_EQ(address(arena.allocate(8)), address(small) + 16);

    // Larger than the steady chunk size, once the chunks have grown.
    for (int i = 0; i < 3; i++) {
        fillCurrentChunk(arena);
        arena.allocate(8);
    }
    block = static_cast<uint8_t*>(arena.allocate(300000));
    memset(block, 0x33, 300000);
    EXPECT_EQ(arena.oversizedBlockCount(), 2u);

    arena.reset();
    EXPECT_EQ(arena.oversizedBlockCount(), 0u);
    EXPECT_EQ(arena.retiredChunkCount(), 0u);
    EXPECT_EQ(arena.currentChunkSize(), 4096u);
}

// A large parse's chunks give their pages back to the system when it ends,
// also after the C library has raised its mapping threshold (which it does
// when it frees a block it had mapped) and takes them from the program
// break, where freed memory otherwise stays resident.
TEST(ASTAllocatorTest, ResetGivesLargeChunksPagesBack)
{
    void* raisesThreshold = malloc(1 << 20);
    ASSERT_NE(raisesThreshold, nullptr);
    free(raisesThreshold);

    ASTAllocator arena;
    std::vector<const void*> steadyChunks;
    for (int i = 0; i < 6; i++) {
        if (arena.currentChunkSize() == ASTAllocator::steadyChunkSize)
            steadyChunks.push_back(arena.currentChunkStart());
        fillCurrentChunk(arena);
        if (i < 5)
            arena.allocate(8);
    }
    ASSERT_EQ(steadyChunks.size(), 4u);
    // Something allocated after the parse keeps the break above the chunks.
    void* later = malloc(1000);
    ASSERT_NE(later, nullptr);
    for (const void* chunk : steadyChunks)
        EXPECT_TRUE(anyInnerPageResident(chunk, ASTAllocator::steadyChunkSize));

    arena.reset();
    for (const void* chunk : steadyChunks)
        EXPECT_FALSE(anyInnerPageResident(chunk, ASTAllocator::steadyChunkSize)) << chunk;
    EXPECT_EQ(arena.currentChunkSize(), 4096u);
    free(later);
}

// Parses of the steady chunk size, in turn: once the largest so far came
// again to the byte (the same script evaluated again), that one and smaller
// ones keep their pages for the next parse, which would fault them in again;
// a larger one gives them back, and so do smaller ones until it comes again.
TEST(ASTAllocatorTest, PagesAreKeptOnceTheLargestParseComesAgain)
{
    void* raisesThreshold = malloc(1 << 20);
    ASSERT_NE(raisesThreshold, nullptr);
    free(raisesThreshold);

    ASTAllocator arena;
    // Something allocated after each parse keeps the break above its chunks.
    std::vector<void*> later;
    // A parse of `chunks` chunks, all full but the last, which takes
    // `lastUse` bytes (0: all of it).
    auto parse = [&](int chunks, size_t lastUse) {
        std::vector<const void*> steadyChunks;
        for (int i = 0; i < chunks; i++) {
            if (arena.currentChunkSize() == ASTAllocator::steadyChunkSize)
                steadyChunks.push_back(arena.currentChunkStart());
            if (i + 1 < chunks || !lastUse)
                fillCurrentChunk(arena);
            else
                arena.allocate(lastUse);
            if (i + 1 < chunks)
                arena.allocate(8);
        }
        later.push_back(malloc(1000));
        arena.reset();
        bool anyResident = false;
        for (const void* chunk : steadyChunks)
            anyResident |= anyInnerPageResident(chunk, ASTAllocator::steadyChunkSize);
        return anyResident;
    };
    constexpr size_t half = ASTAllocator::steadyChunkSize / 2;
    const struct {
        int chunks;
        size_t lastUse;
        bool keepsPages;
    } parses[] = {
        { 6, 0, false },
        { 6, half, false },
        { 6, 0, true },
        { 5, 0, true },
        { 6, half, true },
        { 7, half, false },
        { 5, 0, false },
        { 7, half, true },
        { 5, 0, true },
    };
    for (const auto& step : parses)
        EXPECT_EQ(parse(step.chunks, step.lastUse), step.keepsPages) << step.chunks << " chunks, " << step.lastUse;
    for (void* block : later)
        free(block);
}

TEST(ASTAllocatorTest, DestroyingWithRetiredChunksReleasesThem)
{
    // Run under a leak checker this shows no lost chunk; here it must at least
    // not crash or double free.
    auto* arena = new ASTAllocator;
    for (int i = 0; i < 3; i++) {
        fillCurrentChunk(*arena);
        arena->allocate(8);
    }
    arena->allocate(50000);
    delete arena;
}
