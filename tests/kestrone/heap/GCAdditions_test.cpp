/*
 * Drives the collector's custom marking helpers by hand, outside a collection, with an array of
 * words standing in for the mark stack. A test fills a run struct and passes it through
 * GC_call_with_alloc_lock, which hands its callback a single pointer. The callback calls the
 * helper and stores the returned stack top in the struct, and the test turns that top into a count
 * of pushed entries. The tests share one initialized runtime and heap, so mark bits set by one can
 * outlast it.
 */
#include "../KestroneTestPlatform.h"

#include "kestrone/KestronePublic.h"
#include "heap/GCAdditions.h"
#include "kestrone/Heap.h"

#include <cstdint>
#include <gc.h>
#include <gc/gc_mark.h>
#include <gtest/gtest.h>

namespace {

using namespace Kestrone;

class GCAdditionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initializeKestrone(new KestroneTest::TestPlatform); }
    static void TearDownTestSuite() { finalizeKestrone(); }
};

// Reports every word of the object as a candidate.
void everyWord(GC_word* current, GC_word*, GC_word** next, GC_word** slot, GC_word* value)
{
    *next = current + 1;
    *slot = current;
    *value = *current;
}

// The collector's mark-stack entries are two words {start, descriptor}; its
// public header only declares the type opaquely.
constexpr size_t entryWords = 2;

struct GC_ms_entry* stackAt(GC_word* words, size_t entries)
{
    // Index 16 yields the address just past the 32-word arrays below; it serves only as the
    // stack's limit.
    return reinterpret_cast<struct GC_ms_entry*>(words + entries * entryWords);
}

// Counts from the base the callbacks pass as the initial top, so an unchanged top gives 0 and a
// top four words further gives 2.
size_t entriesPushed(GC_word* words, struct GC_ms_entry* top)
{
    return static_cast<size_t>(reinterpret_cast<GC_word*>(top) - words) / entryWords;
}

struct PushRun {
    GC_word* object;
    GC_word stack[16 * entryWords];
    struct GC_ms_entry* result;
    void* checked[4];
    // 1 or 0 as GC_is_marked reports, -1 where the matching checked slot is null.
    int marked[4];
};

// Marking happens under the allocation lock, as inside a collection.
void* pushEveryWord(void* data)
{
    PushRun* run = static_cast<PushRun*>(data);
    run->result = GC_mark_and_push_custom_iterable(run->object, stackAt(run->stack, 0), stackAt(run->stack, 16), everyWord);
    for (int i = 0; i < 4; i++)
        run->marked[i] = run->checked[i] ? GC_is_marked(run->checked[i]) : -1;
    return nullptr;
}

TEST_F(GCAdditionsTest, NonPointersAndZerosPushNothing)
{
    uint64_t* vector = static_cast<uint64_t*>(CustomAllocator::allocate(4));
    vector[0] = 0;
    // Neither this word nor 0xE is the address of a heap object, so being non-zero is not enough
    // to be pushed.
    vector[1] = 0xFFFF000000000007ull;
    vector[2] = 0xE;
    vector[3] = 0;
    PushRun run {};
    run.object = reinterpret_cast<GC_word*>(vector);
    GC_call_with_alloc_lock(pushEveryWord, &run);
    EXPECT_EQ(entriesPushed(run.stack, run.result), 0u);
}

TEST_F(GCAdditionsTest, CandidatesAreMarkedOnceAndOnlyObjectsWithPointersArePushed)
{
    void* atomic = GC_malloc_atomic(32);
    void* scanned = GC_malloc(32);
    void* middleTarget = GC_malloc(64);
    uint64_t* vector = static_cast<uint64_t*>(CustomAllocator::allocate(4));
    vector[0] = reinterpret_cast<uint64_t>(atomic);
    vector[1] = reinterpret_cast<uint64_t>(scanned);
    // The repeat finds its object already marked, so it adds no second entry.
    vector[2] = reinterpret_cast<uint64_t>(scanned);
    vector[3] = reinterpret_cast<uint64_t>(middleTarget) + 24;

    PushRun run {};
    run.object = reinterpret_cast<GC_word*>(vector);
    run.checked[0] = atomic;
    run.checked[1] = scanned;
    run.checked[2] = middleTarget;
    GC_call_with_alloc_lock(pushEveryWord, &run);

    EXPECT_EQ(run.marked[0], 1) << "a pointer-free object is marked";
    EXPECT_EQ(run.marked[1], 1);
    EXPECT_EQ(run.marked[2], 0) << "a pointer into the middle is not an object start";
    // An assertion that stops the test, because the next check reads the slot this push must have
    // filled.
    ASSERT_EQ(entriesPushed(run.stack, run.result), 1u) << "only the scanned object is pushed, and only once";
    // The collector's stack pointer names the top entry; a push writes past it.
    EXPECT_EQ(run.stack[entryWords], reinterpret_cast<GC_word>(scanned));
    // The marks above were set by hand; a full collection computes them afresh.
    GC_gcollect();
}

// Must equal the count pushFilled passes, since that index means no entries.
size_t fillNone(void*, GC_word (*)[2])
{
    return 4;
}

// Rows 0 and 1 stay zero; returning 2 makes rows 2 and 3 the ones used, each holding a slot's
// address and then its value.
size_t fillLastTwo(void* object, GC_word (*buffer)[2])
{
    GC_word* words = static_cast<GC_word*>(object);
    buffer[2][0] = reinterpret_cast<GC_word>(&words[0]);
    buffer[2][1] = words[0];
    buffer[3][0] = reinterpret_cast<GC_word>(&words[1]);
    buffer[3][1] = words[1];
    return 2;
}

struct FillRun {
    GC_word* object;
    size_t (*fill)(void*, GC_word (*)[2]);
    GC_word stack[16 * entryWords];
    struct GC_ms_entry* result;
};

void* pushFilled(void* data)
{
    FillRun* run = static_cast<FillRun*>(data);
    GC_word buffer[4][2] = {};
    run->result = GC_mark_and_push_custom(run->object, stackAt(run->stack, 0), stackAt(run->stack, 16), run->fill, buffer, 4);
    return nullptr;
}

TEST_F(GCAdditionsTest, FillFunctionEntriesFromTheReturnedIndex)
{
    void** holder = static_cast<void**>(GC_malloc(2 * sizeof(void*)));
    holder[0] = GC_malloc(16);
    holder[1] = GC_malloc(16);

    FillRun none {};
    none.object = reinterpret_cast<GC_word*>(holder);
    none.fill = fillNone;
    // This run marks nothing, so both children are still unmarked when the second run needs to
    // push them.
    GC_call_with_alloc_lock(pushFilled, &none);
    EXPECT_EQ(entriesPushed(none.stack, none.result), 0u) << "an index equal to the count marks nothing";

    FillRun two {};
    two.object = reinterpret_cast<GC_word*>(holder);
    two.fill = fillLastTwo;
    GC_call_with_alloc_lock(pushFilled, &two);
    EXPECT_EQ(entriesPushed(two.stack, two.result), 2u);
    GC_gcollect();
}

TEST_F(GCAdditionsTest, EnumerableKindsAreRecorded)
{
    EXPECT_TRUE(GC_is_kind_enumerable(Heap::kindNumber(HeapKind::Enumerable)));
    // The counter-case: a predicate that accepted every kind would pass the first check alone.
    EXPECT_FALSE(GC_is_kind_enumerable(Heap::kindNumber(HeapKind::ValueVector)));
}

} // namespace
