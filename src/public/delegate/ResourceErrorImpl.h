// The engine's resource error: immutable after construction.
#pragma once

#include "public/delegate/ResourceError.h"

namespace VexaDelegate {

// The error codes the engine reports, 1 to 15.
enum ResourceErrorCode : int {
    UnknownError = 1,
    HostLookupError = 2,
    UnsupportedAuthSchemeError = 3,
    AuthenticationError = 4,
    ProxyAuthenticationError = 5,
    ConnectError = 6,
    IOError = 7,
    TimeoutError = 8,
    RedirectLoopError = 9,
    UnsupportedSchemeError = 10,
    FailedSSLHandshakeError = 11,
    BadURLError = 12,
    FileError = 13,
    FileNotFoundError = 14,
    TooManyRequestError = 15,
};

class ResourceErrorImpl final : public ResourceError {
public:
    ResourceErrorImpl(int errorCode, const std::string& description, const std::string& url)
        : m_errorCode(errorCode)
        , m_description(description)
        , m_url(url)
    {
    }

    int GetErrorCode() override { return m_errorCode; }
    std::string GetDescription() override { return m_description; }
    std::string GetUrl() override { return m_url; }

private:
    int m_errorCode;
    std::string m_description;
    std::string m_url;
};

// The name of an error code 1 to 15; any other code is a fatal error.
std::string convertErrorDescriton(int code);

} // namespace VexaDelegate
