// The two checks that decide whether a cross-origin response may be used:
// checkCors on the final header block of a response under CORS control and
// checkCORSPreflight on the answer to a preflight. They run on transfer
// threads and read only the byte strings given here; each failure logs one
// warning naming the header that failed.
#pragma once

#include "platform/network/curl/CurlHeaderMap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quendril {

struct CORSCheckInput {
    // For the log line.
    std::string url;
    std::string method;
    // The request headers as sent (with the engine's Origin).
    const CurlHeaderMap* requestHeaders { nullptr };
    // The response's headers under their canonical names.
    const CurlHeaderMap* responseHeaders { nullptr };
    std::vector<std::string> unsafeHeaderNames;
    int32_t credentials { 0 };
    bool useCORSPreflight { false };
    // 0 enabled, 1 disabled (every check passes).
    int webSecurityMode { 0 };
};

bool checkCors(const CORSCheckInput&);
bool checkCORSPreflight(const CORSCheckInput&);

} // namespace Quendril
