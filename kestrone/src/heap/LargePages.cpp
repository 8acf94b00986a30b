#include "heap/LargePages.h"

#include <cstdio>
#include <cstring>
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

void LargePages::adviseFreshBlock(void* block, size_t bytes)
{
    Range range = wholePagesIn(block, bytes);
    if (range.begin == range.end)
        return;
    static const bool offered = kernelOffersLargePages();
    if (!offered)
        return;
    void* begin = reinterpret_cast<void*>(range.begin);
    size_t length = range.end - range.begin;
    if (madvise(begin, length, MADV_HUGEPAGE))
        return;
    // The collector has already written the zeroes, through small pages. The
    // heap is private anonymous memory, so pages given back read as zero
    // again, and each is then mapped afresh as one large page.
    madvise(begin, length, MADV_DONTNEED);
}

} // namespace Kestrone
