#include "platform/text/TextConverter.h"

#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "platform/text/SingleByteCodec.h"
#include "platform/text/StringUtilities.h"
#include "platform/text/TextEncodingLabels.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <cstring>
#include <gc.h>
#include <string>

namespace Quendril {

using RuntimeICUBinder::call;
using RuntimeICUBinder::ICU;
using RuntimeICUBinder::UChar;
using RuntimeICUBinder::UErrorCode;

namespace {

constexpr size_t detectionByteLimit = 1024;
constexpr size_t outputBufferUnits = 512;


// How many bytes at the end of a chunk start a UTF-8 character that the chunk
// cuts off. The cut always falls right before a byte that is not a
// continuation byte, where a decoder starts afresh, so decoding the two sides
// separately gives what decoding them together would.
size_t incompleteUTF8TailLength(const unsigned char* bytes, size_t count)
{
    for (size_t back = 1; back <= 3 && back <= count; ++back) {
        unsigned char byte = bytes[count - back];
        if ((byte & 0xC0) == 0x80)
            continue;
        size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return needed > back ? back : 0;
    }
    return 0;
}

// Collects decoded code points and remembers the widest storage they need.
// The code points go to one scratch buffer per thread that keeps its capacity
// between chunks (up to a bound): a fresh buffer per chunk made the process
// heap grow and shrink on every large chunk.
struct CodePointAccumulator {
    static constexpr size_t retainedCapacity = 256 * 1024;

    explicit CodePointAccumulator(size_t expected)
        : codePoints(scratch())
    {
        codePoints.clear();
        codePoints.reserve(expected);
    }
    ~CodePointAccumulator()
    {
        codePoints.clear();
        if (codePoints.capacity() > retainedCapacity)
            codePoints.shrink_to_fit();
    }

    static std::u32string& scratch()
    {
        static thread_local std::u32string buffer;
        return buffer;
    }

    std::u32string& codePoints;
    bool hasNonASCII { false };
    bool hasSupplementary { false };

    void append(char32_t codePoint)
    {
        codePoints.push_back(codePoint);
        if (codePoint >= 0x80)
            hasNonASCII = true;
        if (codePoint > 0xFFFF)
            hasSupplementary = true;
    }

    String* finish() const
    {
        if (hasSupplementary)
            return String::fromUTF32StdString(codePoints);
        if (hasNonASCII)
            return String::fromUTF32StdStringAsBMP(codePoints);
        return String::fromUTF32StdStringAsASCII(codePoints);
    }
};

} // namespace

void substituteReplacementCharacter(RuntimeICUBinder::UConverter* converter)
{
    char substitute[8];
    int8_t substituteLength = sizeof(substitute);
    UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
    call<ICU::ucnv_getSubstChars>(converter, substitute, &substituteLength, &status);
    if (RuntimeICUBinder::U_SUCCESS(status))
        call<ICU::ucnv_setSubstChars>(converter, substitute, substituteLength, &status);
}

void* TextConverter::operator new(size_t size)
{
    void* block = GC_MALLOC(size);
    RELEASE_ASSERT(block);
    return block;
}

void TextConverter::operator delete(void* object) noexcept
{
    GC_free(object);
}

void TextConverter::registerFinalizer()
{
    GC_register_finalizer_no_order(this, finalize, nullptr, nullptr, nullptr);
}

void TextConverter::finalize(void* object, void*)
{
    static_cast<TextConverter*>(object)->closeConverter();
}

void TextConverter::closeConverter()
{
    if (m_converter) {
        call<ICU::ucnv_close>(m_converter);
        m_converter = nullptr;
    }
}

TextConverter::TextConverter(String* encodingName)
    : m_encodingName(encodingName)
{
    registerFinalizer();
    std::string name = encodingName ? encodingName->toUTF8String() : std::string();
    if (openConverter(name))
        m_encodingName = String::fromUTF8(m_encoding->name);
}

TextConverter::TextConverter(String* contentType, String* fallbackEncodingName, const char* firstBytes, size_t count)
{
    registerFinalizer();
    static const char charsetParameter[] = "charset=";
    std::string type = contentType ? contentType->toUTF8String() : std::string();
    size_t found = type.find(charsetParameter);
    if (found != std::string::npos) {
        size_t start = found + sizeof(charsetParameter) - 1;
        size_t end = type.find(';', start);
        std::string value = type.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A parameter value may be a quoted string.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (openConverter(value)) {
            m_encodingName = String::fromUTF8(m_encoding->name);
            return;
        }
    }

    UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
    RuntimeICUBinder::UCharsetDetector* detector = call<ICU::ucsdet_open>(&status);
    if (!detector || RuntimeICUBinder::U_FAILURE(status)) {
        if (detector)
            call<ICU::ucsdet_close>(detector);
        return;
    }
    size_t sampleSize = count < detectionByteLimit ? count : detectionByteLimit;
    call<ICU::ucsdet_setText>(detector, firstBytes, static_cast<int32_t>(sampleSize), &status);
    int32_t matchCount = 0;
    const RuntimeICUBinder::UCharsetMatch** matches = call<ICU::ucsdet_detectAll>(detector, &matchCount, &status);
    if (RuntimeICUBinder::U_FAILURE(status) || !matches)
        matchCount = 0;

    // Only encodings a page could name count, and UTF-16 only behind its
    // byte-order mark: bytes that merely look like UTF-16 (or UTF-32) are
    // far likelier a legacy encoding, and reading them so would turn the
    // page's markup into other text.
    const auto* bytes = reinterpret_cast<const unsigned char*>(firstBytes);
    bool utf16Mark = count >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE));
    const TextEncoding* fallback
        = fallbackEncodingName ? textEncodingForLabel(fallbackEncodingName->toUTF8String()) : nullptr;
    const TextEncoding* chosen = nullptr;
    for (int32_t i = 0; i < matchCount; ++i) {
        UErrorCode matchStatus = RuntimeICUBinder::U_ZERO_ERROR;
        const char* name = call<ICU::ucsdet_getName>(matches[i], &matchStatus);
        int32_t confidence = call<ICU::ucsdet_getConfidence>(matches[i], &matchStatus);
        if (!name || RuntimeICUBinder::U_FAILURE(matchStatus))
            continue;
        const TextEncoding* encoding = textEncodingForLabel(name);
        if (!encoding || isReplacementEncoding(encoding) || (isUTF16Encoding(encoding) && !utf16Mark))
            continue;
        // The best acceptable match, unless a certain one or the fallback
        // comes later.
        if (!chosen)
            chosen = encoding;
        if (confidence == 100 || encoding == fallback) {
            chosen = encoding;
            break;
        }
    }
    call<ICU::ucsdet_close>(detector);
    if (!chosen)
        chosen = fallback;
    if (!chosen)
        return; // Nothing detected: UTF-8 decoding and no encoding name.
    openConverter(chosen->name);
    m_encodingName = String::fromUTF8(chosen->name);
}

TextConverter::~TextConverter()
{
    GC_register_finalizer_no_order(this, nullptr, nullptr, nullptr, nullptr);
    closeConverter();
}

bool TextConverter::openConverter(const std::string& label)
{
    m_encoding = textEncodingForLabel(label);
    m_converter = nullptr;
    m_isUTF8 = false;
    if (!m_encoding) {
        QUENDRIL_LOG_ERROR("TextConverter: Unknown encoding: %s", label.c_str());
        return false;
    }
    if (!m_encoding->icuName)
        return true;
    UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
    RuntimeICUBinder::UConverter* converter = call<ICU::ucnv_open>(m_encoding->icuName, &status);
    if (!converter || RuntimeICUBinder::U_FAILURE(status)) {
        QUENDRIL_LOG_ERROR("TextConverter: Unknown encoding: %s", label.c_str());
        if (converter)
            call<ICU::ucnv_close>(converter);
        m_encoding = nullptr;
        return false;
    }
    substituteReplacementCharacter(converter);
    m_converter = converter;
    m_isUTF8 = !std::strcmp(m_encoding->name, "UTF-8");
    m_isEUCJP = !std::strcmp(m_encoding->name, "EUC-JP");
    return true;
}

String* TextConverter::convert(const char* bytes, size_t count, bool flush)
{
    if (isReplacementEncoding(m_encoding)) {
        // The whole input, whatever its bytes, is one U+FFFD.
        bool first = count && !m_replacementWritten;
        m_replacementWritten = flush ? false : (m_replacementWritten || count);
        return first ? String::fromUTF8("\xEF\xBF\xBD") : String::emptyString;
    }
    if (isSingleByteEncoding(m_encoding)) {
        // One character per byte, by the encoding's table: no chunk leaves
        // anything for the next.
        std::u16string text;
        decodeSingleByte(m_encoding, reinterpret_cast<const uint8_t*>(bytes), bytes ? count : 0, text);
        return text.empty() ? String::emptyString : String::fromUTF16(text);
    }
    if (!m_converter)
        return convertUTF8Stream(bytes, count, flush);
    if (m_isEUCJP && count) {
        // ICU's EUC-JP reads the bytes 0x80-0x8D and 0x90-0xA0 as C1
        // controls; they are no part of any EUC-JP character (never a lead,
        // never a trail), so they become a byte ICU rejects, and U+FFFD.
        std::string filtered(bytes, count);
        for (char& c : filtered) {
            auto byte = static_cast<unsigned char>(c);
            if ((byte >= 0x80 && byte <= 0x8D) || (byte >= 0x90 && byte <= 0xA0))
                c = static_cast<char>(0xFF);
        }
        String* text = convertWithICU(filtered.data(), count, flush);
        m_inputStarted = !flush;
        return text;
    }

    // UTF-8 takes the engine's own decoder, which gives the same text
    // faster; it keeps a character cut at a chunk's end for the next chunk.
    if (m_isUTF8) {
        if (flush && !count && !m_carryLength)
            return String::emptyString;
        return convertUTF8Stream(bytes, count, flush);
    }

    String* text = convertWithICU(bytes, count, flush);
    m_inputStarted = !flush;
    return text;
}

String* TextConverter::convertWithICU(const char* bytes, size_t count, bool flush)
{
    // Most encodings give at most one code point per byte.
    CodePointAccumulator output(count + 1);
    UChar buffer[outputBufferUnits];
    const char* source = bytes ? bytes : "";
    const char* sourceLimit = source + (bytes ? count : 0);
    for (;;) {
        UChar* target = buffer;
        UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
        call<ICU::ucnv_toUnicode>(m_converter, &target, buffer + outputBufferUnits, &source, sourceLimit, nullptr,
            static_cast<RuntimeICUBinder::UBool>(flush), &status);
        // Each unit gives at most one code point, plus one U+FFFD for a
        // high surrogate left over from the previous buffer.
        size_t start = output.codePoints.size();
        output.codePoints.resize(start + (target - buffer) + 1);
        char32_t* out = &output.codePoints[start];
        char32_t seen = 0;
        for (const UChar* unit = buffer; unit < target; ++unit) {
            char32_t value = *unit;
            if (__builtin_expect(value >= 0xD800 && value <= 0xDFFF, 0) || m_pendingHighSurrogate) {
                if (m_pendingHighSurrogate) {
                    char16_t high = m_pendingHighSurrogate;
                    m_pendingHighSurrogate = 0;
                    if (isLowSurrogate(value)) {
                        *out++ = 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (value - 0xDC00);
                        output.hasSupplementary = true;
                        continue;
                    }
                    *out++ = 0xFFFD;
                    seen |= 0xFFFD;
                }
                if (isHighSurrogate(value)) {
                    m_pendingHighSurrogate = static_cast<char16_t>(value);
                    continue;
                }
                if (isLowSurrogate(value))
                    value = 0xFFFD;
            }
            *out++ = value;
            seen |= value;
        }
        output.codePoints.resize(out - output.codePoints.data());
        if (seen >= 0x80)
            output.hasNonASCII = true;
        if (status != RuntimeICUBinder::U_BUFFER_OVERFLOW_ERROR)
            break;
    }
    if (flush && m_pendingHighSurrogate) {
        m_pendingHighSurrogate = 0;
        output.append(0xFFFD);
    }
    return output.finish();
}

String* TextConverter::convertUTF8Stream(const char* bytes, size_t count, bool flush)
{
    std::string joined;
    const char* data = bytes;
    size_t size = count;
    if (m_carryLength) {
        joined.assign(m_carry, m_carryLength);
        joined.append(bytes, count);
        data = joined.data();
        size = joined.size();
        m_carryLength = 0;
    }
    if (!flush) {
        size_t tail = incompleteUTF8TailLength(reinterpret_cast<const unsigned char*>(data), size);
        if (tail)
            std::memcpy(m_carry, data + size - tail, tail);
        m_carryLength = tail;
        size -= tail;
    }
    if (!size)
        return String::emptyString;
    return String::fromUTF8(data, size);
}

} // namespace Quendril
