/*
 * Hands out memory by moving m_position towards m_end in the current chunk, and starts another
 * chunk when a request does not fit. Chunk sizes are not stored: the number of earlier chunks
 * gives the current one's size, and m_end minus that size gives its start.
 */
#include "core/util/ArenaAllocator.h"

#include <cstdlib>
#include <new>

namespace Quendril {

static char* allocateChunk(size_t size)
{
    void* chunk = malloc(size);
    if (!chunk)
        throw std::bad_alloc();
    return static_cast<char*>(chunk);
}

size_t ArenaAllocator::chunkSizeFor(size_t earlierChunks)
{
    if (earlierChunks == 0)
        return kFirstChunkSize;
    if (earlierChunks == 1)
        return kSecondChunkSize;
    return kLaterChunkSize;
}

ArenaAllocator::ArenaAllocator()
{
    m_position = allocateChunk(kFirstChunkSize);
    m_end = m_position + kFirstChunkSize;
}

ArenaAllocator::~ArenaAllocator()
{
    // Leaves only the first chunk, with m_end at its end, so the subtraction below yields the
    // pointer malloc returned.
    reset();
    free(m_end - kFirstChunkSize);
}

void* ArenaAllocator::allocate(size_t size)
{
    // Rounds up to a multiple of 8, so 13 becomes 16. A size near the maximum wraps to a small
    // number, which the next check catches.
    size_t rounded = (size + 7) & ~static_cast<size_t>(7);
    if (rounded < size)
        throw std::bad_alloc();
    if (rounded > static_cast<size_t>(m_end - m_position)) {
        size_t nextChunkSize = chunkSizeFor(m_earlierChunks.size() + 1);
        // Taking this path leaves the current chunk in place, so later small requests still use
        // its remaining room.
        if (rounded > nextChunkSize) {
            // Too large for any chunk: a block of its own, released by reset.
            void* block = malloc(rounded);
            if (!block)
                throw std::bad_alloc();
            m_largeBlocks.push_back(block);
            return block;
        }
        size_t currentChunkSize = chunkSizeFor(m_earlierChunks.size());
        m_earlierChunks.push_back(m_end - currentChunkSize);
        m_position = allocateChunk(nextChunkSize);
        m_end = m_position + nextChunkSize;
    }
    void* result = m_position;
    m_position += rounded;
    return result;
}

void ArenaAllocator::reset()
{
    for (void* block : m_largeBlocks)
        free(block);
    m_largeBlocks.clear();
    if (m_earlierChunks.empty()) {
        m_position = m_end - kFirstChunkSize;
        return;
    }
    char* firstChunk = m_earlierChunks[0];
    // The current chunk is not in m_earlierChunks and is freed by itself; the loop starts at 1 to
    // keep the first.
    free(m_end - chunkSizeFor(m_earlierChunks.size()));
    for (size_t i = 1; i < m_earlierChunks.size(); ++i)
        free(m_earlierChunks[i]);
    m_earlierChunks.clear();
    m_position = firstChunk;
    m_end = firstChunk + kFirstChunkSize;
}

} // namespace Quendril
