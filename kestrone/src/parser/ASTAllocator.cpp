#include "parser/ASTAllocator.h"

#include "runtime/KestroneAssert.h"

#include <cstdlib>
#include <malloc.h>

namespace Kestrone {

static uint8_t* mallocChunk(size_t size)
{
    void* chunk = malloc(size);
    KESTRONE_RELEASE_ASSERT(chunk);
    return static_cast<uint8_t*>(chunk);
}

ASTAllocator::ASTAllocator()
{
    m_current = mallocChunk(firstChunkSize);
    m_end = m_current + firstChunkSize;
}

ASTAllocator::~ASTAllocator()
{
    // Chunks still retired (a parse that was not followed by a reset) are
    // released too rather than leaked.
    uint8_t* currentStart = m_end - currentChunkSize();
    for (uint8_t* chunk : m_retiredChunks)
        free(chunk);
    for (void* block : m_oversizedBlocks)
        free(block);
    free(currentStart);
}

void* ASTAllocator::allocateSlow(size_t roundedSize)
{
    if (roundedSize > chunkSizeFor(m_retiredChunks.size() + 1)) {
        // Even a fresh chunk could not hold it: give it a block of its own and
        // keep bumping in the current chunk.
        void* block = mallocChunk(roundedSize);
        m_oversizedBlocks.push_back(block);
        return block;
    }
    allocateChunk();
    void* result = m_current;
    m_current += roundedSize;
    return result;
}

void ASTAllocator::allocateChunk()
{
    m_retiredChunks.push_back(m_end - currentChunkSize());
    size_t size = chunkSizeFor(m_retiredChunks.size());
    m_current = mallocChunk(size);
    m_end = m_current + size;
}

void ASTAllocator::reset()
{
    for (void* block : m_oversizedBlocks)
        free(block);
    m_oversizedBlocks.clear();

    if (m_retiredChunks.empty()) {
        m_current = m_end - firstChunkSize;
        return;
    }
    size_t chunkCount = m_retiredChunks.size() + 1;
    size_t lastChunkUse = static_cast<size_t>(m_current - (m_end - currentChunkSize()));
    bool steadyChunksFreed = currentChunkSize() == steadyChunkSize;
    free(m_end - currentChunkSize());
    for (size_t i = 1; i < m_retiredChunks.size(); i++)
        free(m_retiredChunks[i]);
    // A parse that filled chunks of the steady size gives their pages back to
    // the system. The C library maps blocks that large of their own only until
    // it frees its first one: it then raises its mapping threshold past that
    // size, and later chunks come from the program break, where the chunks
    // freed here lie below memory allocated since and would stay resident
    // for the rest of the run (1 MB over box2d's run, whose script reads its
    // outer functions in full). A trim hands back the whole pages of free
    // memory wherever they lie. Once the largest parse so far came again to
    // the byte (a script evaluated again and again), the pages of that parse
    // and of smaller ones are kept: the next evaluation takes them, and
    // giving them back each time only made every parse fault them in anew.
    if (steadyChunksFreed) {
        if (chunkCount > m_largestParse.chunkCount
            || (chunkCount == m_largestParse.chunkCount && lastChunkUse > m_largestParse.lastChunkUse)) {
            m_largestParse = { chunkCount, lastChunkUse };
            m_largestParseRepeated = false;
        } else if (chunkCount == m_largestParse.chunkCount && lastChunkUse == m_largestParse.lastChunkUse) {
            m_largestParseRepeated = true;
        }
        if (!m_largestParseRepeated)
            malloc_trim(0);
    }
    uint8_t* first = m_retiredChunks[0];
    m_retiredChunks.clear();
    m_current = first;
    m_end = first + firstChunkSize;
}

} // namespace Kestrone
