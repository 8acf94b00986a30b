/*
 * Gathers text as a list of pieces and writes it out once, in finalize. Appends either record a
 * piece or copy short 8-bit units into a chunk the builder owns, and both ways keep m_length equal
 * to the unit count of the result. One flag tells whether everything so far fits in 8 bits; a unit
 * above 0xFF clears it and reset sets it again. finalize picks the width from the flag and the
 * size from the length, copies the pieces in order and empties the builder, so recorded strings
 * and outside bytes must stay readable until then.
 */
#include "runtime/StringBuilder.h"

#include "runtime/ErrorObject.h"
#include "runtime/StringConversions.h"
#include "runtime/StringKinds.h"

#include <cstring>
#include <gc.h>

namespace Kestrone {

void StringBuilder::append(const StringBuilderPiece& piece)
{
    // The inline array fills up before the overflow is touched, which is what lets pieceAt map
    // index 24 to m_overflow[0].
    if (m_inlineCount < inlinePieceCount) {
        m_inline[m_inlineCount++] = piece;
    } else {
        if (m_overflowCount == m_overflowCapacity) {
            size_t capacity = m_overflowCapacity ? 2 * m_overflowCapacity : 16;
            // Collected and scanned: the pieces hold the strings they read.
            StringBuilderPiece* grown = static_cast<StringBuilderPiece*>(GC_MALLOC(capacity * sizeof(StringBuilderPiece)));
            if (m_overflowCount)
                memcpy(grown, m_overflow, m_overflowCount * sizeof(StringBuilderPiece));
            if (m_overflow)
                GC_FREE(m_overflow);
            m_overflow = grown;
            m_overflowCapacity = capacity;
        }
        m_overflow[m_overflowCount++] = piece;
    }
    m_length += piece.length();
}

void StringBuilder::startChunk(size_t atLeast)
{
    // The array inside the builder serves while m_chunk is null. Once its 256 units run out, heap
    // chunks of 512, 1024 and so on follow, up to 65536.
    if (!m_chunk && atLeast <= firstChunkSize) {
        m_chunk = m_firstChunk;
        m_chunkUsed = 0;
        m_chunkCapacity = firstChunkSize;
        return;
    }
    size_t capacity = m_chunkCapacity ? 2 * m_chunkCapacity : 256;
    if (capacity > 65536)
        capacity = 65536;
    // The request wins over the cap, because appendCopied writes its units right after this call
    // without checking the room again.
    if (capacity < atLeast)
        capacity = atLeast;
    if (m_chunkCount == m_chunkListCapacity) {
        size_t listCapacity = m_chunkListCapacity ? 2 * m_chunkListCapacity : 8;
        // Scanned: the list is what keeps the chunks alive.
        LChar** grown = static_cast<LChar**>(GC_MALLOC(listCapacity * sizeof(LChar*)));
        if (m_chunkCount)
            memcpy(grown, m_chunks, m_chunkCount * sizeof(LChar*));
        if (m_chunks)
            GC_FREE(m_chunks);
        m_chunks = grown;
        m_chunkListCapacity = listCapacity;
    }
    // Characters hold no pointers, so the chunk is allocated unscanned. The chunk before it is not
    // freed here, since earlier pieces still point into it.
    m_chunk = static_cast<LChar*>(GC_MALLOC_ATOMIC(capacity));
    m_chunks[m_chunkCount++] = m_chunk;
    m_chunkUsed = 0;
    m_chunkCapacity = capacity;
}

void StringBuilder::appendCopied(const LChar* units, size_t count)
{
    // A run is never split over two chunks: with 250 of 256 units used, a run of 10 opens a new
    // chunk and the last 6 places stay empty.
    if (m_chunkCapacity - m_chunkUsed < count)
        startChunk(count);
    LChar* target = m_chunk + m_chunkUsed;
    memcpy(target, units, count);
    // Extend the open run when the last piece is the run ending here.
    size_t pieces = pieceCount();
    // With m_chunkUsed at zero the target is the first unit of a chunk, so no run can end inside
    // it; an address that matches by chance must not join two separate blocks.
    if (m_chunkUsed && pieces) {
        StringBuilderPiece& last = mutablePieceAt(pieces - 1);
        if (last.kind == StringBuilderPiece::Bytes && static_cast<const LChar*>(last.payload) + last.end == target) {
            // A Bytes piece starts at 0, so its end is also its length. m_length is raised here
            // because append, which normally does it, is skipped. Copying "ab" and then "c" leaves
            // one piece with end 3.
            last.end += count;
            m_chunkUsed += count;
            m_length += count;
            return;
        }
    }
    m_chunkUsed += count;
    append({ StringBuilderPiece::Bytes, target, 0, count });
}

void StringBuilder::releaseChunks()
{
    // m_firstChunk is not in this list, so no memory inside the builder reaches GC_FREE. Clearing
    // m_chunk below lets startChunk use that array again.
    for (size_t i = 0; i < m_chunkCount; i++)
        GC_FREE(m_chunks[i]);
    if (m_chunks)
        GC_FREE(m_chunks);
    m_chunks = nullptr;
    m_chunkCount = 0;
    m_chunkListCapacity = 0;
    m_chunk = nullptr;
    m_chunkUsed = 0;
    m_chunkCapacity = 0;
}

void StringBuilder::appendString(String* string, size_t start, size_t end)
{
    if (start >= end)
        return;
    if (string->has8BitContent()) {
        if (end - start <= copiedRunLimit) {
            StringBufferAccess access = string->bufferAccess();
            appendCopied(access.latin1() + start, end - start);
            access.release();
            return;
        }
        // The piece keeps the string rather than its buffer; copyPieces asks for a new access when
        // it needs the characters.
        append({ StringBuilderPiece::Latin1StringRange, string, start, end });
        return;
    }
    // A 16-bit string can still have a range that fits in 8 bits. Scanning the range now keeps a
    // plain slice of a wide string from widening the whole result.
    StringBufferAccess access = string->bufferAccess();
    bool narrow = isAllLatin1Units(access.utf16() + start, end - start);
    access.release();
    if (!narrow)
        m_has8BitContent = false;
    append({ narrow ? StringBuilderPiece::NarrowableStringRange : StringBuilderPiece::WideStringRange, string, start, end });
}

void StringBuilder::appendChar(char16_t unit)
{
    if (unit <= 0xFF) {
        LChar narrow = static_cast<LChar>(unit);
        appendCopied(&narrow, 1);
        return;
    }
    m_has8BitContent = false;
    // The unit itself travels in the payload word, and length() answers 1 for this kind whatever
    // start and end hold.
    append({ StringBuilderPiece::Character, reinterpret_cast<const void*>(static_cast<uintptr_t>(unit)), 0, 0 });
}

void StringBuilder::appendBytes(const char* bytes, size_t count)
{
    if (!count)
        return;
    // Each byte counts as one Latin-1 unit; nothing is decoded as UTF-8.
    if (count <= copiedRunLimit) {
        appendCopied(reinterpret_cast<const LChar*>(bytes), count);
        return;
    }
    append({ StringBuilderPiece::Bytes, bytes, 0, count });
}

void StringBuilder::appendBytes(const char* text)
{
    appendBytes(text, strlen(text));
}

void StringBuilder::releaseOverflow()
{
    if (m_overflow)
        GC_FREE(m_overflow);
    m_overflow = nullptr;
    m_overflowCount = 0;
    m_overflowCapacity = 0;
}

void StringBuilder::reset()
{
    releaseOverflow();
    releaseChunks();
    m_has8BitContent = true;
    m_inlineCount = 0;
    m_length = 0;
}

// Units of one width are copied as memory; a narrower source is widened
// and a wider one narrowed (the builder knows every unit fits).
template<typename Unit, typename Source>
static void copyUnits(Unit* target, const Source* source, size_t length)
{
    if constexpr (sizeof(Unit) == sizeof(Source)) {
        if (length)
            memcpy(target, source, length * sizeof(Unit));
    } else {
        for (size_t j = 0; j < length; j++)
            target[j] = static_cast<Unit>(source[j]);
    }
}

// Writes the pieces end to end, so the target needs room for the builder's whole length.
template<typename Unit>
static void copyPieces(const StringBuilder& builder, size_t count, Unit* target,
    const StringBuilderPiece& (*pieceAt)(const StringBuilder&, size_t))
{
    size_t position = 0;
    for (size_t i = 0; i < count; i++) {
        const StringBuilderPiece& piece = pieceAt(builder, i);
        switch (piece.kind) {
        case StringBuilderPiece::Character:
            target[position++] = static_cast<Unit>(reinterpret_cast<uintptr_t>(piece.payload));
            break;
        case StringBuilderPiece::Bytes:
            copyUnits(target + position, static_cast<const LChar*>(piece.payload), piece.end);
            position += piece.end;
            break;
        default: {
            String* string = const_cast<String*>(static_cast<const String*>(piece.payload));
            StringBufferAccess access = string->bufferAccess();
            size_t length = piece.end - piece.start;
            // The width comes from the access, not from the piece kind: an 8-bit result may narrow
            // a 16-bit range, and a 16-bit result may widen a Latin-1 one.
            if (access.has8BitContent)
                copyUnits(target + position, access.latin1() + piece.start, length);
            else
                copyUnits(target + position, access.utf16() + piece.start, length);
            position += length;
            access.release();
            break;
        }
        }
    }
}

String* StringBuilder::finalize(ExecutionState* state)
{
    if (!m_length) {
        reset();
        return String::emptyString();
    }
    if (state && m_length > String::maximumLength) {
        reset();
        ErrorObject::throwBuiltinError(*state, ErrorCode::RangeError, "", false, "", "Invalid string length");
    }

    // pieceAt is private and copyPieces is a free function. A lambda written inside a member may
    // call it, and having no captures it converts to a plain function pointer.
    auto pieceAtFunction = [](const StringBuilder& builder, size_t index) -> const StringBuilderPiece& {
        return builder.pieceAt(index);
    };
    size_t count = pieceCount();
    // Saved because reset sets m_length to zero before the string is made.
    size_t length = m_length;
    if (m_has8BitContent) {
        if (length <= 24) {
            LChar temporary[24];
            copyPieces<LChar>(*this, count, temporary, pieceAtFunction);
            reset();
            return String::fromLatin1(temporary, length);
        }
        LChar* buffer = static_cast<LChar*>(GC_MALLOC_ATOMIC(length + 1));
        copyPieces<LChar>(*this, count, buffer, pieceAtFunction);
        buffer[length] = 0;
        // The pieces point into chunks that reset frees, so it has to follow copyPieces. The extra
        // unit allocated above holds the closing NUL, which length leaves out.
        reset();
        return Latin1String::adopt(buffer, length);
    }
    char16_t* buffer = static_cast<char16_t*>(GC_MALLOC_ATOMIC((length + 1) * sizeof(char16_t)));
    copyPieces<char16_t>(*this, count, buffer, pieceAtFunction);
    buffer[length] = 0;
    reset();
    return UTF16String::adopt(buffer, length);
}

} // namespace Kestrone
