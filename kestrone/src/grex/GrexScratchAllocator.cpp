/*
 * Hands out last-in, first-out records from a chain of mapped pools, each with its header at the
 * end of its mapping. begin finds or maps the first pool, take bumps a pointer and lengthens the
 * chain when no pool fits, giveBack rewinds that pointer, and end unmaps all but the first pool.
 * The region's address and length are the only link from one attempt to the next, while the page
 * size, refusal count and last peak are statics shared by all allocators.
 */
#include "grex/GrexScratchAllocator.h"

#include "kestrone/ThreadLocal.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace RUZ {
namespace Grex {

namespace {

size_t s_pageSize = 0;
int s_mappingsBeforeRefusal = -1;
size_t s_lastAttemptPeakBytes = 0;

constexpr size_t headerSize = sizeof(ScratchPool);
// A multiple of 8, so a header at the end of a page-sized mapping stays aligned for its pointers.
static_assert(headerSize == 56, "a pool header is seven words");

} // namespace

size_t pageSize()
{
    if (!s_pageSize)
        s_pageSize = size_t(getpagesize());
    return s_pageSize;
}

void refuseMappingsAfter(int count)
{
    s_mappingsBeforeRefusal = count;
}

void* mapPages(size_t size, bool writable, bool executable)
{
    if (s_mappingsBeforeRefusal == 0)
        return nullptr;
    if (s_mappingsBeforeRefusal > 0)
        s_mappingsBeforeRefusal--;
    int protection = PROT_READ | (writable ? PROT_WRITE : 0) | (executable ? PROT_EXEC : 0);
    void* base = mmap(nullptr, size, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return base == MAP_FAILED ? nullptr : base;
}

void unmapPages(void* base, size_t size)
{
    munmap(base, size);
}

size_t ScratchAllocator::lastAttemptPeakBytes()
{
    return s_lastAttemptPeakBytes;
}

size_t ScratchAllocator::firstPoolSize()
{
    return std::max<size_t>(pageSize(), 4096);
}

ScratchPool* ScratchAllocator::firstPool(Kestrone::RegExpMemoryRegion* region)
{
    if (!region->address)
        return nullptr;
    return reinterpret_cast<ScratchPool*>(static_cast<char*>(region->address) + region->length - headerSize);
}

size_t ScratchAllocator::poolCount(Kestrone::RegExpMemoryRegion* region)
{
    size_t count = 0;
    for (ScratchPool* pool = firstPool(region); pool; pool = pool->nextPool)
        count++;
    return count;
}

ScratchPool* ScratchAllocator::mapPool(size_t size, ScratchPool* previous)
{
    char* base = static_cast<char*>(mapPages(size, true, false));
    if (!base)
        return nullptr;
    ScratchPool* pool = reinterpret_cast<ScratchPool*>(base + size - headerSize);
    pool->nextFree = base;
    pool->start = base;
    pool->nextPool = nullptr;
    pool->previousPool = previous;
    pool->mappingBase = base;
    pool->alignedMappingBase = base;
    pool->mappingSize = size;
    if (previous)
        previous->nextPool = pool;
    m_mappedBytes += size;
    m_peakMappedBytes = std::max(m_peakMappedBytes, m_mappedBytes);
    return pool;
}

bool ScratchAllocator::begin()
{
    m_begun = true;
    m_current = firstPool(m_region);
    if (!m_current) {
        size_t size = firstPoolSize();
        m_current = mapPool(size, nullptr);
        if (!m_current)
            return false;
        m_region->address = m_current->mappingBase;
        m_region->length = size;
    }
    // Counts a first pool kept from an earlier attempt too, and starts the peak afresh.
    m_mappedBytes = m_peakMappedBytes = m_region->length;
    return true;
}

void* ScratchAllocator::take(size_t size)
{
    if (!m_current && !begin())
        return nullptr;
    // Rounds up to a multiple of 8, 13 to 16 for one, which keeps nextFree aligned for the next
    // record.
    size = (size + 7) & ~size_t(7);
    ScratchPool* pool = m_current;
    // Pools past m_current are empty ones left by giveBack, reused before anything new is mapped.
    // Skipped tails stay unused, so records lie in chain order, as giveBack needs.
    while (!pool->fits(size) && pool->nextPool)
        pool = pool->nextPool;
    if (!pool->fits(size)) {
        // Each further pool at least doubles the last one, so a long attempt
        // needs few mappings; near the cap, a pool just large enough.
        size_t needed = size + headerSize;
        size_t grown = std::max(pool->mappingSize * 2, firstPoolSize() * 2);
        while (grown < needed)
            grown *= 2;
        // With 4096-byte pages and small records, pools of 4 KiB doubling to 128 MiB total 256 MiB
        // less 4 KiB. Doubling again would pass the cap, but one more page still fits.
        if (m_mappedBytes + grown > attemptCap) {
            size_t page = firstPoolSize();
            grown = (needed + page - 1) / page * page;
            if (m_mappedBytes + grown > attemptCap)
                return nullptr;
        }
        pool = mapPool(grown, pool);
        if (!pool)
            return nullptr;
    }
    m_current = pool;
    char* record = pool->nextFree;
    pool->nextFree += size;
    return record;
}

void ScratchAllocator::giveBack(void* address)
{
    char* record = static_cast<char*>(address);
    ScratchPool* pool = m_current;
    // The address must be a live record of this chain. Pools after its own hold only later
    // records, so each is emptied but stays mapped.
    while (record < pool->start || record > pool->end()) {
        pool->nextFree = pool->start;
        pool = pool->previousPool;
    }
    pool->nextFree = record;
    m_current = pool;
}

void ScratchAllocator::end()
{
    if (!m_begun)
        return;
    m_begun = false;
    s_lastAttemptPeakBytes = m_peakMappedBytes;
    ScratchPool* first = firstPool(m_region);
    if (!first)
        return;
    first->nextFree = first->start;
    while (ScratchPool* pool = first->nextPool) {
        // The header lies inside the mapping it describes, so the link, base and size are copied
        // out before unmapping.
        ScratchPool* following = pool->nextPool;
        void* base = pool->mappingBase;
        size_t size = pool->mappingSize;
        pool->mappingBase = pool->alignedMappingBase = nullptr;
        pool->mappingSize = 0;
        unmapPages(base, size);
        m_mappedBytes -= size;
        first->nextPool = following;
    }
    m_current = first;
}

} // namespace Grex
} // namespace RUZ
