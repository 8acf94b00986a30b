/*
 * Answers the yes-or-no questions fetch asks about methods and headers, and builds the list of
 * header names a preflight must announce. The functions keep no state and depend only on their
 * arguments. Names are compared without regard to ASCII letter case, through the small helpers at
 * the top. The request header check rests on the unsafe-byte test, and the preflight list is built
 * from that check entry by entry.
 */
#include "core/fetch/FetchUtils.h"

#include "core/loader/MIMEType.h"
#include "platform/logging/Assertions.h"
#include "platform/text/StringUtilities.h"

#include <algorithm>

namespace Quendril {

namespace {

// Changes only A to Z and leaves other bytes alone, so the bytes of UTF-8 sequences survive and
// the result does not depend on the locale. The argument is a copy; the caller's string is
// untouched.
std::string toLowerASCII(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool equalsIgnoringCase(const std::string& a, const char* b)
{
    return toLowerASCII(a) == toLowerASCII(b);
}

bool oneOfIgnoringCase(String* text, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (text->equalsWithoutCase(word))
            return true;
    }
    return false;
}

// An empty value has no unsafe byte and gives false.
bool hasCORSUnsafeByte(const std::string& value)
{
    for (char c : value) {
        if (FetchUtils::isCORSUnsafeRequestHeaderByte(static_cast<unsigned char>(c)))
            return true;
    }
    return false;
}

} // namespace

// Requires a non-null method. For example, "post" becomes "POST", while "patch" is not in the list
// and stays "patch".
String* FetchUtils::normalizeMethod(String* method)
{
    RELEASE_ASSERT(method);
    if (oneOfIgnoringCase(method, { "DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT" }))
        return method->toUpperCaseASCII();
    return method;
}

bool FetchUtils::isForbiddenMethod(String* method)
{
    return method && oneOfIgnoringCase(method, { "CONNECT", "TRACE", "TRACK" });
}

bool FetchUtils::isCORSSafelistedMethod(String* method)
{
    return method && oneOfIgnoringCase(method, { "GET", "HEAD", "POST" });
}

// Null and empty text are not tokens; otherwise one character outside the token set is enough to
// refuse the whole text.
bool FetchUtils::isHTTPToken(String* text)
{
    if (!text || !text->length())
        return false;
    for (size_t i = 0; i < text->length(); ++i) {
        if (!isHTTPTokenCharacter(text->charAt(i)))
            return false;
    }
    return true;
}

bool FetchUtils::isCORSUnsafeRequestHeaderByte(unsigned char byte)
{
    // Control bytes are unsafe except tab (0x09). Bytes of 0x80 and above match no case below and
    // so pass.
    if (byte < 0x20)
        return byte != 0x09;
    switch (byte) {
    case 0x7F: case '"': case '(': case ')': case ':': case '<': case '>': case '?': case '@': case '[': case '\\':
    case ']': case '{': case '}':
        return true;
    default:
        return false;
    }
}

bool FetchUtils::isCORSSafelistedRequestHeader(const std::string& name, const std::string& value)
{
    std::string lower = toLowerASCII(name);
    if (lower == "accept")
        return !hasCORSUnsafeByte(value);
    if (lower == "accept-language" || lower == "content-language") {
        // A stricter rule than for accept: only the listed characters pass, so a slash, which
        // accept allows, is refused here.
        for (char c : value) {
            bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '
                || c == '*' || c == ',' || c == '-' || c == '.' || c == ';' || c == '=' || c == '_';
            if (!allowed)
                return false;
        }
        return true;
    }
    if (lower == "content-type") {
        // Runs on the whole value, parameters included. So text/plain;charset=utf-8 passes, but
        // the same value with the charset in double quotes is refused before it is parsed.
        if (hasCORSUnsafeByte(value))
            return false;
        MIMEType type = MIMEType::parse(String::fromUTF8(value));
        if (!type.isValid())
            return false;
        // The comparison uses the type without its parameters, so a charset or boundary does not
        // matter here.
        String* essence = type.essence();
        return essence->equalsWithoutCase("application/x-www-form-urlencoded")
            || essence->equalsWithoutCase("multipart/form-data") || essence->equalsWithoutCase("text/plain");
    }
    return lower == "dpr" || lower == "downlink" || lower == "save-data" || lower == "viewport-width" || lower == "width"
        || lower == "device-memory";
}

std::vector<std::string> FetchUtils::corsUnsafeRequestHeaderNames(const HeaderMap& headers)
{
    std::vector<std::string> unsafe;
    std::vector<std::string> safe;
    size_t safeValueBytes = 0;
    for (const auto& entry : headers) {
        if (isCORSSafelistedRequestHeader(entry.first, entry.second)) {
            safe.push_back(toLowerASCII(entry.first));
            // Counts the value's bytes only, not the name's.
            safeValueBytes += entry.second.size();
        } else {
            unsafe.push_back(toLowerASCII(entry.first));
        }
    }
    // The limit is on the sum: safelisted values of 600 and 500 bytes make 1100, so both names are
    // added, although each would pass alone. Exactly 1024 is still within it.
    if (safeValueBytes > 1024)
        unsafe.insert(unsafe.end(), safe.begin(), safe.end());
    // Sorting makes the result independent of the order in which the two groups were gathered.
    std::sort(unsafe.begin(), unsafe.end());
    return unsafe;
}

bool FetchUtils::isCORSExposedResponseHeader(const std::string& name, const std::vector<std::string>* exposedNames)
{
    for (const char* always : { "Cache-Control", "Content-Language", "Content-Length", "Content-type", "Expires",
             "Last-Modified", "Pragma" }) {
        if (equalsIgnoringCase(name, always))
            return true;
    }
    // Tested before the response's own list, so a server that names Set-Cookie there still does
    // not expose it.
    if (equalsIgnoringCase(name, "Set-Cookie") || equalsIgnoringCase(name, "Set-Cookie2") || !exposedNames)
        return false;
    std::string lower = toLowerASCII(name);
    for (const std::string& exposed : *exposedNames) {
        if (toLowerASCII(exposed) == lower)
            return true;
    }
    return false;
}

bool FetchUtils::isForbiddenHeaderName(String* name)
{
    if (!name)
        return false;
    // The numbers are the prefix lengths. Any name that starts this way is forbidden without being
    // listed below, for example sec-fetch-mode.
    if (name->startsWith("proxy-", 6, false) || name->startsWith("sec-", 4, false))
        return true;
    return oneOfIgnoringCase(name, { "Accept-Charset", "Accept-Encoding", "Access-Control-Request-Headers",
        "Access-Control-Request-Method", "Connection", "Content-Length", "Cookie", "Cookie2", "Date", "DNT", "Expect",
        "Host", "Keep-Alive", "Origin", "Referer", "TE", "Trailer", "Transfer-Encoding", "Upgrade", "User-Agent", "Via" });
}

} // namespace Quendril
