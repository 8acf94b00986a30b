#include "runtime/StringBuilder.h"

#include "runtime/ErrorObject.h"
#include "runtime/StringConversions.h"
#include "runtime/StringKinds.h"

#include <cstring>
#include <gc.h>

namespace Kestrone {

void StringBuilder::append(const StringBuilderPiece& piece)
{
    if (m_inlineCount < inlinePieceCount) {
        m_inline[m_inlineCount++] = piece;
    } else {
        if (m_overflowCount == m_overflowCapacity) {
            size_t needed = m_overflowCount + 1;
            size_t capacity = 1;
            while (capacity <= 2 * needed)
                capacity <<= 1;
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

void StringBuilder::appendString(String* string, size_t start, size_t end)
{
    if (start >= end)
        return;
    if (string->has8BitContent()) {
        append({ StringBuilderPiece::Latin1StringRange, string, start, end });
        return;
    }
    StringBufferAccess access = string->bufferAccess();
    bool narrow = isAllLatin1Units(access.utf16() + start, end - start);
    access.release();
    if (!narrow)
        m_has8BitContent = false;
    append({ narrow ? StringBuilderPiece::NarrowableStringRange : StringBuilderPiece::WideStringRange, string, start, end });
}

void StringBuilder::appendChar(char16_t unit)
{
    if (unit > 0xFF)
        m_has8BitContent = false;
    append({ StringBuilderPiece::Character, reinterpret_cast<const void*>(static_cast<uintptr_t>(unit)), 0, 0 });
}

void StringBuilder::appendBytes(const char* bytes, size_t count)
{
    if (!count)
        return;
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
    m_has8BitContent = true;
    m_inlineCount = 0;
    m_length = 0;
}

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
        case StringBuilderPiece::Bytes: {
            const LChar* bytes = static_cast<const LChar*>(piece.payload);
            for (size_t j = 0; j < piece.end; j++)
                target[position++] = bytes[j];
            break;
        }
        default: {
            String* string = const_cast<String*>(static_cast<const String*>(piece.payload));
            StringBufferAccess access = string->bufferAccess();
            if (access.has8BitContent) {
                const LChar* source = access.latin1();
                for (size_t j = piece.start; j < piece.end; j++)
                    target[position++] = source[j];
            } else {
                const char16_t* source = access.utf16();
                for (size_t j = piece.start; j < piece.end; j++)
                    target[position++] = static_cast<Unit>(source[j]);
            }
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

    auto pieceAtFunction = [](const StringBuilder& builder, size_t index) -> const StringBuilderPiece& {
        return builder.pieceAt(index);
    };
    size_t count = pieceCount();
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
