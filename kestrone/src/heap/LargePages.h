// Large blocks of the collector's heap backed by 2 MiB pages. A table of tens
// of megabytes read at random places (the store of a large Map) misses the
// address translation cache on nearly every read with 4 KiB pages; with 2 MiB
// pages its few translations stay cached and each read waits for memory once.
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

    // Asks the kernel to back the whole 2 MiB pages of `block` with large
    // pages. The block must be freshly allocated, all its bytes zero, and
    // nothing written to it yet: its small pages are given back, and the next
    // touch of each large page maps it zero-filled, as the block was. Does
    // nothing where the kernel offers no large pages.
    static void adviseFreshBlock(void* block, size_t bytes);
};

} // namespace Kestrone
