#include "../KestroneTestPlatform.h"

#include "kestrone/KestronePublic.h"
#include "kestrone/Heap.h"
#include "runtime/Global.h"
#include "kestrone/ThreadLocal.h"

#include <gc.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>

namespace {

using namespace Kestrone;

int liveDataCount = 0;

class CountingPlatform : public KestroneTest::TestPlatform {
public:
    CountingPlatform() { liveDataCount++; }
    ~CountingPlatform() override { liveDataCount--; }
};

TEST(EngineStartup, StartsAndStopsTwiceOnOneThread)
{
    for (int round = 0; round < 2; round++) {
        initializeKestrone(new CountingPlatform);
        EXPECT_TRUE(Global::isInitialized());
        EXPECT_TRUE(ThreadLocal::isInitialized());
        EXPECT_NE(Global::platform(), nullptr);
        EXPECT_EQ(GC_get_all_interior_pointers(), 0);
        unsigned valueKind = Heap::kindNumber(HeapKind::ValueVector);
        EXPECT_NE(valueKind, 0u);
        EXPECT_NE(Heap::kindNumber(HeapKind::Enumerable), valueKind);

        // The stack limit lies below this frame and within reach of it.
        char probe;
        size_t here = reinterpret_cast<size_t>(&probe);
        EXPECT_LT(ThreadLocal::stackLimit(), here);
        EXPECT_FALSE(ThreadLocal::isStackExhausted());
        // The collector scans this thread's stack up to its top.
        pthread_attr_t attributes;
        void* stackStart = nullptr;
        size_t stackSize = 0;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
        pthread_attr_getstack(&attributes, &stackStart, &stackSize);
        pthread_attr_destroy(&attributes);
        GC_stack_base collectorStack;
        GC_get_my_stackbottom(&collectorStack);
        EXPECT_EQ(collectorStack.mem_base, static_cast<char*>(stackStart) + stackSize);
        // The engine reads the first thread's bounds from the memory map
        // itself: the limit keeps its margin above the C library's start.
        EXPECT_EQ(ThreadLocal::stackLimit(), reinterpret_cast<size_t>(stackStart) + ThreadLocal::stackLimitMargin);

        finalizeKestrone();
        EXPECT_FALSE(Global::isInitialized());
        EXPECT_FALSE(ThreadLocal::isInitialized());
        EXPECT_EQ(liveDataCount, 0) << "finalizeKestrone deletes the platform";
        // The kinds stay registered for the life of the process.
        EXPECT_EQ(Heap::kindNumber(HeapKind::ValueVector), valueKind);
    }
}

TEST(EngineStartupDeathTest, SecondStartWithoutStopDies)
{
    EXPECT_DEATH(
        {
            initializeKestrone(new KestroneTest::TestPlatform);
            initializeKestrone(new KestroneTest::TestPlatform);
        },
        "RELEASE_ASSERT at kestrone/src/api/KestronePublic \\([0-9]+\\)");
}

TEST(EngineStartupDeathTest, StopWithoutStartDies)
{
    EXPECT_DEATH(finalizeKestrone(), "RELEASE_ASSERT at kestrone/src/api/KestronePublic \\([0-9]+\\)");
}

TEST(EngineStartupDeathTest, StartOnASecondThreadDiesInTheProcessGlobals)
{
    // The started mark is per thread, the process globals are not.
    EXPECT_DEATH(
        {
            initializeKestrone(new KestroneTest::TestPlatform);
            std::thread second([] { initializeKestrone(new KestroneTest::TestPlatform); });
            second.join();
        },
        "RELEASE_ASSERT at kestrone/src/runtime/Global \\([0-9]+\\)");
}

// Records the format the engine hands to the error logger, then prints it.
class RecordingPlatform : public KestroneTest::TestPlatform {
public:
    void customErrorLogger(const char* format, va_list arguments) override
    {
        fprintf(stderr, "format=[%s] text=", format);
        vfprintf(stderr, format, arguments);
    }
};

TEST(EngineStartupDeathTest, FatalChecksReachThePlatformErrorLogger)
{
    EXPECT_DEATH(
        {
            initializeKestrone(new RecordingPlatform);
            Global::initialize(nullptr);
        },
        "format=\\[RELEASE_ASSERT at %s \\(%d\\)\n\\] text=RELEASE_ASSERT at kestrone/src/runtime/Global \\([0-9]+\\)");
}

} // namespace
