/*
 * Tests two things each thread depends on: the arena for syntax trees, and the bounds of the first
 * thread's stack. Those bounds can be worked out from the stack limit or read from the memory map,
 * and firstThreadStack picks between the two. The tests change the soft limit, compare the
 * answers, and check that both ways decline on another thread.
 */
#include "parser/ASTAllocator.h"
#include "kestrone/ThreadLocal.h"
#include "runtime/FirstThreadStack.h"

#include <gtest/gtest.h>
#include <cstring>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>
#include <thread>

TEST(ThreadLocalTest, EngineStartCreatesTheSyntaxTreeArena)
{
    ASSERT_TRUE(Kestrone::ThreadLocal::isInitialized());
    Kestrone::ASTAllocator& arena = Kestrone::ThreadLocal::astAllocator();
    // Taken before the reset, so that the allocation below shows the arena rewinding to the same
    // memory.
    const void* start = arena.currentChunkStart();
    arena.reset();
    EXPECT_EQ(arena.currentChunkSize(), 4096u);
    EXPECT_EQ(arena.allocate(1), start);
    // Gives back the test's one byte, so later users find the arena empty.
    arena.reset();
}

namespace {

// The start and size mean something only when found is true.
struct StackBounds {
    bool found = false;
    void* start = nullptr;
    size_t size = 0;
};

StackBounds boundsFromLimit()
{
    StackBounds bounds;
    bounds.found = Kestrone::firstThreadStackFromLimit(&bounds.start, &bounds.size);
    return bounds;
}

StackBounds boundsFromMap()
{
    StackBounds bounds;
    bounds.found = Kestrone::firstThreadStackFromMap(&bounds.start, &bounds.size);
    return bounds;
}

// Sets the soft stack limit for the life of the object.
class StackLimitSetting {
public:
    explicit StackLimitSetting(rlim_t limit)
    {
        getrlimit(RLIMIT_STACK, &m_saved);
        struct rlimit changed = m_saved;
        changed.rlim_cur = limit;
        // A soft limit above the hard one would be refused, so it is not attempted. The destructor
        // restores the old limit only if this call changed it.
        m_applied = limit <= m_saved.rlim_max && !setrlimit(RLIMIT_STACK, &changed);
    }
    ~StackLimitSetting()
    {
        if (m_applied)
            setrlimit(RLIMIT_STACK, &m_saved);
    }
    bool applied() const { return m_applied; }

private:
    struct rlimit m_saved;
    bool m_applied = false;
};

} // namespace

// The bounds found without the memory map are those read from it, while the
// limit is small enough; above that only the map tells.
TEST(ThreadLocalTest, FirstThreadStackWithoutTheMapMatchesTheMap)
{
    // An emulator (valgrind) lays out the stack itself: the limit way then
    // declines every time, and only the map tells.
    const char* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    // The name, its terminating zero and one pointer-sized word must end exactly on a page
    // boundary, which marks the top of the stack.
    if (!name || (reinterpret_cast<uintptr_t>(name) + strlen(name) + 1 + sizeof(void*)) % getpagesize())
        GTEST_SKIP() << "the program name is not at the top of the stack";
    struct Case {
        rlim_t limit;
        bool limitTells;
    };
    // The changeover lies at 128 MiB: one 4096-byte step below it the limit is still used, and at
    // exactly 128 MiB it is not.
    const Case cases[] = {
        { rlim_t(8) << 20, true },
        { rlim_t(1) << 20, true },
        { (rlim_t(128) << 20) - 4096, true },
        { rlim_t(128) << 20, false },
        { rlim_t(1) << 30, false },
        { RLIM_INFINITY, false },
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so the original limit is back before the next case.
        StackLimitSetting setting(c.limit);
        if (!setting.applied())
            continue;
        SCOPED_TRACE(c.limit);
        StackBounds fromMap = boundsFromMap();
        ASSERT_TRUE(fromMap.found);
        // A local variable must lie inside the bounds, with the start included and the end
        // excluded.
        char local;
        EXPECT_LE(static_cast<void*>(fromMap.start), static_cast<void*>(&local));
        EXPECT_LT(static_cast<void*>(&local), static_cast<void*>(static_cast<char*>(fromMap.start) + fromMap.size));
        StackBounds fromLimit = boundsFromLimit();
        EXPECT_EQ(fromLimit.found, c.limitTells);
        if (fromLimit.found) {
            EXPECT_EQ(fromLimit.start, fromMap.start);
            EXPECT_EQ(fromLimit.size, fromMap.size);
        }
        StackBounds chosen;
        chosen.found = Kestrone::firstThreadStack(&chosen.start, &chosen.size);
        EXPECT_TRUE(chosen.found);
        EXPECT_EQ(chosen.start, fromMap.start);
        EXPECT_EQ(chosen.size, fromMap.size);
    }
}

// Another thread's bounds come from the thread functions, not from either way.
TEST(ThreadLocalTest, FirstThreadStackIsOnlyTheFirstThreads)
{
    StackBounds fromLimit, fromMap;
    std::thread other([&] {
        fromLimit = boundsFromLimit();
        fromMap = boundsFromMap();
    });
    // The results are written by the other thread, so they may be read only after the join.
    other.join();
    EXPECT_FALSE(fromLimit.found);
    EXPECT_FALSE(fromMap.found);
}
