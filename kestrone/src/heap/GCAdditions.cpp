#include "heap/GCAdditions.h"

#include <cstdio>
#include <sys/resource.h>

namespace {

// A candidate goes through the collector's own marking: the plausibility test
// of GC_MARK_AND_PUSH, then GC_mark_and_push, which finds the block header,
// rejects (and black-lists) addresses that are not object starts, sets the
// mark bit, and pushes objects that have pointers. Mark-stack overflow is the
// collector's own handling.
inline struct GC_ms_entry* markCandidate(GC_word candidate, GC_word* slot,
    struct GC_ms_entry* markStackPointer, struct GC_ms_entry* markStackLimit)
{
    if (!candidate)
        return markStackPointer;
    return GC_MARK_AND_PUSH(reinterpret_cast<void*>(candidate), markStackPointer, markStackLimit,
        reinterpret_cast<void**>(slot));
}

constexpr unsigned maximumKinds = 64;
bool enumerableKinds[maximumKinds];

} // namespace

extern "C" {

struct GC_ms_entry* GC_mark_and_push_custom_iterable(GC_word* object,
    struct GC_ms_entry* markStackPointer, struct GC_ms_entry* markStackLimit, GC_custom_iterator iterator)
{
    // The engine never allocates its custom kinds through the debugging
    // allocator, so the object's words start at its address.
    GC_word* position = object;
    GC_word* end = reinterpret_cast<GC_word*>(reinterpret_cast<char*>(object) + GC_size(object));
    do {
        GC_word* next = end;
        GC_word* slot = nullptr;
        GC_word value = 0;
        iterator(position, end, &next, &slot, &value);
        markStackPointer = markCandidate(value, slot, markStackPointer, markStackLimit);
        position = next;
    } while (position < end);
    return markStackPointer;
}

struct GC_ms_entry* GC_mark_and_push_custom(GC_word* object,
    struct GC_ms_entry* markStackPointer, struct GC_ms_entry* markStackLimit, GC_custom_fill fill,
    GC_word (*buffer)[2], size_t entryCount)
{
    size_t first = fill(object, buffer);
    if (first >= entryCount)
        return markStackPointer;
    for (size_t i = first; i < entryCount; i++)
        markStackPointer = markCandidate(buffer[i][1], reinterpret_cast<GC_word*>(buffer[i][0]), markStackPointer, markStackLimit);
    return markStackPointer;
}

unsigned GC_new_kind_enumerable(void** freeList, GC_word descriptor, int adjust, int clear)
{
    unsigned kind = GC_new_kind(freeList, descriptor, adjust, clear);
    if (kind < maximumKinds)
        enumerableKinds[kind] = true;
    return kind;
}

int GC_is_kind_enumerable(unsigned kind)
{
    return kind < maximumKinds && enumerableKinds[kind];
}

} // extern "C"

// The collector's own log writer: exported by the library although its public
// headers do not declare it.
extern "C" void GC_printf(const char* format, ...);

namespace {

struct MarkedTotal {
    unsigned long bytes;
};

void addReachable(void* object, size_t bytes, void* data)
{
    (void)object;
    static_cast<MarkedTotal*>(data)->bytes += bytes;
}

void* sumReachable(void* data)
{
    GC_enumerate_reachable_objects_inner(addReachable, data);
    return nullptr;
}

} // namespace

extern "C" void GC_dump_for_graph(const char* path, const char* label)
{
    // The heap size comes from the collector's statistics (whole blocks); the
    // marked size is the sum of the objects the last collection marked.
    unsigned long totalHeap = static_cast<unsigned long>(GC_get_heap_size());
    MarkedTotal marked { 0 };
    GC_call_with_alloc_lock(sumReachable, &marked);

    struct rusage usage;
    size_t peakRSS = 0;
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        peakRSS = static_cast<size_t>(usage.ru_maxrss);

    unsigned long collection = static_cast<unsigned long>(GC_get_gc_no());
    GC_printf("[%lu] %s : PeakRSS %zu KB, TotalHeap %lu KB, MarkedHeap %lu KB\n", collection, label, peakRSS,
        totalHeap >> 10, marked.bytes >> 10);

    FILE* file = fopen(path, "a");
    if (!file)
        return;
    fprintf(file, "%5lu %9zu %9lu %9lu     # %s\n", collection, peakRSS, totalHeap >> 10, marked.bytes >> 10, label);
    fclose(file);
}
