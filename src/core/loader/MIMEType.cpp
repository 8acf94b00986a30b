/*
 * Splits a MIME type text into type, subtype and parameters, and joins the first two again as the
 * essence. The text is lowercased and trimmed before it is cut, so callers can compare the parts
 * with lower-case words. A rejected text gives a default-constructed MIMEType.
 */
#include "core/loader/MIMEType.h"

namespace Quendril {

namespace {

bool allASCII(String* text, size_t start, size_t end)
{
    for (size_t i = start; i < end; ++i) {
        if (text->charAt(i) > 0x7F)
            return false;
    }
    return true;
}

} // namespace

MIMEType MIMEType::parse(String* text)
{
    MIMEType failed;
    if (!text || !text->length())
        return failed;
    String* lowered = text->toLowerCase()->trim();
    size_t length = lowered->length();
    size_t slash = lowered->find('/', 0);
    // Both sides of the slash need text: "/html" and "text/" are rejected.
    if (slash == String::notFound || slash == 0 || slash + 1 == length)
        return failed;
    if (!allASCII(lowered, 0, slash))
        return failed;

    // In "text/html ;charset=utf-8" the slash is at 4 and the semicolon at 10. The subtype runs
    // from 5 up to the space at 9, and the parameters start at 11.
    size_t restStart = slash + 1;
    size_t semicolon = lowered->find(';', restStart);
    size_t candidateEnd = semicolon == String::notFound ? length : semicolon;
    size_t subtypeEnd = candidateEnd;
    for (size_t i = restStart; i < candidateEnd; ++i) {
        char32_t c = lowered->charAt(i);
        if (c > 0x7F)
            return failed;
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
            subtypeEnd = i;
            break;
        }
    }
    size_t parametersStart = semicolon == String::notFound ? length : semicolon + 1;
    if (!allASCII(lowered, parametersStart, length))
        return failed;

    MIMEType result;
    result.type = lowered->substring(0, slash);
    result.subtype = lowered->substring(restStart, subtypeEnd - restStart);
    result.parameters = lowered->substring(parametersStart, length - parametersStart);
    return result;
}

String* MIMEType::essence() const
{
    if (!isValid())
        return String::emptyString;
    return type->concat('/')->concat(subtype);
}

} // namespace Quendril
