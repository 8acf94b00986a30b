/*
 * Tests the list of objects being converted to strings and the guard that enters an object on
 * construction and removes it on destruction. One test follows the list from its built-in slots to
 * the heap and back to empty; the other makes entering fail on an exhausted stack.
 */
#include "RuntimeTestSupport.h"

#include "runtime/ErrorObject.h"
#include "kestrone/ThreadLocal.h"
#include "runtime/ToStringRecursionGuard.h"

#include <memory>
#include <vector>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

// Makes distinct addresses 8 bytes apart, such as 0x1018 for 3. No object lives there, so they
// serve only for comparison and must not be dereferenced.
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
        // Removes the guards newest first, the reverse of how they entered, rather than leaving
        // the order to the vector's destructor.
        while (!guards.empty())
            guards.pop_back();
    }
    EXPECT_EQ(list.count, 0u);
    EXPECT_TRUE(list.usesHeap) << "the list stays on the heap";
    EXPECT_EQ(list.heapEntries, nullptr);
    {
        ToStringRecursionGuard again(state, list, fakeObject(3));
        // The heap storage was released when the list emptied, so it grows again from nothing.
        EXPECT_EQ(list.heapSize, 1u);
        EXPECT_TRUE(list.contains(fakeObject(3)));
    }
    EXPECT_EQ(list.count, 0u);
}

} // namespace

namespace {

struct ExhaustionProbe {
    Kestrone::ExecutionState* state;
    Kestrone::ToStringRecursionList* list;
    Kestrone::Object* object;
    std::string message;
    size_t countAfter = 0;
};

// Recurses until the machine stack is below the engine's limit, then tries to
// enter the guard there.
__attribute__((noinline)) size_t enterWithExhaustedStack(ExhaustionProbe& probe, size_t depth)
{
    // The volatile array makes each call use up stack, and adding frame[0] after the recursive
    // call keeps it from becoming a loop.
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (!Kestrone::ThreadLocal::isStackExhausted())
        return enterWithExhaustedStack(probe, depth + 1) + frame[0];
    try {
        // When the constructor throws, C++ does not run the guard's destructor, so the constructor
        // must not leave an entry behind.
        Kestrone::ToStringRecursionGuard guard(*probe.state, *probe.list, probe.object);
    } catch (const Kestrone::Value& thrown) {
        probe.message = KestroneTest::describeThrown(*probe.state->context(), thrown).message;
    }
    probe.countAfter = probe.list->count;
    return frame[0];
}

} // namespace

TEST_F(RuntimeTest, FailedEnterDoesNotLeave)
{
    Kestrone::ToStringRecursionList& list = context.toStringRecursionList();
    // Only a unique address is needed here, and that of the list itself will do.
    Kestrone::Object* outer = reinterpret_cast<Kestrone::Object*>(&list);
    Kestrone::ToStringRecursionGuard guard(state, list, outer);
    ExhaustionProbe probe { &state, &list, outer, "", 0 };
    enterWithExhaustedStack(probe, 0);
    EXPECT_EQ(probe.message, "Maximum call stack size exceeded");
    // The outer entry is still recorded: the failed guard removed nothing.
    EXPECT_EQ(probe.countAfter, 1u);
    EXPECT_TRUE(list.contains(outer));
}
