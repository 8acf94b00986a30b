// Collects pieces of text (ranges of strings, ASCII byte runs, single code
// points) and turns them into one string of the narrowest width the pieces
// need. Pieces are referenced, not copied: everything appended must stay
// alive and unchanged until the builder is finished. A builder lives in its
// user's stack frame and is never shared.
#pragma once

#include "platform/text/String.h"

#include <cstddef>
#include <cstring>

namespace Quendril {

class StringBuilder {
public:
    enum PieceKind : int {
        StringRange = 0,
        ASCIIBytes = 1,
        CodePoint = 2,
    };
    struct Piece {
        int kind;
        union {
            String* string; // StringRange
            const char* bytes; // ASCIIBytes
            char32_t codePoint; // CodePoint
        };
        size_t start; // StringRange: first unit; otherwise 0
        size_t end; // StringRange: end (exclusive); ASCIIBytes: byte count; CodePoint: 1
    };
    static constexpr size_t inlineCapacity = 64;

    StringBuilder() = default;
    ~StringBuilder();
    StringBuilder(const StringBuilder&) = delete;
    StringBuilder& operator=(const StringBuilder&) = delete;

    // ASCII bytes (not checked, and the width is not raised for them).
    void appendString(const char* bytes, size_t length);
    void appendString(const char* nulTerminated) { appendString(nulTerminated, std::strlen(nulTerminated)); }
    // A whole string.
    void appendString(String* string) { appendSubString(string, 0, string->length()); }
    void appendChar(char32_t codePoint);
    // The range [start, end) of a string; nothing when start >= end.
    void appendSubString(String* string, size_t start, size_t end);
    // The range [start, end) of a string, unconditionally.
    void appendPiece(String* string, size_t start, size_t end);

    // A new owning string of exactly length() units, or String::emptyString.
    // The builder is not reset.
    String* finalize();
    // A view value: the range itself when the builder holds exactly one
    // piece that is a range (nothing copied), else a view of finalize().
    StringView finalizeToView();

    size_t length() const { return m_length; }
    int maxCharKind() const { return m_maxCharKind; }
    size_t pieceCount() const { return m_inlineCount + m_overflowCount; }
    size_t overflowCapacity() const { return m_overflowCapacity; }

private:
    void addPiece(const Piece&);
    template<typename Unit>
    void fill(Unit* out) const;

    int m_maxCharKind { CharKind8 };
    size_t m_inlineCount { 0 };
    size_t m_length { 0 };
    Piece m_inline[inlineCapacity];
    Piece* m_overflow { nullptr };
    size_t m_overflowCount { 0 };
    size_t m_overflowCapacity { 0 };
};

} // namespace Quendril
