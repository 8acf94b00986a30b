// The bump-pointer arena from which the parser takes every syntax-tree node,
// node-list cell and scope record of one parse. Its memory comes from malloc
// and the collector never scans it: nothing allocated here may be the only
// reference to a collected object. The compiler resets the arena after
// every parse, so nothing allocated here outlives it; a reset runs no
// destructors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kestrone {

class ASTAllocator {
public:
    static constexpr size_t firstChunkSize = 4096;
    static constexpr size_t secondChunkSize = 16384;
    static constexpr size_t steadyChunkSize = 131072;

    ASTAllocator();
    ~ASTAllocator();
    ASTAllocator(const ASTAllocator&) = delete;
    ASTAllocator& operator=(const ASTAllocator&) = delete;

    // Returns `size` bytes rounded up to a multiple of 8, aligned to 8.
    void* allocate(size_t size)
    {
        size = (size + 7) & ~static_cast<size_t>(7);
        if (static_cast<size_t>(m_end - m_current) < size)
            return allocateSlow(size);
        void* result = m_current;
        m_current += size;
        return result;
    }

    // Keeps only the first 4 KiB chunk and makes all of it free again.
    void reset();

    // Size of the chunk that is started when `retiredCount` chunks are retired.
    static size_t chunkSizeFor(size_t retiredCount)
    {
        if (retiredCount == 0)
            return firstChunkSize;
        if (retiredCount == 1)
            return secondChunkSize;
        return steadyChunkSize;
    }

    // Introspection for tests and statistics.
    size_t retiredChunkCount() const { return m_retiredChunks.size(); }
    size_t oversizedBlockCount() const { return m_oversizedBlocks.size(); }
    size_t currentChunkSize() const { return chunkSizeFor(m_retiredChunks.size()); }
    const void* currentChunkStart() const { return m_end - currentChunkSize(); }
    size_t remainingInCurrentChunk() const { return static_cast<size_t>(m_end - m_current); }

private:
    void* allocateSlow(size_t roundedSize);
    void allocateChunk();

    uint8_t* m_current;
    uint8_t* m_end;
    // Chunks filled before the current one, in the order they were started.
    std::vector<uint8_t*> m_retiredChunks;
    // Requests larger than the chunk that growth would start each get a block
    // of their own, kept apart so that chunk sizes stay derived from the
    // number of retired chunks.
    std::vector<void*> m_oversizedBlocks;
    // The largest parse of steady chunks so far (its chunk count and the
    // bytes it took of its last chunk), and whether one of exactly that size
    // came again since.
    struct ParseSize {
        size_t chunkCount;
        size_t lastChunkUse;
    };
    ParseSize m_largestParse = { 0, 0 };
    bool m_largestParseRepeated = false;
};

} // namespace Kestrone
