#include "../KestroneTestPlatform.h"

#include "kestrone/KestronePublic.h"
#include "heap/SmallBlocks.h"

#include <cstdint>
#include <cstring>
#include <gc.h>
#include <gtest/gtest.h>
#include <unordered_set>

namespace {

using namespace Kestrone;

class SmallBlocksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initializeKestrone(new KestroneTest::TestPlatform); }
    static void TearDownTestSuite() { finalizeKestrone(); }
};

struct Allocator {
    const char* name;
    void* (*allocate)(size_t bytes);
    void* (*collectors)(size_t bytes);
};

void* collectorsPointerFree(size_t bytes) { return GC_MALLOC_ATOMIC(bytes); }
void* collectorsScanned(size_t bytes) { return GC_MALLOC(bytes); }

const Allocator allocators[] = {
    { "pointer-free", SmallBlocks::allocatePointerFree, collectorsPointerFree },
    { "scanned", SmallBlocks::allocateScanned, collectorsScanned },
};

// Blocks wait on the lists allocated as far as the collector knows, and a
// collection may free the waiting ones. Were a list still taken from after a
// collection, the collector's own allocation call (taken here between the
// lists' blocks, same size and kind) would hand its blocks out a second time.
// The blocks are kept through a scanned block only.
TEST_F(SmallBlocksTest, BlocksAreHandedOutOnceAcrossCollections)
{
    for (const Allocator& allocator : allocators) {
        for (size_t bytes : { 16, 32, 80, 384 }) {
            constexpr size_t count = 3000;
            auto** kept = static_cast<unsigned char**>(GC_MALLOC(2 * count * sizeof(unsigned char*)));
            ASSERT_TRUE(kept);
            for (size_t i = 0; i < count; i++) {
                auto* block = static_cast<unsigned char*>(allocator.allocate(bytes));
                auto* collectors = static_cast<unsigned char*>(allocator.collectors(bytes));
                ASSERT_TRUE(block && collectors);
                memset(block, 0xA5, bytes);
                memcpy(block, &i, sizeof(i));
                memset(collectors, 0x5A, bytes);
                kept[2 * i] = block;
                kept[2 * i + 1] = collectors;
                if (i % 37 == 0)
                    GC_gcollect();
            }
            GC_gcollect();
            std::unordered_set<uintptr_t> seen;
            for (size_t i = 0; i < 2 * count; i++)
                ASSERT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(kept[i])).second)
                    << allocator.name << ", " << bytes << " bytes, " << i;
            for (size_t i = 0; i < count; i++) {
                size_t number;
                memcpy(&number, kept[2 * i], sizeof(number));
                ASSERT_EQ(number, i) << allocator.name << ", " << bytes << " bytes";
                ASSERT_EQ(kept[2 * i][bytes - 1], 0xA5) << allocator.name << ", " << bytes << " bytes, " << i;
                ASSERT_EQ(kept[2 * i + 1][bytes - 1], 0x5A) << allocator.name << ", " << bytes << " bytes, " << i;
            }
        }
    }
}

// A scanned block comes cleared like GC_MALLOC's (also its first word, which
// linked it on its list), and the blocks it points to live as long as it
// does: a chain held through its first block only keeps every link and its
// pointer-free payload through collections.
TEST_F(SmallBlocksTest, ScannedBlocksAreClearedAndKeepWhatTheyPointTo)
{
    for (size_t bytes : { 16, 32, 80, 384 }) {
        constexpr size_t count = 2000;
        constexpr size_t payloadBytes = 48;
        void** first = nullptr;
        void** previous = nullptr;
        for (size_t i = 0; i < count; i++) {
            auto* block = static_cast<void**>(SmallBlocks::allocateScanned(bytes));
            ASSERT_TRUE(block);
            for (size_t word = 0; word < bytes / sizeof(void*); word++)
                ASSERT_EQ(block[word], nullptr) << bytes << " bytes, block " << i << ", word " << word;
            auto* payload = static_cast<unsigned char*>(SmallBlocks::allocatePointerFree(payloadBytes));
            ASSERT_TRUE(payload);
            memset(payload, static_cast<int>(i & 0xFF), payloadBytes);
            block[0] = payload;
            if (previous)
                previous[1] = block;
            else
                first = block;
            previous = block;
            if (i % 53 == 0)
                GC_gcollect();
        }
        // Only the first block and the chain itself refer to the blocks now.
        previous = nullptr;
        GC_gcollect();
        // Fresh blocks of both sizes: were a link or a payload freed, these
        // would be handed out over it.
        for (size_t i = 0; i < count; i++) {
            memset(GC_MALLOC_ATOMIC(payloadBytes), 0xEE, payloadBytes);
            memset(GC_MALLOC(bytes), 0xEE, bytes);
        }
        void** block = first;
        for (size_t i = 0; i < count; i++, block = static_cast<void**>(block[1])) {
            ASSERT_TRUE(block) << bytes << " bytes, link " << i;
            auto* payload = static_cast<unsigned char*>(block[0]);
            ASSERT_EQ(payload[0], i & 0xFF) << bytes << " bytes, link " << i;
            ASSERT_EQ(payload[payloadBytes - 1], i & 0xFF) << bytes << " bytes, link " << i;
        }
    }
}

} // namespace
