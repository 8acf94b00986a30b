// The shell's memset, mmap and munmap (the link wraps them, see
// CMakeLists.txt): zero fills of the memory mapped fresh while the engine
// starts skip the pages nothing has touched (heap/FreshPages.h). The
// collector's start clears about 200 KiB of tables and blocks that way, most
// of which an empty script never reads again; each page cleared was a page
// fault, and the black-list tables alone were 128 KiB of the peak memory,
// which every collection cleared again once fills were plain after the
// start.
#include "heap/FreshPages.h"

#include <cstddef>
#include <sys/types.h>

extern "C" {

void* __real_memset(void* destination, int value, size_t length);
void* __real_mmap(void* address, size_t length, int protection, int flags, int file, off_t offset);
int __real_munmap(void* address, size_t length);

// Called, not passed by address: a C library function's address would take
// an entry of its own in the global offset table, which moved the relocated
// read-only data a start reads across a 64 KiB run.
static void* plainFill(void* destination, int value, size_t length)
{
    return __real_memset(destination, value, length);
}

void* __wrap_memset(void* destination, int value, size_t length)
{
    if (value || !Kestrone::FreshPages::skipsUntouched())
        return __real_memset(destination, value, length);
    Kestrone::FreshPages::clear(destination, length, plainFill);
    return destination;
}

void* __wrap_mmap(void* address, size_t length, int protection, int flags, int file, off_t offset)
{
    void* mapped = __real_mmap(address, length, protection, flags, file, offset);
    if (mapped != reinterpret_cast<void*>(-1))
        Kestrone::FreshPages::noteMapped(mapped, length, flags);
    return mapped;
}

int __wrap_munmap(void* address, size_t length)
{
    int result = __real_munmap(address, length);
    if (!result)
        Kestrone::FreshPages::noteUnmapped(address, length);
    return result;
}
}
