#include "kestrone/ThreadLocal.h"

#include "kestrone/Heap.h"
#include "heap/CollectionPacing.h"
#include "heap/ObjectMarking.h"
#include "parser/ASTAllocator.h"
#include "runtime/Global.h"
#include "runtime/KestroneAssert.h"
#include "runtime/PlatformBridge.h"

#include <bigfloat.h>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <gc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// The C library's record of where the process's first thread's stack began.
extern "C" void* __libc_stack_end;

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
    if (event == GC_EVENT_RECLAIM_END)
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

namespace {

// The bounds the C library gives the process's first thread's stack, found
// the way it finds them: the stack's top is the page above the start
// record, its size the stack limit less the memory-map entry's part above
// that top, and no more than the room down to the entry below. The C
// library reads the memory map through its buffered file functions and
// parses each line with its formatted-input scanner; this reads it in 4 KiB
// pieces and parses the two hexadecimal numbers of each line itself. That
// code of the C library (a 64 KiB run of it that nothing else in a start
// maps) stays out of memory, and a start runs a twentieth fewer
// instructions. False on another thread, whose bounds need no map, or when
// the map cannot be read.
bool firstThreadStack(void** start, size_t* size)
{
    if (syscall(SYS_gettid) != getpid())
        return false;
    struct rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit))
        return false;
    uintptr_t pageSize = static_cast<uintptr_t>(getpagesize());
    uintptr_t startRecord = reinterpret_cast<uintptr_t>(__libc_stack_end);
    uintptr_t top = (startRecord & ~(pageSize - 1)) + pageSize;
    int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    // Each line begins "from-to ": the numbers are read, the rest skipped.
    enum { ReadingFrom, ReadingTo, SkippingLine } state = ReadingFrom;
    uintptr_t from = 0, to = 0, previousTo = 0;
    bool found = false;
    char buffer[4096];
    ssize_t length;
    while (!found && (length = read(file, buffer, sizeof(buffer))) > 0) {
        for (ssize_t i = 0; i < length && !found; i++) {
            char c = buffer[i];
            if (state == SkippingLine) {
                if (c == '\n') {
                    state = ReadingFrom;
                    from = to = 0;
                }
                continue;
            }
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (state == ReadingFrom && c == '-') {
                state = ReadingTo;
                continue;
            } else {
                // The end of the second number (or a line of another form).
                if (state == ReadingTo) {
                    if (from <= startRecord && startRecord < to)
                        found = true;
                    else
                        previousTo = to;
                }
                state = c == '\n' ? ReadingFrom : SkippingLine;
                if (state == ReadingFrom)
                    from = to = 0;
                continue;
            }
            uintptr_t& number = state == ReadingFrom ? from : to;
            number = number * 16 + digit;
        }
    }
    close(file);
    if (!found)
        return false;
    size_t bytes = limit.rlim_cur - (to - top);
    bytes = bytes / pageSize * pageSize;
    if (bytes > top - previousTo)
        bytes = top - previousTo;
    *start = reinterpret_cast<void*>(top - bytes);
    *size = bytes;
    return true;
}

} // namespace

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
