#include "platform/memory/CollectedFreeLists.h"

#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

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

// The blocks still waiting on a list are allocated as far as the collector
// knows: after a collection, none of them is handed out again by the
// collector's own allocation.
TEST_F(CollectedFreeListsTest, WaitingBlocksSurviveACollection)
{
    constexpr size_t size = 48;
    // Fills the list of this size; the first block is dropped at once.
    CollectedFreeLists::allocate(size);
    GC_gcollect();
    GC_gcollect();
    constexpr size_t count = 20000;
    auto** fromCollector = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(count * sizeof(void*)));
    std::set<void*> collectorBlocks;
    for (size_t i = 0; i < count; ++i) {
        fromCollector[i] = GC_MALLOC(size);
        collectorBlocks.insert(fromCollector[i]);
    }
    for (int i = 0; i < 200; ++i) {
        void* block = CollectedFreeLists::allocate(size);
        EXPECT_FALSE(collectorBlocks.count(block)) << "block " << i << " given out twice";
    }
    GC_FREE(fromCollector);
}

} // namespace
