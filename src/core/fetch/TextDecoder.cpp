#include "core/fetch/TextDecoder.h"

#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"
#include "platform/text/String.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <cstring>
#include <gc.h>

namespace Quendril {

using RuntimeICUBinder::call;
using RuntimeICUBinder::ICU;
using RuntimeICUBinder::UChar;
using RuntimeICUBinder::UErrorCode;

namespace {

constexpr size_t conversionBufferUnits = 1024;
// ICU's errors for bytes a converter refuses when its callback stops.
constexpr UErrorCode invalidCharFound = 10;
constexpr UErrorCode truncatedCharFound = 11;
constexpr UErrorCode illegalCharFound = 12;

RuntimeICUBinder::UConverter* openConverter(ExecutionContext* context, String* label)
{
    UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
    std::string name = label->toUTF8String();
    RuntimeICUBinder::UConverter* converter = call<ICU::ucnv_open>(name.c_str(), &status);
    if (RuntimeICUBinder::U_FAILURE(status) || !converter) {
        if (converter)
            call<ICU::ucnv_close>(converter);
        throw new DOMException(context, DOMException::ScriptRangeError, "The encoding is you provided is not exists");
    }
    return converter;
}

bool startsWithoutCase(String* text, const char* prefix)
{
    size_t length = strlen(prefix);
    if (text->length() < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text->charAt(i);
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        if (c != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

} // namespace

TextDecoder::TextDecoder(ExecutionContext* context, String* label, bool fatal, bool ignoreBOM)
    : ScriptWrappable()
    , m_context(context)
    , m_label(label)
    , m_converter(openConverter(context, label))
    , m_fatal(fatal)
    , m_ignoreBOM(ignoreBOM)
{
    GC_register_finalizer_no_order(this, finalize, nullptr, nullptr, nullptr);
    if (m_fatal) {
        // Stop at malformed bytes instead of substituting, so that only
        // they, not a U+FFFD in the input, make a fatal decoder throw.
        UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
        call<ICU::ucnv_setToUCallBack>(m_converter,
            RuntimeICUBinder::function<ICU::UCNV_TO_U_CALLBACK_STOP>(), nullptr, nullptr, nullptr, &status);
    }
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

size_t TextDecoder::byteOrderMarkLength(const uint8_t* bytes, size_t length) const
{
    // With ignoreBOM false the converter sees the mark and treats it as its
    // own rules say (the byte-order-sensing UTF-16 converter consumes it).
    if (!m_ignoreBOM || length < 2)
        return 0;
    bool utf16Mark = (bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF);
    if (utf16Mark && startsWithoutCase(m_label, "utf-16"))
        return 2;
    if (length < 3)
        return 0;
    if (!utf16Mark && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF && m_label->equalsWithoutCase("utf-8"))
        return 3;
    if (length >= 4 && startsWithoutCase(m_label, "utf-32")
        && ((bytes[0] == 0xFF && bytes[1] == 0xFE && !bytes[2] && !bytes[3])
            || (!bytes[0] && !bytes[1] && bytes[2] == 0xFE && bytes[3] == 0xFF)))
        return 4;
    return 0;
}

String* TextDecoder::decode(const uint8_t* bytes, size_t length, bool stream)
{
    if (!bytes)
        length = 0;
    size_t skip = byteOrderMarkLength(bytes, length);
    const char* source = reinterpret_cast<const char*>(bytes) + skip;
    const char* sourceLimit = reinterpret_cast<const char*>(bytes) + length;
    std::u16string text;
    UChar buffer[conversionBufferUnits];
    UErrorCode status;
    do {
        status = RuntimeICUBinder::U_ZERO_ERROR;
        UChar* target = buffer;
        call<ICU::ucnv_toUnicode>(m_converter, &target, buffer + conversionBufferUnits, &source, sourceLimit, nullptr,
            static_cast<RuntimeICUBinder::UBool>(!stream), &status);
        text.append(reinterpret_cast<const char16_t*>(buffer), target - buffer);
    } while (status == RuntimeICUBinder::U_BUFFER_OVERFLOW_ERROR);
    if (status == invalidCharFound || status == truncatedCharFound || status == illegalCharFound) {
        call<ICU::ucnv_reset>(m_converter);
        throw new DOMException(m_context, DOMException::ScriptTypeErrorAlternate, "failed to decode buffer");
    }
    return String::fromUTF16(text);
}

TextEncoder::TextEncoder(ExecutionContext* context, String* label)
    : ScriptWrappable()
    , m_context(context)
    , m_label(label)
    , m_converter(openConverter(context, label))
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
        bytes.append(buffer, target - buffer);
    } while (status == RuntimeICUBinder::U_BUFFER_OVERFLOW_ERROR);
    return bytes;
}

} // namespace Quendril
