/*
 * Converts bytes to script strings and strings to UTF-8, mostly through ICU converters. A label is
 * resolved to a table entry; an entry with an ICU name gets a converter, the others are decoded
 * through a single-byte table. Each object owns its converter, which a collector finalizer closes.
 * Between streaming calls a decoder's state lives in three places that must agree: the converter,
 * the kept mark bytes and the stream-started flag. The encoder flushes on every call and so
 * carries nothing over.
 */
#include "core/fetch/TextDecoder.h"

#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"
#include "platform/text/SingleByteCodec.h"
#include "platform/text/String.h"
#include "platform/text/TextConverter.h"
#include "platform/text/TextEncodingLabels.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <cctype>
#include <cstring>
#include <gc.h>
#include <string>

namespace Quendril {

using RuntimeICUBinder::call;
using RuntimeICUBinder::ICU;
using RuntimeICUBinder::UChar;
using RuntimeICUBinder::UErrorCode;

namespace {

// Size of the stack buffers in both directions, not a limit on the text: longer output takes
// further passes of the conversion loops.
constexpr size_t conversionBufferUnits = 1024;
// ICU's errors for bytes a converter refuses when its callback stops.
constexpr UErrorCode invalidCharFound = 10;
constexpr UErrorCode truncatedCharFound = 11;
constexpr UErrorCode illegalCharFound = 12;

[[noreturn]] void throwUnknownEncoding(ExecutionContext* context)
{
    throw new DOMException(context, DOMException::ScriptRangeError, "The encoding is you provided is not exists");
}

// Returns a usable converter or throws, never null. ICU reads a null name as its default
// converter, so callers must not pass one to mean "none".
RuntimeICUBinder::UConverter* openConverter(ExecutionContext* context, const char* name)
{
    UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
    RuntimeICUBinder::UConverter* converter = call<ICU::ucnv_open>(name, &status);
    if (RuntimeICUBinder::U_FAILURE(status) || !converter) {
        // No object owns the converter yet, so it has to be closed here before the throw.
        if (converter)
            call<ICU::ucnv_close>(converter);
        throwUnknownEncoding(context);
    }
    return converter;
}

// The encoding a decoder's label names: one of the table's, but not the
// replacement encoding (which no script decodes with).
const TextEncoding* decoderEncoding(ExecutionContext* context, String* label)
{
    // A null label takes the same path as an unknown one and throws.
    const TextEncoding* encoding = label ? textEncodingForLabel(label->toUTF8String()) : nullptr;
    if (!encoding || isReplacementEncoding(encoding))
        throwUnknownEncoding(context);
    return encoding;
}

} // namespace

// The converter and the EUC-JP flag are initialised from m_encoding, so that member must stay
// declared before them. A refused label throws from the initialisers, before a finalizer is
// registered.
TextDecoder::TextDecoder(ExecutionContext* context, String* label, bool fatal, bool ignoreBOM)
    : ScriptWrappable()
    , m_context(context)
    , m_encoding(decoderEncoding(context, label))
    , m_converter(m_encoding->icuName ? openConverter(context, m_encoding->icuName) : nullptr)
    , m_fatal(fatal)
    , m_ignoreBOM(ignoreBOM)
    , m_isEUCJP(!std::strcmp(m_encoding->name, "EUC-JP"))
{
    // The converter is ICU's memory, which the collector does not free; without the finalizer it
    // would outlive the decoder.
    GC_register_finalizer_no_order(this, finalize, nullptr, nullptr, nullptr);
    if (m_fatal && m_converter) {
        // Stop at malformed bytes instead of substituting, so that only
        // they, not a U+FFFD in the input, make a fatal decoder throw.
        UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
        call<ICU::ucnv_setToUCallBack>(m_converter,
            RuntimeICUBinder::function<ICU::UCNV_TO_U_CALLBACK_STOP>(), nullptr, nullptr, nullptr, &status);
    } else if (m_converter) {
        substituteReplacementCharacter(m_converter);
    }
}

String* TextDecoder::encoding() const
{
    std::string name = m_encoding->name;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return String::fromUTF8(name);
}

void TextDecoder::finalize(void* object, void*)
{
    auto* decoder = static_cast<TextDecoder*>(object);
    if (decoder->m_converter)
        call<ICU::ucnv_close>(decoder->m_converter);
    decoder->m_converter = nullptr;
}

ScriptBindingInstance* TextDecoder::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

// The marks are returned as C strings, which works for the caller's strlen because none contains a
// zero byte.
const char* TextDecoder::byteOrderMark() const
{
    if (m_ignoreBOM)
        return nullptr;
    if (!std::strcmp(m_encoding->name, "UTF-8"))
        return "\xEF\xBB\xBF";
    if (!std::strcmp(m_encoding->name, "UTF-16LE"))
        return "\xFF\xFE";
    if (!std::strcmp(m_encoding->name, "UTF-16BE"))
        return "\xFE\xFF";
    return nullptr;
}

String* TextDecoder::decode(const uint8_t* bytes, size_t length, bool stream)
{
    // Null bytes count as empty input whatever the length says. Such a call still does work:
    // without stream it flushes what the converter holds.
    if (!bytes)
        length = 0;
    if (!m_converter) {
        // A single-byte encoding: no state between calls, no mark.
        std::u16string text;
        if (!decodeSingleByte(m_encoding, bytes, length, text, m_fatal))
            throw new DOMException(m_context, DOMException::ScriptTypeErrorAlternate, "failed to decode buffer");
        return String::fromUTF16(text);
    }
    // The stream's first bytes, with those a previous call kept because they
    // could have been the start of a byte-order mark.
    std::string input = m_markPrefix;
    m_markPrefix.clear();
    input.append(reinterpret_cast<const char*>(bytes), length);
    size_t skip = 0;
    const char* mark = m_streamStarted ? nullptr : byteOrderMark();
    if (mark && !input.empty()) {
        size_t markLength = std::strlen(mark);
        // Too short to decide, but matching so far. For UTF-8, a first chunk EF BB is kept and
        // gives an empty string; when BF follows, the joined three bytes are the mark and are
        // skipped. The return comes before m_streamStarted is set, so the next call looks for the
        // mark again. Without stream no more bytes can come, and the short input is decoded as it
        // is.
        if (input.size() < markLength && stream && !input.compare(0, input.size(), mark, input.size())) {
            m_markPrefix = input;
            return String::emptyString;
        }
        if (!input.compare(0, markLength, mark))
            skip = markLength;
    }
    // An empty chunk leaves the flag alone, so a mark in the chunk after it is still recognised.
    if (!input.empty())
        m_streamStarted = stream;
    if (m_isEUCJP) {
        // ICU's EUC-JP reads the bytes 0x80-0x8D and 0x90-0xA0 as C1
        // controls; no EUC-JP character has them, so they become a byte ICU
        // refuses.
        for (char& c : input) {
            auto byte = static_cast<unsigned char>(c);
            // 0x8E and 0x8F are left out of the ranges because they introduce EUC-JP's longer
            // sequences. Replacing byte for byte keeps the length, so skip stays valid.
            if ((byte >= 0x80 && byte <= 0x8D) || (byte >= 0x90 && byte <= 0xA0))
                c = static_cast<char>(0xFF);
        }
    }
    const char* source = input.data() + skip;
    const char* sourceLimit = input.data() + input.size();
    std::u16string text;
    UChar buffer[conversionBufferUnits];
    UErrorCode status;
    do {
        // ICU functions return at once when handed a failing status, so the overflow of the
        // previous pass must be cleared. ICU moves source forward itself: 3000 ASCII bytes in
        // UTF-8 come out as 1024, 1024 and 952 units.
        status = RuntimeICUBinder::U_ZERO_ERROR;
        UChar* target = buffer;
        // The flush argument is the inverse of stream: while streaming, a cut-off sequence stays
        // in the converter; otherwise it is treated as malformed.
        call<ICU::ucnv_toUnicode>(m_converter, &target, buffer + conversionBufferUnits, &source, sourceLimit, nullptr,
            static_cast<RuntimeICUBinder::UBool>(!stream), &status);
        text.append(reinterpret_cast<const char16_t*>(buffer), target - buffer);
    } while (status == RuntimeICUBinder::U_BUFFER_OVERFLOW_ERROR);
    // Needed for a closing call with no bytes, which skips the assignment above; the next decode
    // then starts a new stream.
    if (!stream)
        m_streamStarted = false;
    // The reset drops the bytes of the failed sequence, so the decoder can be used again from a
    // fresh stream. Text converted before the error is discarded.
    if (status == invalidCharFound || status == truncatedCharFound || status == illegalCharFound) {
        call<ICU::ucnv_reset>(m_converter);
        m_streamStarted = false;
        throw new DOMException(m_context, DOMException::ScriptTypeErrorAlternate, "failed to decode buffer");
    }
    return String::fromUTF16(text);
}

// The label is only validated: decoderEncoding() throws rather than return null, so the converter
// is always opened as UTF-8.
TextEncoder::TextEncoder(ExecutionContext* context, String* label)
    : ScriptWrappable()
    , m_context(context)
    , m_label(label)
    , m_converter(openConverter(context, decoderEncoding(context, label) ? "UTF-8" : nullptr))
{
    GC_register_finalizer_no_order(this, finalize, nullptr, nullptr, nullptr);
}

void TextEncoder::finalize(void* object, void*)
{
    auto* encoder = static_cast<TextEncoder*>(object);
    if (encoder->m_converter)
        call<ICU::ucnv_close>(encoder->m_converter);
    encoder->m_converter = nullptr;
}

ScriptBindingInstance* TextEncoder::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

// Flushing each time means a surrogate pair split over two calls is not joined.
std::string TextEncoder::encode(String* text)
{
    std::u16string units = text ? text->toUTF16NonGCString() : std::u16string();
    const UChar* source = reinterpret_cast<const UChar*>(units.data());
    const UChar* sourceLimit = source + units.size();
    std::string bytes;
    char buffer[conversionBufferUnits];
    UErrorCode status;
    do {
        status = RuntimeICUBinder::U_ZERO_ERROR;
        char* target = buffer;
        call<ICU::ucnv_fromUnicode>(m_converter, &target, buffer + sizeof(buffer), &source, sourceLimit, nullptr,
            static_cast<RuntimeICUBinder::UBool>(true), &status);
        // A character that does not fit at the buffer's end is finished by the converter in the
        // next pass, so appending the pieces restores it.
        bytes.append(buffer, target - buffer);
    } while (status == RuntimeICUBinder::U_BUFFER_OVERFLOW_ERROR);
    return bytes;
}

} // namespace Quendril
