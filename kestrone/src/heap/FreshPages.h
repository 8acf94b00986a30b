// Zero fills that leave alone the pages of fresh anonymous memory nothing has
// touched yet. The collector clears the tables it sets up (its four
// black-list tables alone are 128 KiB) and the large blocks it hands out,
// although memory just mapped anonymous already reads as zero: each page it
// clears is a page fault and a page resident for the rest of the run. A
// program that routes its large zero fills here (the shell wraps memset)
// while it starts skips them. The mappings noted while the engine started
// stay noted after it: every collection clears two of the black-list tables
// again, which a small heap seldom writes, and skipping their untouched
// pages keeps most of those 128 KiB out of the resident set for good.
#pragma once

#include <cstddef>

namespace Kestrone {

class FreshPages {
public:
    using Fill = void* (*)(void*, int, size_t);

    // Starts noting anonymous mappings (forgetting those noted before) and
    // opens the process's page map; until then clear is a plain fill. After
    // end() mappings are no longer noted, but those noted until then keep
    // their notes (until unmapped). The notes are not shared between
    // threads: begin, end and clear while the calling thread is the only one
    // that maps memory or clears it through here.
    static void begin();
    static void end();
    // Between begin and end: while the engine starts.
    static bool isActive() { return s_starting; }
    // Whether clear may skip pages: some mapping is noted.
    static bool skipsUntouched() { return s_pageMap >= 0 && s_rangeCount; }

    // After a successful mapping of [address, address + length): anonymous
    // private mappings are noted as zero where untouched, any other mapping
    // there ends what was noted of the range.
    static void noteMapped(void* address, size_t length, int flags);
    // After a successful unmapping.
    static void noteUnmapped(void* address, size_t length);

    // Sets the bytes to zero with fill, except in the pages of a noted
    // mapping that are neither resident nor swapped out (partial ones at the
    // ends included): those read as zero already.
    static void clear(void* destination, size_t length, Fill fill);

private:
    static int s_pageMap;
    static bool s_starting;
    static size_t s_rangeCount;
};

} // namespace Kestrone
