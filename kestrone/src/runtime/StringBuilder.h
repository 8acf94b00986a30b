// Assembles one new string from pieces (ranges of strings, byte runs, single
// units). Long ranges are recorded, not copied, until finalize, which writes
// the result once at its exact size in the narrowest width. Short 8-bit
// appends (a join of a million small strings, a number's digits) are copied
// into chunks the builder owns, each run of them one piece, so a piece is
// not spent on every character. The first chunk lies inside the builder, so
// a short result (a replace in a small string) allocates nothing but itself.
#pragma once

#include "runtime/String.h"

#include <cstddef>

namespace Kestrone {

struct StringBuilderPiece {
    enum Kind : int {
        Latin1StringRange = 0,
        WideStringRange = 1,
        NarrowableStringRange = 2,
        Bytes = 3,
        Character = 4,
    };
    int kind;
    const void* payload;
    size_t start;
    size_t end;

    size_t length() const { return kind == Character ? 1 : end - start; }
};

class StringBuilder {
public:
    static constexpr size_t inlinePieceCount = 24;

    StringBuilder() = default;
    ~StringBuilder()
    {
        releaseOverflow();
        releaseChunks();
    }
    StringBuilder(const StringBuilder&) = delete;
    StringBuilder& operator=(const StringBuilder&) = delete;

    void appendString(String* string) { appendString(string, 0, string->length()); }
    void appendString(String* string, size_t start, size_t end);
    void appendChar(char16_t unit);
    // The bytes must stay valid until finalize.
    void appendBytes(const char* bytes, size_t count);
    void appendBytes(const char* text);

    size_t length() const { return m_length; }
    bool has8BitContent() const { return m_has8BitContent; }
    size_t pieceCount() const { return m_inlineCount + m_overflowCount; }
    size_t overflowCount() const { return m_overflowCount; }

    // The built string; the builder is empty again afterwards. With a state, a
    // result longer than the maximum string length raises RangeError.
    String* finalize(ExecutionState* state);

private:
    // Appends at most copiedRunLimit 8-bit units longer than a piece costs.
    static constexpr size_t copiedRunLimit = 32;
    static constexpr size_t firstChunkSize = 256;

    void append(const StringBuilderPiece& piece);
    void appendCopied(const LChar* units, size_t count);
    void startChunk(size_t atLeast);
    void releaseChunks();
    const StringBuilderPiece& pieceAt(size_t index) const
    {
        return index < m_inlineCount ? m_inline[index] : m_overflow[index - m_inlineCount];
    }
    StringBuilderPiece& mutablePieceAt(size_t i) { return i < m_inlineCount ? m_inline[i] : m_overflow[i - m_inlineCount]; }
    void reset();
    void releaseOverflow();

    bool m_has8BitContent = true;
    size_t m_inlineCount = 0;
    size_t m_length = 0;
    StringBuilderPiece* m_overflow = nullptr;
    size_t m_overflowCount = 0;
    size_t m_overflowCapacity = 0;
    // The chunk copied units go to, and every allocated chunk in use (the
    // first chunk is m_firstChunk, which needs no keeping): the pieces point
    // inside chunks, and interior pointers do not keep memory alive.
    LChar* m_chunk = nullptr;
    size_t m_chunkUsed = 0;
    size_t m_chunkCapacity = 0;
    LChar** m_chunks = nullptr;
    size_t m_chunkCount = 0;
    size_t m_chunkListCapacity = 0;
    StringBuilderPiece m_inline[inlinePieceCount];
    LChar m_firstChunk[firstChunkSize];
};

} // namespace Kestrone
