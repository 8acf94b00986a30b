// How a string leaves the engine's representation: UTF-8 and UTF-16 copies,
// scratch NUL-terminated texts for C interfaces, and number parsing.
#include "platform/text/String.h"

#include "platform/logging/Assertions.h"
#include "platform/text/CLocale.h"
#include "platform/text/StringUnitAccess.h"
#include "platform/text/StringUtilities.h"

#include <gc.h>

#include <cstdlib>
#include <cstring>

namespace Quendril {

namespace {

// Texts whose scratch copy fits in this many bytes are converted on the stack.
constexpr size_t stackScratchLimit = 4095;

// Number of UTF-8 bytes codePointToUTF8 writes for a code point.
inline size_t utf8Length(char32_t codePoint)
{
    // The limits follow the payload of each form: 7, 11, 16, 21, 26 and 31 bits. The result must
    // agree with codePointToUTF8 for every input, because the buffer exports size their blocks
    // with it before writing.
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    if (codePoint < 0x10000 || codePoint >= 0x80000000u)
        return 3; // includes surrogates and the replacement of too-large values
    if (codePoint < 0x200000)
        return 4;
    if (codePoint < 0x4000000)
        return 5;
    return 6;
}

// A scratch block on the stack when small enough, otherwise in the collected
// heap (released when the conversion ends).
class ScratchBuffer {
public:
    explicit ScratchBuffer(size_t bytes)
    {
        // 4095 bytes still use m_stack, and 4096 go to the heap. The collector does not scan an
        // atomic block, so it may hold text but no pointers to collected objects.
        if (bytes > stackScratchLimit) {
            m_heap = GC_malloc_atomic(bytes);
            RELEASE_ASSERT(m_heap);
        }
    }
    ~ScratchBuffer()
    {
        if (m_heap)
            GC_free(m_heap);
    }
    // A copy would share m_heap and free it twice.
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    template<typename T> T* get() { return static_cast<T*>(m_heap ? m_heap : static_cast<void*>(m_stack)); }
    bool onStack() const { return !m_heap; }

private:
    // The alignment lets get() hand out the same bytes as char16_t as well as char.
    alignas(8) unsigned char m_stack[stackScratchLimit];
    void* m_heap { nullptr };
};

} // namespace

// ---- Encoders ----------------------------------------------------------------

size_t codePointToUTF8(char32_t codePoint, char* out)
{
    // Both cases become U+FFFD, whose three bytes match what utf8Length reports for them. Values
    // from 0x110000 to 0x7FFFFFFF are kept and use forms of four to six bytes, so out needs room
    // for six.
    if (isSurrogate(codePoint) || codePoint >= 0x80000000u)
        codePoint = replacementCharacter;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(out);
    size_t length = utf8Length(codePoint);
    if (length == 1) {
        bytes[0] = static_cast<unsigned char>(codePoint);
        return 1;
    }
    static const unsigned char leadMarks[7] = { 0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC };
    // Fills from the last byte back, six bits at a time, leaving the top bits for the lead byte.
    // For U+20AC the length is 3: 0x2C gives AC, 0x02 gives 82, and the remaining 2 joins 0xE0 as
    // E2, so the bytes are E2 82 AC.
    for (size_t i = length - 1; i > 0; --i) {
        bytes[i] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        codePoint >>= 6;
    }
    bytes[0] = static_cast<unsigned char>(leadMarks[length] | codePoint);
    return length;
}

size_t codePointToUTF16(char32_t codePoint, char16_t* out)
{
    if (codePoint < 0x10000) {
        out[0] = static_cast<char16_t>(isSurrogate(codePoint) ? replacementCharacter : codePoint);
        return 1;
    }
    // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten bits 0x200
    // give DE00. out must have room for two units.
    if (codePoint <= 0x10FFFF) {
        codePoint -= 0x10000;
        out[0] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
        out[1] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        return 2;
    }
    out[0] = static_cast<char16_t>(replacementCharacter);
    return 1;
}

std::string utf32ToUtf8(const char32_t* units, size_t start, size_t end)
{
    std::string result;
    // Only a starting guess, as the string grows when needed. start must not exceed end, since the
    // difference is unsigned.
    result.reserve((end - start) * 2);
    char bytes[6];
    for (size_t i = start; i < end; ++i) {
        if (units[i] < 0x80)
            result.push_back(static_cast<char>(units[i]));
        else
            result.append(bytes, codePointToUTF8(units[i], bytes));
    }
    return result;
}

char* utf32ToUtf8Buffer(const char32_t* units, size_t count, size_t* outSize)
{
    // Starts at 1 for the terminating NUL, so *outSize counts it too. This pass measures and the
    // next one writes; both must replace the same values, or the writes would not fit the block.
    size_t size = 1;
    for (size_t i = 0; i < count; ++i)
        size += utf8Length(isSurrogate(units[i]) ? replacementCharacter : units[i]);
    char* buffer = static_cast<char*>(GC_malloc_atomic(size));
    RELEASE_ASSERT(buffer);
    char* out = buffer;
    for (size_t i = 0; i < count; ++i)
        out += codePointToUTF8(units[i], out);
    *out = 0;
    if (outSize)
        *outSize = size;
    return buffer;
}

namespace {

// Walks 16-bit units as code points, pairing a high surrogate with a
// following low surrogate; every other surrogate is U+FFFD.
template<typename Function>
void forEachPairedCodePoint(const char16_t* units, size_t count, Function&& function)
{
    for (size_t i = 0; i < count; ++i) {
        char32_t unit = units[i];
        // The bounds test comes before units[i + 1] is read, so a high surrogate in last place is
        // replaced. D83D DE00 gives 0x3D * 0x400 + 0x200 + 0x10000, which is 0x1F600.
        if (isHighSurrogate(unit) && i + 1 < count && isLowSurrogate(units[i + 1])) {
            function((unit - 0xD800) * 0x400 + (units[i + 1] - 0xDC00) + 0x10000);
            ++i;
        } else {
            function(isSurrogate(unit) ? replacementCharacter : unit);
        }
    }
}

} // namespace

char* utf16ToUtf8Buffer(const char16_t* units, size_t count, size_t* outSize)
{
    // Measuring and writing use the same walker, so both passes pair units identically and the
    // size is exact: D83D DE00 counts four bytes, a lone D83D three.
    size_t size = 1;
    forEachPairedCodePoint(units, count, [&](char32_t codePoint) { size += utf8Length(codePoint); });
    char* buffer = static_cast<char*>(GC_malloc_atomic(size));
    RELEASE_ASSERT(buffer);
    char* out = buffer;
    forEachPairedCodePoint(units, count, [&](char32_t codePoint) { out += codePointToUTF8(codePoint, out); });
    *out = 0;
    if (outSize)
        *outSize = size;
    return buffer;
}

// ---- String exports ----------------------------------------------------------

UTF8Data String::utf8Data() const
{
    StringBufferAccessData data = bufferAccessData();
    size_t size = 0;
    switch (data.charKind) {
    case CharKind8:
        // Hands out the string's own buffer without a copy, so the result is only as long-lived as
        // that buffer and need not end in NUL.
        return { reinterpret_cast<const char*>(data.buffer), data.length };
    case CharKind16: {
        const char* buffer = utf16ToUtf8Buffer(data.units16(), data.length, &size);
        // The measured size includes the NUL, which the reported length leaves out.
        return { buffer, size - 1 };
    }
    default: {
        const char* buffer = utf32ToUtf8Buffer(data.units32(), data.length, &size);
        return { buffer, size - 1 };
    }
    }
}

std::string String::toUTF8String() const
{
    StringBufferAccessData data = bufferAccessData();
    switch (data.charKind) {
    case CharKind8:
        return std::string(reinterpret_cast<const char*>(data.buffer), data.length);
    case CharKind16: {
        std::string result;
        result.reserve(data.length * 2);
        char bytes[6];
        for (size_t i = 0; i < data.length; ++i) {
            char16_t unit = data.units16()[i];
            if (unit < 0x80)
                result.push_back(static_cast<char>(unit));
            else
                result.append(bytes, codePointToUTF8(unit, bytes));
        }
        return result;
    }
    default:
        return utf32ToUtf8(data.units32(), 0, data.length);
    }
}

std::u16string String::toUTF16NonGCString(size_t start, size_t end) const
{
    StringBufferAccessData data = bufferAccessData();
    std::u16string result;
    // Tested before the reserve, where the unsigned difference of a reversed range would wrap. end
    // is not clipped, so the caller must keep it within the string.
    if (end <= start)
        return result;
    result.reserve(end - start);
    switch (data.charKind) {
    case CharKind8:
        for (size_t i = start; i < end; ++i)
            result.push_back(data.bytes()[i]);
        break;
    case CharKind16:
        result.append(data.units16() + start, end - start);
        break;
    default:
        for (size_t i = start; i < end; ++i) {
            char32_t unit = data.units32()[i];
            if (unit < 0x10000) {
                // Surrogate values pass unchanged, as in 16-bit storage.
                result.push_back(static_cast<char16_t>(unit));
            } else {
                // A pair, or U+FFFD for a value beyond U+10FFFF.
                char16_t pair[2];
                result.append(pair, codePointToUTF16(unit, pair));
            }
        }
        break;
    }
    return result;
}

void String::withUTF8CStringImpl(ScratchCallback callback) const
{
    StringBufferAccessData data = bufferAccessData();
    // A terminated 8-bit buffer goes to the callback directly. The other paths build a scratch
    // copy that dies when this method returns, so the callback must not keep the pointer.
    if (data.charKind == CharKind8 && data.hasNullTerminatedBuffer) {
        callback.function(data.buffer, data.length, callback.context);
        return;
    }
    if (data.charKind == CharKind8) {
        ScratchBuffer scratch(data.length + 1);
        char* text = scratch.get<char>();
        std::memcpy(text, data.buffer, data.length);
        text[data.length] = 0;
        callback.function(text, data.length, callback.context);
        return;
    }
    // Keeps the size computed below from wrapping.
    RELEASE_ASSERT(data.length < (SIZE_MAX - 1) / 6);
    // Six bytes is the longest form codePointToUTF8 writes, and one more holds the NUL. 682 units
    // need 4093 bytes and stay on the stack; 683 need 4099 and go to the heap.
    ScratchBuffer scratch(data.length * 6 + 1);
    char* text = scratch.get<char>();
    char* out = text;
    visitUnits(data, [&](auto units, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            if (units[i] < 0x80)
                *out++ = static_cast<char>(units[i]);
            else
                out += codePointToUTF8(units[i], out);
        }
    });
    *out = 0;
    callback.function(text, static_cast<size_t>(out - text), callback.context);
}

void String::withUTF16CStringImpl(ScratchCallback callback) const
{
    StringBufferAccessData data = bufferAccessData();
    // Covers both sizes below, the larger being 4 * (length + 1) bytes.
    RELEASE_ASSERT(data.length < SIZE_MAX / 4 - 1);
    if (data.charKind == CharKind8) {
        ScratchBuffer scratch(2 * (data.length + 1));
        char16_t* text = scratch.get<char16_t>();
        for (size_t i = 0; i < data.length; ++i)
            text[i] = data.bytes()[i];
        text[data.length] = 0;
        callback.function(text, data.length, callback.context);
        return;
    }
    // Leaves room for two 16-bit units per source unit, plus the terminator. 1022 source units
    // take 4092 bytes on the stack, while 1023 take 4096 from the heap.
    ScratchBuffer scratch(4 * (data.length + 1));
    char16_t* text = scratch.get<char16_t>();
    char16_t* out = text;
    visitUnits(data, [&](auto units, size_t length) {
        for (size_t i = 0; i < length; ++i)
            out += codePointToUTF16(units[i], out);
    });
    *out = 0;
    callback.function(text, static_cast<size_t>(out - text), callback.context);
}

// ---- Numbers -----------------------------------------------------------------

int32_t String::toInt32() const
{
    // strtol_l skips leading white space, stops at the first character that is not a digit and
    // gives 0 when there are no digits, so "12px" gives 12.
    return withUTF8([](const char* text, size_t) {
        return static_cast<int32_t>(strtol_l(text, nullptr, 10, cLocale()));
    });
}

int64_t String::toInt64() const
{
    return withUTF8([](const char* text, size_t) {
        return static_cast<int64_t>(strtoll_l(text, nullptr, 10, cLocale()));
    });
}

float String::toFloat() const
{
    // Parsed as a double and then narrowed. The locale is passed in explicitly, so the process's
    // current locale does not decide the decimal point.
    return withUTF8([](const char* text, size_t) { return static_cast<float>(strtod_l(text, nullptr, cLocale())); });
}

double String::toDouble() const
{
    return withUTF8([](const char* text, size_t) { return strtod_l(text, nullptr, cLocale()); });
}

bool String::isNumberString() const
{
    // Filters characters and does not parse: an empty string passes, and so does "1e5", but an
    // upper-case 'E' or a space fails.
    return withUTF8([](const char* text, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            char c = text[i];
            if (!((c >= '0' && c <= '9') || c == 'e' || c == '.' || c == '+' || c == '-'))
                return false;
        }
        return true;
    });
}

} // namespace Quendril
