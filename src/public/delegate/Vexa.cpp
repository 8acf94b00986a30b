/*
 * Starts and stops the single engine instance and forwards the host's requests to it. Initialize
 * picks the threading and rendering traits of the backend, has the helper provide the engine
 * thread, and builds the engine there; Finalize undoes this on the same thread. The atomic
 * instance pointer is the shared state that tells every entry point whether the engine exists.
 * Calls that touch the engine's state or the collector go through runAndWait, so their results are
 * ready on return. The exported C functions only forward to the class.
 */
#include "public/delegate/Vexa.h"

#include "Quendril.h"
#include "binding/KestroneQuendrilPlatform.h"
#include "platform/memory/ClearStack.h"
#include "kestrone/Heap.h"
#include "platform/logging/Assertions.h"
#include "public/delegate/ThreadedCallHelper.h"
#include "public/delegate/VexaInstance.h"

#include <gc.h>

#include <atomic>
#include <cstring>

namespace VexaDelegate {

namespace {

    constexpr const char* kBackend = "flutter";
    constexpr uint8_t kInitialGCFrequency = 12;

    // Written on the engine thread but read from host threads, hence atomic.
    std::atomic<Quendril::Quendril*> instance { nullptr };
    // The instance's root: an uncollectable block that keeps it reachable.
    Quendril::Quendril** rootCell = nullptr;

    struct BackendTraits {
        bool threaded;
        int32_t rendererMode;
    };

    // Maps a backend name to its traits by exact match. "flutter" gives a separate thread with GL;
    // an unknown name gives GL without a separate thread.
    BackendTraits traitsOf(const char* backend)
    {
        if (!strcmp(backend, "uv_cairo_gl") || !strcmp(backend, "flutter")
            || !strcmp(backend, "uv_worker"))
            return { true, Quendril::RendererModeGL };
        if (!strcmp(backend, "efl_headless"))
            return { false, Quendril::RendererModeHeadless };
        return { false, Quendril::RendererModeGL };
    }

    void initializeOnEngineThread(const char* dataDirectory, bool threaded, int32_t rendererMode)
    {
        Quendril::StartupOptions options { dataDirectory, kInitialGCFrequency, threaded, kBackend,
            rendererMode };
        Quendril::KestroneQuendrilPlatform::initialize();
        rootCell = static_cast<Quendril::Quendril**>(
            GC_MALLOC_UNCOLLECTABLE(sizeof(Quendril::Quendril*)));
        RELEASE_ASSERT(rootCell);
        // A constructor that throws gives its block back before the exception
        // leaves.
        auto* engine = new Quendril::Quendril(options);
        *rootCell = engine;
        // Published only after construction has finished, so a thread that sees a non-null pointer
        // sees a complete engine.
        instance.store(engine);
        // Removing before adding keeps a restart after Finalize from registering the logger a
        // second time.
        Kestrone::removeCollectionEventListener(
            Kestrone::CollectionEventKind::ReclaimEnd, &QuendrilGCMemoryLogger, nullptr);
        Kestrone::addCollectionEventListener(
            Kestrone::CollectionEventKind::ReclaimEnd, &QuendrilGCMemoryLogger, nullptr);
    }

} // namespace

Quendril::Quendril* engineInstance() { return instance.load(); }

void QuendrilGCMemoryLogger(void*)
{
    // Runs inside the collector with its lock held: only lock-free getters.
    // The heap size minus its free bytes is the memory in use.
    size_t heapSize = GC_get_heap_size();
    // With a heap of 8 MiB of which 2 MiB are free, the log shows 6.000000 and 8.000000.
    size_t inUse = heapSize - GC_get_free_bytes();
    QUENDRIL_LOG_INFO("Done GC: HeapSize: [%f MB , %f MB]",
        static_cast<double>(inUse / 1024.f / 1024.f),
        static_cast<double>(heapSize / 1024.f / 1024.f));
}

void Vexa::Initialize(const char* dataDirectory)
{
    // After Finalize the pointer is null again, so a new start passes this check and reuses the
    // thread that is still running.
    RELEASE_ASSERT(!instance.load());
    RELEASE_ASSERT(dataDirectory);
    BackendTraits traits = traitsOf(kBackend);
    ThreadedCallHelper* helper = ThreadedCallHelper::instance();
    helper->initialize(traits.threaded);
    // Capturing by reference works because the call blocks until the lambda has run.
    helper->runAndWait(
        [&] { initializeOnEngineThread(dataDirectory, traits.threaded, traits.rendererMode); });
}

void Vexa::Finalize()
{
    RELEASE_ASSERT(instance.load());
    ThreadedCallHelper::instance()->runAndWait([] {
        Quendril::Quendril* engine = instance.load();
        // Checked on the engine thread, before anything is torn down.
        RELEASE_ASSERT(!engine->liveWebViewCount());
        engine->destroy();
        instance.store(nullptr);
        // An uncollectable block is not reclaimed by a collection and must be freed explicitly.
        // This comes before collectGarbage so that the cell no longer keeps the engine reachable.
        GC_FREE(rootCell);
        rootCell = nullptr;
        Quendril::clearStack();
        Quendril::Quendril::collectGarbage();
        Quendril::KestroneQuendrilPlatform::finalize();
    });
}

bool Vexa::IsInitialized() { return instance.load(); }

void Vexa::SetGCFrequency(unsigned char divisor)
{
    Quendril::Quendril* engine = instance.load();
    // The engine must exist even when the divisor is 0, because this check comes before the early
    // return.
    RELEASE_ASSERT(engine);
    // The collector divides by the divisor.
    if (!divisor)
        return;
    // Only the engine thread touches the collector, and the engine thread
    // reads the instance's frequency after each rendering: both change there.
    ThreadedCallHelper::instance()->runAndWait([engine, divisor] {
        // The engine's copy and the collector's setting change together; GetGCFrequency reads only
        // the engine's copy.
        engine->setGCFrequency(divisor);
        GC_set_free_space_divisor(divisor);
    });
}

unsigned char Vexa::GetGCFrequency()
{
    Quendril::Quendril* engine = instance.load();
    RELEASE_ASSERT(engine);
    unsigned char frequency = 0;
    ThreadedCallHelper::instance()->runAndWait([engine, &frequency] { frequency = engine->gcFrequency(); });
    return frequency;
}

// Runs on the calling thread without a hop to the engine thread, but still requires an initialised
// engine.
void Vexa::GetVersion(int* major, int* minor, int* patch)
{
    RELEASE_ASSERT(instance.load());
    Quendril::Quendril::version(major, minor, patch);
}

} // namespace VexaDelegate

extern "C" {

void VexaDelegate_Vexa_Initialize(const char* dataDirectory)
{
    VexaDelegate::Vexa::Initialize(dataDirectory);
}

bool VexaDelegate_Vexa_IsInitialized() { return VexaDelegate::Vexa::IsInitialized(); }

void VexaDelegate_Vexa_Finalize() { VexaDelegate::Vexa::Finalize(); }

unsigned char VexaDelegate_Vexa_GetGCFrequency() { return VexaDelegate::Vexa::GetGCFrequency(); }

void VexaDelegate_Vexa_SetGCFrequency(unsigned char divisor)
{
    VexaDelegate::Vexa::SetGCFrequency(divisor);
}

void VexaDelegate_Vexa_GetVersion(int* major, int* minor, int* patch)
{
    VexaDelegate::Vexa::GetVersion(major, minor, patch);
}
}
