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

// Blocks wait on the lists allocated as far as the collector knows, and a
// collection frees the waiting ones. Were a list still taken from after a
// collection, the collector's own allocation call (taken here between the
// lists' blocks, same size and kind) would hand its blocks out a second time.
// The blocks are kept through a scanned block only.
TEST_F(SmallBlocksTest, BlocksAreHandedOutOnceAcrossCollections)
{
    for (size_t bytes : { 16, 32, 80, 384 }) {
        constexpr size_t count = 3000;
        auto** kept = static_cast<unsigned char**>(GC_MALLOC(2 * count * sizeof(unsigned char*)));
        ASSERT_TRUE(kept);
        for (size_t i = 0; i < count; i++) {
            auto* block = static_cast<unsigned char*>(SmallBlocks::allocatePointerFree(bytes));
            auto* collectors = static_cast<unsigned char*>(GC_MALLOC_ATOMIC(bytes));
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
            ASSERT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(kept[i])).second) << bytes << " bytes, " << i;
        for (size_t i = 0; i < count; i++) {
            size_t number;
            memcpy(&number, kept[2 * i], sizeof(number));
            ASSERT_EQ(number, i) << bytes << " bytes";
            ASSERT_EQ(kept[2 * i][bytes - 1], 0xA5) << bytes << " bytes, " << i;
            ASSERT_EQ(kept[2 * i + 1][bytes - 1], 0x5A) << bytes << " bytes, " << i;
        }
    }
}

} // namespace
