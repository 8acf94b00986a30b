// The web engine's one text type: an immutable string in the collected heap,
// stored as 8-, 16- or 32-bit code units, with a cached hash.
//
// Width rules: 8-bit storage holds ASCII (the decoding factories choose it
// only when every unit is below 0x80); 16-bit storage holds code points up to
// U+FFFF one per unit (not UTF-16: the UTF-16 factory never leaves a valid
// surrogate pair in it); 32-bit storage holds one code point per unit.
//
// Strings are used on the engine thread only and never change after they are
// built: an operation that would change nothing returns the receiver itself.
#pragma once

#include <gc/gc_allocator.h>
#include <gc/gc_cpp.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Quendril {

using LChar = unsigned char;

class String;
class StringView;
class StringDataNonGCASCII;
template<typename Unit> class CodeUnitBuffer;
using UTF32String = CodeUnitBuffer<char32_t>;

// The width of a string's code units.
enum StringCharKind : int {
    CharKind8 = 0,
    CharKind16 = 1,
    CharKind32 = 2,
};

// The raw view of a string's storage that every string algorithm reads.
struct StringBufferAccessData {
    int charKind; // a StringCharKind
    bool hasNullTerminatedBuffer; // the unit after the last one is 0
    size_t length; // number of units
    const void* buffer; // first unit

    const LChar* bytes() const { return static_cast<const LChar*>(buffer); }
    const char16_t* units16() const { return static_cast<const char16_t*>(buffer); }
    const char32_t* units32() const { return static_cast<const char32_t*>(buffer); }
    char32_t charAt(size_t index) const
    {
        switch (charKind) {
        case CharKind8:
            return bytes()[index];
        case CharKind16:
            return units16()[index];
        default:
            return units32()[index];
        }
    }
};

// A byte range handed out by String::utf8Data: NUL-terminated unless it is
// the own buffer of a view (then the bytes after the end belong to the source).
struct UTF8Data {
    const char* data;
    size_t length; // without the terminating NUL
};

// Collected vector of string pointers (the collector scans it).
using StringVector = std::vector<String*, gc_allocator<String*>>;

class String : public gc {
public:
    virtual ~String() { }

    virtual size_t length() const = 0;
    // The code unit at index (8-bit units read unsigned); no bounds check.
    virtual char32_t charAt(size_t index) const = 0;
    virtual StringBufferAccessData bufferAccessData() const = 0;
    virtual bool isStringView() const { return false; }

    bool isEmpty() const { return length() == 0; }

    // Hash of the content, the same for every storage width: seed 0xc70f6907,
    // h = h * 131 + unit for each unit (64-bit wrapping), then + 1 when the
    // string is not empty and the low three bits are 0. Never 0.
    uint64_t hash() const { return m_hash ? m_hash : computeHash(); }
    uint64_t computeHash() const;
    static uint64_t hashUnits(const LChar* units, size_t length);
    static uint64_t hashUnits(const char16_t* units, size_t length);
    static uint64_t hashUnits(const char32_t* units, size_t length);
    static constexpr uint64_t hashSeed = 0xc70f6907u;
    // The hash of units of any width (read unsigned), as hash() gives it.
    template<typename Unit>
    static constexpr uint64_t hashOfUnits(const Unit* units, size_t length)
    {
        uint64_t hash = hashSeed;
        for (size_t i = 0; i < length; ++i)
            hash = hash * 131 + static_cast<uint64_t>(units[i]);
        if (length && !(hash & 7))
            hash += 1;
        return hash;
    }
    // The hash of an ASCII literal (a signed char would read otherwise), a
    // constant: a name is told from known names by its cached hash (a switch
    // over the literals' hashes) before any text is compared.
    template<size_t Size>
    static constexpr uint64_t literalHash(const char (&text)[Size])
    {
        return hashOfUnits(text, Size - 1);
    }

    // Shared constant strings, created when the library is loaded, never freed.
    static String* emptyString;
    static String* spaceString;
    static String* inheritString;
    static String* initialString;
    static String* unsetString;

    // ---- Construction ----------------------------------------------------
    // New 8-bit copy of the bytes, taken as they are (callers pass ASCII);
    // length 0 gives a new empty string.
    static String* fromASCII(const char* bytes, size_t length);
    static String* fromASCII(const char* nulTerminated);
    static String* fromASCII(const std::string& bytes) { return fromASCII(bytes.data(), bytes.size()); }
    // Decodes UTF-8 into the narrowest storage; each malformed sequence
    // (maximal ill-formed subpart) becomes one U+FFFD. Length 0 gives
    // String::emptyString.
    static String* fromUTF8(const char* bytes, size_t length);
    static String* fromUTF8(const char* nulTerminated);
    static String* fromUTF8(const std::string& bytes) { return fromUTF8(bytes.data(), bytes.size()); }
    // The two decoders fromUTF8 uses once it has counted the code points.
    static String* fromUTF8ToBMP(const char* bytes, size_t length, size_t codePointCount);
    static String* fromUTF8ToUTF32(const char* bytes, size_t length, size_t codePointCount);
    // UTF-16: all ASCII gives 8-bit storage; any high surrogate gives 32-bit
    // storage with valid pairs combined (unpaired surrogates kept); otherwise
    // 16-bit storage. Count 0 gives a new empty string.
    static String* fromUTF16(const char16_t* units, size_t count);
    static String* fromUTF16(const std::u16string& units) { return fromUTF16(units.data(), units.size()); }
    // One unit; the character 0 gives a new empty string.
    static String* fromASCIIChar(char byte);
    static String* fromCodePoint(char32_t codePoint);
    // Narrowest copy: 8-bit if every unit is below 0x80, 32-bit if any unit is
    // above 0xFFFF, otherwise 16-bit.
    static String* fromUTF32Vector(const UTF32String& codePoints);
    static String* fromUTF32Units(const std::u32string& codePoints);
    static String* fromUTF32Units(const char32_t* codePoints, size_t count);
    // Always 32-bit storage.
    static String* fromUTF32StdString(const std::u32string& codePoints);
    // Low byte / low 16 bits of each unit; the caller guarantees the range.
    static String* fromUTF32StdStringAsASCII(const std::u32string& codePoints);
    static String* fromUTF32StdStringAsBMP(const std::u32string& codePoints);
    // Numbers as printf would format them in the C locale ("%g", "%d", "%ld").
    static String* fromFloat(float value);
    static String* fromDouble(double value);
    static String* fromInt(int32_t value);
    static String* fromInt64(int64_t value);

    // A view [start, start + length) of this string; String::emptyString for
    // length 0. No bounds check.
    String* substring(size_t start, size_t length);
    // This string unless it is a view; a view is copied into an owning string
    // of the same width.
    String* toNonViewString();

    // ---- Conversions -----------------------------------------------------
    // 8-bit storage: the string's own bytes (no copy). Otherwise a new
    // collected NUL-terminated UTF-8 buffer (16-bit units pair surrogates).
    UTF8Data utf8Data() const;
    // UTF-8 copy; 16-bit units are encoded one by one (surrogates become
    // U+FFFD), 32-bit units as code points.
    std::string toUTF8String() const;
    // UTF-16 of the units [start, end) on the process heap: 8-bit widened,
    // 16-bit copied, 32-bit units above 0xFFFF as surrogate pairs.
    std::u16string toUTF16NonGCString(size_t start, size_t end) const;
    std::u16string toUTF16NonGCString() const { return toUTF16NonGCString(0, length()); }

    // Calls callback(NUL-terminated UTF-8, byte length, userData) and returns
    // its result; the text is valid only during the call. Short texts are
    // converted on the stack.
    template<typename Result>
    Result withUTF8CString(Result (*callback)(const char*, size_t, void*), void* userData) const;
    // Same with NUL-terminated UTF-16 and its unit count (surrogate units
    // become U+FFFD, code points above U+FFFF become pairs).
    template<typename Result>
    Result withUTF16CString(Result (*callback)(const char16_t*, size_t, void*), void* userData) const;
    // Callable forms: function(const char*, size_t) / function(const char16_t*, size_t).
    template<typename Function>
    auto withUTF8(Function&& function) const;
    template<typename Function>
    auto withUTF16(Function&& function) const;

    // Number parsing of the UTF-8 text with the C library's rules (leading
    // white space skipped, stops at the first character that does not fit, 0
    // when no digits), always in the C locale whatever the process has set.
    int32_t toInt32() const; // base 10, saturated to long, then truncated to 32 bits
    int64_t toInt64() const;
    float toFloat() const;
    double toDouble() const;
    // Every byte is a digit, 'e', '.', '+' or '-' (the empty string too).
    bool isNumberString() const;
    // HTML integer rules (leading HTML white space, optional sign, digits up
    // to the first non-digit); false when no integer in range is found.
    bool parseInteger(int32_t& result) const;
    // Non-empty, an XML NameStartChar followed by NameChars.
    bool isValidXMLName() const;

    // ---- Equality and order ----------------------------------------------
    bool equals(const String* other) const;
    bool equals(const char* bytes, size_t length) const;
    bool equals(const char* nulTerminated) const;
    bool equalsWithoutCase(const char* bytes, size_t length) const;
    bool equalsWithoutCase(const char* nulTerminated) const;
    bool equalsWithoutCase(const String* other) const;
    // -1, 0 or 1, unit by unit, then by length.
    int compare(const String* other) const;

    // ---- Search (results are indices or notFound) -------------------------
    static constexpr size_t notFound = SIZE_MAX;
    size_t find(char32_t codePoint) const;
    size_t findLast(char32_t codePoint) const;
    size_t find(char byte, size_t start) const;
    size_t find(const String* needle, size_t start = 0) const;
    size_t find(const String* needle, size_t start, bool caseSensitive) const;
    size_t find(const char* bytes, size_t length, size_t start) const;
    size_t findLast(const char* bytes, size_t length, size_t start) const;

    bool startsWith(const String* prefix, bool caseSensitive = true) const;
    bool startsWith(const char* bytes, size_t length, bool caseSensitive = true) const;
    bool endsWith(const String* suffix, bool caseSensitive = true) const;
    bool endsWith(const char* bytes, size_t length, bool caseSensitive = true) const;
    bool contains(const String* needle, bool caseSensitive = true) const;
    bool contains(const char* bytes, size_t length, bool caseSensitive = true) const;

    // ---- White space -----------------------------------------------------
    // end == notFound means the length.
    bool hasSpaceOrNewlineIn(size_t start = 0, size_t end = notFound) const;
    bool isAllSpaceOrNewline(size_t start = 0, size_t end = notFound) const;
    bool isASCIIString() const;

    String* trim();
    String* collapseWhiteSpace();
    // Appends views of the pieces between separators (any of the bytes).
    void split(const char* separators, size_t count, StringVector& out);
    void split(char separator, StringVector& out) { split(&separator, 1, out); }
    // Appends views of the maximal runs of non-trim-space units.
    void splitBySpace(StringVector& out);

    // ---- Case mapping (the receiver when nothing changes) -------------------
    String* toLowerCase();
    String* toUpperCase();
    String* toLowerCaseASCII();
    String* toUpperCaseASCII();

    // ---- Editing ---------------------------------------------------------
    String* concat(char byte);
    String* concat(const char* bytes, size_t length);
    String* concat(String* other);
    String* remove(size_t start, size_t length);
    String* insert(String* other, size_t position);

protected:
    String() = default;
    String(const String&) = delete;
    String& operator=(const String&) = delete;

    mutable uint64_t m_hash { 0 };

private:
    struct ScratchCallback {
        void (*function)(const void* text, size_t length, void* context);
        void* context;
    };
    void withUTF8CStringImpl(ScratchCallback) const;
    void withUTF16CStringImpl(ScratchCallback) const;
};

// ---- Owning variants (collected, typed allocation, NUL-terminated) --------

template<typename Unit, int Kind>
class StringDataOwning : public String {
public:
    size_t length() const final { return m_length; }
    char32_t charAt(size_t index) const final { return m_data[index]; }
    StringBufferAccessData bufferAccessData() const final { return { Kind, true, m_length, m_data }; }
    const Unit* data() const { return m_data; }

protected:
    // Takes a collected pointer-free block of length + 1 units, terminated.
    StringDataOwning(Unit* data, size_t length)
        : m_data(data)
        , m_length(length)
    {
    }
    static Unit* allocateUnits(size_t length);

    Unit* m_data;
    size_t m_length;
};

class StringDataASCII final : public StringDataOwning<LChar, CharKind8> {
public:
    StringDataASCII(LChar* data, size_t length)
        : StringDataOwning(data, length)
    {
    }
    static StringDataASCII* create(const char* bytes, size_t length);
    // Allocates a terminated block of length units for the caller to fill.
    static StringDataASCII* createUninitialized(size_t length, LChar*& units);
    void* operator new(size_t size);
    void* operator new(size_t, void* where) noexcept { return where; }
    void operator delete(void* object) noexcept { GC_free(object); }
    void operator delete(void*, void*) noexcept { }
};

class StringDataBMP final : public StringDataOwning<char16_t, CharKind16> {
public:
    StringDataBMP(char16_t* data, size_t length)
        : StringDataOwning(data, length)
    {
    }
    static StringDataBMP* create(const char16_t* units, size_t length);
    static StringDataBMP* createUninitialized(size_t length, char16_t*& units);
    void* operator new(size_t size);
    void* operator new(size_t, void* where) noexcept { return where; }
    void operator delete(void* object) noexcept { GC_free(object); }
    void operator delete(void*, void*) noexcept { }
};

class StringDataUTF32 final : public StringDataOwning<char32_t, CharKind32> {
public:
    StringDataUTF32(char32_t* data, size_t length)
        : StringDataOwning(data, length)
    {
    }
    static StringDataUTF32* create(const char32_t* units, size_t length);
    static StringDataUTF32* createUninitialized(size_t length, char32_t*& units);
    void* operator new(size_t size);
    void* operator new(size_t, void* where) noexcept { return where; }
    void operator delete(void* object) noexcept { GC_free(object); }
    void operator delete(void*, void*) noexcept { }
};

// ---- On-stack keys: a caller's buffer presented as a string for lookups and
// comparisons, without allocating. Never store one.

template<typename Unit, int Kind>
class StringDataOnStack final : public String {
public:
    // nullTerminated says whether data[length] is 0; lookups never need it,
    // and a caller's unterminated buffer must not claim a terminator.
    StringDataOnStack(const Unit* data, size_t length, bool nullTerminated = true)
        : m_data(data)
        , m_length(length)
        , m_nullTerminated(nullTerminated)
    {
    }
    size_t length() const override { return m_length; }
    char32_t charAt(size_t index) const override { return m_data[index]; }
    StringBufferAccessData bufferAccessData() const override { return { Kind, m_nullTerminated, m_length, m_data }; }

private:
    void* operator new(size_t) = delete;
    const Unit* m_data;
    size_t m_length;
    bool m_nullTerminated;
};

using StringDataOnStackASCII = StringDataOnStack<LChar, CharKind8>;
using StringDataOnStackBMP = StringDataOnStack<char16_t, CharKind16>;
using StringDataOnStackUTF32 = StringDataOnStack<char32_t, CharKind32>;

// ---- Process-heap and external-text variants --------------------------------

// An 8-bit string on the process heap that the collector never frees; its
// buffer capacity is the smallest power of two strictly greater than
// length + 1 (2 bytes for the empty string).
class StringDataNonGCASCII final : public String {
public:
    static StringDataNonGCASCII* create(const char* bytes, size_t length);
    size_t length() const override { return m_length; }
    char32_t charAt(size_t index) const override { return m_data[index]; }
    StringBufferAccessData bufferAccessData() const override { return { CharKind8, true, m_length, m_data }; }
    size_t capacity() const { return m_capacity; }
    ~StringDataNonGCASCII() override;
    void* operator new(size_t size);
    void operator delete(void* object) noexcept;

private:
    StringDataNonGCASCII(LChar* data, size_t length, size_t capacity)
        : m_data(data)
        , m_length(length)
        , m_capacity(capacity)
    {
    }
    LChar* m_data;
    size_t m_length;
    size_t m_capacity;
};

// An 8-bit string over the caller's text (large built-in texts), not copied
// and not traced. The caller keeps the text valid, unchanged and terminated
// while the string is in use.
class StringDataNonCopyASCII final : public String {
public:
    static StringDataNonCopyASCII* create(const char* bytes, size_t length);
    size_t length() const override { return m_length; }
    char32_t charAt(size_t index) const override { return m_data[index]; }
    StringBufferAccessData bufferAccessData() const override { return { CharKind8, true, m_length, m_data }; }
    void* operator new(size_t size);
    void operator delete(void* object) noexcept { GC_free(object); }

private:
    StringDataNonCopyASCII(const LChar* data, size_t length)
        : m_data(data)
        , m_length(length)
    {
    }
    const LChar* m_data;
    size_t m_length;
};

// ---- Views ----------------------------------------------------------------

// The half-open range [start, end) of another string's units; keeps its
// source alive. Its buffer is never reported as NUL-terminated.
class StringView final : public String {
public:
    StringView(String* source, size_t start, size_t end)
        : m_source(source)
        , m_start(start)
        , m_end(end)
    {
    }
    // Views are also used as values (on the stack); a copy starts with no
    // cached hash.
    StringView(const StringView& other)
        : String()
        , m_source(other.m_source)
        , m_start(other.m_start)
        , m_end(other.m_end)
    {
    }
    size_t length() const override { return m_end - m_start; }
    char32_t charAt(size_t index) const override { return m_source->charAt(m_start + index); }
    StringBufferAccessData bufferAccessData() const override;
    bool isStringView() const override { return true; }
    String* source() const { return m_source; }
    size_t start() const { return m_start; }
    size_t end() const { return m_end; }
    void* operator new(size_t size);
    void* operator new(size_t, void* where) noexcept { return where; }
    void operator delete(void* object) noexcept { GC_free(object); }
    void operator delete(void*, void*) noexcept { }

private:
    String* m_source;
    size_t m_start;
    size_t m_end;
};

// Content hash and equality for hash tables keyed by string pointers.
struct StringHash {
    size_t operator()(const String* string) const { return static_cast<size_t>(string->hash()); }
};
struct StringEqual {
    bool operator()(const String* a, const String* b) const { return a->equals(b); }
};

// ---- Encoders ---------------------------------------------------------------

// Writes the UTF-8 form of a code point (up to 6 bytes: the 5- and 6-byte
// forms of RFC 2279 for values up to 0x7FFFFFFF); surrogates and values of
// 0x80000000 or more become U+FFFD. Returns the number of bytes.
size_t codePointToUTF8(char32_t codePoint, char* out);
// Writes one unit below 0x10000 (a surrogate becomes U+FFFD), a surrogate
// pair up to 0x10FFFF, and U+FFFD above. Returns the number of units.
size_t codePointToUTF16(char32_t codePoint, char16_t* out);
// UTF-8 of the 32-bit units [start, end).
std::string utf32ToUtf8(const char32_t* units, size_t start, size_t end);
// NUL-terminated UTF-8 in a new pointer-free collected block of exactly the
// needed size; *outSize (when given) counts the NUL.
char* utf32ToUtf8Buffer(const char32_t* units, size_t count, size_t* outSize = nullptr);
// The same for 16-bit units, pairing a high surrogate with a following low
// one; any other surrogate becomes U+FFFD.
char* utf16ToUtf8Buffer(const char16_t* units, size_t count, size_t* outSize = nullptr);

// ---- Template members --------------------------------------------------------

template<typename Result>
Result String::withUTF8CString(Result (*callback)(const char*, size_t, void*), void* userData) const
{
    return withUTF8([&](const char* text, size_t length) { return callback(text, length, userData); });
}

template<typename Result>
Result String::withUTF16CString(Result (*callback)(const char16_t*, size_t, void*), void* userData) const
{
    return withUTF16([&](const char16_t* text, size_t length) { return callback(text, length, userData); });
}

namespace StringDetail {
template<typename Function, typename Char>
struct ScratchCall {
    using Result = decltype(std::declval<Function&>()(static_cast<const Char*>(nullptr), size_t()));
    Function& function;
    // Holds the result when there is one.
    struct Empty { };
    typename std::conditional<std::is_void<Result>::value, Empty, Result*>::type result;
    static void call(const void* text, size_t length, void* context)
    {
        auto* self = static_cast<ScratchCall*>(context);
        if constexpr (std::is_void<Result>::value)
            self->function(static_cast<const Char*>(text), length);
        else
            new (self->result) Result(self->function(static_cast<const Char*>(text), length));
    }
};
} // namespace StringDetail

template<typename Function>
auto String::withUTF8(Function&& function) const
{
    using Call = StringDetail::ScratchCall<Function, char>;
    using Result = typename Call::Result;
    if constexpr (std::is_void<Result>::value) {
        Call call { function, {} };
        withUTF8CStringImpl({ &Call::call, &call });
    } else {
        alignas(Result) unsigned char storage[sizeof(Result)];
        Call call { function, reinterpret_cast<Result*>(storage) };
        withUTF8CStringImpl({ &Call::call, &call });
        Result* result = reinterpret_cast<Result*>(storage);
        Result value = std::move(*result);
        result->~Result();
        return value;
    }
}

template<typename Function>
auto String::withUTF16(Function&& function) const
{
    using Call = StringDetail::ScratchCall<Function, char16_t>;
    using Result = typename Call::Result;
    if constexpr (std::is_void<Result>::value) {
        Call call { function, {} };
        withUTF16CStringImpl({ &Call::call, &call });
    } else {
        alignas(Result) unsigned char storage[sizeof(Result)];
        Call call { function, reinterpret_cast<Result*>(storage) };
        withUTF16CStringImpl({ &Call::call, &call });
        Result* result = reinterpret_cast<Result*>(storage);
        Result value = std::move(*result);
        result->~Result();
        return value;
    }
}

} // namespace Quendril
