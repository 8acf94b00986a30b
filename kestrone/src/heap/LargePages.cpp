#include "heap/LargePages.h"

#include "heap/KindFreeLists.h"

#include <cstdio>
#include <cstring>
#include <gc.h>
#include <gc/gc_mark.h>
#include <sys/mman.h>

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
    static const unsigned kind = GC_new_kind(KindFreeLists::take(), GC_DS_LENGTH, 1, 0);
    return kind;
}

} // namespace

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
