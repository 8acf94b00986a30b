/*
 * Runs one HTTP request as a chain of single curl transfers, and a CORS preflight as one transfer
 * that follows nothing. perform() sets up a handle, runs a hop, gives the handle up and lets
 * redirectRequest() rewrite the request record, then starts again until there is no further
 * redirect to follow. While a hop runs, the header and write trampolines share m_redirectBlock:
 * the header side sets it at the blank line that ends a block, and the write side then withholds
 * the body. The order of steps matters, because release() reads both the result and the host under
 * which the handle was taken.
 */
#include "platform/network/curl/CurlTransfer.h"

#include "platform/network/curl/CookieJar.h"
#include "platform/network/curl/NetworkSharedResourceManager.h"

#include "platform/logging/Logging.h"
#include "platform/text/StringUtilities.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Quendril {

namespace {

// Redirects may lead only to http and https: never to ftp, file or any other
// protocol curl knows.
constexpr const char* kAllowedProtocols = "http,https";

int noProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero return would make curl abort the transfer.
    return 0;
}

// Splits at the first colon only, so "Location: /a:b" gives "Location" and "/a:b". A status line
// such as "HTTP/1.1 200 OK" and the blank line hold no colon and give false, with name and value
// left untouched.
bool splitHeaderLine(const std::string& line, std::string& name, std::string& value)
{
    size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    name = trimmedStdString(line.substr(0, colon));
    value = trimmedStdString(line.substr(colon + 1));
    return true;
}

// The parts of a URL as curl parses it; every part is freed with the record.
struct ParsedCurlURL {
    explicit ParsedCurlURL(const std::string& url)
        : handle(curl_url())
    {
        // With no flags curl demands a scheme, so a bare "host/path" does not parse, and part()
        // then returns false for every part.
        valid = handle && curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    }
    ~ParsedCurlURL()
    {
        if (handle)
            curl_url_cleanup(handle);
    }
    // A copy would clean up the same curl handle twice.
    ParsedCurlURL(const ParsedCurlURL&) = delete;
    ParsedCurlURL& operator=(const ParsedCurlURL&) = delete;
    // False means that the URL did not parse or does not have this part; out keeps its old value
    // then. The text curl hands out is copied and freed here, so callers own nothing.
    bool part(CURLUPart which, std::string& out) const
    {
        char* text = nullptr;
        if (!valid || curl_url_get(handle, which, &text, 0) != CURLUE_OK || !text)
            return false;
        out = text;
        curl_free(text);
        return true;
    }
    // Declared before valid and set in the constructor's initializer list, so it exists when the
    // constructor body parses the URL into it.
    CURLU* handle;
    bool valid = false;
};

} // namespace

CurlTransfer::CurlTransfer()
{
    const char* ignore = std::getenv("IGNORE_SSL_VERIFY");
    ignoreSSLVerify = ignore && *ignore;
}

CurlTransfer::~CurlTransfer()
{
    // The handle goes before the resolve list, because curl keeps a pointer to that list and not a
    // copy. The response record is owned and deleted here; request, http2Wait and the callback
    // data belong to the caller.
    if (easyHandle)
        curl_easy_cleanup(easyHandle);
    freeResolveList();
    delete response;
}

void CurlTransfer::freeResolveList()
{
    curl_slist_free_all(m_resolveList);
    m_resolveList = nullptr;
}

void CurlTransfer::disableSSLVerifyIfAsked()
{
    if (!ignoreSSLVerify)
        return;
    curl_easy_setopt(easyHandle, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easyHandle, CURLOPT_SSL_VERIFYHOST, 0L);
}

void CurlTransfer::prepare()
{
    prepareHandle(true);
}

// Builds the whole handle setup anew for each hop. It may leave easyHandle null, which perform()
// and performPreflight() test before they go on.
void CurlTransfer::prepareHandle(bool freshResponse)
{
    if (freshResponse || !response) {
        // Pointers into the earlier response record dangle after this. perform() also asks for a
        // fresh record, so what a preflight answered has to be read before perform() is called.
        delete response;
        response = new CurlResponse();
    }
    // State of one hop: the body is read from its start again, and a redirect seen on the previous
    // hop must not swallow this hop's body.
    m_uploadOffset = 0;
    m_redirectBlock = false;
    m_blockLocation.clear();

    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    // A handle still held here was prepared but not released. It is cleaned up and not pooled, so
    // calling prepare() right before perform() only costs a handle.
    if (easyHandle)
        curl_easy_cleanup(easyHandle);
    // The pool is keyed by host, and release() gives the handle back under request->host, so that
    // field must not change while the handle is held.
    easyHandle = manager->takeEasyHandle(request->host);
    if (!easyHandle)
        return;
    CURL* easy = easyHandle;

    disableSSLVerifyIfAsked();
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, useHttp2 ? CURL_HTTP_VERSION_2_0 : CURL_HTTP_VERSION_1_1);
    // Transfers run on several threads, and curl's signal-based time-outs do not work there.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Zero selects the default of 600000 ms. The limit applies to one hop: with 30000 ms set, a
    // chain of three hops may take up to 90000 ms.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
        static_cast<long>(timeoutMilliseconds ? timeoutMilliseconds : kDefaultTimeoutMilliseconds));
    // The engine sends the Referer its referrer policy allows; curl's own
    // would put the full previous URL into every redirected request.
    curl_easy_setopt(easy, CURLOPT_AUTOREFERER, 0L);
    // Despite its name, 0 turns progress reporting on; without it curl would not call the progress
    // function, which can also abort the transfer.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 65536L);
    // Each hop is a new transfer with its own URL, so this option, and not the redirect one below,
    // is what stops a redirect to ftp: the next hop fails with CURLE_UNSUPPORTED_PROTOCOL.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    if (!proxyURL.empty())
        curl_easy_setopt(easy, CURLOPT_PROXY, proxyURL.c_str());
    freeResolveList();
    for (const std::string& entry : request->resolve) {
        // A failed append returns null and leaves the list as it was, so the entries gathered so
        // far are kept and only this one is missing.
        if (struct curl_slist* appended = curl_slist_append(m_resolveList, entry.c_str()))
            m_resolveList = appended;
    }
    if (m_resolveList)
        curl_easy_setopt(easy, CURLOPT_RESOLVE, m_resolveList);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Makes curl wait for a connection that it can multiplex on instead of opening another one to
    // the same host.
    if (http2Wait)
        curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);

    // Without callbacks of its own, curl would print a progress meter and
    // the body to the process's standard streams.
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, progressFunction ? progressFunction : noProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, progressData);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, headerTrampoline);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeTrampoline);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // A caller's own read function comes without a seek function and does not use m_uploadOffset,
    // so its position across hops is the caller's to manage.
    if (readFunction) {
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, readFunction);
        curl_easy_setopt(easy, CURLOPT_READDATA, readData);
    } else {
        // A PUT body is read from the request record, never from stdin. A
        // 307 or 308 redirect sends the body again: curl rewinds it first.
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, readRequestBody);
        curl_easy_setopt(easy, CURLOPT_READDATA, this);
        curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, seekRequestBody);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, this);
    }
}

// Hands out the body in pieces. For 100000 bytes and a 65536-byte buffer it returns 65536, then
// 34464, then 0, which curl takes as the end of the body.
size_t CurlTransfer::readRequestBody(char* buffer, size_t size, size_t count, void* data)
{
    auto* transfer = static_cast<CurlTransfer*>(data);
    const std::string& body = transfer->request->body;
    size_t wanted = size * count;
    // Needs m_uploadOffset to be no larger than the body, or the unsigned subtraction would wrap.
    // seekRequestBody() refuses targets outside the body, and prepareHandle() resets the offset
    // after a redirect has cleared the body.
    size_t remaining = body.size() - transfer->m_uploadOffset;
    size_t copied = wanted < remaining ? wanted : remaining;
    std::memcpy(buffer, body.data() + transfer->m_uploadOffset, copied);
    transfer->m_uploadOffset += copied;
    return copied;
}

// For a 10-byte body, SEEK_END with -4 moves to 6, and SEEK_SET with 11 fails. Target 10 is
// allowed: it is the end, where the next read returns 0.
int CurlTransfer::seekRequestBody(void* data, curl_off_t offset, int origin)
{
    auto* transfer = static_cast<CurlTransfer*>(data);
    curl_off_t size = static_cast<curl_off_t>(transfer->request->body.size());
    curl_off_t base = 0;
    if (origin == SEEK_CUR)
        base = static_cast<curl_off_t>(transfer->m_uploadOffset);
    else if (origin == SEEK_END)
        base = size;
    else if (origin != SEEK_SET)
        return CURL_SEEKFUNC_CANTSEEK;
    curl_off_t target = base + offset;
    if (target < 0 || target > size)
        return CURL_SEEKFUNC_FAIL;
    transfer->m_uploadOffset = static_cast<size_t>(target);
    return CURL_SEEKFUNC_OK;
}

// The test is made anew for each hop: in a chain from host A to B and back to A, the first and
// third hops go through the HTTP/2 thread and the second runs here.
int32_t CurlTransfer::runPerform()
{
    // The host's HTTP/2 thread drives only the host the transfer started
    // at; a hop to another host runs here.
    if (!http2Wait || request->host != m_firstHost)
        return curl_easy_perform(easyHandle);
    return NetworkSharedResourceManager::instance()->performThroughMultiThread(request->host, http2Wait, easyHandle);
}

// curl passes one complete header line per call, for interim and redirect blocks too. A status
// line starts a new block and forgets the Location of the one before, so only the block that ends
// last decides about the body.
size_t CurlTransfer::headerTrampoline(char* buffer, size_t size, size_t count, void* data)
{
    auto* transfer = static_cast<CurlTransfer*>(data);
    size_t n = size * count;
    if (n >= 5 && std::memcmp(buffer, "HTTP/", 5) == 0) {
        transfer->m_blockLocation.clear();
        transfer->m_redirectBlock = false;
    } else if ((n == 2 && buffer[0] == '\r' && buffer[1] == '\n') || (n == 1 && buffer[0] == '\n')) {
        long status = 0;
        curl_easy_getinfo(transfer->easyHandle, CURLINFO_RESPONSE_CODE, &status);
        // Decided at the blank line, before any body arrives. A 302 with a Location sets the flag;
        // a 302 without one, or a 201 with one, does not, and its body reaches writeFunction.
        transfer->m_redirectBlock = status >= 300 && status < 400 && !transfer->m_blockLocation.empty();
    } else {
        std::string name;
        std::string value;
        if (splitHeaderLine(std::string(buffer, n), name, value)) {
            std::string canonical = canonicalHeaderName(name);
            if (canonical == "Location")
                transfer->m_blockLocation = value;
            else if (canonical == "Set-Cookie" && transfer->request->includeCredentials)
                transfer->m_setCookieNames.push_back(CookieJar::setCookieName(value));
        }
    }
    // Returning fewer bytes than were offered would make curl fail the transfer. With a
    // headerFunction set, its return value decides, and it sees the lines of redirect blocks as
    // well.
    if (!transfer->headerFunction)
        return n;
    return transfer->headerFunction(buffer, size, count, transfer->headerData);
}

void CurlTransfer::repairCookiePaths()
{
    if (m_setCookieNames.empty() || !request->includeCredentials)
        return;
    // The path comes from request->url, so this must run before redirectRequest() moves the record
    // to the next URL. The host passed on has no port, unlike request->host.
    ParsedCurlURL parsed(request->url);
    std::string host;
    std::string path;
    if (parsed.part(CURLUPART_HOST, host) && parsed.part(CURLUPART_PATH, path))
        NetworkSharedResourceManager::instance()->repairCookiePaths(host, path, m_setCookieNames);
    m_setCookieNames.clear();
}

// Claims the full size for a body it discards, since a smaller count would make curl end the hop
// with a write error.
size_t CurlTransfer::writeTrampoline(char* buffer, size_t size, size_t count, void* data)
{
    auto* transfer = static_cast<CurlTransfer*>(data);
    // The body of a redirect that is followed belongs to nobody.
    if (transfer->m_redirectBlock || !transfer->writeFunction)
        return size * count;
    return transfer->writeFunction(buffer, size, count, transfer->writeData);
}

int32_t CurlTransfer::perform()
{
    redirectCount = 0;
    // Remembered before any redirect can change request->host. Only perform() sets it, so a
    // preflight made before the first perform() runs directly and not through the HTTP/2 thread.
    m_firstHost = request->host;
    prepareHandle(true);
    for (;;) {
        if (!easyHandle) {
            result = CURLE_FAILED_INIT;
            return result;
        }
        // The method is written into the request line as it stands: one
        // that is not a token (a line break in it) would split the request.
        if (!isHTTPToken(request->method)) {
            QUENDRIL_LOG_WARN("Refused a request whose method is not a token (%zu bytes)", request->method.size());
            // Set before release(), which cleans the handle up on any result other than CURLE_OK
            // instead of pooling it.
            result = CURLE_BAD_FUNCTION_ARGUMENT;
            release();
            return result;
        }
        struct curl_slist* list = nullptr;
        // Also drops names that a preflight may have noted, since its cookies are not kept.
        m_setCookieNames.clear();
        result = performOneHop(list);
        repairCookiePaths();

        long status = 0;
        curl_easy_getinfo(easyHandle, CURLINFO_RESPONSE_CODE, &status);
        response->status = status;
        std::string next;
        // With following switched off, curl still works out the absolute target, so a relative
        // Location such as "/b" becomes a full URL. The text belongs to the handle and is copied
        // before release().
        if (result == CURLE_OK && m_redirectBlock) {
            char* target = nullptr;
            curl_easy_getinfo(easyHandle, CURLINFO_REDIRECT_URL, &target);
            if (target)
                next = target;
        }
        // The handle may go back to the pool, so it must let go of the list before the list is
        // freed.
        curl_easy_setopt(easyHandle, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(list);
        // Must come before redirectRequest(), which may change request->host: the handle belongs
        // in the pool of the host it was taken for.
        release();
        if (next.empty())
            return result;
        // The first request and 128 followed redirects may run, 129 transfers in all; a redirect
        // in the last one's response is the error. The response record still holds that last
        // response.
        if (redirectCount == kMaxRedirects) {
            result = CURLE_TOO_MANY_REDIRECTS;
            return result;
        }
        ++redirectCount;
        CurlRedirectHop hop = redirectRequest(*request, status, next);
        if (redirectFunction && !redirectFunction(redirectData, *request, hop))
            return result;
        // Keeps the response record, so lastLocation survives from hop to hop, and takes a handle
        // for the new host.
        prepareHandle(false);
    }
}

// Hands the header list back through the parameter, because curl uses it without copying it;
// perform() frees it once the hop is over.
int32_t CurlTransfer::performOneHop(struct curl_slist*& list)
{
    CURL* easy = easyHandle;
    disableSSLVerifyIfAsked();
    // Redirects are followed here, one transfer per hop, never by curl.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_URL, request->url.c_str());

    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    if (request->includeCredentials) {
        // Cookies come from and go to the shared store; the jar file is the
        // manager's to read (once, at start-up) and to write.
        curl_easy_setopt(easy, CURLOPT_SHARE, manager->cookieShare());
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    } else {
        curl_easy_setopt(easy, CURLOPT_SHARE, manager->plainShare());
    }

    list = toCurlList(request->headers);
    // A name with a colon and no value tells curl to leave out its own "Expect: 100-continue",
    // which could hold the body back until the server answers. An entry spelled exactly "Expect"
    // is left to stand.
    if ((request->method == "POST" || request->method == "PUT") && request->headers.find("Expect") == request->headers.end())
        list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    const std::string& method = request->method;
    if (method == "POST") {
        // The explicit size lets a body contain NUL bytes; otherwise curl would measure it as a C
        // string. curl does not copy the body, so request->body must stay unchanged until the hop
        // ends.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->body.data());
    } else if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method == "PUT") {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request->body.size()));
    } else if (method == "PATCH") {
        // The post fields make curl send a body, and the custom request replaces only the word
        // POST in the request line.
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PATCH");
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->body.data());
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    return runPerform();
}

CurlRedirectHop CurlTransfer::redirectRequest(CurlRequest& request, int64_t status, const std::string& nextURL)
{
    CurlRedirectHop hop;
    hop.status = status;
    hop.previousURL = request.url;
    const std::string& method = request.method;
    // A 303 turns a PUT into a GET but leaves HEAD alone, and a 301 or 302 changes only POST. A
    // PUT answered with 301, or any method answered with 307 or 308, keeps its method and body.
    if ((status == 303 && method != "GET" && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
        hop.becameGet = true;
        request.method = "GET";
        request.body.clear();
        // The headers that described the body go with it.
        for (auto it = request.headers.begin(); it != request.headers.end();) {
            // Names are stored in the case they were given, so they are compared lower-cased.
            // Going on from erase()'s return value is needed because the erased iterator is
            // invalid.
            std::string lower = toLowerCaseStdString(it->first);
            if (lower == "content-type" || lower == "content-encoding" || lower == "content-language"
                || lower == "content-location" || lower == "content-length")
                it = request.headers.erase(it);
            else
                ++it;
        }
    }
    std::string next = nextURL;
    // Compared before request.url is overwritten below. Going from http to https, or to another
    // port on the same host, counts as a change.
    hop.originChanged = originOfURL(request.url) != originOfURL(nextURL);
    if (hop.originChanged) {
        // Credentials meant for one origin never reach another.
        for (auto it = request.headers.begin(); it != request.headers.end();) {
            if (toLowerCaseStdString(it->first) == "authorization")
                it = request.headers.erase(it);
            else
                ++it;
        }
        next = withoutUserInfo(nextURL);
    }
    request.url = next;
    // The new host is the key for the next handle. Other entries of the header map, such as Host,
    // are carried over unless redirectFunction changes them before the next hop.
    std::string host = hostOfURL(next);
    if (!host.empty())
        request.host = host;
    return hop;
}


std::string CurlTransfer::originOfURL(const std::string& url)
{
    ParsedCurlURL parsed(url);
    std::string scheme;
    std::string host;
    if (!parsed.part(CURLUPART_SCHEME, scheme) || !parsed.part(CURLUPART_HOST, host))
        return "null";
    scheme = toLowerCaseStdString(scheme);
    if (scheme != "http" && scheme != "https")
        return "null";
    std::string origin = scheme + "://" + toLowerCaseStdString(host);
    std::string port;
    if (parsed.part(CURLUPART_PORT, port)) {
        // "HTTPS" with host "A.Example" and port 443 gives the same origin as the URL without a
        // port, while port 8443 stays in the text.
        bool isDefault = (scheme == "http" && port == "80") || (scheme == "https" && port == "443");
        if (!isDefault)
            origin += ":" + port;
    }
    return origin;
}

// Keeps a default port that the URL spells out, unlike originOfURL(): with ":443" written and
// without it, the same host gives two different keys.
std::string CurlTransfer::hostOfURL(const std::string& url)
{
    ParsedCurlURL parsed(url);
    std::string host;
    if (!parsed.part(CURLUPART_HOST, host))
        return std::string();
    std::string port;
    if (parsed.part(CURLUPART_PORT, port))
        host += ":" + port;
    return host;
}

std::string CurlTransfer::withoutUserInfo(const std::string& url)
{
    ParsedCurlURL parsed(url);
    std::string user;
    std::string password;
    bool hasUser = parsed.part(CURLUPART_USER, user);
    bool hasPassword = parsed.part(CURLUPART_PASSWORD, password);
    // A URL without credentials is returned as it came, not rebuilt by curl, which might spell it
    // differently.
    if (!hasUser && !hasPassword)
        return url;
    // Setting a part to null removes it, so "u:p@host/x" becomes "host/x" after the scheme.
    curl_url_set(parsed.handle, CURLUPART_USER, nullptr, 0);
    curl_url_set(parsed.handle, CURLUPART_PASSWORD, nullptr, 0);
    std::string stripped;
    return parsed.part(CURLUPART_URL, stripped) ? stripped : url;
}

// Runs once and follows nothing: a 3xx answer simply ends up in response->status. The result is
// curl's code, so CURLE_OK says only that an answer arrived, not that the server gave permission.
int32_t CurlTransfer::performPreflight()
{
    prepare();
    if (!easyHandle) {
        result = CURLE_FAILED_INIT;
        return result;
    }
    CURL* easy = easyHandle;
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 0L);
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "OPTIONS");
    curl_easy_setopt(easy, CURLOPT_URL, request->url.c_str());
    // No stored cookie is sent with a preflight and none it receives is kept.
    curl_easy_setopt(easy, CURLOPT_SHARE, NetworkSharedResourceManager::instance()->plainShare());

    struct curl_slist* list = toPreflightCurlList(request->headers);
    // Goes through the sendable check, so a method with a line break in it is dropped with a
    // warning and cannot add a header line.
    list = appendHeaderLine(list, "Access-Control-Request-Method", request->method);
    std::string headersLine = accessControlRequestHeadersLine(request->headers, request->unsafeHeaderNames);
    list = curl_slist_append(list, headersLine.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    // Set only around the transfer, so that the callbacks, which are the same ones perform() uses,
    // can tell a preflight's response from the real one.
    preflightInProgress = true;
    result = runPerform();
    preflightInProgress = false;
    // Set even when the transfer failed, but not when no handle could be had.
    preflightDone = true;

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response->status = status;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    release();
    return result;
}

// Expects result to describe the transfer just made, since it decides between pool and cleanup. A
// second call does nothing, because the pointer is cleared.
void CurlTransfer::release()
{
    if (!easyHandle)
        return;
    if (result != CURLE_OK)
        curl_easy_cleanup(easyHandle);
    else
        NetworkSharedResourceManager::instance()->returnEasyHandle(request->host, easyHandle);
    easyHandle = nullptr;
}

// Useful while a transfer is running; after release() it does nothing and the last stored status
// stays.
void CurlTransfer::refreshStatus()
{
    if (!easyHandle || !response)
        return;
    long status = 0;
    curl_easy_getinfo(easyHandle, CURLINFO_RESPONSE_CODE, &status);
    response->status = status;
}

// The text belongs to the handle, so it must be used or copied before release(). After perform()
// has returned there is no handle and the answer is null.
const char* CurlTransfer::effectiveURL() const
{
    if (!easyHandle)
        return nullptr;
    char* url = nullptr;
    curl_easy_getinfo(easyHandle, CURLINFO_EFFECTIVE_URL, &url);
    return url;
}

void CurlTransfer::parseRedirectHeaderLine(const std::string& line)
{
    std::string name;
    std::string value;
    if (!splitHeaderLine(line, name, value))
        return;
    if (canonicalHeaderName(name) == "Location")
        response->lastLocation = value;
}

// Needs a response record, which prepareHandle() creates. For a 302 block with "Location: /b" the
// status line and the Location line are Kept, lastLocation becomes "/b", and the blank line gives
// Redirect with response->headers unchanged.
CurlTransfer::HeaderLineResult CurlTransfer::handleHeaderLine(const char* data, size_t length)
{
    refreshStatus();
    int64_t status = response->status;
    std::string line(data, length);
    bool endOfBlock = line == "\r\n" || line == "\n";
    // A status line empties the table, so headers of an interim block or an earlier hop do not mix
    // with those of the new block.
    if (line.compare(0, 5, "HTTP/") == 0) {
        response->blockHeaders.clear();
    } else if (!endOfBlock) {
        std::string name;
        std::string value;
        if (splitHeaderLine(line, name, value))
            addHeader(response->blockHeaders, canonicalHeaderName(name), value);
    }
    // An interim (1xx) block is followed by the real one.
    if (status < 200)
        return HeaderLineResult::Dropped;
    bool redirectStatus = status >= 300 && status < 400;
    if (!endOfBlock) {
        if (redirectStatus)
            parseRedirectHeaderLine(line);
        return HeaderLineResult::Kept;
    }
    // A 3xx with a Location is a hop that is followed; any other block is
    // the final response, whatever its status: its clients get its headers
    // (and its body), and only its own, not those of a preflight or an
    // earlier hop.
    if (redirectStatus) {
        auto location = response->blockHeaders.find("Location");
        if (location != response->blockHeaders.end() && !location->second.empty())
            return HeaderLineResult::Redirect;
    }
    // Copied and not moved, so blockHeaders stays readable until the next status line.
    response->headers = response->blockHeaders;
    return HeaderLineResult::EndOfHeaders;
}

uint32_t CurlTransfer::errorCodeForResult(int32_t result)
{
    switch (result) {
    case CURLE_OK:
        return 0;
    case CURLE_OPERATION_TIMEDOUT:
        return 8;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return 10;
    case CURLE_COULDNT_RESOLVE_HOST:
        return 2;
    case CURLE_COULDNT_CONNECT:
        return 6;
    // Includes the codes perform() sets by itself: no handle, a refused method and too many
    // redirects.
    default:
        return 1;
    }
}

} // namespace Quendril
