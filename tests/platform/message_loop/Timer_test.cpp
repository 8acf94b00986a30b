/*
 * Runs a Timer on a real message loop that lives on a separate engine thread, and checks its
 * one-shot and repeating timers, frame pumps and animation frames. The fixture builds loop and
 * timer on that thread. Tests make their timer calls there through onEngineThread, which has run
 * its lambda by the time it returns, then poll with waitUntil from the test thread for what the
 * callbacks record. Data seen by both threads is therefore atomic or locked. That a callback does
 * not run again cannot be waited for, so several tests add a later marker timer and compare counts
 * once it has fired.
 */
#include "platform/message_loop/MessageLoop.h"
#include "platform/message_loop/MessageLoopLibUV.h"
#include "platform/message_loop/Timer.h"
#include "platform/message_loop/TimerLibUV.h"
#include "platform/time/CurrentTime.h"
#include "support/EngineThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

// A plain int is enough, because the test thread reads it only after onEngineThread has returned.
struct RenderingCounter : TimerClient {
    int requests { 0 };
    void setNeedsRendering() override { ++requests; }
};

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VexaTest::startEngineThread();
        // Has to exist before the lambda below runs, because the lambda stores both objects in it.
        roots = std::make_unique<VexaTest::EngineRoots<Collected>>();
        onEngineThread([this] {
            loop = MessageLoop::create();
            // The loop comes first, since the timer is created on it. The client is passed by
            // address and is a fixture member, so it outlives the timer's use of it.
            timer = Timer::create(loop, &client);
            (*roots)[0] = loop;
            (*roots)[1] = timer;
        });
    }
    void TearDown() override
    {
        onEngineThread([this] {
            // A null owner clears the entries of every owner, not just the ownerless ones. Timers
            // go before the loop they run on is destroyed.
            timer->clearTimersOf(nullptr);
            timer->clearAll();
            loop->destroy();
        });
        roots.reset();
    }
    // The cast is unchecked and relies on Timer::create giving the libuv timer. Tests need it for
    // the counts and the id counter, which they reach only through this type.
    TimerLibUV* libuvTimer() { return static_cast<TimerLibUV*>(timer); }

    std::unique_ptr<VexaTest::EngineRoots<Collected>> roots;
    MessageLoop* loop { nullptr };
    Timer* timer { nullptr };
    RenderingCounter client;
};

// The argument must point to a std::atomic<int>. Tests pass null only for callbacks that are
// cleared or cancelled before they could run, since the pointer is dereferenced without a check.
void countCall(void* counter) { ++*static_cast<std::atomic<int>*>(counter); }

// Timers, frame pumps and animation frames each have their own id sequence, while one-shot and
// repeating timers share one. The calls are interleaved on purpose: a common counter would give
// the first pump 3 instead of 1.
TEST_F(TimerTest, EachKindCountsItsIdsFromOne)
{
    onEngineThread([&] {
        EXPECT_EQ(timer->addTimer(1000, nullptr, &countCall, nullptr, false), 1u);
        EXPECT_EQ(timer->addTimer(1000, nullptr, &countCall, nullptr, true), 2u);
        EXPECT_EQ(timer->addFramePump(
                      nullptr, [](void*) { return true; }, nullptr),
            1u);
        EXPECT_EQ(timer->requestAnimationFrame(nullptr, &countCall, nullptr), 1u);
        EXPECT_EQ(timer->requestAnimationFrame(nullptr, &countCall, nullptr), 2u);
        EXPECT_EQ(timer->addFramePump(
                      nullptr, [](void*) { return true; }, nullptr),
            2u);
        EXPECT_EQ(timer->addTimer(1000, nullptr, &countCall, nullptr, false), 3u);
    });
    // Two requests for two requestAnimationFrame calls: adding timers or frame pumps asks for no
    // rendering.
    EXPECT_EQ(client.requests, 2);
}

// The timer is added first and still runs second: even with zero delay it waits for the loop's
// timer phase, and the queued microtask runs before that.
TEST_F(TimerTest, ZeroDelayOneShotFiresAfterEarlierMicrotasks)
{
    struct Context {
        std::mutex lock;
        std::vector<std::string> order;
        void add(const char* what)
        {
            // Callbacks append on the engine thread while waitUntil reads the size on the test
            // thread.
            std::lock_guard<std::mutex> guard(lock);
            order.push_back(what);
        }
    } context;
    onEngineThread([&] {
        timer->addTimer(
            0, nullptr, [](void* c) { static_cast<Context*>(c)->add("timer"); }, &context, false);
        loop->queueMicrotask(
            nullptr, [](uint64_t, void* c) { static_cast<Context*>(c)->add("microtask"); },
            &context);
    });
    ASSERT_TRUE(VexaTest::waitUntil([&] {
        std::lock_guard<std::mutex> guard(context.lock);
        return context.order.size() == 2;
    }));
    EXPECT_EQ(context.order, (std::vector<std::string> { "microtask", "timer" }));
    // A one-shot that has fired is no longer counted, without any call to removeTimer.
    onEngineThread([&] { EXPECT_EQ(libuvTimer()->timerCount(), 0u); });
}

// The callback removes its own id and then clears all timers while it is still running, so the
// code that called it must cope with its entry being gone on return.
TEST_F(TimerTest, OneShotRemovingItselfRunsOnce)
{
    struct Context {
        Timer* timer;
        uint32_t id;
        std::atomic<int> calls { 0 };
    } context;
    context.timer = timer;
    onEngineThread([&] {
        // The id is stored before the callback can read it, because both run on the engine thread
        // and the callback has to wait until this lambda is done.
        context.id = timer->addTimer(
            0, nullptr,
            [](void* data) {
                auto* c = static_cast<Context*>(data);
                c->timer->removeTimer(c->id);
                c->timer->clearAll();
                ++c->calls;
            },
            &context, false);
    });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return context.calls.load() == 1; }));
    // This later timer shows that the loop still works after the clear, and gives a wrong second
    // call time to happen before the count is checked.
    std::atomic<int> later { 0 };
    onEngineThread([&] { timer->addTimer(5, nullptr, &countCall, &later, false); });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return later.load() == 1; }));
    EXPECT_EQ(context.calls.load(), 1);
}

TEST_F(TimerTest, DelayCountsFromTheCallNotFromTheStartOfALongTask)
{
    // The task that adds the timer has already run for a while: the delay
    // still starts when the timer is added.
    using Clock = std::chrono::steady_clock;
    struct Context {
        // Zero means not fired yet; waitUntil below depends on it.
        std::atomic<int64_t> added { 0 };
        std::atomic<int64_t> fired { 0 };
    } context;
    auto now = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    };
    onEngineThread([&] {
        // libuv keeps a cached loop time that does not move during a task. Measured from a time
        // cached before this 120 ms spin, an 80 ms delay would already be over and the timer would
        // fire at once.
        Clock::time_point busyUntil = Clock::now() + std::chrono::milliseconds(120);
        while (Clock::now() < busyUntil) { }
        context.added = now();
        timer->addTimer(
            80, nullptr,
            [](void* data) {
                static_cast<Context*>(data)->fired = std::chrono::duration_cast<std::chrono::milliseconds>(
                    Clock::now().time_since_epoch()).count();
            },
            &context, false);
    });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return context.fired.load() != 0; }));
    // One millisecond of slack, because the stamps are cut to whole milliseconds and libuv timers
    // count in whole milliseconds too.
    EXPECT_GE(context.fired.load() - context.added.load(), 79);
}

// Shared by the chain callbacks, the posted task and the test thread. The plain members are set
// before the first timer is added and only read afterwards; the rest is atomic. A
// roundsWhenTaskRan of -1 means the task has not run.
struct TimerChain {
    Timer* timer;
    int limit;
    std::atomic<int> rounds { 0 };
    std::atomic<bool> stop { false };
    std::atomic<int> roundsWhenTaskRan { -1 };
};

// Counts a round, then adds itself again with the same data until the limit or stop is reached.
// With a limit of 3, rounds 1 and 2 add a new timer and round 3 does not, so it runs three times.
void chain(void* data)
{
    auto* c = static_cast<TimerChain*>(data);
    if (++c->rounds < c->limit && !c->stop)
        c->timer->addTimer(0, nullptr, &chain, data, false);
}

TEST_F(TimerTest, ZeroDelayTimerAddedByATimerWaitsForTheNextTurn)
{
    // A timer that keeps adding a zero-delay timer must not hold the loop in
    // one timer phase: a task posted meanwhile runs long before the chain
    // ends by itself.
    TimerChain context;
    context.timer = timer;
    // The limit makes the chain end even if the loop never leaves its timer phase, so the test
    // would then fail at the comparison below instead of hanging.
    context.limit = 100000;
    onEngineThread([&] { timer->addTimer(0, nullptr, &chain, &context, false); });
    // The chain must be under way before the task is posted, or the task could run ahead of it and
    // prove nothing.
    ASSERT_TRUE(VexaTest::waitUntil([&] { return context.rounds.load() > 10; }));
    loop->postTask(
        nullptr,
        [](MessageLoopTask*, void* data) {
            auto* c = static_cast<TimerChain*>(data);
            c->roundsWhenTaskRan = c->rounds.load();
            // Ends the chain at its next round, long before the limit.
            c->stop = true;
        },
        &context);
    ASSERT_TRUE(VexaTest::waitUntil([&] { return context.roundsWhenTaskRan.load() >= 0; }));
    EXPECT_LT(context.roundsWhenTaskRan.load(), context.limit);
    // A zero-delay timer removed before its turn never fires.
    std::atomic<int> calls { 0 };
    onEngineThread([&] {
        uint32_t id = timer->addTimer(0, nullptr, &countCall, &calls, false);
        timer->removeTimer(id);
        timer->addTimer(0, nullptr, &countCall, &calls, false);
    });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return calls.load() == 1; }));
}

// In libuv a repeat interval of 0 means that a timer does not repeat, so a repeating timer with
// zero delay needs special care to fire more than once.
TEST_F(TimerTest, RepeatingTimerWithZeroDelayKeepsFiringUntilRemoved)
{
    std::atomic<int> calls { 0 };
    uint32_t id = 0;
    onEngineThread([&] { id = timer->addTimer(0, nullptr, &countCall, &calls, true); });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return calls.load() >= 5; }));
    int seen = 0;
    // Removal and reading the count share one lambda on the engine thread, so no call can slip in
    // between them.
    onEngineThread([&] {
        timer->removeTimer(id);
        timer->removeTimer(id); // already gone: ignored
        timer->removeTimer(999);
        seen = calls.load();
    });
    std::atomic<int> marker { 0 };
    onEngineThread([&] { timer->addTimer(10, nullptr, &countCall, &marker, false); });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return marker.load() == 1; }));
    EXPECT_EQ(calls.load(), seen);
}

TEST_F(TimerTest, AlwaysTrueFramePumpRunsAtMostOncePerThreeMilliseconds)
{
    struct Context {
        std::mutex lock;
        std::vector<uint64_t> runs;
    } context;
    uint64_t id = 0;
    onEngineThread([&] {
        id = timer->addFramePump(
            nullptr,
            [](void* data) {
                auto* c = static_cast<Context*>(data);
                std::lock_guard<std::mutex> guard(c->lock);
                // Microseconds, so the 3000 compared below is three milliseconds.
                c->runs.push_back(currentTimeInMicroseconds());
                return true;
            },
            &context);
    });
    ASSERT_TRUE(VexaTest::waitUntil([&] {
        std::lock_guard<std::mutex> guard(context.lock);
        return context.runs.size() >= 10;
    }));
    // The pump is removed before the lock is taken. Holding the lock here could block a pump run
    // on the engine thread, and with it this call.
    onEngineThread([&] { timer->removeFramePump(id); });
    std::lock_guard<std::mutex> guard(context.lock);
    // Compares neighbouring runs: stamps 10000 and 13050 differ by 3050 and pass, 10000 and 12900
    // fail.
    for (size_t i = 1; i < context.runs.size(); ++i)
        EXPECT_GE(context.runs[i] - context.runs[i - 1], 3000u) << "run " << i;
}

TEST_F(TimerTest, FramePumpThatAnswersFalseOrRemovesItselfRunsOnce)
{
    struct Context {
        Timer* timer;
        uint64_t selfRemovingId;
        std::atomic<int> falseCalls { 0 };
        std::atomic<int> selfRemovingCalls { 0 };
    } context;
    context.timer = timer;
    onEngineThread([&] {
        timer->addFramePump(
            nullptr,
            [](void* data) {
                ++static_cast<Context*>(data)->falseCalls;
                return false;
            },
            &context);
        context.selfRemovingId = timer->addFramePump(
            nullptr,
            [](void* data) {
                auto* c = static_cast<Context*>(data);
                ++c->selfRemovingCalls;
                // The pump removes itself and still answers true. The removal has to win, or the
                // answer would keep it running.
                c->timer->removeFramePump(c->selfRemovingId);
                return true;
            },
            &context);
    });
    ASSERT_TRUE(VexaTest::waitUntil(
        [&] { return context.falseCalls == 1 && context.selfRemovingCalls == 1; }));
    std::atomic<int> marker { 0 };
    // Twenty milliseconds leave room for several more pump runs at the three millisecond spacing,
    // had either pump stayed listed.
    onEngineThread([&] { timer->addTimer(20, nullptr, &countCall, &marker, false); });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return marker.load() == 1; }));
    EXPECT_EQ(context.falseCalls.load(), 1);
    EXPECT_EQ(context.selfRemovingCalls.load(), 1);
    onEngineThread([&] { EXPECT_EQ(libuvTimer()->framePumpCount(), 0u); });
}

// Here runAnimationFrames is called directly, so everything happens inside one lambda on the
// engine thread and the order vector needs no lock.
TEST_F(TimerTest, AnimationFramesRunAtTheNextRenderingOnly)
{
    struct Context {
        Timer* timer;
        std::vector<std::string> order;
    } context;
    context.timer = timer;
    onEngineThread([&] {
        uint32_t only = timer->requestAnimationFrame(nullptr, &countCall, nullptr);
        timer->cancelAnimationFrame(only);
        EXPECT_EQ(timer->pendingAnimationFrameCount(), 0u);
        timer->cancelAnimationFrame(only); // not listed: nothing changes

        timer->requestAnimationFrame(
            nullptr,
            [](void* data) {
                auto* c = static_cast<Context*>(data);
                c->order.push_back("first");
                // A request made while frames are running belongs to the next batch. Without that
                // rule, a page that requests a frame in every frame would never let the batch end.
                c->timer->requestAnimationFrame(
                    nullptr,
                    [](void* d) { static_cast<Context*>(d)->order.push_back("requested inside"); },
                    c);
            },
            &context);
        uint32_t cancelled = timer->requestAnimationFrame(
            nullptr, [](void* data) { static_cast<Context*>(data)->order.push_back("cancelled"); },
            &context);
        timer->requestAnimationFrame(
            nullptr, [](void* data) { static_cast<Context*>(data)->order.push_back("third"); },
            &context);
        // Cancels the middle one of three waiting requests, so its neighbours must keep their
        // order.
        timer->cancelAnimationFrame(cancelled);

        timer->runAnimationFrames();
        EXPECT_EQ(context.order, (std::vector<std::string> { "first", "third" }));
        // The one left is the request made inside the first callback; the next run takes it.
        EXPECT_EQ(timer->pendingAnimationFrameCount(), 1u);
        timer->runAnimationFrames();
        EXPECT_EQ(
            context.order, (std::vector<std::string> { "first", "third", "requested inside" }));
        EXPECT_EQ(timer->pendingAnimationFrameCount(), 0u);
    });
}

TEST_F(TimerTest, ClearTimersOfAnOwnerLeavesOthersAndOwnerless)
{
    // Only the addresses matter, as owner keys; the values are not used.
    int owner = 0, other = 0;
    onEngineThread([&] {
        for (void* who : { static_cast<void*>(&owner), static_cast<void*>(&other),
                 static_cast<void*>(nullptr) }) {
            timer->addTimer(100000, who, &countCall, nullptr, false);
            timer->addTimer(100000, who, &countCall, nullptr, true);
            timer->addFramePump(
                who, [](void*) { return true; }, nullptr);
            timer->requestAnimationFrame(who, &countCall, nullptr);
        }
        // Three owners with two timers, one pump and one frame each make 6, 3 and 3 entries.
        // Removing one owner leaves 4, 2 and 2.
        timer->clearTimersOf(&owner);
        EXPECT_EQ(libuvTimer()->timerCount(), 4u);
        EXPECT_EQ(libuvTimer()->framePumpCount(), 2u);
        EXPECT_EQ(timer->pendingAnimationFrameCount(), 2u);
        // Null also clears the entries of other, which has an owner, so all counts drop to zero.
        timer->clearTimersOf(nullptr);
        EXPECT_EQ(libuvTimer()->timerCount(), 0u);
        EXPECT_EQ(libuvTimer()->framePumpCount(), 0u);
        EXPECT_EQ(timer->pendingAnimationFrameCount(), 0u);
        // Ids keep counting after a clear.
        EXPECT_EQ(timer->addTimer(100000, nullptr, &countCall, nullptr, false), 7u);
    });
}

} // namespace

namespace {

// Timer handles of the loop that are open and not being closed.
size_t openTimerHandles(MessageLoop* loop)
{
    size_t count = 0;
    // Must run on the engine thread, because a libuv loop may not be used from several threads at
    // once.
    uv_walk(
        static_cast<MessageLoopLibUV*>(loop)->nativeLoop(),
        [](uv_handle_t* handle, void* counter) {
            // uv_close completes later, so a handle being closed still turns up in the walk and
            // has to be filtered out.
            if (handle->type == UV_TIMER && !uv_is_closing(handle))
                ++*static_cast<size_t*>(counter);
        },
        &count);
    return count;
}

} // namespace

TEST_F(TimerTest, OneShotsAfterTheIdCounterStartsOverLeaveNoHandleOpen)
{
    std::atomic<int> firstCalls { 0 };
    std::atomic<int> secondCalls { 0 };
    size_t openBefore = 0;
    onEngineThread([&] {
        // The loop may have timer handles of its own, so the end state is compared with this count
        // and not with zero.
        openBefore = openTimerHandles(loop);
        EXPECT_EQ(timer->addTimer(0, nullptr, &countCall, &firstCalls, false), 1u);
        // The id sequence starts over (as after 2^32 timers) with id 1 live.
        libuvTimer()->setTimerIdCounter(0);
        // With the counter back at 0 the next id would be 1 again, which the first timer still
        // holds. Reusing it would let two timers share one entry and could leave a handle that
        // nobody closes.
        timer->addTimer(0, nullptr, &countCall, &secondCalls, false);
    });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return secondCalls.load() == 1; }));
    // A turn later every handle of the two timers is closed.
    std::atomic<int> marker { 0 };
    onEngineThread([&] { timer->addTimer(1, nullptr, &countCall, &marker, false); });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return marker.load() == 1; }));
    onEngineThread([&] {
        EXPECT_EQ(openTimerHandles(loop), openBefore);
        EXPECT_EQ(libuvTimer()->timerCount(), 0u);
    });
    EXPECT_LE(firstCalls.load(), 1);
}

// From 0xFFFFFFFE the next id is 0xFFFFFFFF. Then the counter wraps: 0 is skipped, 1 is still held
// by the first timer, so the third timer gets 2.
TEST_F(TimerTest, IdsSkipZeroAndLiveTimersWhenTheCounterWraps)
{
    std::atomic<int> calls { 0 };
    onEngineThread([&] {
        EXPECT_EQ(timer->addTimer(60000, nullptr, &countCall, &calls, false), 1u);
        libuvTimer()->setTimerIdCounter(0xFFFFFFFEu);
        EXPECT_EQ(timer->addTimer(60000, nullptr, &countCall, &calls, true), 0xFFFFFFFFu);
        EXPECT_EQ(timer->addTimer(0, nullptr, &countCall, &calls, false), 2u);
        EXPECT_EQ(libuvTimer()->timerCount(), 3u);
    });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return calls.load() == 1; }));
    onEngineThread([&] {
        // Only the zero-delay timer has fired. The two with a delay of a minute are still listed,
        // and their ids at both ends of the range must still find them.
        EXPECT_EQ(libuvTimer()->timerCount(), 2u);
        timer->removeTimer(1);
        timer->removeTimer(0xFFFFFFFFu);
        EXPECT_EQ(libuvTimer()->timerCount(), 0u);
    });
}
