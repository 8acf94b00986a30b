/*
 * Builds the error objects handed to hosts and maps error codes to their names. Create stores
 * whatever code and description it is given; only the name lookup checks the range.
 */
#include "public/delegate/ResourceErrorImpl.h"

#include "platform/logging/Assertions.h"

namespace VexaDelegate {

ResourceError::~ResourceError() = default;

ResourceError* ResourceError::Create(
    int errorCode, const std::string& description, const std::string& url)
{
    return new ResourceErrorImpl(errorCode, description, url);
}

std::string convertErrorDescriton(int code)
{
    static const char* const names[] = {
        "UnknownError",
        "HostLookupError",
        "UnsupportedAuthSchemeError",
        "AuthenticationError",
        "ProxyAuthenticationError",
        "ConnectError",
        "IOError",
        "TimeoutError",
        "RedirectLoopError",
        "UnsupportedSchemeError",
        "FailedSSLHandshakeError",
        "BadURLError",
        "FileError",
        "FileNotFoundError",
        "TooManyRequestError",
    };
    // Guards the array index below, since the names cover exactly the codes 1 to 15.
    if (code < 1 || code > 15)
        RELEASE_ASSERT_NOT_REACHED();
    // Codes start at 1 and the array at 0, so code 7 reads names[6], "IOError". The order must
    // match ResourceErrorCode.
    return names[code - 1];
}

} // namespace VexaDelegate

extern "C" VexaDelegate::ResourceError* VexaDelegate_ResourceError_Create(
    int errorCode, const char* description, const char* url)
{
    // Checked first because building a std::string from a null pointer is undefined behaviour.
    RELEASE_ASSERT(description && url);
    return VexaDelegate::ResourceError::Create(errorCode, description, url);
}
