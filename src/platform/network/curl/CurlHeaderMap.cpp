/*
 * Collects request headers in a map from name to value and turns them into the line lists curl
 * takes. Repeated values are joined with commas on the way in and can be split again on reading.
 * addEngineHeaders has to run before a list is built, or its headers are missing from that list.
 * For a CORS preflight the map is divided: engine headers are sent as they are, while the others
 * are at most announced by name. Both list builders pass through the same check, which drops
 * entries that can't form one header line.
 */
#include "platform/network/curl/CurlHeaderMap.h"

#include "platform/logging/Logging.h"
#include "platform/text/StringUtilities.h"

#include <algorithm>

namespace Quendril {

namespace {

struct CanonicalName {
    const char* lower;
    const char* canonical;
};

// Keys must be in lower case, since canonicalHeaderName lowers the name before comparing.
// Spellings such as "ETag", "TE" and "Last-Event-ID" are why a table is used: capitalizing the
// first letter of each word would not give them.
const CanonicalName kCanonicalNames[] = {
    { "te", "TE" },
    { "via", "Via" },
    { "age", "Age" },
    { "date", "Date" },
    { "etag", "ETag" },
    { "from", "From" },
    { "host", "Host" },
    { "range", "Range" },
    { "origin", "Origin" },
    { "pragma", "Pragma" },
    { "accept", "Accept" },
    { "cookie", "Cookie" },
    { "expect", "Expect" },
    { "warning", "Warning" },
    { "upgrade", "Upgrade" },
    { "trailer", "Trailer" },
    { "referer", "Referer" },
    { "cookie2", "Cookie2" },
    { "expires", "Expires" },
    { "location", "Location" },
    { "if-range", "If-Range" },
    { "if-match", "If-Match" },
    { "user-agent", "User-Agent" },
    { "set-cookie", "Set-Cookie" },
    { "keep-alive", "Keep-Alive" },
    { "set-cookie2", "Set-Cookie2" },
    { "max-forwards", "Max-Forwards" },
    { "content-type", "Content-type" },
    { "if-none-match", "If-None-Match" },
    { "cache-control", "Cache-Control" },
    { "authorization", "Authorization" },
    { "last-modified", "Last-Modified" },
    { "last-event-id", "Last-Event-ID" },
    { "accept-charset", "Accept-Charset" },
    { "content-length", "Content-Length" },
    { "accept-encoding", "Accept-Encoding" },
    { "accept-language", "Accept-Language" },
    { "referrer-policy", "Referrer-Policy" },
    { "x-frame-options", "X-Frame-Options" },
    { "content-language", "Content-Language" },
    { "if-modified-since", "If-Modified-Since" },
    { "transfer-encoding", "Transfer-Encoding" },
    { "if-unmodified-since", "If-Unmodified-Since" },
    { "proxy-authorization", "Proxy-Authorization" },
    { "content-disposition", "Content-Disposition" },
    { "upgrade-insecure-requests", "Upgrade-Insecure-Requests" },
    { "content-transfer-encoding", "Content-Transfer-Encoding" },
    { "access-control-request-headers", "Access-Control-Request-Headers" },
    { "access-control-request-method", "Access-Control-Request-Method" },
    { "access-control-allow-origin", "Access-Control-Allow-Origin" },
    { "access-control-allow-credentials", "Access-Control-Allow-Credentials" },
    { "access-control-allow-methods", "Access-Control-Allow-Methods" },
    { "access-control-allow-headers", "Access-Control-Allow-Headers" },
    { "access-control-expose-headers", "Access-Control-Expose-Headers" },
};

} // namespace

// A name already present keeps its one entry and the new value is appended: "a" and then "b" gives
// "a, b".
void addHeader(CurlHeaderMap& map, const std::string& name, const std::string& value)
{
    auto found = map.find(name);
    if (found != map.end()) {
        found->second += ", ";
        found->second += value;
        return;
    }
    map.emplace(name, value);
}

// An absent name gives an empty vector, but a present name with an empty value gives one empty
// string. Splitting happens at every comma, so "a, b" gives "a" and "b", and a date such as "Wed,
// 21 Oct 2015" would come back in two pieces.
std::vector<std::string> getHeaderValues(const CurlHeaderMap& map, const std::string& name)
{
    std::vector<std::string> values;
    auto found = map.find(name);
    if (found == map.end())
        return values;
    const std::string& text = found->second;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        values.push_back(trimmedStdString(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        // Tested after the push so that the piece behind the last comma is kept: "a," gives "a"
        // and an empty string.
        if (comma == std::string::npos)
            return values;
        start = comma + 1;
    }
}

// Compares the exact spelling, the one addEngineHeaders uses for these same names.
bool isEngineHeader(const std::string& name)
{
    return name == "Accept-Language" || name == "User-Agent" || name == "Host" || name == "Origin"
        || name == "Referer" || name == "Connection";
}

bool isHTTPToken(const std::string& text)
{
    // Without this test the loop would accept an empty name, as it has no character to reject.
    if (text.empty())
        return false;
    for (unsigned char c : text) {
        if (!isHTTPTokenCharacter(c))
            return false;
    }
    return true;
}

// The explicit length of 3 keeps the NUL in the search set; built from the literal alone, the
// string would stop before it.
bool isSendableHeader(const std::string& name, const std::string& value)
{
    if (!isHTTPToken(name))
        return false;
    // A line break would end the header line early and start another one of
    // the sender's choosing; curl's list is NUL-terminated text.
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// Returns the head of the list, which callers must store back, because the first append to a null
// list creates it.
struct curl_slist* appendHeaderLine(struct curl_slist* list, const std::string& name, const std::string& value)
{
    if (!isSendableHeader(name, value)) {
        QUENDRIL_LOG_WARN("Dropped a request header whose name is not a token or which holds a line break or NUL (%zu-byte name)",
            name.size());
        return list;
    }
    std::string line = name + ": " + value;
    // curl_slist_append copies the text, so the local string may go away afterwards.
    struct curl_slist* appended = curl_slist_append(list, line.c_str());
    // On failure curl returns null and leaves the old list as it was; handing that back keeps the
    // earlier headers and the pointer needed to free them.
    return appended ? appended : list;
}

// The caller owns the result and releases it with curl_slist_free_all. It is null when the map is
// empty or no entry could be sent.
struct curl_slist* toCurlList(const CurlHeaderMap& map)
{
    struct curl_slist* list = nullptr;
    for (const auto& entry : map)
        list = appendHeaderLine(list, entry.first, entry.second);
    return list;
}

struct curl_slist* toPreflightCurlList(const CurlHeaderMap& map)
{
    struct curl_slist* list = nullptr;
    for (const auto& entry : map) {
        if (isEngineHeader(entry.first))
            list = appendHeaderLine(list, entry.first, entry.second);
    }
    return list;
}

// With "X-B", "X-A" and "User-Agent" in the map and "x-a" and "x-b" as unsafe names, the line ends
// in "x-a,x-b". unsafeNames must be in lower case to match. When nothing qualifies, the bare
// prefix is returned.
std::string accessControlRequestHeadersLine(const CurlHeaderMap& map, const std::vector<std::string>& unsafeNames)
{
    std::vector<std::string> names;
    for (const auto& entry : map) {
        // Headers that the actual request will not send are not announced.
        if (isEngineHeader(entry.first) || !isSendableHeader(entry.first, entry.second))
            continue;
        std::string lower = toLowerCaseStdString(entry.first);
        if (std::find(unsafeNames.begin(), unsafeNames.end(), lower) != unsafeNames.end())
            names.push_back(lower);
    }
    // CORS expects the announced names sorted, and sorting also makes the line independent of the
    // map's own order.
    std::sort(names.begin(), names.end());
    std::string line = "Access-Control-Request-Headers: ";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i)
            line += ',';
        line += names[i];
    }
    return line;
}

// A name that is not in the table comes back exactly as it was given, not lowered.
std::string canonicalHeaderName(const std::string& name)
{
    std::string lower = toLowerCaseStdString(name);
    for (const CanonicalName& entry : kCanonicalNames) {
        if (lower == entry.lower)
            return entry.canonical;
    }
    return name;
}

// Walks the whole map because the stored names may have any spelling; lowerName must already be in
// lower case.
bool hasHeaderIgnoringCase(const CurlHeaderMap& map, const std::string& lowerName)
{
    for (const auto& entry : map) {
        if (toLowerCaseStdString(entry.first) == lowerName)
            return true;
    }
    return false;
}

// Meant to run once per map: addHeader joins values, so a second run would turn Host into "h, h".
void addEngineHeaders(CurlHeaderMap& map, const EngineHeaderValues& values)
{
    if (!hasHeaderIgnoringCase(map, "accept-language")) {
        std::string language = values.locale;
        // Locales are written with "_" but language tags with "-": "de_DE" gives "de-DE , en-US ,
        // en".
        std::replace(language.begin(), language.end(), '_', '-');
        map.emplace("Accept-Language", language + " , en-US , en");
    }
    addHeader(map, "User-Agent", values.userAgent);
    addHeader(map, "Host", values.host);
    // One Origin, whoever set it first: a second value would make the
    // header "o, o", which no server accepts as an origin.
    if (values.sendOrigin && !hasHeaderIgnoringCase(map, "origin"))
        map.emplace("Origin", values.origin);
    // A Referer already in the map wins, and an empty referrer adds no header at all.
    if (map.find("Referer") == map.end() && !values.referrer.empty())
        addHeader(map, "Referer", values.referrer);
    addHeader(map, "Connection", "keep-alive");
}

} // namespace Quendril
