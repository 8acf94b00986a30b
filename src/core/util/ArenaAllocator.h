// A bump allocator for the short-lived data of one pass: many small
// allocations without one malloc each, all released at once by reset.
// Chunks grow from 4096 to 16384 and then 131072 bytes; a request larger than
// the chunk that would be started for it gets a block of its own.
#pragma once

#include <cstddef>
#include <vector>

namespace Quendril {

class ArenaAllocator {
public:
    static constexpr size_t kFirstChunkSize = 4096;
    static constexpr size_t kSecondChunkSize = 16384;
    static constexpr size_t kLaterChunkSize = 131072;

    ArenaAllocator();
    ~ArenaAllocator();
    ArenaAllocator(const ArenaAllocator&) = delete;
    ArenaAllocator& operator=(const ArenaAllocator&) = delete;

    // Memory for `size` bytes, 8-byte aligned, valid until reset or
    // destruction. Earlier results never move.
    void* allocate(size_t size);
    // Releases everything but the first chunk, which the next pass reuses.
    void reset();

    // The size of a chunk started when `earlierChunks` chunks came before it.
    static size_t chunkSizeFor(size_t earlierChunks);

private:
    char* m_position;
    char* m_end;
    // Starts of the chunks before the current one; the first is the
    // 4096-byte chunk.
    std::vector<char*> m_earlierChunks;
    // Blocks given to single requests larger than a chunk.
    std::vector<void*> m_largeBlocks;
};

} // namespace Quendril
