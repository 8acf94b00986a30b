// Assembles one new string from pieces (ranges of strings, byte runs, single
// units). Nothing is copied until finalize, which writes the result once at
// its exact size in the narrowest width.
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
    ~StringBuilder() { releaseOverflow(); }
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
    void append(const StringBuilderPiece& piece);
    const StringBuilderPiece& pieceAt(size_t index) const
    {
        return index < m_inlineCount ? m_inline[index] : m_overflow[index - m_inlineCount];
    }
    void reset();
    void releaseOverflow();

    bool m_has8BitContent = true;
    size_t m_inlineCount = 0;
    size_t m_length = 0;
    StringBuilderPiece* m_overflow = nullptr;
    size_t m_overflowCount = 0;
    size_t m_overflowCapacity = 0;
    StringBuilderPiece m_inline[inlinePieceCount];
};

} // namespace Kestrone
