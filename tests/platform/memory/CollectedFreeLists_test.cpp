#include "platform/memory/CollectedFreeLists.h"

#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gc/gc_inline.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

using Quendril::CollectedBlockStacks;
using Quendril::CollectedFreeLists;

namespace {

class CollectedFreeListsTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// Blocks of every list size and past the largest: each is cleared, as large
// as asked and apart from every other.
TEST_F(CollectedFreeListsTest, BlocksAreClearedLargeEnoughAndApart)
{
    const size_t sizes[] = { 1, 8, 16, 17, 48, 100, 200,
        (CollectedFreeLists::listCount - 1) * CollectedFreeLists::granuleBytes,
        CollectedFreeLists::listCount * CollectedFreeLists::granuleBytes + 8 };
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
    // Kept where the collector sees them, so none is reclaimed meanwhile.
    auto** kept = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(64 * std::size(sizes) * sizeof(void*)));
    size_t count = 0;
    for (size_t size : sizes) {
        for (int i = 0; i < 64; ++i) {
            auto* block = static_cast<unsigned char*>(CollectedFreeLists::allocate(size));
            ASSERT_NE(block, nullptr);
            EXPECT_GE(GC_size(block), size);
            EXPECT_TRUE(std::all_of(block, block + size, [](unsigned char byte) { return !byte; }))
                << "block of " << size << " bytes";
            // Dirty it: a later block must not come back with these bytes.
            std::memset(block, 0xa5, size);
            kept[count++] = block;
            ranges.emplace_back(reinterpret_cast<uintptr_t>(block), reinterpret_cast<uintptr_t>(block) + size);
        }
    }
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i)
        EXPECT_LE(ranges[i - 1].second, ranges[i].first);
    GC_FREE(kept);
}

// The blocks still waiting on a list or stack are allocated as far as the
// collector knows: after a collection, none of them is handed out again by
// the collector's own allocation of the same kind, even once the heap is
// full.
TEST_F(CollectedFreeListsTest, WaitingBlocksSurviveACollection)
{
    struct Case {
        const char* name;
        void* (*ours)(size_t);
        void* (*collectors)(size_t);
    };
    const Case cases[] = {
        { "scanned", [](size_t size) { return CollectedFreeLists::allocate(size); },
            [](size_t size) { return GC_MALLOC(size); } },
        { "pointer-free",
            [](size_t size) {
                return CollectedBlockStacks::allocate(size, CollectedBlockStacks::PointerFree, GC_I_PTRFREE);
            },
            [](size_t size) { return GC_MALLOC_ATOMIC(size); } },
    };
    for (const Case& test : cases) {
        constexpr size_t size = 48;
        // Fills the list of this size; the first block is dropped at once.
        test.ours(size);
        GC_gcollect();
        GC_gcollect();
        // With the heap held at its size, the collector's allocation takes
        // every block it can reuse before it gives up: a waiting block it
        // had taken back would be among them.
        constexpr size_t capacity = size_t(1) << 20;
        auto** fromCollector = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(capacity * sizeof(void*)));
        ASSERT_NE(fromCollector, nullptr);
        GC_set_max_heap_size(GC_get_heap_size());
        GC_warn_proc warn = GC_get_warn_proc();
        GC_set_warn_proc(GC_ignore_warn_proc);
        GC_oom_func oom = GC_get_oom_fn();
        GC_set_oom_fn([](size_t) -> void* { return nullptr; });
        std::set<void*> collectorBlocks;
        for (size_t i = 0; i < capacity; ++i) {
            fromCollector[i] = test.collectors(size);
            if (!fromCollector[i])
                break;
            collectorBlocks.insert(fromCollector[i]);
        }
        GC_set_max_heap_size(0);
        GC_set_warn_proc(warn);
        GC_set_oom_fn(oom);
        EXPECT_LT(collectorBlocks.size(), capacity) << test.name << ": the heap did not fill";
        for (int i = 0; i < 200; ++i) {
            void* block = test.ours(size);
            ASSERT_NE(block, nullptr);
            EXPECT_FALSE(collectorBlocks.count(block)) << test.name << " block " << i << " given out twice";
        }
        GC_FREE(fromCollector);
    }
}

} // namespace
