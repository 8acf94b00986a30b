// One HTTP or HTTPS request through curl's easy interface, run on whichever
// thread the network job chose: options, header lists, the request itself
// (directly or through the host's HTTP/2 thread) and the CORS preflight. All
// memory here is the process heap's; transfer threads never touch the
// collector.
#pragma once

#include "platform/network/curl/CurlHeaderMap.h"
#include "platform/network/curl/CurlMultiThread.h"

#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Quendril {

struct CurlRequest {
    std::string url;
    // Host name plus ":" and the port when the URL has one; the key of the
    // handle pool and of the HTTP/2 threads.
    std::string host;
    std::string method;
    CurlHeaderMap headers;
    std::vector<std::string> unsafeHeaderNames;
    std::string body;
    bool includeCredentials = false;
    // "name:port:address" entries that bypass name resolution (curl's
    // resolve list), e.g. to reach a loopback server under another name.
    std::vector<std::string> resolve;
};

struct CurlResponse {
    int64_t status = 0;
    // The Location of the last 3xx response.
    std::string lastLocation;
    // Under canonical names; repeated names joined with ", ".
    CurlHeaderMap headers;
    // Every header of the latest block, whatever its status: the CORS
    // check reads the final response's headers even when they are not kept.
    CurlHeaderMap blockHeaders;
};

// What one followed redirect changed in the request record before the next
// hop: the network job re-decides its own headers and credentials from it.
struct CurlRedirectHop {
    int64_t status = 0;
    std::string previousURL;
    // A 303 (any method but GET and HEAD) or a 301 or 302 after POST: the
    // next hop is a GET without a body.
    bool becameGet = false;
    // The next URL is of another origin than the previous one: Authorization
    // and the URL's user information were dropped.
    bool originChanged = false;
};

class CurlTransfer {
public:
    using ProgressFunction = int (*)(void* data, curl_off_t downloadTotal, curl_off_t downloadNow,
        curl_off_t uploadTotal, curl_off_t uploadNow);
    using DataFunction = size_t (*)(char* buffer, size_t size, size_t count, void* data);
    // Runs on the transfer thread before every followed redirect, after the
    // request record has been moved to the next URL; false stops there (the
    // redirect response is then the transfer's last).
    using RedirectFunction = bool (*)(void* data, CurlRequest& request, const CurlRedirectHop& hop);

    // Default time-out when none is set: ten minutes.
    static constexpr uint64_t kDefaultTimeoutMilliseconds = 600000;
    static constexpr long kMaxRedirects = 128;

    CurlTransfer();
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // A fresh response record, an easy handle from the pool and the options
    // every request and preflight share.
    void prepare();
    // The request itself, following up to kMaxRedirects redirects hop by hop
    // (each hop a transfer of its own, so that every hop's credentials and
    // headers are decided for its own URL); returns curl's result code.
    int32_t perform();
    // The OPTIONS request that asks the server whether the real one may go.
    int32_t performPreflight();
    // Gives the handle back to the pool after a success, cleans it up after
    // a failure.
    void release();

    void refreshStatus();
    const char* effectiveURL() const;
    void parseRedirectHeaderLine(const std::string& line);

    // What the header callback does with one raw header line: lines of a
    // 1xx block are Dropped; other lines are Kept in the block's table (a
    // 3xx block also records its Location); the empty line that ends a 3xx
    // block with a Location is Redirect, and the one that ends any other
    // block is EndOfHeaders, the block's headers becoming the response's.
    enum class HeaderLineResult { Kept, EndOfHeaders, Redirect, Dropped };
    HeaderLineResult handleHeaderLine(const char* data, size_t length);

    // The host error code of a failed transfer's curl result: 28 (timed out)
    // is 8, 1 (unsupported protocol) 10, 6 (host not resolved) 2, 7 (cannot
    // connect) 6, every other non-zero result 1; 0 stays 0.
    static uint32_t errorCodeForResult(int32_t result);

    // "scheme://host[:port]" of an http or https URL, lower-cased, without a
    // default port; "null" for anything else.
    static std::string originOfURL(const std::string& url);
    // The host text of a URL: host name, plus ":" and the port when the URL
    // names one; empty when the URL does not parse.
    static std::string hostOfURL(const std::string& url);
    // The URL without its user name and password.
    static std::string withoutUserInfo(const std::string& url);
    // Moves the request record to the redirect target: the method and body
    // rules of 301, 302 and 303, and what an origin change drops.
    static CurlRedirectHop redirectRequest(CurlRequest&, int64_t status, const std::string& nextURL);

    CurlRequest* request = nullptr;
    CurlResponse* response = nullptr;
    uint64_t timeoutMilliseconds = 0;
    CURL* easyHandle = nullptr;
    int32_t result = 0;
    Http2Wait* http2Wait = nullptr;
    std::string proxyURL;
    ProgressFunction progressFunction = nullptr;
    void* progressData = nullptr;
    DataFunction headerFunction = nullptr;
    void* headerData = nullptr;
    DataFunction writeFunction = nullptr;
    void* writeData = nullptr;
    DataFunction readFunction = nullptr;
    void* readData = nullptr;
    RedirectFunction redirectFunction = nullptr;
    void* redirectData = nullptr;
    // Redirects followed by the last perform.
    int32_t redirectCount = 0;
    bool preflightInProgress = false;
    bool preflightDone = false;
    bool useHttp2 = false;
    bool ignoreSSLVerify = false;

private:
    int32_t runPerform();
    int32_t performOneHop(struct curl_slist*& list);
    // prepare, keeping the response record when asked (the hops of one
    // redirect chain share it).
    void prepareHandle(bool freshResponse);
    // Header and write callbacks of curl: they watch for a redirect
    // response (whose body is nobody's) and pass the rest on.
    static size_t headerTrampoline(char* buffer, size_t size, size_t count, void* data);
    static size_t writeTrampoline(char* buffer, size_t size, size_t count, void* data);
    std::string m_firstHost;
    std::string m_blockLocation;
    bool m_redirectBlock = false;
    // The names of the cookies the current hop's responses set.
    std::vector<std::string> m_setCookieNames;
    // After a hop with credentials: stores again, on the hop's default
    // path, the cookies it set whose Path was not a path (curl would send
    // them to every path of the site).
    void repairCookiePaths();
    void disableSSLVerifyIfAsked();
    static size_t readRequestBody(char* buffer, size_t size, size_t count, void* data);
    // Moves the read position of the request body (any origin, within the
    // body); curl rewinds to 0 before resending the body after a redirect.
    static int seekRequestBody(void* data, curl_off_t offset, int origin);
    void freeResolveList();
    size_t m_uploadOffset = 0;
    struct curl_slist* m_resolveList = nullptr;
};

} // namespace Quendril
