#include "heap/LargePages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gc.h>
#include <gc/gc_mark.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Kestrone {

namespace {

// Whether the kernel gives large pages to a range that asks for them: its
// setting reads "[always]" or "[madvise]", not "[never]" (nor is missing).
bool kernelOffersLargePages()
{
    FILE* file = fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!file)
        return false;
    char setting[128] = {};
    bool offered = fgets(setting, sizeof setting, file) && !strstr(setting, "[never]");
    fclose(file);
    return offered;
}

// Scanned whole, like the collector's own kind of GC_MALLOC, but handed out
// unzeroed: allocateScanned zeroes it through the page tables instead.
unsigned unclearedScannedKind()
{
    static const unsigned kind = GC_new_kind(GC_new_free_list(), GC_DS_LENGTH, 1, 0);
    return kind;
}

// Calls `visit(begin, end)` for every private, writable, anonymous mapping
// of the process: the lines "begin-end rw-p 00000000 00:00 0" with no path.
// Reads without allocating (the collector's lock may be held).
template<typename Visit>
void forEachAnonymousMapping(Visit visit)
{
    int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return;
    static char buffer[16 * 1024];
    size_t kept = 0;
    for (;;) {
        ssize_t got = read(file, buffer + kept, sizeof buffer - 1 - kept);
        if (got <= 0)
            break;
        size_t filled = kept + static_cast<size_t>(got);
        buffer[filled] = 0;
        char* line = buffer;
        char* newline;
        while ((newline = strchr(line, '\n'))) {
            *newline = 0;
            char* cursor;
            uintptr_t begin = strtoull(line, &cursor, 16);
            uintptr_t end = *cursor == '-' ? strtoull(cursor + 1, &cursor, 16) : 0;
            static const char anonymous[] = " rw-p 00000000 00:00 0";
            if (end > begin && !strncmp(cursor, anonymous, sizeof anonymous - 1)) {
                const char* rest = cursor + sizeof anonymous - 1;
                while (*rest == ' ')
                    rest++;
                if (!*rest)
                    visit(begin, end);
            }
            line = newline + 1;
        }
        // A line longer than the buffer (never one of the mappings looked
        // for) is dropped.
        kept = filled - static_cast<size_t>(line - buffer);
        if (kept == sizeof buffer - 1)
            kept = 0;
        memmove(buffer, line, kept);
    }
    close(file);
}

} // namespace

void LargePages::adviseHeapSections()
{
    static const bool offered = kernelOffersLargePages();
    if (!offered)
        return;
    forEachAnonymousMapping([](uintptr_t begin, uintptr_t end) {
        // A section's first block always has its header; the collector's
        // own tables and the allocator's chunks are not heap.
        if (end - begin >= pageSize && GC_is_heap_ptr(reinterpret_cast<void*>(begin)))
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    });
}

LargePages::Range LargePages::wholePagesIn(const void* block, size_t bytes)
{
    uintptr_t start = reinterpret_cast<uintptr_t>(block);
    uintptr_t begin = (start + pageSize - 1) & ~uintptr_t(pageSize - 1);
    uintptr_t end = (start + bytes) & ~uintptr_t(pageSize - 1);
    if (begin >= end)
        return Range { begin, begin };
    return Range { begin, end };
}

void* LargePages::allocateScanned(size_t bytes)
{
    if (bytes < 2 * pageSize)
        return GC_MALLOC(bytes);
    void* block = GC_generic_malloc(bytes, static_cast<int>(unclearedScannedKind()));
    // Zeroed before anything else is allocated: a collection meanwhile would
    // only scan stale words, which keeps garbage alive but breaks nothing.
    if (block)
        zero(block, bytes);
    return block;
}

void LargePages::zero(void* block, size_t bytes)
{
    static const bool offered = kernelOffersLargePages();
    Range range = wholePagesIn(block, bytes);
    auto* start = static_cast<char*>(block);
    auto* begin = reinterpret_cast<char*>(range.begin);
    auto* end = reinterpret_cast<char*>(range.end);
    bool givenBack = false;
    if (begin != end) {
        if (offered)
            madvise(begin, end - begin, MADV_HUGEPAGE);
        // Private anonymous pages given back read as zero at their next touch.
        givenBack = !madvise(begin, end - begin, MADV_DONTNEED);
    }
    if (!givenBack) {
        memset(start, 0, bytes);
        return;
    }
    memset(start, 0, begin - start);
    memset(end, 0, start + bytes - end);
}

} // namespace Kestrone
