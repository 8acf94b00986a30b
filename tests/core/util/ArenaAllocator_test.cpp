/*
 * Checks how ArenaAllocator rounds requests, moves from chunk to chunk, rewinds on reset and
 * serves oversized requests, by comparing the returned addresses. Nothing inside the arena is
 * inspected: chunk sizes of 4096 and then 16384 bytes are inferred from where consecutive blocks
 * stop being adjacent. A last test compares the shared random engine with a copy of it.
 */
#include "core/util/ArenaAllocator.h"
#include "core/util/RandomEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using Quendril::ArenaAllocator;

namespace {

char* at(void* pointer) { return static_cast<char*>(pointer); }

TEST(ArenaAllocator, RoundsToEightBytes)
{
    struct Case {
        size_t size;
        ptrdiff_t taken;
    };
    for (Case c : { Case { 0, 0 }, Case { 1, 8 }, Case { 7, 8 }, Case { 8, 8 }, Case { 9, 16 },
             Case { 24, 24 } }) {
        // A new arena for each case keeps both blocks in one chunk, so their distance is what the
        // first request took: 9 bytes take 16, and 0 bytes take none, which gives both requests
        // the same address.
        ArenaAllocator arena;
        char* first = at(arena.allocate(c.size));
        char* second = at(arena.allocate(1));
        EXPECT_EQ(second - first, c.taken) << "size " << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % 8, 0u);
    }
}

TEST(ArenaAllocator, FirstChunkHoldsExactly512EightByteBlocks)
{
    ArenaAllocator arena;
    char* start = at(arena.allocate(8));
    // Starts at 1 because start is block 0; the 511 further blocks bring the chunk to 512 * 8 =
    // 4096 bytes.
    for (int i = 1; i < 512; ++i)
        EXPECT_EQ(at(arena.allocate(8)), start + 8 * i);
    // The 513th starts the 16384-byte chunk, which then fills up in turn.
    char* second = at(arena.allocate(8));
    // The heap may place the new chunk on either side of the first, so the check is for lying
    // outside its 4096 bytes.
    EXPECT_TRUE(second < start || second >= start + 4096);
    // The rest of the 16384-byte chunk in one request: it must still fit exactly behind the first
    // 8 bytes.
    char* next = at(arena.allocate(16384 - 8));
    EXPECT_EQ(next, second + 8);
    char* third = at(arena.allocate(8));
    EXPECT_TRUE(third < second || third >= second + 16384);
}

TEST(ArenaAllocator, ResetReturnsToTheFirstChunk)
{
    ArenaAllocator arena;
    char* start = at(arena.allocate(16));
    arena.reset();
    EXPECT_EQ(at(arena.allocate(16)), start);
    // 3000 * 64 = 192000 bytes go far beyond the first two chunks, so reset has to come back from
    // a later one.
    for (int i = 0; i < 3000; ++i)
        arena.allocate(64);
    arena.reset();
    EXPECT_EQ(at(arena.allocate(16)), start);
}

TEST(ArenaAllocator, RequestLargerThanAChunkGetsABlockOfItsOwn)
{
    struct Case {
        size_t before; // bytes allocated before the large request
        size_t size;
    };
    // In the first chunk a request above 16384 bytes, later one above 131072.
    for (Case c : { Case { 0, 20000 }, Case { 4096, 200000 }, Case { 4096 + 16384, 131073 },
             Case { 0, 1 << 20 } }) {
        ArenaAllocator arena;
        // Filling in steps of 8 uses the chunks up exactly, so the next small block opens a new
        // one. With 4096 + 16384 bytes before it, position lies in the third chunk, where 131073
        // is one byte over the limit.
        for (size_t done = 0; done < c.before; done += 8)
            arena.allocate(8);
        char* position = at(arena.allocate(8));
        char* large = at(arena.allocate(c.size));
        memset(large, 0xab, c.size);
        // The current chunk goes on where it was.
        EXPECT_EQ(at(arena.allocate(8)), position + 8) << "size " << c.size;
        EXPECT_EQ(static_cast<unsigned char>(large[c.size - 1]), 0xab);
        arena.reset();
    }
}

TEST(RandomEngine, DrawsAreTheSharedEnginesOutputs)
{
    EXPECT_EQ(&Quendril::randomEngine(), &Quendril::randomEngine());
    // The copy has to be taken before the draws: it starts from the same state and then advances
    // separately, so both give the same sequence.
    std::mt19937 copy = Quendril::randomEngine();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Quendril::randomUInt32(), copy());
}

} // namespace
