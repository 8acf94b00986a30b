#include "core/fetch/ReasonPhrase.h"

#include <algorithm>

namespace Quendril {

namespace {

struct ReasonPhraseEntry {
    uint16_t status;
    const char* text;
};

// Sorted by status.
const ReasonPhraseEntry kReasonPhrases[] = {
    { 100, "Continue" }, { 101, "Switching Protocols" }, { 102, "Processing" }, { 200, "OK" }, { 201, "OK/Created" },
    { 202, "OK/Accepted" }, { 203, "OK/Non-Authoritative Information" }, { 204, "OK/No Content" },
    { 205, "OK/Reset Content" }, { 206, "OK/Partial Content" }, { 207, "Multi-Status" }, { 208, "Already Reported" },
    { 226, "IM Used" }, { 300, "Multiple Choices" }, { 301, "Moved Permanently" }, { 302, "Found" },
    { 303, "See Other" }, { 304, "Not Modified" }, { 305, "Use Proxy" }, { 307, "Temporary Redirect" },
    { 308, "Permanent Redirect" }, { 400, "Bad Request" }, { 401, "Unauthorized" }, { 402, "Payment Required" },
    { 403, "Forbidden" }, { 404, "Not Found" }, { 405, "Method Not Allowed" }, { 406, "Not Acceptable" },
    { 407, "Proxy Authentication Required" }, { 408, "Request Timeout" }, { 409, "Conflict" }, { 410, "Gone" },
    { 411, "Length Required" }, { 412, "Precondition Failed" }, { 413, "Payload Too Large" },
    { 414, "URI Too Long" }, { 415, "Unsupported Media Type" }, { 416, "Range Not Satisfiable" },
    { 417, "Expectation Failed" }, { 421, "Misdirected Request" }, { 422, "Unprocessable Entity" },
    { 423, "Locked" }, { 424, "Failed Dependency" }, { 426, "Upgrade Required" },
    { 428, "Precondition Required" }, { 429, "Too Many Requests" }, { 431, "Request Header Fields Too Large" },
    { 451, "Unavailable For Legal Reasons" }, { 500, "Internal Server Error" }, { 501, "Not Implemented" },
    { 502, "Bad Gateway" }, { 503, "Service Unavailable" }, { 504, "Gateway Timeout" },
    { 505, "HTTP Version Not Supported" }, { 506, "Variant Also Negotiates" }, { 507, "Insufficient Storage" },
    { 508, "Loop Detected" }, { 510, "Not Extended" }, { 511, "Network Authentication Required" },
};

} // namespace

const char* reasonPhrase(uint32_t status)
{
    const ReasonPhraseEntry* end = kReasonPhrases + sizeof(kReasonPhrases) / sizeof(kReasonPhrases[0]);
    const ReasonPhraseEntry* found = std::lower_bound(kReasonPhrases, end, status,
        [](const ReasonPhraseEntry& entry, uint32_t value) { return entry.status < value; });
    if (found != end && found->status == status)
        return found->text;
    return status >= 200 && status <= 299 ? "OK" : "";
}

} // namespace Quendril
