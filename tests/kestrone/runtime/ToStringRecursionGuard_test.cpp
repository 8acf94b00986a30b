#include "RuntimeTestSupport.h"

#include "runtime/ToStringRecursionGuard.h"

#include <memory>
#include <vector>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

Object* fakeObject(int i)
{
    return reinterpret_cast<Object*>(static_cast<uintptr_t>(0x1000 + 8 * i));
}

TEST_F(RuntimeTest, RecursionListMovesToTheHeapAtTheNinthEntry)
{
    ToStringRecursionList& list = context.toStringRecursionList();
    {
        std::vector<std::unique_ptr<ToStringRecursionGuard>> guards;
        for (int i = 0; i < 8; i++)
            guards.emplace_back(new ToStringRecursionGuard(state, list, fakeObject(i)));
        EXPECT_FALSE(list.usesHeap);
        EXPECT_TRUE(list.contains(fakeObject(7)));
        EXPECT_FALSE(list.contains(fakeObject(8)));
        guards.emplace_back(new ToStringRecursionGuard(state, list, fakeObject(8)));
        EXPECT_TRUE(list.usesHeap);
        EXPECT_EQ(list.count, 9u);
        EXPECT_TRUE(list.contains(fakeObject(0)));
        EXPECT_TRUE(list.contains(fakeObject(8)));
        while (!guards.empty())
            guards.pop_back();
    }
    EXPECT_EQ(list.count, 0u);
    EXPECT_TRUE(list.usesHeap) << "the list stays on the heap";
    EXPECT_EQ(list.heapEntries, nullptr);
    {
        ToStringRecursionGuard again(state, list, fakeObject(3));
        EXPECT_EQ(list.heapSize, 1u);
        EXPECT_TRUE(list.contains(fakeObject(3)));
    }
    EXPECT_EQ(list.count, 0u);
}

} // namespace
