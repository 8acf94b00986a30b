// String storage, allocation, the hash, the shared constant strings and the
// factories that build strings from bytes, UTF-8, UTF-16, UTF-32 and numbers.
#include "platform/text/String.h"

#include "platform/logging/Assertions.h"
#include "platform/memory/CollectedFreeLists.h"
#include "platform/text/CLocale.h"
#include "platform/text/StringUnitAccess.h"
#include "platform/text/StringUtilities.h"
#include "platform/text/UTF32String.h"

#include <gc/gc_inline.h>
#include <gc/gc_mark.h>
#include <gc/gc_typed.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Quendril {

// stringKind() tells the collector where the pointer is by word position. These checks catch a
// change of size but not of field order, so the buffer or source pointer must stay the third word.
static_assert(sizeof(StringDataASCII) == 4 * sizeof(void*), "owning strings are four words");
static_assert(sizeof(StringDataBMP) == 4 * sizeof(void*), "owning strings are four words");
static_assert(sizeof(StringDataUTF32) == 4 * sizeof(void*), "owning strings are four words");
static_assert(sizeof(StringView) == 5 * sizeof(void*), "views are five words");

namespace {

// The collector kind of string objects: each is scanned for one pointer
// only, its third word (the unit buffer of an owning string, the source of
// a view). A kind of its own carries that layout for every object of the
// kind; a typed allocation would add a descriptor word to each object
// instead, which makes a four-word string take a 48-byte block, not 32.
int stringKind()
{
    static const int kind = [] {
        // Making a kind needs an initialized collector, so the first string allocation starts it
        // if nothing has yet.
        if (!GC_is_init_called())
            GC_init();
        GC_word bitmap[GC_BITMAP_SIZE(StringView)] = { 0 };
        // Bits count words from 0, so bit 2 is the word at byte offset 16. The other words stay
        // unmarked, so a hash that happens to look like an address cannot keep a block alive.
        GC_set_bit(bitmap, 2);
        GC_descr descriptor = GC_make_descriptor(bitmap, sizeof(StringView) / sizeof(GC_word));
        // The 0 keeps the descriptor as it stands instead of adding the object size to it; the 1
        // asks for cleared objects.
        return static_cast<int>(GC_new_kind(GC_new_free_list(), descriptor, 0, 1));
    }();
    return kind;
}

void* allocateStringObject(size_t size)
{
    void* object = CollectedBlockStacks::allocate(size, CollectedBlockStacks::Strings, stringKind());
    RELEASE_ASSERT(object);
    return object;
}

// Makes room for length units and a terminator in a block that the collector does not scan. Only
// the terminator is written; the caller fills the rest.
template<typename Unit>
Unit* allocateUnitBlock(size_t length)
{
    // Keeps (length + 1) * sizeof(Unit) from wrapping: for a four-byte unit, length + 1 is at most
    // SIZE_MAX / 4, so the product still fits.
    RELEASE_ASSERT(length < SIZE_MAX / sizeof(Unit));
    Unit* units = static_cast<Unit*>(CollectedBlockStacks::allocate(
        (length + 1) * sizeof(Unit), CollectedBlockStacks::PointerFree, GC_I_PTRFREE));
    RELEASE_ASSERT(units);
    units[length] = 0;
    return units;
}

// A short ASCII string (most text nodes and attribute values of a page: a
// word, a number, a path) keeps its units in its own block: the hash, up to
// 14 units with their terminator and the length fill one 32-byte block,
// where the owning form takes a 32-byte object and a 16-byte unit block.
// The block holds no pointers. The units sit 16 bytes into it, an offset
// the collector is told to accept as a reference to the block, so a caller
// that keeps only the buffer of bufferAccessData() keeps the string, as it
// keeps an owning string's unit block.
class StringDataShortASCII final : public String {
public:
    // Fourteen units and their terminator take 15 bytes after the 16-byte start, and the length
    // takes the last byte of the 32.
    static constexpr size_t maxLength = 14;
    static constexpr size_t unitsOffset = 16;

    // The length must be at most maxLength, which is not checked here: createASCII() tests it
    // before calling.
    static String* create(const char* bytes, size_t length)
    {
        // Registered once, before the first short string exists, because from then on a pointer to
        // the units may be all that refers to the block.
        static const bool registered = [] {
            GC_register_displacement(unitsOffset);
            return true;
        }();
        (void)registered;
        void* block = CollectedBlockStacks::allocate(
            sizeof(StringDataShortASCII), CollectedBlockStacks::PointerFree, GC_I_PTRFREE);
        RELEASE_ASSERT(block);
        auto* string = new (block) StringDataShortASCII(length);
        // An empty string may come with a null pointer, as from fromASCIIChar(), and memcpy must
        // not be given one.
        if (length)
            std::memcpy(string->m_units, bytes, length);
        string->m_units[length] = 0;
        return string;
    }

    size_t length() const override { return m_length; }
    char32_t charAt(size_t index) const override { return m_units[index]; }
    StringBufferAccessData bufferAccessData() const override { return { CharKind8, true, m_length, m_units }; }

private:
    explicit StringDataShortASCII(size_t length)
        : m_length(static_cast<uint8_t>(length))
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
        // Checked inside the constructor because offsetof needs a complete class, which it is only
        // within member function bodies.
        static_assert(offsetof(StringDataShortASCII, m_units) == unitsOffset, "the units sit at the registered offset");
#pragma GCC diagnostic pop
    }

    // The units come before the length so that they start at offset 16; the one-byte length then
    // lands at offset 31 without padding.
    LChar m_units[maxLength + 1];
    uint8_t m_length;
};

static_assert(sizeof(StringDataShortASCII) == 32, "a short string fills one 32-byte block");

// An ASCII string of length units copied from bytes: the short form when
// it fits.
String* createASCII(const char* bytes, size_t length)
{
    // A length of 14 still takes one block; 15 is the first that takes an object and a unit block.
    if (length <= StringDataShortASCII::maxLength)
        return StringDataShortASCII::create(bytes, length);
    return StringDataASCII::create(bytes, length);
}

} // namespace

// ---- Allocation ------------------------------------------------------------

template<typename Unit, int Kind>
Unit* StringDataOwning<Unit, Kind>::allocateUnits(size_t length)
{
    return allocateUnitBlock<Unit>(length);
}

void* StringDataASCII::operator new(size_t size) { return allocateStringObject(size); }

void* StringDataBMP::operator new(size_t size) { return allocateStringObject(size); }

void* StringDataUTF32::operator new(size_t size) { return allocateStringObject(size); }

void* StringView::operator new(size_t size) { return allocateStringObject(size); }

// The caller must write all length units through the returned pointer before the string is read or
// hashed, because computeHash() stores its result in the string. The terminator is already in
// place.
StringDataASCII* StringDataASCII::createUninitialized(size_t length, LChar*& units)
{
    // Until the constructor takes the block, only local pointers refer to it. The caller's units
    // variable should therefore be one the collector can see, such as a local.
    units = allocateUnits(length);
    return new StringDataASCII(units, length);
}

StringDataASCII* StringDataASCII::create(const char* bytes, size_t length)
{
    LChar* units;
    StringDataASCII* string = createUninitialized(length, units);
    // fromUTF16() passes a null pointer for empty text, so the copy is skipped at length 0.
    if (length)
        std::memcpy(units, bytes, length);
    return string;
}

StringDataBMP* StringDataBMP::createUninitialized(size_t length, char16_t*& units)
{
    units = allocateUnits(length);
    return new StringDataBMP(units, length);
}

// Each unit counts as one character, so a surrogate pair in the source would become two.
// fromUTF16() comes here only for text without a high surrogate.
StringDataBMP* StringDataBMP::create(const char16_t* source, size_t length)
{
    char16_t* units;
    StringDataBMP* string = createUninitialized(length, units);
    if (length)
        std::memcpy(units, source, length * sizeof(char16_t));
    return string;
}

StringDataUTF32* StringDataUTF32::createUninitialized(size_t length, char32_t*& units)
{
    units = allocateUnits(length);
    return new StringDataUTF32(units, length);
}

// Copies the code points at four bytes each without looking for a narrower form; fromUTF32Units()
// makes that choice before it calls this.
StringDataUTF32* StringDataUTF32::create(const char32_t* source, size_t length)
{
    char32_t* units;
    StringDataUTF32* string = createUninitialized(length, units);
    if (length)
        std::memcpy(units, source, length * sizeof(char32_t));
    return string;
}

// The object comes from malloc and its units from the global operator new, so the collector does
// not manage this class, and each part must be released by its own counterpart.
void* StringDataNonGCASCII::operator new(size_t size)
{
    void* object = std::malloc(size);
    RELEASE_ASSERT(object);
    return object;
}

void StringDataNonGCASCII::operator delete(void* object) noexcept
{
    std::free(object);
}

StringDataNonGCASCII::~StringDataNonGCASCII()
{
    ::operator delete(m_data);
}

StringDataNonGCASCII* StringDataNonGCASCII::create(const char* bytes, size_t length)
{
    // A null pointer makes an empty string whatever length was passed.
    if (!bytes)
        length = 0;
    // The + 1 is room for the terminator. An empty string needs one byte for it and gets two.
    size_t capacity = length ? CodeUnitBuffer<LChar>::smallestPowerOfTwoAbove(length + 1) : 2;
    LChar* data = static_cast<LChar*>(::operator new(capacity));
    if (length)
        std::memcpy(data, bytes, length);
    data[length] = 0;
    return new StringDataNonGCASCII(data, length, capacity);
}

// The collector does not scan an atomic block, so a pointer kept in this object holds no collected
// memory alive. The bytes given to create() must stay valid by other means for as long as the
// string is used, as a literal does.
void* StringDataNonCopyASCII::operator new(size_t size)
{
    void* object = GC_malloc_atomic(size);
    RELEASE_ASSERT(object);
    return object;
}

StringDataNonCopyASCII* StringDataNonCopyASCII::create(const char* bytes, size_t length)
{
    return new StringDataNonCopyASCII(reinterpret_cast<const LChar*>(bytes), length);
}

StringBufferAccessData StringView::bufferAccessData() const
{
    // If the source is itself a view, this call has already moved the buffer to that view's start,
    // so nested offsets add up.
    StringBufferAccessData data = m_source->bufferAccessData();
    size_t unitSize = data.charKind == CharKind8 ? 1 : data.charKind == CharKind16 ? 2 : 4;
    // The buffer is untyped, so the offset is in bytes: a view of units 3 to 5 of a 16-bit source
    // moves it by 6 bytes and has length 2.
    data.buffer = static_cast<const char*>(data.buffer) + m_start * unitSize;
    data.length = m_end - m_start;
    // What follows the view's last unit is normally the source's next unit, not a zero, so users
    // of the buffer must go by the length.
    data.hasNullTerminatedBuffer = false;
    return data;
}

// ---- Hash ------------------------------------------------------------------

uint64_t String::hashUnits(const LChar* units, size_t length) { return hashOfUnits(units, length); }
uint64_t String::hashUnits(const char16_t* units, size_t length) { return hashOfUnits(units, length); }
uint64_t String::hashUnits(const char32_t* units, size_t length) { return hashOfUnits(units, length); }

// Stores the hash in the string as well as returning it, so the units must not change afterwards.
// Since equals() can match strings of different unit widths, a table keyed by strings needs
// hashOfUnits() to give the same text one value in each width.
uint64_t String::computeHash() const
{
    StringBufferAccessData data = bufferAccessData();
    m_hash = visitUnits(data, [](auto units, size_t length) { return hashOfUnits(units, length); });
    return m_hash;
}

// ---- Shared constant strings -----------------------------------------------

String* String::emptyString;
String* String::spaceString;
String* String::inheritString;
String* String::initialString;
String* String::unsetString;

// Runs when the library is loaded, before ordinary static constructors, so
// that the constants exist before any other string.
__attribute__((constructor(101))) static void initializeStringGlobals()
{
    // The pointers above have no initializer on purpose of order: they are zero before any code
    // runs, and nothing resets them after this function. A dynamic initializer would run later and
    // overwrite these values. The strings are also of the class kept outside the collected heap,
    // so making them does not need the collector.
    String::emptyString = StringDataNonGCASCII::create("", 0);
    String::spaceString = StringDataNonGCASCII::create(" ", 1);
    String::inheritString = StringDataNonGCASCII::create("inherit", 7);
    String::initialString = StringDataNonGCASCII::create("initial", 7);
    String::unsetString = StringDataNonGCASCII::create("unset", 5);
}

// ---- UTF-8 decoding ----------------------------------------------------------

namespace {

// Decodes one sequence at p (p < end) into codePoint and returns the number
// of bytes it takes. Malformed input follows the Unicode "maximal subpart"
// practice (as the WHATWG decoder does): the longest prefix of a well-formed
// sequence becomes one U+FFFD, and a byte that cannot start or continue a
// sequence becomes one U+FFFD. Overlong forms, surrogates and values above
// U+10FFFF are therefore never produced.
inline size_t decodeUTF8Sequence(const LChar* p, const LChar* end, char32_t& codePoint)
{
    LChar lead = p[0];
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t needed;
    char32_t value;
    // The range allowed for the next byte. Four lead bytes narrow it for the second byte only; the
    // loop then restores the full range.
    LChar lower = 0x80;
    LChar upper = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they fall to the last branch with
    // the stray continuation bytes and 0xF5 to 0xFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        value = lead & 0x0F;
        // After 0xE0, a second byte of 0xA0 is the first that reaches U+0800. After 0xED, 0x9F is
        // the last that stays below the surrogates, at U+D7FF.
        if (lead == 0xE0)
            lower = 0xA0;
        else if (lead == 0xED)
            upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        value = lead & 0x07;
        // After 0xF0, 0x90 is the first second byte that reaches U+10000; after 0xF4, 0x8F is the
        // last that stays within U+10FFFF.
        if (lead == 0xF0)
            lower = 0x90;
        else if (lead == 0xF4)
            upper = 0x8F;
    } else {
        codePoint = replacementCharacter;
        return 1;
    }
    // On failure i is the number of bytes accepted so far, lead included, so it is at least 1 and
    // callers always advance. E2 82 41 gives U+FFFD for two bytes and leaves 0x41 to be read as
    // "A".
    for (size_t i = 1; i <= needed; ++i) {
        if (p + i >= end || p[i] < lower || p[i] > upper) {
            codePoint = replacementCharacter;
            return i;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (p[i] & 0x3F);
        lower = 0x80;
        upper = 0xBF;
    }
    codePoint = value;
    return needed + 1;
}

// Needs eight readable bytes at p. The copy allows any alignment, and byte order does not matter
// because the mask tests the top bit of each byte.
inline bool isASCIIWord(const LChar* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof(word));
    return !(word & 0x8080808080808080ull);
}

template<typename Unit>
void decodeUTF8Into(const LChar* p, const LChar* end, Unit* out, size_t count)
{
    size_t written = 0;
    // Both limits are needed: a count smaller than the text cuts the text off instead of writing
    // past the block.
    while (p < end && written < count) {
        if (*p < 0x80) {
            out[written++] = *p++;
            continue;
        }
        char32_t codePoint;
        p += decodeUTF8Sequence(p, end, codePoint);
        // fromUTF8() sends only text that fits, but for other input a plain cast would turn
        // U+1F600 into the unrelated U+F600.
        if (sizeof(Unit) == 2 && codePoint > 0xFFFF)
            codePoint = replacementCharacter;
        out[written++] = static_cast<Unit>(codePoint);
    }
    // A caller-given count larger than the text leaves no stale units.
    for (; written < count; ++written)
        out[written] = replacementCharacter;
}

} // namespace

String* String::fromUTF8(const char* bytes, size_t length)
{
    // Shares one object for empty text, whereas fromASCII() and fromUTF16() make a new one, so
    // comparing with emptyString by pointer does not test for emptiness.
    if (!length)
        return emptyString;
    const LChar* p = reinterpret_cast<const LChar*>(bytes);
    const LChar* end = p + length;
    size_t count = 0;
    bool allASCII = true;
    bool fits16 = true;
    // The first pass counts code points and finds the width they need; a second pass then decodes
    // into a block of exactly that size. The bytes 61 E2 82 AC count as 2 and need 16-bit units.
    while (p < end) {
        if (end - p >= 8 && isASCIIWord(p)) {
            p += 8;
            count += 8;
            continue;
        }
        if (*p < 0x80) {
            ++p;
            ++count;
            continue;
        }
        char32_t codePoint;
        p += decodeUTF8Sequence(p, end, codePoint);
        ++count;
        // This holds for malformed bytes too, since the U+FFFD that replaces them needs 16 bits.
        allASCII = false;
        if (codePoint > 0xFFFF)
            fits16 = false;
    }
    // With ASCII alone, each byte is one unit, so the input is copied without decoding.
    if (allASCII)
        return createASCII(bytes, length);
    if (fits16)
        return fromUTF8ToBMP(bytes, length, count);
    return fromUTF8ToUTF32(bytes, length, count);
}

// The pointer must not be null, as strlen reads it at once.
String* String::fromUTF8(const char* nulTerminated)
{
    return fromUTF8(nulTerminated, std::strlen(nulTerminated));
}

// The count must be what decodeUTF8Sequence() yields for these bytes. A smaller one drops the end
// of the text, and a larger one pads it with U+FFFD.
String* String::fromUTF8ToBMP(const char* bytes, size_t length, size_t codePointCount)
{
    char16_t* units;
    StringDataBMP* string = StringDataBMP::createUninitialized(codePointCount, units);
    const LChar* p = reinterpret_cast<const LChar*>(bytes);
    decodeUTF8Into(p, p + length, units, codePointCount);
    return string;
}

String* String::fromUTF8ToUTF32(const char* bytes, size_t length, size_t codePointCount)
{
    char32_t* units;
    StringDataUTF32* string = StringDataUTF32::createUninitialized(codePointCount, units);
    const LChar* p = reinterpret_cast<const LChar*>(bytes);
    decodeUTF8Into(p, p + length, units, codePointCount);
    return string;
}

// ---- Other factories ---------------------------------------------------------

String* String::fromASCII(const char* bytes, size_t length)
{
    // The bytes are not checked: one of 0x80 or above would be stored as a unit of that value, not
    // decoded as UTF-8.
    return createASCII(bytes, length);
}

String* String::fromASCII(const char* nulTerminated)
{
    return createASCII(nulTerminated, std::strlen(nulTerminated));
}

String* String::fromUTF16(const char16_t* units, size_t count)
{
    if (!count)
        return StringDataASCII::create(nullptr, 0);
    bool allASCII = true;
    bool hasHighSurrogate = false;
    for (size_t i = 0; i < count; ++i) {
        char16_t unit = units[i];
        if (unit >= 0x80)
            allASCII = false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // The scan can stop here: allASCII is already false, and one high surrogate settles
            // that the text goes through the pairing loop.
            hasHighSurrogate = true;
            break;
        }
    }
    if (allASCII) {
        LChar* bytes;
        String* string = StringDataASCII::createUninitialized(count, bytes);
        for (size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<LChar>(units[i]);
        return string;
    }
    // A low surrogate with no high one in the text cannot be half of a pair, so it is stored as an
    // ordinary 16-bit unit.
    if (!hasHighSurrogate)
        return StringDataBMP::create(units, count);

    UTF32String codePoints;
    for (size_t i = 0; i < count; ++i) {
        char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x3D * 0x400 + 0x200 + 0x10000, which is U+1F600.
            codePoints.append((unit - 0xD800) * 0x400 + (units[i + 1] - 0xDC00) + 0x10000);
            ++i;
        } else {
            // An unpaired surrogate is kept as its own value, not replaced by U+FFFD.
            codePoints.append(unit);
        }
    }
    // Read before release(), because the arguments of one call are evaluated in no fixed order.
    size_t length = codePoints.length();
    return new StringDataUTF32(codePoints.release(), length);
}

String* String::fromASCIIChar(char byte)
{
    // A zero byte gives an empty string, not a string holding one NUL; fromCodePoint() does the
    // same for code point 0.
    if (!byte)
        return createASCII(nullptr, 0);
    return createASCII(&byte, 1);
}

String* String::fromCodePoint(char32_t codePoint)
{
    if (codePoint < 0x80) {
        char byte = static_cast<char>(codePoint);
        return createASCII(&byte, codePoint ? 1 : 0);
    }
    if (codePoint > 0xFFFF)
        return StringDataUTF32::create(&codePoint, 1);
    char16_t unit = static_cast<char16_t>(codePoint);
    return StringDataBMP::create(&unit, 1);
}

String* String::fromUTF32Units(const char32_t* codePoints, size_t count)
{
    // The largest code point alone decides the storage, so the narrowing casts below lose nothing.
    // With a count of 0 it stays 0 and the result is an empty ASCII string.
    char32_t widest = 0;
    for (size_t i = 0; i < count; ++i) {
        if (codePoints[i] > widest)
            widest = codePoints[i];
    }
    if (widest < 0x80) {
        LChar* bytes;
        String* string = StringDataASCII::createUninitialized(count, bytes);
        for (size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<LChar>(codePoints[i]);
        return string;
    }
    if (widest > 0xFFFF)
        return StringDataUTF32::create(codePoints, count);
    char16_t* units;
    String* string = StringDataBMP::createUninitialized(count, units);
    for (size_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>(codePoints[i]);
    return string;
}

String* String::fromUTF32Vector(const UTF32String& codePoints)
{
    return fromUTF32Units(codePoints.data(), codePoints.length());
}

String* String::fromUTF32Units(const std::u32string& codePoints)
{
    return fromUTF32Units(codePoints.data(), codePoints.size());
}

// Keeps 32-bit units even for ASCII text. Such a string still equals its narrower form, because
// equals() compares across widths.
String* String::fromUTF32StdString(const std::u32string& codePoints)
{
    return StringDataUTF32::create(codePoints.data(), codePoints.size());
}

// The caller must know that every code point is below 0x80. The cast keeps just the low byte, so
// U+0141 would become "A".
String* String::fromUTF32StdStringAsASCII(const std::u32string& codePoints)
{
    LChar* bytes;
    String* string = StringDataASCII::createUninitialized(codePoints.size(), bytes);
    for (size_t i = 0; i < codePoints.size(); ++i)
        bytes[i] = static_cast<LChar>(codePoints[i]);
    return string;
}

// Code points must be at most U+FFFF, since the cast drops the higher bits.
String* String::fromUTF32StdStringAsBMP(const std::u32string& codePoints)
{
    char16_t* units;
    String* string = StringDataBMP::createUninitialized(codePoints.size(), units);
    for (size_t i = 0; i < codePoints.size(); ++i)
        units[i] = static_cast<char16_t>(codePoints[i]);
    return string;
}

namespace {

template<typename Value>
String* formatNumber(const char* format, Value value)
{
    char buffer[256];
    int written;
    {
        // The thread's locale changes only for the snprintf call and is restored at the closing
        // brace, before the string is built.
        ScopedCLocale locale;
        written = std::snprintf(buffer, sizeof(buffer), format, value);
    }
    // snprintf returns the length the full text would have, so 256 or more means that the text was
    // cut short.
    RELEASE_ASSERT(written >= 0 && static_cast<size_t>(written) < sizeof(buffer));
    return String::fromUTF8(buffer, static_cast<size_t>(written));
}

} // namespace

// %g keeps six significant digits and may use an exponent: 1234567 becomes "1.23457e+06". The text
// therefore need not read back as the same value.
String* String::fromFloat(float value) { return formatNumber("%g", static_cast<double>(value)); }
String* String::fromDouble(double value) { return formatNumber("%g", value); }
String* String::fromInt(int32_t value) { return formatNumber("%d", value); }
String* String::fromInt64(int64_t value) { return formatNumber("%" PRId64, value); }

// ---- Views and copies ----------------------------------------------------------

String* String::substring(size_t start, size_t length)
{
    if (!length)
        return emptyString;
    // The view shares this string's units and so keeps the whole source alive, however short the
    // view is. The range is not clamped here: start + length must lie within the string.
    return new StringView(this, start, start + length);
}

String* String::toNonViewString()
{
    if (!isStringView())
        return this;
    StringBufferAccessData data = bufferAccessData();
    // The copy keeps the source's unit width, so an ASCII word cut from a 16-bit string is copied
    // as 16-bit units.
    switch (data.charKind) {
    case CharKind8:
        return createASCII(reinterpret_cast<const char*>(data.buffer), data.length);
    case CharKind16:
        return StringDataBMP::create(data.units16(), data.length);
    default:
        return StringDataUTF32::create(data.units32(), data.length);
    }
}

// ---- Equality and order ----------------------------------------------------------

bool String::equals(const String* other) const
{
    if (this == other)
        return true;
    StringBufferAccessData a = bufferAccessData();
    StringBufferAccessData b = other->bufferAccessData();
    if (a.length != b.length)
        return false;
    // With equal widths, equal text means equal bytes, so memcmp is enough.
    if (a.charKind == b.charKind)
        return !std::memcmp(a.buffer, b.buffer, a.length * unitSize(a.charKind));
    // Widths can differ for the same text, as fromUTF32StdString() shows, so both sides are
    // widened and compared unit by unit.
    return visitUnits(a, [&](auto left, size_t length) {
        return visitUnits(b, [&](auto right, size_t) {
            for (size_t i = 0; i < length; ++i) {
                if (static_cast<char32_t>(left[i]) != static_cast<char32_t>(right[i]))
                    return false;
            }
            return true;
        });
    });
}

bool String::equals(const char* bytes, size_t length) const
{
    StringBufferAccessData data = bufferAccessData();
    if (data.length != length)
        return false;
    if (data.charKind == CharKind8)
        return !std::memcmp(data.buffer, bytes, length);
    return visitUnits(data, [&](auto units, size_t) {
        for (size_t i = 0; i < length; ++i) {
            // The cast to LChar matters where char is signed: byte 0xE9 would otherwise widen to
            // 0xFFFFFFE9 and never match U+00E9.
            if (static_cast<char32_t>(units[i]) != static_cast<LChar>(bytes[i]))
                return false;
        }
        return true;
    });
}

bool String::equals(const char* nulTerminated) const
{
    return equals(nulTerminated, std::strlen(nulTerminated));
}

int String::compare(const String* other) const
{
    StringBufferAccessData a = bufferAccessData();
    StringBufferAccessData b = other->bufferAccessData();
    size_t common = a.length < b.length ? a.length : b.length;
    int result = visitUnits(a, [&](auto left, size_t) {
        return visitUnits(b, [&](auto right, size_t) {
            // Compares values, not memory: on a little-endian machine memcmp would see the low
            // byte first and put U+0100 before U+00FF.
            for (size_t i = 0; i < common; ++i) {
                char32_t l = left[i];
                char32_t r = right[i];
                if (l != r)
                    return l < r ? -1 : 1;
            }
            return 0;
        });
    });
    if (result)
        return result;
    if (a.length == b.length)
        return 0;
    // One string is a prefix of the other here, and the shorter comes first: "ab" before "abc".
    return a.length < b.length ? -1 : 1;
}

} // namespace Quendril
