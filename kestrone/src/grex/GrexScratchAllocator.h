// The scratch memory of matching: a bump allocator over page-mapped pools
// outside the collected heap. The interpreter takes one record per
// activation of a disjunction and gives records back strictly last in, first
// out; at the end of an attempt everything is dead and the chain is trimmed
// back to its first pool, which stays mapped for the next attempt.
//
// The allocator's one process-wide word is the engine thread's
// RegExpMemoryRegion: it holds the first pool's mapping (null before the
// first attempt), which finalizeKestroneThread unmaps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kestrone {
struct RegExpMemoryRegion;
}

namespace RUZ {
namespace Grex {

// Anonymous private mappings, readable, writable and executable on request.
// Null when the system refuses.
void* mapPages(size_t size, bool writable, bool executable);
void unmapPages(void* base, size_t size);
// The system page size, asked once.
size_t pageSize();

// Test hook: the next `count` mappings succeed, the ones after are refused;
// a negative count lifts the refusal.
void refuseMappingsAfter(int count);

// The header of one pool, in the last 56 bytes of its mapping.
struct ScratchPool {
    char* nextFree;
    char* start;
    ScratchPool* nextPool;
    ScratchPool* previousPool;
    void* mappingBase;
    void* alignedMappingBase;
    size_t mappingSize;

    char* end() { return reinterpret_cast<char*>(this); }
    bool fits(size_t size) const { return size <= size_t(reinterpret_cast<const char*>(this) - nextFree); }
};

// One attempt's use of the pools.
class ScratchAllocator {
public:
    // The most bytes of pools one attempt may have mapped at once.
    static constexpr size_t attemptCap = size_t(256) << 20;

    explicit ScratchAllocator(Kestrone::RegExpMemoryRegion* region)
        : m_region(region)
    {
    }
    ~ScratchAllocator() { end(); }

    // Maps the first pool when there is none; false when that is refused.
    bool begin();
    // `size` bytes, 8-byte aligned, uncleared; null past the cap or when the
    // system refuses a mapping. The first take begins the attempt's use of
    // the pools when begin was not called: a match that needs no record
    // beyond its first (kept by the caller) never touches them.
    void* take(size_t size);
    // Releases the record at `address` and every record taken after it.
    void giveBack(void* address);
    // Trims the chain back to its first pool (emptied). Runs once.
    void end();

    // The bytes of pools mapped now, and the most mapped during the attempt.
    size_t mappedBytes() const { return m_mappedBytes; }
    size_t peakMappedBytes() const { return m_peakMappedBytes; }

    // The most bytes of pools the last finished attempt had mapped at once.
    static size_t lastAttemptPeakBytes();

    // The first pool's size: the page size, at least 4096 bytes.
    static size_t firstPoolSize();
    // How many pools the region's chain holds now (tests).
    static size_t poolCount(Kestrone::RegExpMemoryRegion*);

private:
    static ScratchPool* firstPool(Kestrone::RegExpMemoryRegion*);
    ScratchPool* mapPool(size_t size, ScratchPool* previous);

    Kestrone::RegExpMemoryRegion* m_region;
    ScratchPool* m_current = nullptr;
    size_t m_mappedBytes = 0;
    size_t m_peakMappedBytes = 0;
    bool m_begun = false;
};

} // namespace Grex
} // namespace RUZ
