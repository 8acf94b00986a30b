#include "parser/ASTAllocator.h"
#include "kestrone/ThreadLocal.h"

#include <gtest/gtest.h>

TEST(ThreadLocalTest, EngineStartCreatesTheSyntaxTreeArena)
{
    ASSERT_TRUE(Kestrone::ThreadLocal::isInitialized());
    Kestrone::ASTAllocator& arena = Kestrone::ThreadLocal::astAllocator();
    const void* start = arena.currentChunkStart();
    arena.reset();
    EXPECT_EQ(arena.currentChunkSize(), 4096u);
    EXPECT_EQ(arena.allocate(1), start);
    arena.reset();
}
