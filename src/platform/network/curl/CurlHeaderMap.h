// Header maps as the curl layer keeps them (byte strings, exact-case names),
// the conversions to curl header lists, and the canonical spelling of
// response header names that the rest of the engine looks names up under.
#pragma once

#include <curl/curl.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace Quendril {

using CurlHeaderMap = std::unordered_map<std::string, std::string>;

// Joining insert: a name already present gets ", " and the value appended.
void addHeader(CurlHeaderMap& map, const std::string& name, const std::string& value);
// The value split at every "," with each piece trimmed; empty when absent.
std::vector<std::string> getHeaderValues(const CurlHeaderMap& map, const std::string& name);
// True when an entry's name, lower-cased, equals lowerName.
bool hasHeaderIgnoringCase(const CurlHeaderMap& map, const std::string& lowerName);
// True for the headers the engine itself adds to every request.
bool isEngineHeader(const std::string& name);
// True when the name is an HTTP token and the value holds no CR, LF or NUL,
// so that the pair makes exactly one header line.
// A method or header name: visible ASCII without separators, not empty.
bool isHTTPToken(const std::string& text);
bool isSendableHeader(const std::string& name, const std::string& value);
// Appends "Name: value" to the list; a pair that is not sendable is dropped
// with a warning instead.
struct curl_slist* appendHeaderLine(struct curl_slist* list, const std::string& name, const std::string& value);
// "Name: value" lines for every sendable entry, or for the engine headers only.
struct curl_slist* toCurlList(const CurlHeaderMap& map);
struct curl_slist* toPreflightCurlList(const CurlHeaderMap& map);
// "Access-Control-Request-Headers: a,b" with the lower-cased, sorted names of
// the headers that are not engine headers and that the caller found
// CORS-unsafe (lower-cased names): a safelisted header, such as a text/plain
// Content-Type, needs no permission and is not announced.
std::string accessControlRequestHeadersLine(const CurlHeaderMap& map, const std::vector<std::string>& unsafeNames);

// The engine's spelling of well-known header names ("content-type" becomes
// "Content-type"); any other name comes back unchanged.
std::string canonicalHeaderName(const std::string& name);

// What the engine adds to every HTTP request, in this order: Accept-Language
// (unless the page set one in any letter case), User-Agent, Host, Origin
// (cross-origin requests only), Referer (unless the page set "Referer") and
// "Connection: keep-alive". An Origin already present (a form submission
// sets one) is kept and not repeated.
struct EngineHeaderValues {
    std::string locale; // e.g. "ko_KR"
    std::string userAgent;
    std::string host; // host name, plus ":" and the port when the URL has one
    bool sendOrigin = false;
    std::string origin;
    std::string referrer; // empty: no Referer
};
void addEngineHeaders(CurlHeaderMap& map, const EngineHeaderValues& values);

} // namespace Quendril
