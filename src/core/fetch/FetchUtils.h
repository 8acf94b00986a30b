// The header and method rules of fetch: method normalisation, forbidden
// methods and header names, the CORS-safelisted methods and request headers,
// the names a preflight must announce and the response headers a CORS
// response exposes.
#pragma once

#include "core/fetch/HeaderTable.h"
#include "platform/text/String.h"

#include <string>
#include <vector>

namespace Quendril {

class FetchUtils {
public:
    // DELETE, GET, HEAD, OPTIONS, POST and PUT in any letter case come back
    // upper-cased; any other method unchanged.
    static String* normalizeMethod(String* method);
    static bool isForbiddenMethod(String* method);
    static bool isCORSSafelistedMethod(String* method);
    static bool isHTTPToken(String* text);

    // Header names and values here are the byte strings of the header table.
    static bool isCORSUnsafeRequestHeaderByte(unsigned char byte);
    static bool isCORSSafelistedRequestHeader(const std::string& name, const std::string& value);
    // Lower-cased names of the entries that are not safelisted (all of them
    // when the safelisted values add up to more than 1024 bytes), sorted.
    static std::vector<std::string> corsUnsafeRequestHeaderNames(const HeaderMap& headers);
    // exposedNames null means the response listed none.
    static bool isCORSExposedResponseHeader(const std::string& name, const std::vector<std::string>* exposedNames);
    static bool isForbiddenHeaderName(String* name);
};

} // namespace Quendril
