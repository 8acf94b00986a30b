#include "kestrone/ThreadLocal.h"

#include "kestrone/Heap.h"
#include "heap/CollectionPacing.h"
#include "heap/ObjectMarking.h"
#include "parser/ASTAllocator.h"
#include "runtime/FirstThreadStack.h"
#include "runtime/Global.h"
#include "runtime/KestroneAssert.h"
#include "runtime/PlatformBridge.h"

#include <bigfloat.h>
#include <cstdlib>
#include <ctime>
#include <gc.h>
#include <pthread.h>
#include <sys/mman.h>

namespace Kestrone {

bool ThreadLocal::s_isInitialized = false;
size_t ThreadLocal::s_stackLimit = 0;
std::mt19937* ThreadLocal::s_randomEngine = nullptr;

std::mt19937& ThreadLocal::makeRandomEngine()
{
    s_randomEngine = new std::mt19937(static_cast<uint32_t>(time(nullptr)));
    return *s_randomEngine;
}
CollectionEventListenerList** ThreadLocal::s_collectionEventListeners = nullptr;
RegExpMemoryRegion* ThreadLocal::s_regExpMemoryRegion = nullptr;
ASTAllocator* ThreadLocal::s_astAllocator = nullptr;
void* ThreadLocal::s_customData = nullptr;
bf_number_context* ThreadLocal::s_bigNumberContext = nullptr;

// The big-number allocator: the process heap; size 0 frees.
static void* bigNumberRealloc(void*, void* pointer, size_t size)
{
    if (!size) {
        free(pointer);
        return nullptr;
    }
    return realloc(pointer, size);
}

static void collectionEventHook(GC_EventType event)
{
    if (event == GC_EVENT_START)
        noteCollectionStarted();
    else if (event == GC_EVENT_RECLAIM_END)
        paceCollections();
    // A collection's start comes before the collector clears its marks.
    if (event == GC_EVENT_MARK_START)
        ObjectMarking::markPhaseStarted();
    else if (event == GC_EVENT_START || event == GC_EVENT_MARK_END)
        ObjectMarking::markPhaseEnded();
    dispatchCollectionEvent(static_cast<int>(event));
}

void dispatchCollectionEvent(int event)
{
    if (event < GC_EVENT_MARK_START || event > GC_EVENT_RECLAIM_END)
        return;
    CollectionEventListenerList** table = ThreadLocal::collectionEventListeners();
    if (!table)
        return;
    CollectionEventListenerList* list = table[event - GC_EVENT_MARK_START];
    if (!list)
        return;
    // A listener may add listeners: read the bounds again after every call.
    for (size_t i = 0; i < list->size(); i++) {
        CollectionEventListener listener = (*list)[i];
        listener.callback(listener.data);
    }
}

void initializeKestroneThread()
{
    void* stackStart = nullptr;
    size_t stackSize = 0;
    if (!firstThreadStack(&stackStart, &stackSize)) {
        pthread_attr_t attributes;
        KESTRONE_RELEASE_ASSERT(pthread_getattr_np(pthread_self(), &attributes) == 0);
        pthread_attr_getstack(&attributes, &stackStart, &stackSize);
        pthread_attr_destroy(&attributes);
    }
    ThreadLocal::s_stackLimit = reinterpret_cast<size_t>(stackStart) + ThreadLocal::stackLimitMargin;

    // A collector not started yet takes this thread's stack bottom from here:
    // it would otherwise ask for the same bounds again, and for the process's
    // first thread that reads and parses the whole memory map a second time
    // (a twentieth of an empty script's instructions).
    if (!GC_is_init_called()) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        GC_stackbottom = static_cast<char*>(stackStart) + stackSize;
#pragma GCC diagnostic pop
    }
    Heap::initialize();

    ThreadLocal::s_bigNumberContext = new bf_number_context;
    bf_context_setup(ThreadLocal::s_bigNumberContext, bigNumberRealloc, nullptr);

    ThreadLocal::s_collectionEventListeners = new CollectionEventListenerList*[ThreadLocal::collectionEventKindCount]();
    GC_set_on_collection_event(collectionEventHook);

    ThreadLocal::s_astAllocator = new ASTAllocator;

    ThreadLocal::s_regExpMemoryRegion = new RegExpMemoryRegion;
    ThreadLocal::s_customData = Global::platform()->allocateThreadLocalCustomData();
    ThreadLocal::s_isInitialized = true;
}

void finalizeKestroneThread()
{
    Global::platform()->deallocateThreadLocalCustomData();
    ThreadLocal::s_customData = nullptr;

    // The last collections run while everything below is still in place, so
    // finalizers that run in them find it.
    Heap::finalize();

    delete ThreadLocal::s_randomEngine;
    ThreadLocal::s_randomEngine = nullptr;

    // BigInt finalizers of the last collections have released their limbs.
    bf_context_finish(ThreadLocal::s_bigNumberContext);
    delete ThreadLocal::s_bigNumberContext;
    ThreadLocal::s_bigNumberContext = nullptr;

    GC_set_on_collection_event(nullptr);
    ObjectMarking::markPhaseEnded();
    for (unsigned i = 0; i < ThreadLocal::collectionEventKindCount; i++)
        delete ThreadLocal::s_collectionEventListeners[i];
    delete[] ThreadLocal::s_collectionEventListeners;
    ThreadLocal::s_collectionEventListeners = nullptr;

    delete ThreadLocal::s_astAllocator;
    ThreadLocal::s_astAllocator = nullptr;

    RegExpMemoryRegion* region = ThreadLocal::s_regExpMemoryRegion;
    if (region->address) {
        void* address = region->address;
        size_t length = region->length;
        region->address = nullptr;
        region->length = 0;
        munmap(address, length);
    }
    delete region;
    ThreadLocal::s_regExpMemoryRegion = nullptr;

    ThreadLocal::s_isInitialized = false;
}

} // namespace Kestrone
