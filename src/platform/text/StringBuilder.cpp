/*
 * Records appended text as small piece descriptors and writes the character units only at the end.
 * An append that is not skipped files one piece, in the inline array first and then in a collected
 * overflow block, and updates the running length and the widest character kind. finalize relies on
 * both totals: it allocates a string of that length and width, and fill replays the pieces into it
 * in append order. A piece filed without a matching length would make fill write too much or too
 * little.
 */
#include "platform/text/StringBuilder.h"

#include "platform/logging/Assertions.h"
#include "platform/text/StringUnitAccess.h"
#include "platform/text/UTF32String.h"

#include <gc.h>

namespace Quendril {

StringBuilder::~StringBuilder()
{
    if (m_overflow)
        GC_free(m_overflow);
}

void StringBuilder::addPiece(const Piece& piece)
{
    if (m_inlineCount < inlineCapacity) {
        m_inline[m_inlineCount++] = piece;
        return;
    }
    // The overflow block starts only after the inline slots are full, which lets fill keep append
    // order by reading the inline pieces first. Needing 1 slot allocates 2, needing 3 allocates 4
    // and needing 5 allocates 8.
    if (m_overflowCount + 1 > m_overflowCapacity) {
        // The smallest power of two strictly greater than the needed count.
        size_t capacity = CodeUnitBuffer<char>::smallestPowerOfTwoAbove(m_overflowCount + 1);
        // Keeps the byte count passed to GC_malloc from wrapping.
        RELEASE_ASSERT(capacity < SIZE_MAX / sizeof(Piece));
        // Scanned: range pieces keep their source strings alive.
        Piece* pieces = static_cast<Piece*>(GC_malloc(capacity * sizeof(Piece)));
        RELEASE_ASSERT(pieces);
        if (m_overflow) {
            std::memcpy(pieces, m_overflow, m_overflowCount * sizeof(Piece));
            GC_free(m_overflow);
        }
        m_overflow = pieces;
        m_overflowCapacity = capacity;
    }
    m_overflow[m_overflowCount++] = piece;
}

void StringBuilder::appendString(const char* bytes, size_t length)
{
    // An empty piece would use up a slot and stop finalizeToView from seeing a lone range.
    if (!length)
        return;
    Piece piece;
    piece.kind = ASCIIBytes;
    piece.bytes = bytes;
    piece.start = 0;
    piece.end = length;
    addPiece(piece);
    m_length += length;
}

void StringBuilder::appendChar(char32_t codePoint)
{
    // The kind only ever rises, so a narrow character after a wide one leaves it alone.
    if (codePoint > 0xFFFF)
        m_maxCharKind = CharKind32;
    else if (codePoint >= 0x80 && m_maxCharKind == CharKind8)
        m_maxCharKind = CharKind16;
    Piece piece;
    piece.kind = CodePoint;
    piece.codePoint = codePoint;
    piece.start = 0;
    piece.end = 1;
    addPiece(piece);
    m_length += 1;
}

void StringBuilder::appendSubString(String* string, size_t start, size_t end)
{
    if (start < end)
        appendPiece(string, start, end);
}

void StringBuilder::appendPiece(String* string, size_t start, size_t end)
{
    // Requires start <= end, because the length added at the end is an unsigned difference. The
    // scan happens now, while fill reads the units later, so the string must not change in
    // between.
    StringBufferAccessData data = string->bufferAccessData();
    // A range can only widen the result beyond what it already is: 8-bit
    // sources never need 32 bits, and a 16-bit result covers 8/16-bit ones.
    bool canWiden = m_maxCharKind == CharKind8 || (m_maxCharKind == CharKind16 && data.charKind == CharKind32);
    if (canWiden) {
        visitUnits(data, [&](auto units, size_t) {
            for (size_t i = start; i < end; ++i) {
                char32_t unit = units[i];
                if (unit > 0xFFFF) {
                    m_maxCharKind = CharKind32;
                    return;
                }
                if (unit > 0x7E && m_maxCharKind == CharKind8)
                    m_maxCharKind = CharKind16;
            }
        });
    }
    Piece piece;
    piece.kind = StringRange;
    piece.string = string;
    piece.start = start;
    piece.end = end;
    addPiece(piece);
    m_length += end - start;
}

template<typename Unit>
void StringBuilder::fill(Unit* out) const
{
    // Captures out by reference, so each piece continues where the previous one stopped.
    auto copyPiece = [&](const Piece& piece) {
        switch (piece.kind) {
        case StringRange:
            visitUnits(piece.string->bufferAccessData(), [&](auto units, size_t) {
                for (size_t i = piece.start; i < piece.end; ++i)
                    *out++ = static_cast<Unit>(units[i]);
            });
            break;
        case ASCIIBytes:
            // Going through LChar keeps a byte of 0x80 or more from being sign-extended when Unit
            // is wider.
            for (size_t i = 0; i < piece.end; ++i)
                *out++ = static_cast<Unit>(static_cast<LChar>(piece.bytes[i]));
            break;
        default:
            *out++ = static_cast<Unit>(piece.codePoint);
            break;
        }
    };
    for (size_t i = 0; i < m_inlineCount; ++i)
        copyPiece(m_inline[i]);
    for (size_t i = 0; i < m_overflowCount; ++i)
        copyPiece(m_overflow[i]);
}

String* StringBuilder::finalize()
{
    if (!m_length)
        return String::emptyString;
    switch (m_maxCharKind) {
    case CharKind8: {
        LChar* units;
        String* string = StringDataASCII::createUninitialized(m_length, units);
        fill(units);
        return string;
    }
    case CharKind16: {
        char16_t* units;
        String* string = StringDataBMP::createUninitialized(m_length, units);
        fill(units);
        return string;
    }
    default: {
        char32_t* units;
        String* string = StringDataUTF32::createUninitialized(m_length, units);
        fill(units);
        return string;
    }
    }
}

StringView StringBuilder::finalizeToView()
{
    // The piece's own bounds become the view's bounds, so no units are read or written on this
    // path.
    if (m_inlineCount == 1 && !m_overflowCount && m_inline[0].kind == StringRange)
        return StringView(m_inline[0].string, m_inline[0].start, m_inline[0].end);
    String* whole = finalize();
    return StringView(whole, 0, whole->length());
}

} // namespace Quendril
