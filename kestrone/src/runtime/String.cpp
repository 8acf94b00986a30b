/*
 * Creates the engine's strings and gives access to their characters whatever the storage. The
 * factories near the end pick a kind by character width and length: up to 8 characters inside the
 * object, 9 to 24 in a fixed-length object, longer text in a buffer of its own. Readers go through
 * a StringBufferAccess, taken by bufferAccess and given back by release; a kind with a special
 * buffer, such as StringView, supplies its own through specialBufferAccess. Most create functions
 * copy their input, while the adopt functions and the external kinds keep the caller's pointer.
 * Memory comes from the garbage collector or from SmallBlocks, and how each block is scanned
 * decides what a string keeps alive.
 */
#include "runtime/String.h"

#include "kestrone/HeapStress.h"
#include "heap/SmallBlocks.h"
#include "runtime/KestroneAssert.h"
#include "runtime/StringConversions.h"
#include "runtime/StringKinds.h"
#include "runtime/StringView.h"

#include <cstring>
#include <gc.h>
#include <gc/gc_typed.h>
#include <new>

namespace Kestrone {

// Null until initializeEmptyString runs. StaticStrings compares addresses with the empty string to
// see whether a slot is filled, so there must be just one such object.
String* String::s_emptyString = nullptr;

void String::operator delete(void* pointer)
{
    GC_free(pointer);
}

// Base virtuals: generic forms over bufferAccess ---------------------------

char16_t String::charAt(size_t index)
{
    StringBufferAccess access = bufferAccess();
    char16_t unit = access.charAt(index);
    access.release();
    return unit;
}

// The result is a copy in collected memory, except for empty text, which shares one static
// terminator and allocates nothing. The count returned leaves out the terminating zero.
UTF16StringData String::toUTF16Buffer()
{
    static const char16_t emptyUnits[1] = { 0 };
    StringBufferAccess access = bufferAccess();
    if (!access.length) {
        access.release();
        return { emptyUnits, 0 };
    }
    char16_t* buffer = static_cast<char16_t*>(GC_MALLOC_ATOMIC((access.length + 1) * sizeof(char16_t)));
    if (access.has8BitContent) {
        // Latin-1 byte values equal their code points, so widening each byte is the whole
        // conversion: 0xE9 becomes U+00E9.
        for (size_t i = 0; i < access.length; i++)
            buffer[i] = access.latin1()[i];
    } else {
        memcpy(buffer, access.buffer, access.length * sizeof(char16_t));
    }
    buffer[access.length] = 0;
    size_t count = access.length;
    access.release();
    return { buffer, count };
}

UTF8StringData String::toUTF8Buffer()
{
    // The std::string dies on return, so its bytes are copied to collected memory that the caller
    // need not free. Since text may itself contain zero bytes, the returned size is the reliable
    // length, not the terminator.
    std::string text = toUTF8StdString(0);
    char* buffer = static_cast<char*>(GC_MALLOC_ATOMIC(text.size() + 1));
    memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return { buffer, text.size() };
}

// This generic form ignores its options argument and encodes with the flag off; UTF16String has
// its own version that honours it.
std::string String::toUTF8StdString(int)
{
    StringBufferAccess access = bufferAccess();
    std::string result = encodeUTF8(access, false);
    access.release();
    return result;
}

// Callers must check has8BitContent first, because asking for the wrong width stops the process
// instead of converting. A plain buffer is returned as it is, without a copy.
const LChar* String::latin1Data()
{
    if (!has8BitContent())
        KESTRONE_RELEASE_ASSERT_NOT_REACHED();
    if (!hasSpecialBuffer())
        return static_cast<const LChar*>(m_buffer);
    StringBufferAccess access = specialBufferAccess();
    access.release();
    return access.latin1();
}

const char16_t* String::utf16Data()
{
    if (has8BitContent())
        KESTRONE_RELEASE_ASSERT_NOT_REACHED();
    if (!hasSpecialBuffer())
        return static_cast<const char16_t*>(m_buffer);
    StringBufferAccess access = specialBufferAccess();
    access.release();
    return access.utf16();
}

// Reached when a kind is flagged as having a special buffer but does not override this method. A
// new kind of that sort must supply its own, as StringView does.
StringBufferAccess String::specialBufferAccess()
{
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

// Kinds ----------------------------------------------------------------------

ASCIIString* ASCIIString::create(const char* bytes, size_t length)
{
    char* buffer = static_cast<char*>(GC_MALLOC_ATOMIC(length + 1));
    memcpy(buffer, bytes, length);
    buffer[length] = '\0';
    return adopt(buffer, length);
}

// Stores the pointer without copying, so the buffer must stay unchanged for as long as the string
// is used. The object is allocated as scanned memory, which lets its buffer pointer keep a
// collected buffer alive.
ASCIIString* ASCIIString::adopt(const char* buffer, size_t length)
{
    HeapStress::countAllocation();
    return new (GC_MALLOC(sizeof(ASCIIString))) ASCIIString(length, buffer);
}

// ASCII bytes are already valid UTF-8, so no encoder runs. This holds only while every stored byte
// is below 128, which is why fromASCII checks its input before choosing this kind.
std::string ASCIIString::toUTF8StdString(int)
{
    return std::string(static_cast<const char*>(m_buffer), length());
}

Latin1String* Latin1String::create(const LChar* characters, size_t length)
{
    LChar* buffer = static_cast<LChar*>(GC_MALLOC_ATOMIC(length + 1));
    memcpy(buffer, characters, length);
    buffer[length] = 0;
    return adopt(buffer, length);
}

Latin1String* Latin1String::adopt(const LChar* buffer, size_t length)
{
    HeapStress::countAllocation();
    return new (GC_MALLOC(sizeof(Latin1String))) Latin1String(length, buffer);
}

// A typed descriptor that traces exactly the given words of an object.
static GC_descr makeDescriptor(std::initializer_list<unsigned> tracedWords, unsigned wordCount)
{
    // Bit n stands for the n-th word of the object, and a single bitmap word is enough for these
    // small objects. A pointer whose bit is left clear does not keep its target alive.
    GC_word bitmap[1] = { 0 };
    for (unsigned word : tracedWords)
        GC_set_bit(bitmap, word);
    return GC_make_descriptor(bitmap, wordCount);
}

void* UTF16String::allocate()
{
    // Words 1 and 3 of the four are traced, counting from 0. The numbers follow the field layout
    // of the class, so moving or adding a pointer field means changing them too. The descriptor is
    // built once, on the first call.
    static GC_descr descriptor = makeDescriptor({ 1, 3 }, 4);
    HeapStress::countAllocation();
    return GC_malloc_explicitly_typed(sizeof(UTF16String), descriptor);
}

UTF16String* UTF16String::create(const char16_t* units, size_t length)
{
    char16_t* buffer = static_cast<char16_t*>(GC_MALLOC_ATOMIC((length + 1) * sizeof(char16_t)));
    memcpy(buffer, units, length * sizeof(char16_t));
    buffer[length] = 0;
    return adopt(buffer, length);
}

UTF16String* UTF16String::adopt(const char16_t* buffer, size_t length)
{
    return new (allocate()) UTF16String(length, buffer);
}

// 16-bit storage can hold a surrogate without its partner, so here the caller's option decides
// whether the encoder replaces it.
std::string UTF16String::toUTF8StdString(int options)
{
    StringBufferAccess access = bufferAccess();
    return encodeUTF8(access, options & String::replaceUnpairedSurrogates);
}

namespace {

// Short strings are made by the hundred thousand (keys built by
// concatenation, numbers turned to text): their blocks come from the
// engine's own lists, not through the collector's allocation call. Their
// words hold no pointer the collector must follow.
void* allocateShortStringBlock(size_t bytes)
{
    HeapStress::countAllocation();
    // A null result becomes an exception, so the create functions below can construct in the block
    // without a check of their own.
    void* memory = SmallBlocks::allocatePointerFree(bytes);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

} // namespace

// The characters are written over the m_buffer field itself, not to memory it points to. That
// leaves room for one word, 8 bytes, and the length is not checked here, so callers must keep to
// it. It is also why the block can be pointer-free.
InlineASCIIString* InlineASCIIString::create(const char* bytes, size_t length)
{
    InlineASCIIString* string = new (allocateShortStringBlock(sizeof(InlineASCIIString))) InlineASCIIString(length);
    memcpy(&string->m_buffer, bytes, length);
    return string;
}

InlineLatin1String* InlineLatin1String::create(const LChar* characters, size_t length)
{
    InlineLatin1String* string = new (allocateShortStringBlock(sizeof(InlineLatin1String))) InlineLatin1String(length);
    memcpy(&string->m_buffer, characters, length);
    return string;
}

// The same single word holds at most four 16-bit units, half the count of the 8-bit inline kinds.
InlineUTF16String* InlineUTF16String::create(const char16_t* units, size_t length)
{
    InlineUTF16String* string = new (allocateShortStringBlock(sizeof(InlineUTF16String))) InlineUTF16String(length);
    memcpy(&string->m_buffer, units, length * sizeof(char16_t));
    return string;
}

template<size_t Length>
FixedLengthLatin1String<Length>* FixedLengthLatin1String<Length>::create(const LChar* characters)
{
    // The characters sit directly behind the 32-byte header, in the same block. The check stops
    // the build if a new field or padding changes that size.
    static_assert(sizeof(FixedLengthLatin1String) == 32 + storageSize, "header plus characters");
    FixedLengthLatin1String* string = new (allocateShortStringBlock(sizeof(FixedLengthLatin1String))) FixedLengthLatin1String();
    memcpy(string->m_characters, characters, Length);
    return string;
}

// Turns a run-time length into the matching template instance. Only 9 to 24 have one: shorter text
// belongs to the inline kinds and longer text to kinds with a separate buffer, so any other length
// stops the process.
String* createFixedLengthLatin1String(const LChar* characters, size_t length)
{
    switch (length) {
#define KESTRONE_FIXED_LENGTH_CASE(n) \
    case n:                           \
        return FixedLengthLatin1String<n>::create(characters);
        KESTRONE_FIXED_LENGTH_CASE(9)
        KESTRONE_FIXED_LENGTH_CASE(10)
        KESTRONE_FIXED_LENGTH_CASE(11)
        KESTRONE_FIXED_LENGTH_CASE(12)
        KESTRONE_FIXED_LENGTH_CASE(13)
        KESTRONE_FIXED_LENGTH_CASE(14)
        KESTRONE_FIXED_LENGTH_CASE(15)
        KESTRONE_FIXED_LENGTH_CASE(16)
        KESTRONE_FIXED_LENGTH_CASE(17)
        KESTRONE_FIXED_LENGTH_CASE(18)
        KESTRONE_FIXED_LENGTH_CASE(19)
        KESTRONE_FIXED_LENGTH_CASE(20)
        KESTRONE_FIXED_LENGTH_CASE(21)
        KESTRONE_FIXED_LENGTH_CASE(22)
        KESTRONE_FIXED_LENGTH_CASE(23)
        KESTRONE_FIXED_LENGTH_CASE(24)
#undef KESTRONE_FIXED_LENGTH_CASE
    default:
        KESTRONE_RELEASE_ASSERT_NOT_REACHED();
    }
}

// The caller must write exactly `length` characters through the returned pointer before anyone
// reads the string. Header and characters share one block, so a concatenation can write its result
// in place with no temporary buffer.
ShortLatin1String* ShortLatin1String::createUninitialized(size_t length, LChar*& characters)
{
    KESTRONE_ASSERT(length >= minimumLength && length <= maximumLength);
    // The flat results of short concatenations.
    ShortLatin1String* string = new (allocateShortStringBlock(sizeof(ShortLatin1String) + length)) ShortLatin1String(length);
    characters = static_cast<LChar*>(string->m_buffer);
    return string;
}

ExternalASCIIString* ExternalASCIIString::create(const char* bytes, size_t length)
{
    // The object is allocated as pointer-free memory, so the collector does not see its buffer
    // pointer. The characters must be kept alive by something else, such as static storage;
    // ASCIIString::adopt suits a collected buffer.
    return new (GC_MALLOC_ATOMIC(sizeof(ExternalASCIIString))) ExternalASCIIString(length, bytes);
}

ExternalLatin1String* ExternalLatin1String::create(const LChar* characters, size_t length)
{
    return new (GC_MALLOC_ATOMIC(sizeof(ExternalLatin1String))) ExternalLatin1String(length, characters);
}

// StringView ---------------------------------------------------------------

StringView* StringView::create(String* source, size_t start, size_t end)
{
    // A view of a view reads the underlying string directly.
    while (source->isStringView()) {
        StringView* view = static_cast<StringView*>(source);
        // Both ends move by the inner view's start. A view of [2, 5) over a view that starts at 10
        // becomes [12, 15) of the underlying string. The range is not checked, and start must not
        // exceed end, or the unsigned length wraps round.
        start += view->m_start;
        end += view->m_start;
        source = view->source();
    }
    // Five words here, of which 1 and 3 are traced as in UTF16String; the source string must be
    // reached through a traced word, or it could be collected while the view still reads it.
    static GC_descr descriptor = makeDescriptor({ 1, 3 }, 5);
    HeapStress::countAllocation();
    void* memory = GC_malloc_explicitly_typed(sizeof(StringView), descriptor);
    return new (memory) StringView(source, start, end - start);
}

StringBufferAccess StringView::specialBufferAccess()
{
    // The source's own access record is narrowed to the view's range and handed on, so releasing
    // it is left to the caller. The offset is counted in characters of the source's width.
    StringBufferAccess access = source()->bufferAccess();
    if (access.has8BitContent)
        access.buffer = access.latin1() + m_start;
    else
        access.buffer = access.utf16() + m_start;
    access.length = length();
    return access;
}

const void* StringView::specialUnitsInPlace()
{
    // A view's source is flat: a plain buffer read in place, or a kind that
    // answers for itself.
    String* whole = source();
    const void* units = whole->unitsInPlace();
    if (!units)
        return nullptr;
    // The pointer arithmetic is in bytes, so the start is scaled by the unit size: a view starting
    // at 5 lies 10 bytes into 16-bit text.
    return static_cast<const char*>(units) + m_start * (whole->has8BitContent() ? 1 : 2);
}

char16_t StringView::charAt(size_t index)
{
    // A source of a plain buffer is read in place, without an access record.
    String* whole = source();
    if (!whole->hasSpecialBuffer())
        return whole->bufferAccess().charAt(m_start + index);
    StringBufferAccess access = specialBufferAccess();
    char16_t unit = access.charAt(index);
    access.release();
    return unit;
}

// The pointer leads into the source's characters, and more of the source may follow the view's
// last one. Callers must go by length() and not expect a terminator there.
const LChar* StringView::latin1Data()
{
    if (!has8BitContent())
        KESTRONE_RELEASE_ASSERT_NOT_REACHED();
    StringBufferAccess access = specialBufferAccess();
    access.release();
    return access.latin1();
}

const char16_t* StringView::utf16Data()
{
    if (has8BitContent())
        KESTRONE_RELEASE_ASSERT_NOT_REACHED();
    StringBufferAccess access = specialBufferAccess();
    access.release();
    return access.utf16();
}

// Factories ------------------------------------------------------------------

String* String::fromLatin1(const LChar* characters, size_t length)
{
    // Length 8 still fits inside the object, 9 and 24 take the fixed-length kinds, and 25 is the
    // first to get a separate buffer. Length 0 makes a new inline string, not the shared empty
    // one.
    if (length <= 8)
        return InlineLatin1String::create(characters, length);
    if (length <= 24)
        return createFixedLengthLatin1String(characters, length);
    return Latin1String::create(characters, length);
}

String* String::fromASCII(const char* bytes, size_t length)
{
    // Bytes from outside the engine are not trusted to be ASCII: an ASCII kind
    // is copied byte for byte into UTF-8 later.
    if (!isAllASCIIBytes(bytes, length)) {
        // Each byte is taken as one Latin-1 character, with no UTF-8 decoding: the bytes C3 A9
        // give two characters, not one accented letter. Use fromUTF8 for encoded text.
        if (length > 24)
            return Latin1String::create(reinterpret_cast<const LChar*>(bytes), length);
        return fromLatin1(reinterpret_cast<const LChar*>(bytes), length);
    }
    if (length <= 8)
        return InlineASCIIString::create(bytes, length);
    if (length <= 24)
        return createFixedLengthLatin1String(reinterpret_cast<const LChar*>(bytes), length);
    return ASCIIString::create(bytes, length);
}

String* String::fromUTF16(const char16_t* units, size_t length)
{
    // Units above Latin-1 cannot be narrowed: such text keeps 16-bit storage.
    if (!isAllLatin1Units(units, length))
        return UTF16String::create(units, length);
    if (length > 24) {
        // Long text is narrowed straight into its final buffer and adopted, which saves a second
        // copy.
        LChar* buffer = static_cast<LChar*>(GC_MALLOC_ATOMIC(length + 1));
        for (size_t i = 0; i < length; i++)
            buffer[i] = static_cast<LChar>(units[i]);
        buffer[length] = 0;
        return Latin1String::adopt(buffer, length);
    }
    // At most 24 units get here, so the array is large enough; the kinds that fromLatin1 picks for
    // such lengths copy it into the string.
    LChar temporary[24];
    for (size_t i = 0; i < length; i++)
        temporary[i] = static_cast<LChar>(units[i]);
    return fromLatin1(temporary, length);
}

String* String::fromUTF8(const char* bytes, size_t length, bool maybeASCII)
{
    // With maybeASCII false both narrowing tests are skipped, and even plain ASCII ends up in
    // 16-bit storage.
    if (maybeASCII && isAllASCIIBytes(bytes, length))
        return fromASCII(bytes, length);
    // Text whose characters all lie below U+0100 (a script with a few
    // accented letters or no-break spaces) is stored in 8 bits: half the
    // memory, and the 8-bit paths of the lexer and the string routines.
    size_t latin1Length = maybeASCII ? latin1LengthOfUTF8(bytes, length) : SIZE_MAX;
    // SIZE_MAX marks text that cannot be stored in 8 bits. Otherwise the value counts characters,
    // not bytes: ten ASCII letters and ten two-byte letters are 30 bytes but give 20, which takes
    // the short path.
    if (latin1Length != SIZE_MAX) {
        if (latin1Length <= 24) {
            LChar temporary[24];
            decodeLatin1UTF8(bytes, length, temporary);
            return fromLatin1(temporary, latin1Length);
        }
        LChar* buffer = static_cast<LChar*>(GC_MALLOC_ATOMIC(latin1Length + 1));
        if (!buffer)
            throw std::bad_alloc();
        decodeLatin1UTF8(bytes, length, buffer);
        buffer[latin1Length] = 0;
        return Latin1String::adopt(buffer, latin1Length);
    }
    UTF16StringData decoded = utf8ToUTF16(bytes, length);
    // The decoded units are adopted, not copied again.
    return UTF16String::adopt(decoded.units, decoded.length);
}

String* String::fromCodePoint(char32_t codePoint)
{
    if (codePoint < 128) {
        char byte = static_cast<char>(codePoint);
        return InlineASCIIString::create(&byte, 1);
    }
    char16_t units[2];
    // Code points from 128 to 255 also take 16-bit storage here, unlike in fromUTF16, which would
    // narrow them.
    if (codePoint < 65536) {
        units[0] = static_cast<char16_t>(codePoint);
        return InlineUTF16String::create(units, 1);
    }
    // Builds a surrogate pair. For U+1F600 the offset is 0xF600; its upper bits, 0x3D, give 0xD83D
    // and the lower ten, 0x200, give 0xDE00. The low half needs no subtraction because 65536 is a
    // multiple of 1024. The code point must not exceed U+10FFFF.
    units[0] = static_cast<char16_t>(0xD800 + ((codePoint - 65536) >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + (codePoint & 1023));
    return InlineUTF16String::create(units, 2);
}

// Keeps 16-bit storage even when every unit would fit in a byte, so equal texts can differ in
// width. hashUTF16 allows for this by hashing such units as bytes.
String* String::createUTF16(const char16_t* units, size_t length)
{
    return UTF16String::create(units, length);
}

void String::initializeEmptyString()
{
    if (s_emptyString)
        return;
    // A scanned block that the static, a registered root, keeps alive, with
    // its text in static storage: as an uncollectable block it took a block
    // (a page) of that kind and size for itself.
    static const char emptyText[1] = { '\0' };
    // The static is registered as a root because the object is ordinary collected memory, which is
    // reclaimed once nothing the collector scans refers to it. The range covers just this one
    // pointer.
    GC_add_roots(&s_emptyString, &s_emptyString + 1);
    ASCIIString* string = new (GC_MALLOC(sizeof(ASCIIString))) ASCIIString(0, emptyText);
    s_emptyString = string;
    // The empty string is its own atom.
    string->m_tag = reinterpret_cast<uintptr_t>(string) | 1;
    string->m_lengthAndFlags = 1;
}

} // namespace Kestrone
