#include "../KestroneTestPlatform.h"

#include "kestrone/KestronePublic.h"
#include "heap/GCAdditions.h"
#include "kestrone/GCAllocator.h"
#include "kestrone/Heap.h"
#include "runtime/ExecutionState.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <gc.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

using namespace Kestrone;

class HeapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initializeKestrone(new KestroneTest::TestPlatform); }
    static void TearDownTestSuite() { finalizeKestrone(); }
};

int calls[2];
void countFirst(void* data) { calls[0] += *static_cast<int*>(data); }
void countSecond(void* data) { calls[1] += *static_cast<int*>(data); }

TEST_F(HeapTest, ListenerRemovalTakesTheFirstMatchingPairOnly)
{
    int one = 1;
    int other = 1;
    addCollectionEventListener(CollectionEventKind::MarkStart, countFirst, &one);
    addCollectionEventListener(CollectionEventKind::MarkStart, countFirst, &one);
    EXPECT_FALSE(removeCollectionEventListener(CollectionEventKind::MarkStart, countFirst, &other));
    EXPECT_FALSE(removeCollectionEventListener(CollectionEventKind::MarkEnd, countFirst, &one))
        << "a list that was never created";
    EXPECT_TRUE(removeCollectionEventListener(CollectionEventKind::MarkStart, countFirst, &one));

    calls[0] = 0;
    GC_gcollect();
    EXPECT_EQ(calls[0], 1) << "one copy stays after the first removal";

    EXPECT_TRUE(removeCollectionEventListener(CollectionEventKind::MarkStart, countFirst, &one));
    EXPECT_FALSE(removeCollectionEventListener(CollectionEventKind::MarkStart, countFirst, &one));
    calls[0] = 0;
    GC_gcollect();
    EXPECT_EQ(calls[0], 0);
}

TEST_F(HeapTest, ReclaimEndListenerRunsOncePerCollection)
{
    int one = 1;
    addCollectionEventListener(CollectionEventKind::ReclaimEnd, countSecond, &one);
    calls[1] = 0;
    GC_gcollect();
    GC_gcollect();
    EXPECT_EQ(calls[1], 2);
    EXPECT_TRUE(removeCollectionEventListener(CollectionEventKind::ReclaimEnd, countSecond, &one));
}

// Finalizers count only the objects of the current round: objects an earlier
// test left unreachable may be finalized during a later test's collections.
int finalized;
uintptr_t finalizerRound;
void startRound()
{
    finalizerRound++;
    finalized = 0;
}
void countFinalized(void*, void* objectRound)
{
    if (reinterpret_cast<uintptr_t>(objectRound) == finalizerRound)
        finalized++;
}

// Fills `vector` with words that refer to `count` new finalizable objects:
// plain pointers when `asPointers`, otherwise the same addresses disguised as
// numbers (plus 2^48) and as immediates (bit 1 set).
__attribute__((noinline)) void fillVector(uint64_t* vector, int count, bool asPointers)
{
    for (int i = 0; i < count; i++) {
        void* object = GC_malloc(32);
        GC_register_finalizer_no_order(object, countFinalized, reinterpret_cast<void*>(finalizerRound), nullptr, nullptr);
        uint64_t word = reinterpret_cast<uint64_t>(object);
        vector[i] = asPointers ? word : (i % 2 ? word + (1ull << 48) : word | 2);
    }
}

__attribute__((noinline)) void collectFully()
{
    char scrub[4096];
    memset(scrub, 0, sizeof(scrub));
    asm volatile("" : : "r"(scrub) : "memory");
    for (int i = 0; i < 3; i++) {
        GC_gcollect();
        GC_invoke_finalizers();
    }
}

// Each container block keeps the words a vector keeps (its start and the
// address just past its storage) beside a finalizable object of the same
// size allocated right after it, which is usually the block's neighbour.
__attribute__((noinline)) void holdContainerEnds(void** words, int count)
{
    GCAllocator<void*> allocator;
    for (int i = 0; i < count; i++) {
        void** storage = allocator.allocate(2);
        void* neighbour = GC_malloc(GC_size(storage));
        GC_register_finalizer_no_order(neighbour, countFinalized, reinterpret_cast<void*>(finalizerRound), nullptr, nullptr);
        words[2 * i] = storage;
        words[2 * i + 1] = storage + 2;
    }
}

// A chain of 64-byte cells of `bytes` in all, each holding the one before:
// live while the caller keeps the head.
void** liveChainOf(size_t bytes)
{
    void** chain = nullptr;
    for (size_t done = 0; done < bytes; done += 64) {
        auto** cell = static_cast<void**>(GC_MALLOC(64));
        cell[0] = chain;
        chain = cell;
    }
    return chain;
}

// Allocates `bytes` in 64-byte cells, each pointing to the one before when
// `keep` (a chain that stays live through the collection), else dropped at
// once; then collects and returns the floor between collections after it.
__attribute__((noinline)) size_t floorAfterAllocatingAndCollecting(size_t bytes, bool keep)
{
    void** head = nullptr;
    for (size_t done = 0; done < bytes; done += 64) {
        auto** cell = static_cast<void**>(GC_MALLOC(64));
        if (keep) {
            cell[0] = head;
            head = cell;
        }
    }
    GC_gcollect();
    // Keeps the chain reachable up to here.
    asm volatile("" : : "r"(head) : "memory");
    return GC_get_min_bytes_allocd();
}

// Inside a growth phase, a collection that frees little of what was
// allocated since the one before raises the floor between collections (so a
// build is marked a logarithmic number of times), one that frees most drops
// it back; outside a phase, and once the phase closes, it is the requested
// floor.
TEST_F(HeapTest, AGrowthPhaseBacksCollectionsOffOnlyWhileTheyFreeLittle)
{
    constexpr size_t bytes = size_t(8) << 20;
    GC_gcollect();
    size_t requested = Heap::requestedBytesBetweenCollections();
    EXPECT_EQ(floorAfterAllocatingAndCollecting(bytes, true), requested) << "outside a phase";
    {
        Heap::GrowthPhase phase;
        // Raised, at most to half the heap.
        size_t raised = floorAfterAllocatingAndCollecting(bytes, true);
        EXPECT_GT(raised, requested) << "the new chain survived";
        EXPECT_LE(raised, GC_get_heap_size() / 2);
        EXPECT_EQ(floorAfterAllocatingAndCollecting(bytes, false), requested) << "the new cells died";
        EXPECT_GT(floorAfterAllocatingAndCollecting(bytes, true), requested);
        {
            Heap::GrowthPhase nested;
        }
        EXPECT_GT(GC_get_min_bytes_allocd(), requested) << "an inner phase closed, the outer is open";
    }
    EXPECT_EQ(GC_get_min_bytes_allocd(), requested);
}

// A cycle that freed three quarters of what it allocated or more sets the
// floor to the live bytes, at most the cap; one that freed less sets none.
TEST_F(HeapTest, ACycleOfGarbageSetsTheFloorToTheLiveBytes)
{
    constexpr size_t mib = size_t(1) << 20;
    constexpr size_t cap = Heap::maximumChurnFloor;
    struct Case {
        size_t allocated, freed, live, floor;
    } cases[] = {
        { 4 * mib, 4 * mib, 3 * mib, 3 * mib },
        { 4 * mib, 3 * mib, 3 * mib, 3 * mib }, // three quarters exactly
        { 4 * mib, 3 * mib - 1, 3 * mib, 0 }, // kept more than a quarter
        { 4 * mib, 0, 3 * mib, 0 },
        { 4 * mib, 4 * mib, 100 * mib, cap },
        { 4 * mib, 4 * mib, 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Heap::bytesBetweenChurningCollections(c.allocated, c.freed, c.live), c.floor)
            << c.allocated << " allocated, " << c.freed << " freed, " << c.live << " live";
}

// While fewer bytes than the boundary are in use, the floor is a third of
// them, at least the least floor asked for; from the boundary on, none.
TEST_F(HeapTest, ASmallHeapsFloorIsAThirdOfItsBytesInUse)
{
    constexpr size_t kib = 1024;
    struct Case {
        size_t used, least, boundary, floor;
    } cases[] = {
        { 420 * kib, 96 * kib, 512 * kib, 140 * kib },
        { 240 * kib, 96 * kib, 512 * kib, 96 * kib }, // the least floor
        { 512 * kib, 96 * kib, 512 * kib, 0 }, // at the boundary
        { 4096 * kib, 96 * kib, 512 * kib, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Heap::bytesBetweenSmallHeapCollections(c.used, c.least, c.boundary), c.floor)
            << c.used << " in use, " << c.least << " least, " << c.boundary << " boundary";
}

// A small heap collects after its lower floor (never more than the one
// requested); live data past the boundary puts the requested floor back, and
// so does asking for no small heap floor. (Churn floors, which would space
// the collections by that live data, are off.)
TEST_F(HeapTest, ASmallHeapFloorHoldsOnlyWhileLittleIsInUse)
{
    constexpr size_t least = 64 * 1024;
    Heap::requestChurnFloors(false);
    GC_gcollect();
    size_t requested = Heap::requestedBytesBetweenCollections();
    size_t inUse = GC_get_heap_size() - GC_get_free_bytes();
    size_t boundary = inUse + (size_t(2) << 20);
    Heap::requestSmallHeapFloor(least, boundary);
    size_t floor = floorAfterAllocatingAndCollecting(2 * requested, false);
    EXPECT_GE(floor, least);
    EXPECT_LT(floor, requested);
    Heap::requestSmallHeapFloor(0, 0);
    EXPECT_EQ(GC_get_min_bytes_allocd(), requested);
    // A chain past the boundary stays live: the requested floor.
    Heap::requestSmallHeapFloor(least, boundary);
    EXPECT_LT(floorAfterAllocatingAndCollecting(2 * requested, false), requested);
    void** chain = liveChainOf(boundary);
    EXPECT_EQ(floorAfterAllocatingAndCollecting(2 * requested, false), requested);
    asm volatile("" : : "r"(chain) : "memory");
    chain = nullptr;
    Heap::requestSmallHeapFloor(0, 0);
    Heap::requestChurnFloors(true);
}

// Asked for between two collections, the small heap's floor paces the cycle
// already running by the blocks in use then: a short script's first
// collection comes after that floor, not after the requested one.
TEST_F(HeapTest, ASmallHeapFloorPacesTheCycleRunningWhenItIsAsked)
{
    constexpr size_t least = 64 * 1024;
    Heap::requestChurnFloors(false);
    GC_gcollect();
    size_t requested = Heap::requestedBytesBetweenCollections();
    size_t inUse = GC_get_heap_size() - GC_get_free_bytes();
    Heap::requestSmallHeapFloor(least, inUse + (size_t(2) << 20));
    EXPECT_GE(GC_get_min_bytes_allocd(), least);
    EXPECT_LT(GC_get_min_bytes_allocd(), requested);
    Heap::requestSmallHeapFloor(0, 0);
    EXPECT_EQ(GC_get_min_bytes_allocd(), requested);
    Heap::requestChurnFloors(true);
}

// A heap with less in use than asked collects after the requested floor; a
// live chain that takes it past that collects after the higher floor; asking
// for none puts the requested floor back.
TEST_F(HeapTest, AUsedHeapFloorHoldsOnceMoreIsInUse)
{
    Heap::requestChurnFloors(false);
    GC_gcollect();
    size_t requested = Heap::requestedBytesBetweenCollections();
    size_t inUse = GC_get_heap_size() - GC_get_free_bytes();
    size_t from = inUse + (size_t(2) << 20);
    size_t higher = 2 * requested;
    Heap::requestUsedHeapFloor(higher, from);
    EXPECT_EQ(floorAfterAllocatingAndCollecting(2 * requested, false), requested);
    void** chain = liveChainOf(from);
    EXPECT_EQ(floorAfterAllocatingAndCollecting(2 * requested, false), higher);
    asm volatile("" : : "r"(chain) : "memory");
    chain = nullptr;
    Heap::requestUsedHeapFloor(0, 0);
    EXPECT_EQ(GC_get_min_bytes_allocd(), requested);
    Heap::requestChurnFloors(true);
}

// Garbage made beside a live chain larger than the requested floor spaces
// the collections by about the chain's size; a cycle that keeps what it
// allocated puts the requested floor back.
TEST_F(HeapTest, GarbageBesideALiveHeapSpacesCollectionsByItsSize)
{
    constexpr size_t live = size_t(4) << 20;
    GC_gcollect();
    size_t requested = Heap::requestedBytesBetweenCollections();
    ASSERT_LT(requested, live);
    void** chain = liveChainOf(live);
    GC_gcollect();
    size_t floor = floorAfterAllocatingAndCollecting(2 * requested, false);
    EXPECT_GE(floor, live);
    EXPECT_LE(floor, Heap::maximumChurnFloor);
    // An embedder that turns the floor off keeps the floor it asked for
    // beside the same live heap, and gets the spacing back when it asks.
    Heap::requestChurnFloors(false);
    EXPECT_EQ(Heap::requestedBytesBetweenCollections(), requested);
    EXPECT_EQ(floorAfterAllocatingAndCollecting(2 * requested, false), requested);
    Heap::requestChurnFloors(true);
    EXPECT_GE(floorAfterAllocatingAndCollecting(2 * requested, false), live);
    asm volatile("" : : "r"(chain) : "memory");
    // The chain goes in a collection of its own, cut at its head so that a
    // stale word on the stack keeps one cell of it at most: freed in the
    // measured cycle, it would make that cycle one that frees more than it
    // allocated.
    chain[0] = nullptr;
    chain = nullptr;
    GC_gcollect();
    EXPECT_EQ(floorAfterAllocatingAndCollecting(2 * requested, true), requested);
}

// Allocates `bytes` in 64-byte cells and gives every `freeEvery`-th back
// with GC_FREE at once (dropping the others); then collects and returns the
// floor between collections after it.
__attribute__((noinline)) size_t floorAfterFreeingAndCollecting(size_t bytes, size_t freeEvery)
{
    size_t index = 0;
    for (size_t done = 0; done < bytes; done += 64) {
        void* cell = GC_MALLOC(64);
        if (index++ % freeEvery == 0)
            GC_FREE(cell);
    }
    GC_gcollect();
    return GC_get_min_bytes_allocd();
}

// Garbage given back with GC_FREE is garbage the cycle freed: beside a live
// chain, a cycle whose cells all went back that way, or half of them (the
// others dropped), spaces the collections by the chain's size as a cycle of
// dropped cells does. Counted as kept, it set the requested floor and
// marked the chain every MiB.
TEST_F(HeapTest, GarbageGivenBackWithFreeCountsAsFreed)
{
    constexpr size_t live = size_t(4) << 20;
    GC_gcollect();
    size_t requested = Heap::requestedBytesBetweenCollections();
    ASSERT_LT(requested, live);
    void** chain = liveChainOf(live);
    GC_gcollect();
    for (size_t freeEvery : { 1, 2 }) {
        size_t floor = floorAfterFreeingAndCollecting(2 * requested, freeEvery);
        EXPECT_GE(floor, live) << "every " << freeEvery << " cell freed";
        EXPECT_LE(floor, Heap::maximumChurnFloor);
    }
    asm volatile("" : : "r"(chain) : "memory");
    // As in the test above: the chain goes in a collection of its own.
    chain[0] = nullptr;
    chain = nullptr;
    GC_gcollect();
    EXPECT_EQ(floorAfterAllocatingAndCollecting(2 * requested, true), requested);
}

// The divisor for small heaps holds until a collection ends with the heap
// past the boundary; a boundary the heap is already past applies the large
// heap's divisor at once; 0 leaves the collector's setting as it is.
TEST_F(HeapTest, FreeSpaceDivisorFollowsTheHeapSizeAtEachCollectionsEnd)
{
    GC_word original = GC_get_free_space_divisor();
    GC_gcollect();
    size_t heap = GC_get_heap_size();
    constexpr size_t growth = size_t(8) << 20;
    Heap::requestFreeSpaceDivisors(9, heap + growth / 2, 5);
    EXPECT_EQ(GC_get_free_space_divisor(), 9u);
    GC_gcollect();
    EXPECT_EQ(GC_get_free_space_divisor(), 9u) << "still below the boundary";
    // More live data than the whole heap held, whatever of it was free.
    floorAfterAllocatingAndCollecting(heap + growth, true);
    EXPECT_GE(GC_get_heap_size(), heap + growth / 2);
    EXPECT_EQ(GC_get_free_space_divisor(), 5u) << "the collection ended past the boundary";

    Heap::requestFreeSpaceDivisors(11, 1, 7);
    EXPECT_EQ(GC_get_free_space_divisor(), 7u);
    Heap::requestFreeSpaceDivisors(0, 0, 0);
    GC_gcollect();
    EXPECT_EQ(GC_get_free_space_divisor(), 7u);
    GC_set_free_space_divisor(original);
}

// The small heap's divisor holds below its boundary in place of the
// divisor asked for, gives way to it once a collection ends past the
// boundary, and is dropped by a request for none.
TEST_F(HeapTest, SmallHeapDivisorHoldsOnlyBelowItsBoundary)
{
    GC_word original = GC_get_free_space_divisor();
    GC_gcollect();
    size_t heap = GC_get_heap_size();
    constexpr size_t growth = size_t(8) << 20;
    Heap::requestFreeSpaceDivisors(9, heap + 4 * growth, 5);
    Heap::requestSmallHeapDivisor(3, heap + growth / 2);
    EXPECT_EQ(GC_get_free_space_divisor(), 3u);
    GC_gcollect();
    EXPECT_EQ(GC_get_free_space_divisor(), 3u) << "still below the boundary";
    floorAfterAllocatingAndCollecting(heap + growth, true);
    EXPECT_GE(GC_get_heap_size(), heap + growth / 2);
    EXPECT_EQ(GC_get_free_space_divisor(), 9u) << "past the small heap's boundary, below the large one's";

    Heap::requestSmallHeapDivisor(3, size_t(1) << 40);
    EXPECT_EQ(GC_get_free_space_divisor(), 3u);
    Heap::requestSmallHeapDivisor(0, size_t(1) << 40);
    EXPECT_EQ(GC_get_free_space_divisor(), 9u);
    Heap::requestFreeSpaceDivisors(0, 0, 0);
    GC_set_free_space_divisor(original);
}

// A vector collects before it extends the heap only when it is large and
// what was allocated since the last collection could hold it and is an
// eighth of the heap or more.
TEST_F(HeapTest, OnlyALargeVectorAfterEnoughAllocationCollectsBeforeExtending)
{
    constexpr size_t large = Heap::largeVectorBytes;
    constexpr size_t heap = size_t(4) << 20;
    struct Case {
        size_t vector, allocated, heap;
        bool collects;
    } cases[] = {
        { large, heap / 8, heap, true },
        { large - 8, heap, heap, false }, // small vectors take the collector's course
        { large, heap / 8 - 1, heap, false }, // too little since the last collection
        { 2 * large, large, large, false }, // could not hold the vector
        { 2 * large, 2 * large, large, true },
        { heap, heap, heap, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Heap::collectsBeforeExtending(c.vector, c.allocated, c.heap), c.collects)
            << c.vector << " bytes, " << c.allocated << " allocated, heap " << c.heap;
}

// Replaces a large pointer-free vector by a new one `rounds` times and
// returns how much the heap grew.
__attribute__((noinline)) size_t heapGrowthReplacingVectors(size_t bytes, int rounds)
{
    GC_gcollect();
    size_t before = GC_get_heap_size();
    for (int i = 0; i < rounds; i++) {
        void* current = Heap::allocateVector(bytes, true);
        // Each vector stays reachable until the next replaces it.
        asm volatile("" : : "r"(current) : "memory");
    }
    // The collector may give free blocks back meanwhile: a heap that
    // shrank grew by nothing.
    size_t after = GC_get_heap_size();
    return after > before ? after - before : 0;
}

// A script that keeps replacing its large vectors reuses the room of the
// ones it dropped: the heap grows by a few vectors, not by all it took
// between two collections at the floor.
TEST_F(HeapTest, ReplacedLargeVectorsMakeRoomForTheirSuccessors)
{
    GC_gcollect();
    size_t bytes = std::max<size_t>(Heap::largeVectorBytes * 4, GC_get_heap_size() / 4);
    size_t floor = Heap::requestBytesBetweenCollections(bytes * 32);
    size_t growth = heapGrowthReplacingVectors(bytes, 24);
    Heap::requestBytesBetweenCollections(floor);
    EXPECT_LE(growth, bytes * 6) << "vectors of " << bytes << " bytes";
}

size_t fullHeapBytes()
{
    GC_prof_stats_s stats;
    GC_get_prof_stats(&stats, sizeof(stats));
    return stats.heapsize_full;
}

// Sets the divisor for the length of a test, puts back the collector's.
struct DivisorForTest {
    explicit DivisorForTest(unsigned divisor)
        : original(GC_get_free_space_divisor())
    {
        Heap::requestFreeSpaceDivisors(divisor, size_t(1) << 40, divisor);
    }
    ~DivisorForTest()
    {
        Heap::requestFreeSpaceDivisors(0, 0, 0);
        GC_set_free_space_divisor(original);
    }
    GC_word original;
};

// Only a heap whose share (a 1/divisor part) is no more than the floor
// between collections grows by a large vector's own blocks.
TEST_F(HeapTest, ASmallHeapGrowsByALargeVectorsOwnBlocks)
{
    constexpr size_t floor = 512 * 1024;
    struct Case {
        size_t heap, divisor;
        bool exact;
    } cases[] = {
        { 2 << 20, 10, true },
        { 10 * floor, 10, true },
        { 10 * floor + 10, 10, false },
        { 48 << 20, 10, false },
        { 2 << 20, 3, false },
        { 2 << 20, 0, false }, // no divisor: the whole heap
    };
    for (const Case& c : cases)
        EXPECT_EQ(Heap::extendsByItsOwnBlocks(c.heap, c.divisor, floor), c.exact)
            << "heap " << c.heap << ", divisor " << c.divisor;
}

// A large vector that finds no room extends the heap by its own blocks, not
// by the share of the heap an extension otherwise adds beside it (a third
// here, of the 8 MiB the heap grew by since it last gave memory back), also
// when it collects first; the divisor asked for holds again afterwards.
TEST_F(HeapTest, ALargeVectorExtendsTheHeapByItsOwnBlocks)
{
    // The scenario fills the heap's room with large links: a heap left
    // fragmented by earlier tests in the same process has room in holes too
    // small for them (ctest runs each test in a process of its own).
    GC_gcollect();
    if (GC_get_heap_size() > (size_t(1) << 20))
        GTEST_SKIP() << "needs a fresh process: the heap is already " << GC_get_heap_size() << " bytes";
    DivisorForTest divisor(3);
    // A floor that keeps the heap small enough for exact growth.
    size_t floor = Heap::requestBytesBetweenCollections(size_t(16) << 20);
    GC_gcollect();
    // Explicit collections would give the heap back and reset the share.
    GC_set_force_unmap_on_gcollect(0);
    // What the first round allocated stays live through the second's
    // collection.
    void** kept = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(4 * sizeof(void*)));
    for (bool collectFirst : { false, true }) {
        GC_expand_hp(size_t(8) << 20);
        // Fills all but a little of the heap's room, given back memory
        // included, with a chain that stays live.
        void** filler = nullptr;
        GC_word heap, free, unmapped, sinceCollection, total;
        GC_get_heap_usage_safe(&heap, &free, &unmapped, &sinceCollection, &total);
        // Holes too small for a link end the filling too.
        for (size_t links = (free + unmapped) / Heap::largeVectorBytes; links--;) {
            GC_get_heap_usage_safe(&heap, &free, &unmapped, &sinceCollection, &total);
            if (free + unmapped < 4 * Heap::largeVectorBytes)
                break;
            auto** link = static_cast<void**>(GC_MALLOC(Heap::largeVectorBytes));
            ASSERT_NE(link, nullptr);
            link[0] = filler;
            filler = link;
        }
        if (!collectFirst)
            GC_gcollect();
        // Larger than all the room left.
        GC_get_heap_usage_safe(&heap, &free, &unmapped, &sinceCollection, &total);
        size_t bytes = std::max<size_t>(size_t(1) << 20, free + unmapped + Heap::largeVectorBytes);
        ASSERT_EQ(Heap::collectsBeforeExtending(bytes, GC_get_bytes_since_gc(), GC_get_heap_size()), collectFirst);
        size_t before = fullHeapBytes();
        void* vector = Heap::allocateVector(bytes, true);
        ASSERT_NE(vector, nullptr);
        size_t growth = fullHeapBytes() - before;
        EXPECT_EQ(GC_get_free_space_divisor(), 3u);
        EXPECT_GE(growth, bytes - free - unmapped);
        EXPECT_LE(growth, bytes + bytes / 8) << "heap of " << before << (collectFirst ? ", collecting first" : "");
        kept[2 * collectFirst] = filler;
        kept[2 * collectFirst + 1] = vector;
    }
    GC_free(kept);
    GC_set_force_unmap_on_gcollect(1);
    Heap::requestBytesBetweenCollections(floor);
}

// After a collection, a heap past the large heap's boundary collects instead
// of extending through the next cycle when the cycle that just ended
// allocated a 1/divisor share of it or more; after a shorter cycle or below
// the boundary it extends as the collector does; with no large heap's
// divisor asked for, the collector's setting is left alone.
TEST_F(HeapTest, ALargeHeapHoldsItsSizeAfterACycleThatAllocatedItsShare)
{
    struct Case {
        size_t allocated, heap;
        unsigned divisor;
        bool holds;
    } cases[] = {
        { 64 << 20, 256u << 20, 4, true },
        { (64 << 20) - 1, 256u << 20, 4, false },
        { 26 << 20, 256u << 20, 10, true },
        { 0, 256u << 20, 4, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Heap::holdsLargeHeap(c.allocated, c.heap, c.divisor), c.holds)
            << c.allocated << " allocated, heap " << c.heap << ", divisor " << c.divisor;

    // With a divisor this large a small cycle is the share: the heap does
    // not grow for the test.
    GC_word original = GC_get_free_space_divisor();
    GC_gcollect();
    size_t bytes = GC_get_heap_size() / 64;
    auto collectAfterDropping = [](size_t dropped) {
        floorAfterAllocatingAndCollecting(dropped, false);
        return GC_get_dont_expand();
    };
    Heap::requestFreeSpaceDivisors(9, 1, 1024);
    EXPECT_TRUE(collectAfterDropping(bytes));
    EXPECT_FALSE(collectAfterDropping(0)) << "a collection right after another";
    Heap::requestFreeSpaceDivisors(9, GC_get_heap_size() * 4, 1024);
    EXPECT_FALSE(collectAfterDropping(bytes)) << "below the boundary";
    // Without a large heap's divisor the setting is left as it is.
    Heap::requestFreeSpaceDivisors(9, 1, 0);
    for (int setting : { 1, 0 }) {
        GC_set_dont_expand(setting);
        EXPECT_EQ(collectAfterDropping(bytes), setting) << "no large heap's divisor";
        EXPECT_EQ(collectAfterDropping(0), setting) << "no large heap's divisor";
    }
    Heap::requestFreeSpaceDivisors(0, 0, 0);
    GC_set_free_space_divisor(original);
}

TEST_F(HeapTest, AContainersPastTheEndAddressKeepsNoNeighbourAlive)
{
    constexpr int count = 32;
    void** words = static_cast<void**>(GC_malloc(2 * count * sizeof(void*)));
    ASSERT_NE(words, nullptr);
    startRound();
    holdContainerEnds(words, count);
    collectFully();
    // A stale register may still hold one of them.
    EXPECT_GE(finalized, count - 2);
    EXPECT_NE(words[0], nullptr);
}

TEST_F(HeapTest, ValueVectorsKeepPointersAndIgnoreNumbersAndImmediates)
{
    constexpr int count = 32;
    uint64_t* pointers = static_cast<uint64_t*>(CustomAllocator::allocate(count));
    uint64_t* disguised = static_cast<uint64_t*>(CustomAllocator::allocate(count));
    ASSERT_NE(pointers, nullptr);
    size_t size;
    EXPECT_EQ(static_cast<unsigned>(GC_get_kind_and_size(pointers, &size)), Heap::kindNumber(HeapKind::ValueVector));

    startRound();
    fillVector(pointers, count, true);
    collectFully();
    EXPECT_EQ(finalized, 0) << "every object a value vector points at stays alive";

    startRound();
    fillVector(disguised, count, false);
    collectFully();
    EXPECT_GT(finalized, count / 2) << "numbers and immediates are not pointers";
    EXPECT_NE(pointers[0], 0u);
}

TEST_F(HeapTest, PairVectorsTraceOnlyTheFirstWordOfEachPair)
{
    constexpr int pairs = 16;
    uint64_t* vector = static_cast<uint64_t*>(CustomAllocator::allocatePairs(pairs));
    uint64_t firsts[pairs];
    uint64_t seconds[pairs];
    startRound();
    fillVector(firsts, pairs, true);
    fillVector(seconds, pairs, true);
    for (int i = 0; i < pairs; i++) {
        vector[2 * i] = firsts[i];
        vector[2 * i + 1] = seconds[i];
    }
    memset(firsts, 0, sizeof(firsts));
    memset(seconds, 0, sizeof(seconds));
    collectFully();
    EXPECT_GT(finalized, pairs / 2);
    EXPECT_LE(finalized, pairs) << "the first words keep their objects";
    EXPECT_NE(vector[0], 0u);
}

TEST_F(HeapTest, ForEachObjectOfKindVisitsEachLiveEnumerableOnce)
{
    void* objects[5];
    for (void*& object : objects)
        object = CustomAllocator::allocateEnumerable();
    void* other = CustomAllocator::allocate(6);

    ExecutionState state(nullptr);
    int seen[5] = {};
    bool sawOther = false;
    Heap::forEachObjectOfKind(state, HeapKind::Enumerable, [&](ExecutionState&, void* object) {
        for (int i = 0; i < 5; i++) {
            if (object == objects[i])
                seen[i]++;
        }
        if (object == other)
            sawOther = true;
    });
    for (int count : seen)
        EXPECT_EQ(count, 1);
    EXPECT_FALSE(sawOther);
    EXPECT_FALSE(GC_is_disabled());
}

TEST_F(HeapTest, ForEachObjectOfKindReenablesCollectionWhenTheCallbackThrows)
{
    void* object = CustomAllocator::allocateEnumerable();
    ExecutionState state(nullptr);
    bool caught = false;
    try {
        Heap::forEachObjectOfKind(state, HeapKind::Enumerable, [&](ExecutionState&, void* visited) {
            if (visited == object)
                throw 1;
        });
    } catch (int) {
        caught = true;
    }
    EXPECT_TRUE(caught);
    EXPECT_FALSE(GC_is_disabled()) << "a thrown exception must not leave collection switched off";
}

TEST_F(HeapTest, DumpForGraphAppendsOneLinePerCall)
{
    char path[] = "/tmp/kestrone-graph-XXXXXX";
    int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    unlink(path);

    GC_dump_for_graph(path, "first");
    GC_dump_for_graph(path, "second");
    std::ifstream file(path);
    std::string line;
    int lines = 0;
    while (std::getline(file, line)) {
        lines++;
        EXPECT_NE(line.find(lines == 1 ? "     # first" : "     # second"), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 2);
    unlink(path);
}

// Three finalizable blocks, each holding the next: the collector runs the
// finalizer of a block only once nothing finalizable holds it, so one
// collection finalizes one link.
__attribute__((noinline)) void dropFinalizableChain()
{
    void* next = nullptr;
    for (int i = 0; i < 3; ++i) {
        void** link = static_cast<void**>(GC_MALLOC(sizeof(void*)));
        *link = next;
        GC_REGISTER_FINALIZER(link, countFinalized, reinterpret_cast<void*>(finalizerRound), nullptr, nullptr);
        next = link;
    }
}

__attribute__((noinline)) int collectUntilSettledFromAScrubbedStack(int maxRounds)
{
    char scrub[4096];
    memset(scrub, 0, sizeof(scrub));
    asm volatile("" : : "r"(scrub) : "memory");
    return Heap::collectUntilSettled(maxRounds, false);
}

TEST_F(HeapTest, CollectionsUntilSettledRunEveryFinalizerOfAChainAndStopOnceNothingChanges)
{
    collectUntilSettledFromAScrubbedStack(10);
    startRound();
    dropFinalizableChain();
    int rounds = collectUntilSettledFromAScrubbedStack(10);
    EXPECT_EQ(finalized, 3);
    EXPECT_GE(rounds, 4) << "a link per round, then a round that frees and finalizes nothing";
    EXPECT_LT(rounds, 10);
    EXPECT_EQ(collectUntilSettledFromAScrubbedStack(10), 2) << "a settled heap: one round to compare with";
    EXPECT_EQ(collectUntilSettledFromAScrubbedStack(1), 1);
    EXPECT_EQ(GC_get_finalize_on_demand(), 0) << "the finalizers' own setting comes back";
}

// The growing heap's floor holds after a cycle that built live data past the
// most any collection left in use, until a cycle of garbage; an explicit
// collection right after another leaves it; a request for none drops it.
TEST_F(HeapTest, GrowingHeapFloorHoldsOnlyWhileCyclesBuildLiveData)
{
    GC_gcollect();
    // More than all the earlier tests can have left in use (the heap with
    // the blocks given back to the system); a quarter of it is past the
    // floor between collections.
    size_t bytes = fullHeapBytes() + (size_t(8) << 20);
    size_t requested = Heap::requestedBytesBetweenCollections();
    // A cycle of garbage would set the floor of churning collections.
    Heap::requestChurnFloors(false);
    Heap::requestGrowingHeapFloor(4, 0, size_t(1) << 40);
    EXPECT_EQ(floorAfterAllocatingAndCollecting(bytes / 4, false), requested) << "a cycle of garbage";
    void** first = liveChainOf(bytes);
    GC_gcollect();
    size_t raised = GC_get_min_bytes_allocd();
    EXPECT_GE(raised, bytes / 2) << "the chain survived: half the bytes in use";
    GC_gcollect();
    EXPECT_EQ(GC_get_min_bytes_allocd(), raised) << "a collection right after the last";
    EXPECT_EQ(floorAfterAllocatingAndCollecting(bytes / 4, false), requested) << "the cells died";
    EXPECT_GT(floorAfterAllocatingAndCollecting(bytes / 4, true), raised) << "a chain beside the first";
    asm volatile("" : : "r"(first) : "memory");
    Heap::requestGrowingHeapFloor(0, 0, 0);
    EXPECT_EQ(GC_get_min_bytes_allocd(), requested);
    Heap::requestChurnFloors(true);
}

// The floor is twice the bytes in use over the divisor for a growing heap
// from the lower bound up to below the upper one, and none otherwise.
TEST_F(HeapTest, GrowingHeapFloorHoldsBetweenItsBounds)
{
    constexpr size_t mib = size_t(1) << 20;
    Heap::requestGrowingHeapFloor(5, 16 * mib, 24 * mib);
    struct Case {
        bool growing;
        size_t used, heap, floor;
    } cases[] = {
        { true, 15 * mib, 16 * mib, 6 * mib },
        { true, 20 * mib, 24 * mib - 1, 8 * mib },
        { true, 15 * mib, 16 * mib - 1, 0 }, // below the lower bound
        { true, 20 * mib, 24 * mib, 0 }, // at the upper bound
        { false, 15 * mib, 16 * mib, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Heap::bytesBetweenGrowingHeapCollections(c.growing, c.used, c.heap), c.floor)
            << c.growing << ", " << c.used << " in use, heap " << c.heap;
    Heap::requestGrowingHeapFloor(0, 16 * mib, 24 * mib);
    EXPECT_EQ(Heap::bytesBetweenGrowingHeapCollections(true, 15 * mib, 16 * mib), 0u) << "none asked for";
}

} // namespace
