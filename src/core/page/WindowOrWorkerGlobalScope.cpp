/*
 * Converts between strings and base64 text and clones script values. Both base64 functions treat
 * one character as one byte, so btoa refuses characters above 0xFF and atob returns characters in
 * that range only. Bad input is reported by throwing a DOMException, and a null string counts as
 * empty.
 */
#include "core/page/WindowOrWorkerGlobalScope.h"

#include "core/dom/DOMException.h"
#include "core/page/Serializer.h"
#include "core/util/Base64.h"
#include "platform/memory/GCVector.h"
#include "platform/text/String.h"

#include <string>

namespace Quendril {

String* WindowOrWorkerGlobalScope::btoa(ExecutionContext* context, String* data)
{
    size_t length = data ? data->length() : 0;
    std::string bytes;
    bytes.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t c = data->charAt(i);
        // U+00E9 fits and becomes the byte 0xE9; U+20AC does not fit and ends the call.
        if (c > 0xFF) {
            throw new DOMException(context, DOMException::InvalidCharacterError,
                "The string to be encoded contains characters outside of the Latin1 range.");
        }
        bytes.push_back(static_cast<char>(c));
    }
    return String::fromASCII(encodeBase64(bytes));
}

namespace {

// "=" is not a symbol here, so padding that atob did not strip makes the input invalid.
bool isBase64Symbol(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool isASCIIWhiteSpace(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

} // namespace

String* WindowOrWorkerGlobalScope::atob(ExecutionContext* context, String* data)
{
    size_t length = data ? data->length() : 0;
    std::string symbols;
    symbols.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t c = data->charAt(i);
        if (isASCIIWhiteSpace(c))
            continue;
        // Anything else outside ASCII is refused below.
        symbols.push_back(c < 0x80 ? static_cast<char>(c) : '\x80');
    }
    // Padding is accepted only where it completes a group of four, counted without white space.
    // "YQ==" becomes "YQ", while "YQ=" keeps its "=" and is refused.
    if (symbols.size() % 4 == 0 && !symbols.empty() && symbols.back() == '=') {
        symbols.pop_back();
        if (!symbols.empty() && symbols.back() == '=')
            symbols.pop_back();
    }
    // One symbol left over carries 6 bits, too few for a byte, so that length is an error; two or
    // three left over are fine.
    bool valid = symbols.size() % 4 != 1;
    for (size_t i = 0; valid && i < symbols.size(); ++i)
        valid = isBase64Symbol(static_cast<unsigned char>(symbols[i]));
    if (!valid) {
        throw new DOMException(
            context, DOMException::InvalidCharacterError, "The string to be decoded is not correctly encoded.");
    }
    std::string bytes = decodeBase64Prefix(symbols.data(), symbols.size());
    // Each byte is one character (Latin-1).
    std::u16string characters(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        characters[i] = static_cast<unsigned char>(bytes[i]);
    return String::fromUTF16(characters);
}

Kestrone::ValueRef* WindowOrWorkerGlobalScope::structuredClone(ExecutionContext* context,
    Kestrone::ContextRef* scriptContext, Kestrone::ValueRef* value, Kestrone::ValueRef** transfer, size_t transferCount)
{
    // The list is kept where the collector sees it while the walk runs.
    GCVector<Kestrone::ValueRef*> list;
    for (size_t i = 0; i < transferCount; ++i)
        list.append(transfer[i]);
    auto* result = new SerializeWithTransferResult();
    // An empty list passes null, since it has no first element to point at. Exceptions from this
    // step or the next go straight to the caller.
    Serializer::serializeWithTransfer(
        context, scriptContext, value, list.size() ? &list[0] : nullptr, list.size(), *result);
    Kestrone::ValueRef* copy = nullptr;
    result->deserialize(context, result, &copy, nullptr);
    return copy;
}

} // namespace Quendril
