// Large blocks of the collector's heap on 2 MiB pages. A table of tens of
// megabytes read at random places (the store of a large Map) misses the
// address translation cache on nearly every read with 4 KiB pages; with 2 MiB
// pages its few translations stay cached and each read waits for memory once.
// Such a block is also zeroed once, by the kernel as it maps each large page,
// instead of by the collector and then page by page on first touch.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class LargePages {
public:
    static constexpr size_t pageSize = size_t(2) << 20;

    struct Range {
        uintptr_t begin;
        uintptr_t end; // equal to begin when empty
    };

    // The whole 2 MiB pages inside [block, block + bytes).
    static Range wholePagesIn(const void* block, size_t bytes);

    // A block of `bytes` from the collector, all zero and scanned for
    // pointers like GC_MALLOC's; null when there is no memory. From two
    // large pages on, its whole large pages are asked for as such.
    static void* allocateScanned(size_t bytes);

    // Zeroes [block, block + bytes) of private anonymous memory (the
    // collector's heap): the whole large pages in it are given back to the
    // kernel, which maps them afresh, zero-filled and as large pages where it
    // offers them; the rest is written.
    static void zero(void* block, size_t bytes);
};

} // namespace Kestrone
