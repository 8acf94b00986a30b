/*
 * Drives the message loop, the blocking bridge to the engine thread and the nested run loop,
 * mainly from the host thread that runs the tests. Work is queued through onEngineThread(), which
 * holds the engine thread for the whole call, so nothing queued inside it can run before the call
 * is over. The callbacks write to a journal or to counters that the test compares once it knows
 * the work has run. That knowledge comes from drain() for posted tasks and from waiting on a
 * condition for idlers, which do not pass through the task queue. Data words point into the test's
 * own stack frame, so they must stay alive until the callbacks are finished with them.
 */
#include "platform/message_loop/MessageLoop.h"
#include "platform/message_loop/RunLoop.h"
#include "platform/threading/MainThread.h"
#include "support/EngineThread.h"
#include "support/LogCapture.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

// What the engine-thread callbacks of one test record, in order. The tests
// read it from the host thread, so it is guarded.
struct Journal {
    std::mutex lock;
    std::vector<std::string> entries;

    void add(const std::string& entry)
    {
        std::lock_guard<std::mutex> guard(lock);
        entries.push_back(entry);
    }
    size_t size()
    {
        std::lock_guard<std::mutex> guard(lock);
        return entries.size();
    }
    std::vector<std::string> snapshot()
    {
        // Returns a copy, so the caller can compare it without holding the lock while callbacks go
        // on adding.
        std::lock_guard<std::mutex> guard(lock);
        return entries;
    }
};

// One journal entry with a label, as the data word of a task or microtask.
struct Mark {
    Journal* journal;
    std::string label;
};

// Also serves as an idler callback, since tasks and idlers share this signature. Microtasks need
// the variant below because their first parameter is a number.
void markTask(MessageLoopTask*, void* mark)
{
    auto* m = static_cast<Mark*>(mark);
    m->journal->add(m->label);
}

void markMicrotask(uint64_t, void* mark)
{
    auto* m = static_cast<Mark*>(mark);
    m->journal->add(m->label);
}

class MessageLoopTest : public ::testing::Test {
protected:
    // The loop is created on the engine thread and kept in a slot of the roots as well as in the
    // plain pointer. The second slot is free for tests that need another loop.
    void SetUp() override
    {
        VexaTest::startEngineThread();
        roots = std::make_unique<VexaTest::EngineRoots<MessageLoop>>();
        onEngineThread([this] { (*roots)[0] = MessageLoop::create(); });
        loop = (*roots)[0];
    }
    // This also runs after tests that destroyed the loop themselves, so destroy() has to accept a
    // second call. The roots are released only after it.
    void TearDown() override
    {
        onEngineThread([this] { loop->destroy(); });
        roots.reset();
    }

    // Waits until every task posted before this call has run.
    void drain()
    {
        // The flag is set by a function posted behind the earlier tasks, so seeing it means they
        // have had their turn. This cannot work on a destroyed loop, which drops the function and
        // would leave the wait to fail.
        std::atomic<bool> done { false };
        loop->postFunction([&done] { done = true; });
        ASSERT_TRUE(VexaTest::waitUntil([&] { return done.load(); }));
    }

    std::unique_ptr<VexaTest::EngineRoots<MessageLoop>> roots;
    MessageLoop* loop { nullptr };
    Journal journal;
};

TEST_F(MessageLoopTest, TasksRunInPostingOrderAfterEarlierMicrotasks)
{
    Mark first { &journal, "task 1" }, second { &journal, "task 2" };
    Mark micro1 { &journal, "microtask 1" }, micro2 { &journal, "microtask 2" };
    // Queued on the engine thread while the posted tasks wait behind the
    // blocking call, so both microtasks precede the first task.
    onEngineThread([&] {
        // The calls alternate task 1, microtask 1, task 2, microtask 2, but the expected order
        // puts both microtasks first: each queue keeps its own order, and microtasks are emptied
        // before a task starts.
        loop->postTask(nullptr, &markTask, &first);
        loop->queueMicrotask(nullptr, &markMicrotask, &micro1);
        loop->postTask(nullptr, &markTask, &second);
        loop->queueMicrotask(nullptr, &markMicrotask, &micro2);
    });
    drain();
    EXPECT_EQ(journal.snapshot(),
        (std::vector<std::string> { "microtask 1", "microtask 2", "task 1", "task 2" }));
}

TEST_F(MessageLoopTest, FourThreadsKeepTheirOwnPostingOrder)
{
    constexpr int kThreads = 4;
    constexpr int kTasksPerThread = 1000;
    struct Record {
        // Filled only by tasks, which run one after another on the engine thread, so it needs no
        // lock. The test reads it after drain().
        std::vector<int> seen[kThreads];
        pid_t engineThread[kThreads] {};
        bool offEngineThread { false };
    } record;
    struct Payload {
        Record* record;
        int thread;
        int index;
    };
    // All payloads exist before the first thread starts, so the threads only read this vector.
    // Thread 2 with index 5 uses element 2 * 1000 + 5 = 2005.
    std::vector<std::unique_ptr<Payload>> payloads;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kTasksPerThread; ++i)
            payloads.push_back(std::make_unique<Payload>(Payload { &record, t, i }));
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kTasksPerThread; ++i) {
                loop->postTask(
                    nullptr,
                    [](MessageLoopTask*, void* data) {
                        auto* payload = static_cast<Payload*>(data);
                        if (!isMainThread())
                            payload->record->offEngineThread = true;
                        payload->record->seen[payload->thread].push_back(payload->index);
                    },
                    payloads[t * kTasksPerThread + i].get());
            }
        });
    }
    // Joining first means all 4000 posts are done before drain() posts its own function, which
    // therefore comes last in the queue.
    for (auto& thread : threads)
        thread.join();
    drain();
    EXPECT_FALSE(record.offEngineThread);
    // Only the order within one thread is checked; how the four threads interleave is left open.
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(record.seen[t].size(), static_cast<size_t>(kTasksPerThread));
        for (int i = 0; i < kTasksPerThread; ++i)
            ASSERT_EQ(record.seen[t][i], i) << "thread " << t;
    }
}

TEST_F(MessageLoopTest, MicrotasksQueuedWhileDrainingRunInTheSameDrain)
{
    struct Context {
        MessageLoop* loop;
        Journal* journal;
        Mark nested;
        Mark later;
    } context { loop, &journal, { &journal, "queued by microtask" },
        { &journal, "queued second" } };
    Mark task { &journal, "task" };
    onEngineThread([&] {
        // The queue starts as this microtask and then "queued second". Running this one appends
        // the nested one behind it, and the task posted below still has to wait until all three
        // are done.
        loop->queueMicrotask(
            nullptr,
            [](uint64_t, void* data) {
                auto* c = static_cast<Context*>(data);
                c->journal->add("first");
                c->loop->queueMicrotask(nullptr, &markMicrotask, &c->nested);
            },
            &context);
        loop->queueMicrotask(nullptr, &markMicrotask, &context.later);
        loop->postTask(nullptr, &markTask, &task);
    });
    drain();
    EXPECT_EQ(journal.snapshot(),
        (std::vector<std::string> { "first", "queued second", "queued by microtask", "task" }));
}

TEST_F(MessageLoopTest, DrainStartedInsideADrainRunsEachMicrotaskOnce)
{
    // A microtask that makes something drain the queue again (as a script
    // run by the parser does) must not see itself or earlier ones again.
    struct Context {
        MessageLoop* loop;
        Journal* journal;
    } context { loop, &journal };
    Mark b { &journal, "b" }, c { &journal, "c" };
    onEngineThread([&] {
        loop->queueMicrotask(
            nullptr,
            [](uint64_t, void* data) {
                auto* ctx = static_cast<Context*>(data);
                ctx->journal->add("a");
                // This inner drain runs b and c while a is still on the stack, which is why "a
                // done" comes last. When it returns, the outer drain finds nothing left.
                ctx->loop->runMicrotasks();
                ctx->journal->add("a done");
            },
            &context);
        loop->queueMicrotask(nullptr, &markMicrotask, &b);
        loop->queueMicrotask(nullptr, &markMicrotask, &c);
        // Draining directly on the engine thread finishes before the blocking call returns, so the
        // journal can be read without drain().
        loop->runMicrotasks();
        EXPECT_EQ(loop->pendingMicrotaskCount(), 0u);
    });
    EXPECT_EQ(journal.snapshot(), (std::vector<std::string> { "a", "b", "c", "a done" }));
}

TEST_F(MessageLoopTest, MicrotaskQueuedByATaskRunsBeforeTheNextTask)
{
    struct Context {
        MessageLoop* loop;
        Mark micro;
    } context { loop, { &journal, "microtask" } };
    Mark second { &journal, "task 2" };
    onEngineThread([&] {
        loop->postTask(
            nullptr,
            [](MessageLoopTask*, void* data) {
                auto* c = static_cast<Context*>(data);
                c->micro.journal->add("task 1");
                // Task 2 is already queued at this point. The microtask still gets ahead of it,
                // because microtasks are run after each task and not only at the end of a batch.
                c->loop->queueMicrotask(nullptr, &markMicrotask, &c->micro);
            },
            &context);
        loop->postTask(nullptr, &markTask, &second);
    });
    drain();
    EXPECT_EQ(journal.snapshot(), (std::vector<std::string> { "task 1", "microtask", "task 2" }));
}

TEST_F(MessageLoopTest, TaskPostedDuringABatchRunsInALaterBatch)
{
    // The first task posts a third one; the already queued second task runs
    // before it, and the third runs on a later wake-up.
    struct Context {
        MessageLoop* loop;
        Mark third;
    } context { loop, { &journal, "task 3" } };
    Mark second { &journal, "task 2" };
    onEngineThread([&] {
        loop->postTask(
            nullptr,
            [](MessageLoopTask*, void* data) {
                auto* c = static_cast<Context*>(data);
                c->third.journal->add("task 1");
                c->loop->postTask(nullptr, &markTask, &c->third);
            },
            &context);
        loop->postTask(nullptr, &markTask, &second);
    });
    // One drain is not enough. Its function may have been queued before task 1 ran and so stand
    // ahead of task 3. The second is posted after the first has finished, when task 3 is already
    // in the queue.
    drain();
    drain();
    EXPECT_EQ(journal.snapshot(), (std::vector<std::string> { "task 1", "task 2", "task 3" }));
}

TEST_F(MessageLoopTest, RemoveIdlersOfStopsOneOwnerOrEverything)
{
    // Only the addresses of these two are used, as identities for the owners; their values play no
    // part.
    int ownerA = 0, ownerB = 0;
    Mark taskA { &journal, "task A" }, taskB { &journal, "task B" };
    Mark idlerA { &journal, "idler A" }, idlerB { &journal, "idler B" };
    Mark microA { &journal, "microtask A" }, microB { &journal, "microtask B" };
    onEngineThread([&] {
        loop->postTask(&ownerA, &markTask, &taskA);
        loop->postTask(&ownerB, &markTask, &taskB);
        loop->addIdler(&ownerA, &markTask, &idlerA);
        loop->addIdler(&ownerB, &markTask, &idlerB);
        loop->queueMicrotask(&ownerA, &markMicrotask, &microA);
        loop->queueMicrotask(&ownerB, &markMicrotask, &microB);
        loop->removeIdlersOf(&ownerA);
    });
    drain();
    // Idlers do not run from the task queue, so drain() says nothing about them. Wait for the
    // three entries of owner B, then drain once more to give anything of owner A that wrongly
    // survived a chance to show up.
    ASSERT_TRUE(VexaTest::waitUntil([&] { return journal.size() >= 3; }));
    drain();
    EXPECT_EQ(
        journal.snapshot(), (std::vector<std::string> { "microtask B", "task B", "idler B" }));

    journal.entries.clear();
    Mark afterward { &journal, "fresh microtask" };
    onEngineThread([&] {
        loop->postTask(&ownerA, &markTask, &taskA);
        loop->addIdler(&ownerB, &markTask, &idlerB);
        loop->queueMicrotask(nullptr, &markMicrotask, &microB);
        // A null owner stands for everything, not just for work queued without an owner: the task
        // of A, the idler of B and the ownerless microtask all go.
        loop->removeIdlersOf(nullptr);
        EXPECT_EQ(loop->pendingMicrotaskCount(), 0u);
        // A microtask queued after everything was dropped gets a new wake-up.
        loop->queueMicrotask(nullptr, &markMicrotask, &afterward);
    });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return journal.size() >= 1; }));
    drain();
    EXPECT_EQ(journal.snapshot(), (std::vector<std::string> { "fresh microtask" }));
}

TEST_F(MessageLoopTest, IdlersGetTheirOwnArityAndFireInOrder)
{
    struct Seen {
        Journal* journal;
    } seen { &journal };
    onEngineThread([&] {
        // The number of data words in the callback selects the overload, and the task records it
        // as its argument count: this one journals "one 1".
        loop->addIdler(
            nullptr,
            [](MessageLoopTask* self, void* a) {
                static_cast<Seen*>(a)->journal->add("one " + std::to_string(self->argumentCount));
            },
            &seen);
        loop->addIdler(
            nullptr,
            [](MessageLoopTask*, void* a, void* b) {
                static_cast<Seen*>(a)->journal->add(
                    "two " + std::to_string(reinterpret_cast<uintptr_t>(b)));
            },
            &seen, reinterpret_cast<void*>(2));
        // The numbers 2 and 3 travel as pointer values and are printed side by side, which gives
        // "three 23".
        loop->addIdler(
            nullptr,
            [](MessageLoopTask*, void* a, void* b, void* c) {
                static_cast<Seen*>(a)->journal->add("three "
                    + std::to_string(reinterpret_cast<uintptr_t>(b))
                    + std::to_string(reinterpret_cast<uintptr_t>(c)));
            },
            &seen, reinterpret_cast<void*>(2), reinterpret_cast<void*>(3));
    });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return journal.size() == 3; }));
    EXPECT_EQ(journal.snapshot(), (std::vector<std::string> { "one 1", "two 2", "three 23" }));
}

// State shared by an idler that keeps adding itself and the task that stops it. The host thread
// polls the counters, so they are atomic. The value -1 means that the task has not run yet.
struct Spinner {
    MessageLoop* loop;
    int limit;
    std::atomic<int> rounds { 0 };
    std::atomic<bool> stop { false };
    std::atomic<int> roundsWhenTaskRan { -1 };
};

void spin(MessageLoopTask*, void* data)
{
    auto* spinner = static_cast<Spinner*>(data);
    // The round is counted before the test, so the callback stops by itself after limit rounds
    // even if nobody sets the stop flag.
    if (++spinner->rounds < spinner->limit && !spinner->stop)
        spinner->loop->addIdler(nullptr, &spin, data);
}

TEST_F(MessageLoopTest, IdlerAddedByAnIdlerWaitsForTheNextTurn)
{
    // An idle callback that keeps adding itself must not hold the loop in
    // one timer phase: a task posted meanwhile gets its turn long before the
    // callback gives up by itself.
    Spinner spinner;
    spinner.loop = loop;
    spinner.limit = 100000;
    onEngineThread([&] { loop->addIdler(nullptr, &spin, &spinner); });
    // More than ten rounds prove that the idler is renewing itself before the competing task is
    // posted.
    ASSERT_TRUE(VexaTest::waitUntil([&] { return spinner.rounds.load() > 10; }));
    loop->postTask(
        nullptr,
        [](MessageLoopTask*, void* data) {
            auto* s = static_cast<Spinner*>(data);
            s->roundsWhenTaskRan = s->rounds.load();
            s->stop = true;
        },
        &spinner);
    ASSERT_TRUE(VexaTest::waitUntil([&] { return spinner.roundsWhenTaskRan.load() >= 0; }));
    // Had the idler held the loop, the task would have run only after it gave up, with rounds at
    // 100000, and this comparison would fail.
    EXPECT_LT(spinner.roundsWhenTaskRan.load(), spinner.limit);
    drain();
}

TEST_F(MessageLoopTest, RemovingAnIdlerFromInsideItselfIsHarmless)
{
    struct Context {
        MessageLoop* loop;
        Journal* journal;
    } context { loop, &journal };
    onEngineThread([&] {
        loop->addIdler(
            nullptr,
            [](MessageLoopTask* self, void* data) {
                auto* c = static_cast<Context*>(data);
                // Removes the very task that is running, then everything else. The journal is
                // still reachable afterwards because the context belongs to the test and not to
                // the task.
                c->loop->removeIdler(self);
                c->loop->removeIdlersOf(nullptr);
                c->journal->add("ran");
            },
            &context);
    });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return journal.size() == 1; }));
    // Gives the loop another turn, so an idler that was wrongly kept could run again and raise the
    // count above one.
    drain();
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(MessageLoopTest, PostFunctionFromTheEngineThreadRunsAfterTheCurrentWork)
{
    std::vector<std::string> order;
    std::atomic<bool> ran { false };
    onEngineThread([&] {
        loop->postFunction([&] {
            order.push_back("posted");
            // Set after the entry is added: the host thread reads the unguarded vector only once
            // it sees this flag.
            ran = true;
        });
        order.push_back("caller");
    });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return ran.load(); }));
    EXPECT_EQ(order, (std::vector<std::string> { "caller", "posted" }));
    // An empty function is refused when it is posted, so the exception reaches the caller instead
    // of surfacing later on the engine thread.
    EXPECT_THROW(loop->postFunction(std::function<void()>()), std::bad_function_call);
}

TEST_F(MessageLoopTest, DestroyDropsPendingWorkWithoutRunningIt)
{
    // The reference count shows whether the loop still holds a copy of the function: back at 1
    // means that the copy is gone. The value would change only if the function had run.
    auto captured = std::make_shared<int>(0);
    Mark task { &journal, "task" }, idler { &journal, "idler" }, micro { &journal, "microtask" };
    VexaTest::LogCapture capture;
    onEngineThread([&] {
        loop->postTask(nullptr, &markTask, &task);
        loop->addIdler(nullptr, &markTask, &idler);
        loop->addIdler(
            nullptr, [](MessageLoopTask*, void*, void*, void*) { FAIL() << "idler ran"; }, nullptr,
            nullptr, nullptr);
        loop->queueMicrotask(nullptr, &markMicrotask, &micro);
        loop->postFunction([captured] { ++*captured; });
        // Destroying in the same blocking call leaves the engine thread no chance to run any of
        // the work queued above.
        loop->destroy();
    });
    // The function object's copy was released without running.
    EXPECT_EQ(captured.use_count(), 1);
    EXPECT_EQ(capture.linesContaining("[Quendril] message loop [m_idlers:0]").size(), 1u);

    // Work given to a destroyed loop is dropped, from any thread.
    EXPECT_EQ(loop->postTask(nullptr, &markTask, &task), nullptr);
    EXPECT_EQ(loop->postFunction([captured] { ++*captured; }), nullptr);
    // queueMicrotask() returns nothing to check, so for it the proof is the empty journal at the
    // end.
    onEngineThread([&] {
        EXPECT_EQ(loop->addIdler(nullptr, &markTask, &idler), nullptr);
        loop->queueMicrotask(nullptr, &markMicrotask, &micro);
    });
    EXPECT_EQ(captured.use_count(), 1);
    // Let the loop turn a few times; nothing of the above may run.
    std::atomic<int> turns { 0 };
    // The destroyed loop can no longer report progress, so a second loop shows that the engine
    // thread has gone on running work.
    onEngineThread([&] {
        auto* other = MessageLoop::create();
        (*roots)[1] = other;
    });
    for (int i = 0; i < 3; ++i) {
        std::atomic<bool> done { false };
        (*roots)[1]->postFunction([&] { done = true; });
        ASSERT_TRUE(VexaTest::waitUntil([&] { return done.load(); }));
        ++turns;
    }
    onEngineThread([&] { (*roots)[1]->destroy(); });
    EXPECT_TRUE(journal.snapshot().empty());
    EXPECT_EQ(*captured, 0);
}

TEST_F(MessageLoopTest, DroppedTasksCallTheirDiscardFunctionOnTheEngineThread)
{
    struct Counts {
        std::atomic<int> ran { 0 };
        std::atomic<int> discarded { 0 };
        std::atomic<int> discardedElsewhere { 0 };
    } counts;
    // Variables of the exact function types are used here so that the call picks the overload with
    // the right number of data words.
    TaskFunction1 run = [](MessageLoopTask*, void* c) { ++static_cast<Counts*>(c)->ran; };
    TaskFunction2 run2 = [](MessageLoopTask*, void* c, void*) { ++static_cast<Counts*>(c)->ran; };
    TaskDiscardFunction discard = [](MessageLoopTask* task) {
        // The discard function receives only the task, so it finds the counters through the first
        // data word. Both kinds of task below must therefore pass them first.
        auto* c = static_cast<Counts*>(task->arguments[0]);
        ++c->discarded;
        if (!isMainThread())
            ++c->discardedElsewhere;
    };

    // Run or cancelled: the function or the discard function, never both.
    // Posted by a worker while the engine thread is busy here, so neither
    // has run when the second is cancelled.
    onEngineThread([&] {
        MessageLoopTask* cancelled = nullptr;
        // Joining the worker inside the blocking call keeps the engine thread busy until both
        // tasks are posted, so the cancel below acts on a task that has not started.
        std::thread([&] {
            loop->postTask(nullptr, run, &counts, discard);
            cancelled = loop->postTask(nullptr, run, &counts, discard);
        }).join();
        loop->cancelTask(cancelled);
    });
    drain();
    EXPECT_EQ(counts.ran, 1);
    EXPECT_EQ(counts.discarded, 1);

    // Still queued when the loop goes.
    onEngineThread([&] {
        std::thread([&] {
            loop->postTask(nullptr, run, &counts, discard);
            loop->postTask(nullptr, run2, &counts, nullptr, discard);
        }).join();
        loop->destroy();
    });
    EXPECT_EQ(counts.ran, 1);
    // One discard from the cancelled task and two from the tasks dropped by destroy(). The run
    // count stays at 1.
    EXPECT_EQ(counts.discarded, 3);

    // Refused by the destroyed loop: nothing is called, on any thread.
    std::thread([&] { EXPECT_EQ(loop->postTask(nullptr, run, &counts, discard), nullptr); }).join();
    // A refused post leaves the data with the caller: a null result means that neither function
    // will be called, so the caller must release the data itself.
    EXPECT_EQ(counts.discarded, 3);
    EXPECT_EQ(counts.discardedElsewhere, 0);
}

TEST_F(MessageLoopTest, TaskThatDestroysItsLoopEndsTheBatch)
{
    Mark second { &journal, "task 2" };
    onEngineThread([&] {
        // The loop is handed to its own task as the data word. Task 2 is queued behind it and must
        // be dropped, even if it belongs to the batch already under way.
        loop->postTask(
            nullptr, [](MessageLoopTask*, void* l) { static_cast<MessageLoop*>(l)->destroy(); },
            loop);
        loop->postTask(nullptr, &markTask, &second);
    });
    std::atomic<bool> done { false };
    // The signal comes from a second loop, because the first may already be destroyed and would
    // then drop a posted function.
    onEngineThread([&] { (*roots)[1] = MessageLoop::create(); });
    (*roots)[1]->postFunction([&] { done = true; });
    ASSERT_TRUE(VexaTest::waitUntil([&] { return done.load(); }));
    onEngineThread([&] { (*roots)[1]->destroy(); });
    EXPECT_TRUE(journal.snapshot().empty());
}

TEST_F(MessageLoopTest, ForgottenLoopsAreReclaimedSafely)
{
    // Loops nobody destroyed are finalized by the collector, which closes
    // their handles; the event loop goes on undisturbed.
    unsigned before = 0, created = 0, after = 0;
    onEngineThread([&] {
        // Counts the handles of the shared event loop. Each created loop adds exactly one, which
        // makes this a measure of how many have not been closed.
        before = uv_default_loop()->active_handles;
        for (int i = 0; i < 50; ++i)
            MessageLoop::create();
        created = uv_default_loop()->active_handles;
    });
    // Collecting happens in a separate call, so the frames that created the loops are gone from
    // the stack before the collector scans it.
    onEngineThread([&] {
        for (int i = 0; i < 3; ++i) {
            GC_gcollect();
            GC_invoke_finalizers();
        }
        after = uv_default_loop()->active_handles;
    });
    EXPECT_EQ(created, before + 50);
    // The collector is conservative: a stray word that looks like a pointer can keep a loop alive.
    // The test therefore asks only that more than half are closed; from 4 handles the count rises
    // to 54 and must fall below 29.
    EXPECT_LT(after, before + 25);
    Mark task { &journal, "task" };
    loop->postTask(nullptr, &markTask, &task);
    drain();
    EXPECT_EQ(journal.snapshot(), (std::vector<std::string> { "task" }));
}

TEST_F(MessageLoopTest, CancelledTaskDoesNotRun)
{
    Mark first { &journal, "task 1" }, second { &journal, "task 2" };
    onEngineThread([&] {
        // The returned task is the handle for cancelling. Nothing can have run yet, as the engine
        // thread is still inside this call.
        MessageLoopTask* task = loop->postTask(nullptr, &markTask, &first);
        loop->postTask(nullptr, &markTask, &second);
        loop->cancelTask(task);
    });
    drain();
    EXPECT_EQ(journal.snapshot(), (std::vector<std::string> { "task 2" }));
}

TEST(CallBridge, BlockingCallsRunOnOneEngineThread)
{
    VexaTest::startEngineThread();
    pid_t caller = currentThreadId();
    pid_t first = 0;
    onEngineThread([&] { first = currentThreadId(); });
    EXPECT_NE(first, 0);
    EXPECT_NE(first, caller);
    // Repeated to show that later calls land on the same thread as the first and that this thread
    // counts as the main one.
    for (int i = 0; i < 20; ++i) {
        pid_t again = 0;
        bool mainThread = false;
        onEngineThread([&] {
            again = currentThreadId();
            mainThread = isMainThread();
        });
        EXPECT_EQ(again, first);
        EXPECT_TRUE(mainThread);
    }
    EXPECT_FALSE(isMainThread());
}

TEST(CallBridge, CallFromTheEngineThreadRunsInline)
{
    VexaTest::startEngineThread();
    std::vector<int> order;
    onEngineThread([&] {
        order.push_back(1);
        // Waiting for its own thread would never end, so a call made from the engine thread has to
        // run in place, between 1 and 3.
        callOnMainThreadSync([&] { order.push_back(2); });
        order.push_back(3);
    });
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
}

TEST(CallBridge, ExceptionsReachTheCaller)
{
    VexaTest::startEngineThread();
    // The exception is thrown on the engine thread but has to be caught on this one, so the bridge
    // carries it across to the waiting caller.
    EXPECT_THROW(onEngineThread([] { throw std::runtime_error("engine"); }), std::runtime_error);
    EXPECT_THROW(onEngineThread(std::function<void()>()), std::bad_function_call);
    // The bridge still works afterwards.
    int value = 0;
    onEngineThread([&] { value = 5; });
    EXPECT_EQ(value, 5);
}

TEST(CallBridge, ManyHostThreadsAreServedOneAtATime)
{
    VexaTest::startEngineThread();
    std::atomic<int> inside { 0 };
    std::atomic<int> maximum { 0 };
    // Deliberately not atomic: 4 threads with 200 calls each reach 800 reliably only if the calls
    // never overlap.
    int total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                onEngineThread([&] {
                    // Two calls running at once would make this 2, and the maximum would keep it.
                    int now = ++inside;
                    if (now > maximum)
                        maximum = now;
                    ++total;
                    --inside;
                });
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(total, 800);
    EXPECT_EQ(maximum.load(), 1);
}

TEST(RunLoop, NestedRunNeedsOneQuitPerLevel)
{
    // A private loop on this thread, driven by a repeating timer.
    uv_loop_t* native = new uv_loop_t;
    ASSERT_EQ(uv_loop_init(native), 0);
    auto* runLoop = new RunLoopLibUV(native);
    // Each step waits for the previous one to have happened, not for time
    // to pass: on a busy machine several ticks may fall into one turn of
    // the loop, and a tick that finds nothing to do is simply skipped.
    struct State {
        RunLoopLibUV* runLoop;
        // Steps 0, 1 and 3 each wait for a tick. Step 2 (inner quit requested) and step 4 (outer
        // quit requested) match no branch, so extra ticks do nothing.
        int step;
        std::vector<std::string> events;
    } state { runLoop, 0, {} };
    uv_timer_t ticker;
    uv_timer_init(native, &ticker);
    ticker.data = &state;
    uv_timer_start(
        &ticker,
        [](uv_timer_t* handle) {
            auto* s = static_cast<State*>(handle->data);
            if (s->step == 0) {
                s->step = 1;
                s->events.push_back("nested run");
                // Runs the loop again from inside its own timer callback. The repeating timer
                // keeps firing in there, and a tick at step 1 ends this level. Only then does the
                // call return, with the outer level still running, hence depth 1.
                s->runLoop->run();
                s->events.push_back(
                    "nested returned at depth " + std::to_string(s->runLoop->depth()));
                s->step = 3;
            } else if (s->step == 1) {
                s->step = 2;
                s->events.push_back("quit inner");
                s->runLoop->quit();
            } else if (s->step == 3) {
                s->step = 4;
                s->events.push_back("quit outer");
                s->runLoop->quit();
            }
        },
        1, 1);
    runLoop->run();
    EXPECT_EQ(state.events,
        (std::vector<std::string> {
            "nested run", "quit inner", "nested returned at depth 1", "quit outer" }));
    EXPECT_EQ(runLoop->depth(), 0u);
    // A close is completed only by a later turn of the loop. The run below supplies it, and it
    // must come before the loop is deleted and the timer on this stack goes out of scope.
    uv_close(reinterpret_cast<uv_handle_t*>(&ticker), nullptr);
    uv_run(native, UV_RUN_DEFAULT);
    delete runLoop; // closes and deletes the private loop
}

// Leaves `target` all over 16 KiB of stack below the caller, as deep engine
// work leaves pointers in frames that are gone.
__attribute__((noinline)) void scatterOnStack(void* target)
{
    // With 8-byte pointers, 2048 words make the 16 KiB. The function must not be inlined, so that
    // the array lies in a frame of its own that is dead after the return.
    void* area[2048];
    for (void*& word : area)
        word = target;
    // Tells the compiler that the array is read, so it cannot drop the stores as useless.
    asm volatile("" : : "r"(area) : "memory");
}

TEST_F(MessageLoopTest, TheRunLoopWaitsWithTheDeadStackBelowItCleared)
{
    // A timer callback leaves pointers to an object on the dead stack; the
    // loop then waits, and a wake-up checks, inside the wait, that the
    // collector freed the object: the wait's frames must not carry it.
    onEngineThread([] {
        uv_loop_t* native = new uv_loop_t;
        ASSERT_EQ(uv_loop_init(native), 0);
        auto* runLoop = new RunLoopLibUV(native);
        struct State {
            RunLoopLibUV* runLoop;
            // A weak link in memory the collector does not scan.
            void** link;
            uv_async_t wake;
            bool checked;
            bool collected;
        };
        auto* state = new State { runLoop, static_cast<void**>(std::malloc(sizeof(void*))), {}, false, false };
        *state->link = GC_MALLOC(64);
        // The collector sets the link to null when it frees the object, which is how the test can
        // see that without keeping the object alive.
        GC_general_register_disappearing_link(state->link, *state->link);
        // Runs when the waiting loop wakes up, so the collection scans the stack with the frames
        // of that wait on it.
        uv_async_init(native, &state->wake, [](uv_async_t* handle) {
            auto* s = static_cast<State*>(handle->data);
            GC_gcollect();
            s->checked = true;
            s->collected = !*s->link;
            s->runLoop->quit();
        });
        state->wake.data = state;
        uv_timer_t timer;
        uv_timer_init(native, &timer);
        timer.data = state;
        uv_timer_start(
            &timer,
            [](uv_timer_t* handle) {
                auto* s = static_cast<State*>(handle->data);
                scatterOnStack(*s->link);
                // Only requests the wake-up. Its callback runs later from the loop, when this
                // callback and the scattered pointers are below the live stack.
                uv_async_send(&s->wake);
            },
            0, 0);
        runLoop->run();
        EXPECT_TRUE(state->checked);
        EXPECT_TRUE(state->collected);
        // If the object survived, the link is still registered and the collector could later write
        // to it, so it has to be withdrawn before the memory is freed.
        if (!state->collected)
            GC_unregister_disappearing_link(state->link);
        uv_close(reinterpret_cast<uv_handle_t*>(&timer), nullptr);
        uv_close(reinterpret_cast<uv_handle_t*>(&state->wake), nullptr);
        uv_run(native, UV_RUN_DEFAULT);
        delete runLoop;
        std::free(state->link);
        // Comes last because the wake-up handle is part of the state: its close must have
        // completed in the run above before the memory goes.
        delete state;
    });
}

} // namespace
