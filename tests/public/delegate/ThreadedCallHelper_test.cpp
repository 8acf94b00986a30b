/*
 * Checks how calls reach the engine thread: posted calls, which let the poster go on, and
 * waited-for calls, which hold the caller until they finish. The first test starts the thread and
 * posts to one message loop from both sides. The death tests need processes where the thread
 * cannot start or was never started.
 */
#include "platform/message_loop/MessageLoop.h"
#include "platform/threading/MainThread.h"
#include "public/delegate/ThreadedCallHelper.h"
#include "support/EngineThread.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

using VexaDelegate::ThreadedCallHelper;
using VexaTest::onEngineThread;

namespace {

TEST(ThreadedCallHelper, PostedCallsRunLaterOnTheEngineThread)
{
    VexaTest::startEngineThread();
    VexaTest::EngineRoots<Quendril::MessageLoop> roots;
    onEngineThread([&] { roots[0] = Quendril::MessageLoop::create(); });
    Quendril::MessageLoop* loop = roots[0];
    ThreadedCallHelper* helper = ThreadedCallHelper::instance();

    std::atomic<bool> fromHost { false };
    std::atomic<bool> onEngine { false };
    helper->post(loop, [&] {
        onEngine = Quendril::isMainThread();
        // Set last, so a wait that sees it also sees the final value of onEngine.
        fromHost = true;
    });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return fromHost.load(); }));
    EXPECT_TRUE(onEngine.load());

    // Posted from the engine thread: the caller finishes first.
    std::vector<std::string> order;
    std::atomic<bool> ran { false };
    // This call occupies the engine thread until it returns, so the posted one cannot cut in
    // between.
    helper->runAndWait([&] {
        helper->post(loop, [&] {
            order.push_back("posted");
            ran = true;
        });
        order.push_back("poster");
    });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return ran.load(); }));
    EXPECT_EQ(order, (std::vector<std::string> { "poster", "posted" }));
    onEngineThread([&] { loop->destroy(); });
}

// The address-space size the process uses now, in bytes.
rlim_t currentAddressSpace()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    // The first field counts pages, taken as 4 KiB each: 1000 pages give 4096000 bytes.
    return static_cast<rlim_t>(pages) * 4096;
}

// The child may map only 1 MiB more than it already uses, too little for a 4 MiB stack.
TEST(ThreadedCallHelperDeathTest, EngineThreadThatCannotStartIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            // Too little address space left for the engine thread's stack.
            struct rlimit limit;
            limit.rlim_cur = currentAddressSpace() + 1024 * 1024;
            limit.rlim_max = RLIM_INFINITY;
            setrlimit(RLIMIT_AS, &limit);
            ThreadedCallHelper::instance()->initialize(true);
        },
        "Failed to create the Vexa thread(.|\n)*RELEASE_ASSERT_NOT_REACHED");
}

TEST(ThreadedCallHelperDeathTest, BlockingCallBeforeTheEngineThreadIsFatal)
{
    // This style runs the binary anew for the child, so no engine thread from an earlier test
    // exists there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ThreadedCallHelper::instance()->runAndWait([] {}),
        "The engine thread is not running(.|\n)*RELEASE_ASSERT_NOT_REACHED");
}

} // namespace
