#include "heap/FreshPages.h"

#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Kestrone {

int FreshPages::s_pageMap = -1;
bool FreshPages::s_starting = false;
size_t FreshPages::s_rangeCount = 0;

namespace {

// The anonymous private mappings made since begin(): a page of them that the
// page map shows neither present nor swapped has never been written (or was
// given back), so it reads as zero. More mappings than this are not noted,
// which only makes their fills plain; the shell's start makes about eight.
// (A larger table moved the end of the shell's uninitialized data, where the
// loader copies the C library's stdout and stderr, across a page.)
struct Range {
    uintptr_t begin;
    uintptr_t end;
};
constexpr size_t rangeCapacity = 16;
Range ranges[rangeCapacity];
uintptr_t mappedPageBytes = 4096;

// Fills shorter than this are plain: reading the page map costs a system
// call, about what clearing a few pages costs.
constexpr size_t pagesWorthChecking = 2;

constexpr uint64_t pagePresent = uint64_t(1) << 63;
constexpr uint64_t pageSwapped = uint64_t(1) << 62;

bool isNoted(uintptr_t begin, uintptr_t end, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        if (ranges[i].begin <= begin && end <= ranges[i].end)
            return true;
    }
    return false;
}

} // namespace

// The system calls go through syscall(), which every start runs already: the
// C library's own wrappers of these are code nothing else of a start runs.
void FreshPages::begin()
{
    if (s_starting)
        return;
    s_rangeCount = 0;
    if (s_pageMap < 0) {
        // getpagesize, not sysconf: the collector's set-up calls it already,
        // and each page of the C library's code a start touches keeps 64 KiB
        // around it resident.
        int size = getpagesize();
        if (size <= 0)
            return;
        mappedPageBytes = static_cast<uintptr_t>(size);
        int pageMap = static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/proc/self/pagemap", O_RDONLY | O_CLOEXEC));
        if (pageMap < 0)
            return;
        s_pageMap = pageMap;
    }
    s_starting = true;
}

void FreshPages::end() { s_starting = false; }

void FreshPages::noteMapped(void* address, size_t length, int flags)
{
    if (!s_starting && !s_rangeCount)
        return;
    uintptr_t begin = reinterpret_cast<uintptr_t>(address);
    if ((flags & MAP_ANONYMOUS) && (flags & MAP_TYPE) == MAP_PRIVATE) {
        // A fixed mapping over a noted one replaces its pages with fresh
        // ones, which read as zero too (the collector gives free blocks
        // back that way).
        if (s_starting && s_rangeCount < rangeCapacity)
            ranges[s_rangeCount++] = { begin, begin + length };
        return;
    }
    noteUnmapped(address, length);
}

void FreshPages::noteUnmapped(void* address, size_t length)
{
    uintptr_t begin = reinterpret_cast<uintptr_t>(address);
    uintptr_t end = begin + length;
    // Any range the unmapping overlaps is forgotten whole.
    for (size_t i = 0; i < s_rangeCount;) {
        if (ranges[i].begin < end && begin < ranges[i].end)
            ranges[i] = ranges[--s_rangeCount];
        else
            i++;
    }
}

void FreshPages::clear(void* destination, size_t length, Fill fill)
{
    uintptr_t begin = reinterpret_cast<uintptr_t>(destination);
    uintptr_t end = begin + length;
    if (!skipsUntouched() || length < pagesWorthChecking * mappedPageBytes || !isNoted(begin, end, s_rangeCount)) {
        fill(destination, 0, length);
        return;
    }
    // Every page the range touches, the partial ones at its ends included:
    // an untouched page is zero throughout. Runs of touched pages are filled
    // (clipped to the range).
    auto fillRun = [&](uintptr_t from, uintptr_t to) {
        from = from < begin ? begin : from;
        to = to > end ? end : to;
        if (from < to)
            fill(reinterpret_cast<void*>(from), 0, to - from);
    };
    uintptr_t firstPage = begin & ~(mappedPageBytes - 1);
    uintptr_t pagesEnd = (end + mappedPageBytes - 1) & ~(mappedPageBytes - 1);
    constexpr size_t entriesPerRead = 64;
    uint64_t entries[entriesPerRead];
    uintptr_t runBegin = firstPage;
    for (uintptr_t page = firstPage; page < pagesEnd;) {
        size_t count = static_cast<size_t>((pagesEnd - page) / mappedPageBytes);
        if (count > entriesPerRead)
            count = entriesPerRead;
        long offset = static_cast<long>(page / mappedPageBytes * sizeof(uint64_t));
        long bytes = syscall(SYS_pread64, s_pageMap, entries, count * sizeof(uint64_t), offset);
        if (bytes != static_cast<long>(count * sizeof(uint64_t)))
            break; // Unreadable: the rest is filled.
        for (size_t i = 0; i < count; i++, page += mappedPageBytes) {
            if (entries[i] & (pagePresent | pageSwapped))
                continue;
            fillRun(runBegin, page);
            runBegin = page + mappedPageBytes;
        }
    }
    fillRun(runBegin, pagesEnd);
}

} // namespace Kestrone
