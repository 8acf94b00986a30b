/*
 * Decides from request and response headers whether a cross-origin response or a preflight answer
 * passes. checkCors tests the allowed origin and then, for requests with credentials, the
 * credentials header; checkCORSPreflight tests the method and then the unsafe header names. Each
 * stops at its first failure, which logs a warning and returns false. No state is kept between
 * calls.
 */
#include "core/loader/CORSChecks.h"

#include "core/loader/RequestData.h"
#include "platform/logging/Logging.h"
#include "platform/text/StringUtilities.h"

#include <algorithm>

namespace Quendril {

namespace {

const std::string* findHeader(const CurlHeaderMap* map, const char* name)
{
    // A null map reads as a missing header. The result points into the map, so it must not outlive
    // it, and null keeps an absent header apart from an empty value.
    if (!map)
        return nullptr;
    auto found = map->find(name);
    return found == map->end() ? nullptr : &found->second;
}

bool equalsIgnoringASCIICase(const std::string& a, const std::string& b)
{
    return toLowerCaseStdString(a) == toLowerCaseStdString(b);
}

bool listHolds(const std::vector<std::string>& list, const std::string& text)
{
    return std::any_of(list.begin(), list.end(), [&text](const std::string& entry) { return equalsIgnoringASCIICase(entry, text); });
}

bool failCors(const CORSCheckInput& input, const char* header)
{
    QUENDRIL_LOG_WARN("Failed to load %s : request doesn't pass CORS check, please check %s header in reponse",
        input.url.c_str(), header);
    return false;
}

bool failPreflight(const CORSCheckInput& input, const char* header)
{
    QUENDRIL_LOG_WARN("Failed to load %s : Request doesn't pass CORS Preflight request, please check %s header in reponse",
        input.url.c_str(), header);
    return false;
}

} // namespace

bool checkCors(const CORSCheckInput& input)
{
    if (input.webSecurityMode == 1)
        return true;
    const std::string* allowOrigin = findHeader(input.responseHeaders, "Access-Control-Allow-Origin");
    if (!allowOrigin)
        return failCors(input, "Access-Control-Allow-Origin");
    bool include = input.credentials == RequestCredentialsInclude;
    // The wildcard is enough only without credentials; with them "*" goes on to the comparison
    // below, where it does not match a real origin.
    if (!include && *allowOrigin == "*")
        return true;
    const std::string* origin = findHeader(input.requestHeaders, "Origin");
    // The whole values are compared, case included, so a response naming two origins in one value
    // fails.
    if (!origin || *origin != *allowOrigin)
        return failCors(input, "Access-Control-Allow-Origin");
    if (!include)
        return true;
    const std::string* allowCredentials = findHeader(input.responseHeaders, "Access-Control-Allow-Credentials");
    // Only the exact lowercase text counts; "True" fails.
    if (allowCredentials && *allowCredentials == "true")
        return true;
    return failCors(input, "Access-Control-Allow-Credentials");
}

bool checkCORSPreflight(const CORSCheckInput& input)
{
    std::vector<std::string> allowedMethods;
    std::vector<std::string> allowedHeaders;
    if (input.responseHeaders) {
        allowedMethods = getHeaderValues(*input.responseHeaders, "Access-Control-Allow-Methods");
        allowedHeaders = getHeaderValues(*input.responseHeaders, "Access-Control-Allow-Headers");
    }
    // When the response lists no methods, a request flagged for preflight has its own method taken
    // as allowed, so a PUT then passes. Header names get no such fallback.
    if (allowedMethods.empty() && input.useCORSPreflight)
        allowedMethods.push_back(input.method);
    bool include = input.credentials == RequestCredentialsInclude;
    bool lenient = input.webSecurityMode != 0;

    // GET, POST and HEAD pass unlisted. A "*" entry stands for any method only without
    // credentials; with them it is just a literal name.
    bool methodAllowed = lenient || listHolds(allowedMethods, input.method)
        || equalsIgnoringASCIICase(input.method, "GET") || equalsIgnoringASCIICase(input.method, "POST")
        || equalsIgnoringASCIICase(input.method, "HEAD")
        || (!include && std::find(allowedMethods.begin(), allowedMethods.end(), "*") != allowedMethods.end());
    if (!methodAllowed)
        return failPreflight(input, "Access-Control-Allow-Methods");

    // all_of is true for an empty list, so a request without unsafe header names passes whatever
    // the response lists. Otherwise each name must be listed, ignoring case: one unlisted name out
    // of three fails the preflight.
    bool headersAllowed = lenient
        || (!include && std::find(allowedHeaders.begin(), allowedHeaders.end(), "*") != allowedHeaders.end())
        || std::all_of(input.unsafeHeaderNames.begin(), input.unsafeHeaderNames.end(),
            [&allowedHeaders](const std::string& name) { return listHolds(allowedHeaders, name); });
    if (!headersAllowed)
        return failPreflight(input, "Access-Control-Allow-Headers");
    return true;
}

} // namespace Quendril
