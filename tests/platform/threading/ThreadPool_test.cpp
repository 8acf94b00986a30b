#include "platform/message_loop/MessageLoop.h"
#include "platform/threading/MainThread.h"
#include "platform/threading/Thread.h"
#include "platform/threading/ThreadPool.h"
#include "support/EngineThread.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

class ThreadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VexaTest::startEngineThread();
        roots = std::make_unique<VexaTest::EngineRoots<Collected>>();
        onEngineThread([this] {
            loop = MessageLoop::create();
            (*roots)[0] = loop;
        });
    }
    void TearDown() override
    {
        onEngineThread([this] { loop->destroy(); });
        roots.reset();
    }

    // Waits until the engine thread has run every task posted before now.
    void drainLoop()
    {
        std::atomic<bool> done { false };
        loop->postFunction([&done] { done = true; });
        ASSERT_TRUE(VexaTest::waitUntil([&] { return done.load(); }));
    }

    std::unique_ptr<VexaTest::EngineRoots<Collected>> roots;
    MessageLoop* loop { nullptr };
};

TEST_F(ThreadingTest, MainThreadIsTheEngineThreadOnly)
{
    bool onEngine = false;
    onEngineThread([&] { onEngine = isMainThread(); });
    EXPECT_TRUE(onEngine);
    EXPECT_FALSE(isMainThread());
    bool onWorker = true;
    std::thread([&] { onWorker = isMainThread(); }).join();
    EXPECT_FALSE(onWorker);
}

struct PoolProbe {
    std::mutex lock;
    std::vector<int> started;
    int inside { 0 };
    int mostInside { 0 };
    std::atomic<int> finished { 0 };
};

struct ProbeItem {
    PoolProbe* probe;
    int index;
};

void probeWork(void* data)
{
    auto* item = static_cast<ProbeItem*>(data);
    PoolProbe* probe = item->probe;
    {
        std::lock_guard<std::mutex> guard(probe->lock);
        probe->started.push_back(item->index);
        probe->mostInside = std::max(probe->mostInside, ++probe->inside);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
        std::lock_guard<std::mutex> guard(probe->lock);
        --probe->inside;
    }
    ++probe->finished;
}

TEST_F(ThreadingTest, PoolOfFourRunsTenItemsOnceEachAtMostFourAtOnce)
{
    PoolProbe probe;
    std::vector<ProbeItem> items;
    for (int i = 0; i < 10; ++i)
        items.push_back({ &probe, i });
    ThreadPool* pool = nullptr;
    onEngineThread([&] {
        pool = ThreadPool::create(4, loop);
        (*roots)[1] = pool;
        EXPECT_EQ(pool->threadCount(), 4u);
        EXPECT_EQ(pool->runningCount(), 0u);
        for (auto& item : items)
            pool->addWork(nullptr, &probeWork, &item);
        EXPECT_EQ(pool->runningCount(), 4u);
    });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return probe.finished.load() == 10; }));
    // Every worker ends once the list is empty and is joined on the engine thread.
    ASSERT_TRUE(VexaTest::waitUntil([&] {
        uint64_t running = 1;
        onEngineThread([&] { running = pool->runningCount(); });
        return running == 0;
    }));
    // Workers take items in list order, but concurrent items may record their
    // start in any order: each item must have run exactly once.
    std::vector<int> started = probe.started;
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    EXPECT_LE(probe.mostInside, 4);
    EXPECT_GE(probe.mostInside, 2);
}

TEST_F(ThreadingTest, StopWaitsForQueuedWorkAndLaterWorkIsDropped)
{
    PoolProbe probe;
    std::vector<ProbeItem> items;
    for (int i = 0; i < 6; ++i)
        items.push_back({ &probe, i });
    onEngineThread([&] {
        ThreadPool* pool = ThreadPool::create(2, loop);
        (*roots)[1] = pool;
        for (int i = 0; i < 5; ++i)
            pool->addWork(nullptr, &probeWork, &items[i]);
        // Stopped at once, before the workers can have taken their mutexes.
        pool->stop();
        EXPECT_EQ(probe.finished.load(), 5);
        EXPECT_EQ(pool->runningCount(), 0u);
        pool->addWork(nullptr, &probeWork, &items[5]);
        EXPECT_EQ(pool->runningCount(), 0u);
    });
    drainLoop();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(probe.finished.load(), 5);
}

TEST_F(ThreadingTest, ItemAddedWhileTheLastWorkerEndsStillRuns)
{
    // One thread, one item at a time: each item arrives while the worker of
    // the previous one is ending. None may stay queued.
    std::atomic<int> done { 0 };
    ThreadPool* pool = nullptr;
    onEngineThread([&] {
        pool = ThreadPool::create(1, loop);
        (*roots)[1] = pool;
    });
    for (int i = 0; i < 300; ++i) {
        onEngineThread([&] {
            pool->addWork(
                nullptr, [](void* d) { ++*static_cast<std::atomic<int>*>(d); }, &done);
        });
        ASSERT_TRUE(VexaTest::waitUntil(
            [&] { return done.load() == i + 1; }, std::chrono::milliseconds(5000)))
            << "item " << i << " was never run";
    }
    onEngineThread([&] { pool->stop(); });
}

TEST_F(ThreadingTest, PoolsAreReclaimedWhenTheirLoopGoesWithHandOversPending)
{
    // Workers hand each finished item, and at their end the block that
    // holds the pool, to the engine thread to free. Whether a loop is
    // destroyed with those hand-overs still queued (stop first) or before
    // the workers could post them (destroy first), every block is freed
    // and nothing keeps the pool alive.
    constexpr int kPools = 8;
    // Outside the collected heap, so these do not keep the pools alive.
    std::unique_ptr<void*[]> links(new void*[kPools]());
    std::atomic<int> done { 0 };
    onEngineThread([&] {
        for (int i = 0; i < kPools; ++i) {
            MessageLoop* own = MessageLoop::create();
            ThreadPool* pool = ThreadPool::create(2, own);
            links[i] = pool;
            GC_general_register_disappearing_link(&links[i], pool);
            bool destroyFirst = i % 2;
            if (destroyFirst)
                own->destroy();
            for (int k = 0; k < 3; ++k)
                pool->addWork(
                    nullptr, [](void* d) { ++*static_cast<std::atomic<int>*>(d); }, &done);
            pool->stop();
            own->destroy();
        }
    });
    EXPECT_EQ(done.load(), kPools * 3);
    int reclaimed[2] = { 0, 0 };
    onEngineThread([&] {
        for (int round = 0; round < 3; ++round) {
            GC_gcollect();
            GC_invoke_finalizers();
        }
        for (int i = 0; i < kPools; ++i)
            reclaimed[i % 2] += !links[i];
    });
    // A stray word on the engine thread's stack may still hold one.
    EXPECT_GE(reclaimed[0], kPools / 2 - 1);
    EXPECT_GE(reclaimed[1], kPools / 2 - 1);
}

struct ThreadProbe : ThreadClient {
    int startedCalls { 0 };
    int finishedCalls { 0 };
    void threadStarted(Thread*) override { ++startedCalls; }
    void threadFinished(Thread*) override { ++finishedCalls; }
};

TEST_F(ThreadingTest, ThreadCompletionIsJoinedOnTheEngineThread)
{
    ThreadProbe client;
    std::atomic<int> runs { 0 };
    Thread* thread = nullptr;
    onEngineThread([&] {
        thread = new Thread(&client);
        (*roots)[1] = thread;
        thread->run(
            loop, [](void* d) { ++*static_cast<std::atomic<int>*>(d); }, &runs);
    });
    ASSERT_TRUE(VexaTest::waitUntil([&] {
        bool joined = false;
        onEngineThread([&] { joined = !thread->hasRun(); });
        return joined;
    }));
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(client.startedCalls, 1);
    EXPECT_EQ(client.finishedCalls, 1);
}

TEST_F(ThreadingTest, RunningAFinishedThreadAgainJoinsTheOldRunFirst)
{
    ThreadProbe client;
    std::atomic<int> runs { 0 };
    onEngineThread([&] {
        Thread* thread = new Thread(&client);
        (*roots)[1] = thread;
        auto work = [](void* d) { ++*static_cast<std::atomic<int>*>(d); };
        thread->run(loop, work, &runs);
        // The completion task of the first run cannot have run yet: the
        // engine thread is busy here.
        while (thread->isRunning())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        thread->run(loop, work, &runs);
        EXPECT_EQ(client.finishedCalls, 1);
        thread->finishUnjoined();
        EXPECT_EQ(client.finishedCalls, 2);
        EXPECT_FALSE(thread->hasRun());
    });
    // The cancelled completion tasks do nothing when they come round.
    drainLoop();
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(client.startedCalls, 2);
    EXPECT_EQ(client.finishedCalls, 2);
}

TEST_F(ThreadingTest, StartingARunningThreadIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ThreadProbe client;
            onEngineThread([&] {
                Thread* thread = new Thread(&client);
                (*roots)[1] = thread;
                auto wait = [](void*) { std::this_thread::sleep_for(std::chrono::seconds(5)); };
                thread->run(loop, wait, nullptr);
                thread->run(loop, wait, nullptr);
            });
        },
        "RELEASE_ASSERT");
}

} // namespace
