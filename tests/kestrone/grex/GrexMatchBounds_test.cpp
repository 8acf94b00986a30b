// The bounds of matching: the time limit, the embedder's execution budget,
// the native stack and the scratch memory, each ending an attempt with its
// status and leaving the scratch pools trimmed.
#include "GrexMatchSupport.h"
#include "grex/GrexDuplicateGroupSet.h"
#include "grex/GrexScratchAllocator.h"
#include "runtime/ExecutionBudget.h"

#include <gtest/gtest.h>

namespace {

using namespace GrexMatchSupport;

size_t poolCount()
{
    return ScratchAllocator::poolCount(scratchRegion());
}

TEST(GrexMatchBounds, LongSubjectsMatchWithinTheBudget)
{
    CompiledPattern* compiled = compileToByteCode(u"^(a)*$", "");
    ASSERT_TRUE(compiled);
    std::string subject(1000000, 'a');
    EXPECT_EQ(match(*compiled, subject, 0), "0,1000000 999999,1000000");
    EXPECT_EQ(poolCount(), 1u);
    CompiledPattern::release(compiled);
}

TEST(GrexMatchBounds, RunawayBacktrackingRunsOutOfSteps)
{
    struct Case {
        std::u16string pattern;
        std::string subject;
    } cases[] = {
        // Backtracking inside one activation counts too (a lookahead
        // requires no unit the start filter could look for).
        { u"x*x*x*x*x*(?=y)", std::string(5000, 'x') },
        { u"(x+x+)+y", std::string(40, 'x') },
    };
    // The time limit, lowered for the test.
    setMatchTimeLimit(100);
    struct Restore {
        ~Restore() { setMatchTimeLimit(0); }
    } restore;
    for (const Case& row : cases) {
        CompiledPattern* compiled = compileToByteCode(row.pattern, "");
        ASSERT_TRUE(compiled);
        EXPECT_EQ(match(*compiled, row.subject, 0), "steps") << narrow(row.pattern);
        EXPECT_EQ(match(*compiled, std::u16string(row.subject.begin(), row.subject.end()), 0), "steps");
        CompiledPattern::release(compiled);
    }
}

TEST(GrexMatchBounds, TheEmbeddersBudgetEndsAMatch)
{
    CompiledPattern* compiled = compileToByteCode(u"(a*)*b", "");
    ASSERT_TRUE(compiled);
    // The 'b' at the end lets the search past the required-literal check.
    std::string subject = std::string(40, 'a') + "cb";
    Kestrone::ExecutionBudget::set(1000);
    EXPECT_THROW(match(*compiled, subject, 0), Kestrone::ExecutionTerminated);
    Kestrone::ExecutionBudget::set(Kestrone::ExecutionBudget::unlimited);
    EXPECT_EQ(poolCount(), 1u);
    EXPECT_EQ(match(*compiled, std::string("aab"), 0), "0,3 0,2");
    CompiledPattern::release(compiled);
}

TEST(GrexMatchBounds, DeepNestingOfRepeatedGroupsExhaustsTheStack)
{
    std::u16string source;
    for (int i = 0; i < 40; i++)
        source += u"(?:a";
    for (int i = 0; i < 40; i++)
        source += u")*";
    CompiledPattern* compiled = compileToByteCode(source, "");
    ASSERT_TRUE(compiled);
    std::string subject(100, 'a');
    EXPECT_EQ(match(*compiled, subject, 0), "0,100");
    // A limit a few KiB below the current stack position (the interpreter
    // keeps 128 KiB above it).
    volatile char probe = 0;
    size_t lowered = reinterpret_cast<size_t>(&probe) - 0x20000 - 8192;
    EXPECT_EQ(match(*compiled, subject, 0, lowered), "stack");
    EXPECT_EQ(poolCount(), 1u);
    CompiledPattern::release(compiled);
}

TEST(GrexMatchBounds, ScratchMemoryIsCappedPerAttempt)
{
    CompiledPattern* compiled = compileToByteCode(u"(a|b)*c", "");
    ASSERT_TRUE(compiled);
    std::string subject;
    subject.reserve(size_t(1) << 26);
    while (subject.size() < (size_t(1) << 26))
        subject += "ab";
    // The 'c' at the end lets the search past the required-literal check.
    subject += "dc";
    EXPECT_EQ(match(*compiled, subject, 0), "memory");
    EXPECT_LE(ScratchAllocator::lastAttemptPeakBytes(), ScratchAllocator::attemptCap);
    EXPECT_GT(ScratchAllocator::lastAttemptPeakBytes(), ScratchAllocator::attemptCap / 2);
    EXPECT_EQ(poolCount(), 1u);
    EXPECT_EQ(match(*compiled, std::string("abc"), 0), "0,3 1,2");
    CompiledPattern::release(compiled);
}

TEST(GrexMatchBounds, ARefusedMappingEndsTheAttempt)
{
    CompiledPattern* compiled = compileToByteCode(u"(a)*b", "");
    ASSERT_TRUE(compiled);
    std::string subject(10000, 'a');
    subject += 'b';
    EXPECT_EQ(match(*compiled, std::string("ab"), 0), "0,2 0,1");
    refuseMappingsAfter(0);
    EXPECT_EQ(match(*compiled, std::string("ab"), 0), "0,2 0,1");
    EXPECT_EQ(match(*compiled, subject, 0), "memory");
    refuseMappingsAfter(-1);
    EXPECT_EQ(poolCount(), 1u);
    EXPECT_EQ(match(*compiled, subject, 0), "0,10001 9999,10000");
    CompiledPattern::release(compiled);
}

TEST(GrexMatchBounds, BodiesOfSmallAndLargeFramesMatchAlike)
{
    // A body of few slots keeps its activation on the native stack and takes
    // from the pools only what its repeated groups need; one of many slots
    // takes its activation from the pools too. Both backtrack, capture and
    // leave the pools trimmed, in 8-bit and 16-bit subjects.
    std::u16string manyRuns;
    for (int i = 0; i < 160; i++)
        manyRuns += u"a*";
    std::u16string manyGroups;
    for (int i = 0; i < 160; i++)
        manyGroups += u"(?:a|b)*";
    struct Case {
        std::u16string pattern;
        std::string subject;
        std::string expected;
        bool largeFrame;
    } cases[] = {
        { u"(a|b)*c", "ababc", "0,5 3,4", false },
        { u"x(a)*?a(b)", "xaaab", "0,5 2,3 4,5", false },
        { u"(a)|b", "c", "-1", false },
        { manyRuns + u"(b)", "aaab", "0,4 3,4", true },
        { manyRuns + u"a(b)", "aaab", "0,4 3,4", true },
        { manyGroups + u"(c)", "abbac", "0,5 4,5", true },
        { manyGroups + u"d", "abab", "-1", true },
    };
    for (const Case& row : cases) {
        CompiledPattern* compiled = compileToByteCode(row.pattern, "");
        ASSERT_TRUE(compiled);
        // 126 slots fill the record the stack holds.
        EXPECT_EQ(compiled->body->frameSize > 126, row.largeFrame) << narrow(row.pattern);
        EXPECT_EQ(match(*compiled, row.subject, 0), row.expected) << narrow(row.pattern);
        EXPECT_EQ(match(*compiled, std::u16string(row.subject.begin(), row.subject.end()), 0), row.expected);
        EXPECT_EQ(poolCount(), 1u);
        CompiledPattern::release(compiled);
    }
}

TEST(GrexMatchBounds, ScratchPoolsServeRecordsLastInFirstOut)
{
    ScratchAllocator scratch(scratchRegion());
    ASSERT_TRUE(scratch.begin());
    size_t room = ScratchAllocator::firstPoolSize() - sizeof(ScratchPool);
    char* first = static_cast<char*>(scratch.take(room - 64));
    char* second = static_cast<char*>(scratch.take(128));
    char* large = static_cast<char*>(scratch.take(ScratchAllocator::firstPoolSize() * 4));
    ASSERT_TRUE(first && second && large);
    EXPECT_EQ(poolCount(), 3u);
    // Giving back a record of an earlier pool empties the later ones, which
    // serve the next records again.
    scratch.giveBack(second);
    EXPECT_EQ(scratch.take(128), second);
    scratch.giveBack(first);
    EXPECT_EQ(scratch.take(16), first);
    scratch.end();
    EXPECT_EQ(poolCount(), 1u);
}

TEST(GrexMatchBounds, DuplicateGroupSetsGrowPastTheirWord)
{
    DuplicateGroupSet set;
    for (uint32_t member : { 3u, 62u, 1u })
        ASSERT_TRUE(set.add(member));
    EXPECT_TRUE(set.word() & DuplicateGroupSet::inlineBit);
    ASSERT_TRUE(set.add(130));
    EXPECT_FALSE(set.word() & DuplicateGroupSet::inlineBit);
    DuplicateGroupSet copy;
    ASSERT_TRUE(copy.copyFrom(set));
    set.release();
    std::vector<uint32_t> members;
    copy.forEach([&members](uint32_t member) { members.push_back(member); });
    EXPECT_EQ(members, (std::vector<uint32_t> { 1, 3, 62, 130 }));
    EXPECT_EQ(copy.count(), 4u);
    EXPECT_TRUE(copy.contains(130));
    EXPECT_FALSE(copy.contains(129));
}

} // namespace
