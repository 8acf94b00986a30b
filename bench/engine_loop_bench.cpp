// How fast host calls reach the engine thread: the round trip of a task
// posted from a host thread to a view's message loop and signalled back, and
// the rate of blocking calls through the call bridge.
#include "platform/message_loop/MessageLoop.h"
#include "public/delegate/ThreadedCallHelper.h"
#include "public/delegate/Vexa.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <cstdlib>
#include <semaphore.h>
#include <string>

namespace {

struct Engine {
    Quendril::MessageLoop** root { nullptr };

    Engine()
    {
        char pattern[] = "/tmp/vexa-bench-XXXXXX";
        std::string directory = mkdtemp(pattern);
        VexaDelegate::Vexa::Initialize(directory.c_str());
        VexaDelegate::ThreadedCallHelper::instance()->runAndWait([this] {
            root = static_cast<Quendril::MessageLoop**>(GC_MALLOC_UNCOLLECTABLE(sizeof(void*)));
            *root = Quendril::MessageLoop::create();
        });
    }
    Quendril::MessageLoop* loop() const { return *root; }
};

Engine& engine()
{
    static Engine* shared = new Engine();
    return *shared;
}

void BM_PostedTaskRoundTrip(benchmark::State& state)
{
    Quendril::MessageLoop* loop = engine().loop();
    sem_t done;
    sem_init(&done, 0, 0);
    for (auto _ : state) {
        loop->postTask(
            nullptr,
            [](Quendril::MessageLoopTask*, void* signal) { sem_post(static_cast<sem_t*>(signal)); },
            &done);
        sem_wait(&done);
    }
    sem_destroy(&done);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostedTaskRoundTrip)->UseRealTime();

void BM_BlockingCall(benchmark::State& state)
{
    engine();
    VexaDelegate::ThreadedCallHelper* helper = VexaDelegate::ThreadedCallHelper::instance();
    int counter = 0;
    std::function<void()> work = [&counter] { ++counter; };
    for (auto _ : state)
        helper->runAndWait(work);
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlockingCall)->UseRealTime();

// The same call made from the engine thread itself runs inline: the floor.
void BM_BlockingCallFromTheEngineThread(benchmark::State& state)
{
    engine();
    VexaDelegate::ThreadedCallHelper* helper = VexaDelegate::ThreadedCallHelper::instance();
    helper->runAndWait([&state, helper] {
        int counter = 0;
        std::function<void()> work = [&counter] { ++counter; };
        for (auto _ : state)
            helper->runAndWait(work);
        benchmark::DoNotOptimize(counter);
    });
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlockingCallFromTheEngineThread)->UseRealTime();

} // namespace
