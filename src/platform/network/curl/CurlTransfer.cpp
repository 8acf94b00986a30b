#include "platform/network/curl/CurlTransfer.h"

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

size_t discardData(char*, size_t size, size_t count, void*)
{
    return size * count;
}

int noProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return 0;
}

bool splitHeaderLine(const std::string& line, std::string& name, std::string& value)
{
    size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    name = trimmedStdString(line.substr(0, colon));
    value = trimmedStdString(line.substr(colon + 1));
    return true;
}

} // namespace

CurlTransfer::CurlTransfer()
{
    const char* ignore = std::getenv("IGNORE_SSL_VERIFY");
    ignoreSSLVerify = ignore && *ignore;
}

CurlTransfer::~CurlTransfer()
{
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
    delete response;
    response = new CurlResponse();
    m_uploadOffset = 0;

    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    if (easyHandle)
        curl_easy_cleanup(easyHandle);
    easyHandle = manager->takeEasyHandle(request->host);
    if (!easyHandle)
        return;
    CURL* easy = easyHandle;

    disableSSLVerifyIfAsked();
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, useHttp2 ? CURL_HTTP_VERSION_2_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
        static_cast<long>(timeoutMilliseconds ? timeoutMilliseconds : kDefaultTimeoutMilliseconds));
    // The engine sends the Referer its referrer policy allows; curl's own
    // would put the full previous URL into every redirected request.
    curl_easy_setopt(easy, CURLOPT_AUTOREFERER, 0L);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 65536L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    if (!proxyURL.empty())
        curl_easy_setopt(easy, CURLOPT_PROXY, proxyURL.c_str());
    freeResolveList();
    for (const std::string& entry : request->resolve) {
        if (struct curl_slist* appended = curl_slist_append(m_resolveList, entry.c_str()))
            m_resolveList = appended;
    }
    if (m_resolveList)
        curl_easy_setopt(easy, CURLOPT_RESOLVE, m_resolveList);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    if (http2Wait)
        curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);

    // Without callbacks of its own, curl would print a progress meter and
    // the body to the process's standard streams.
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, progressFunction ? progressFunction : noProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, progressData);
    if (headerFunction) {
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, headerFunction);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, headerData);
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeFunction ? writeFunction : discardData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, writeData);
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

size_t CurlTransfer::readRequestBody(char* buffer, size_t size, size_t count, void* data)
{
    auto* transfer = static_cast<CurlTransfer*>(data);
    const std::string& body = transfer->request->body;
    size_t wanted = size * count;
    size_t remaining = body.size() - transfer->m_uploadOffset;
    size_t copied = wanted < remaining ? wanted : remaining;
    std::memcpy(buffer, body.data() + transfer->m_uploadOffset, copied);
    transfer->m_uploadOffset += copied;
    return copied;
}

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

int32_t CurlTransfer::runPerform()
{
    if (!http2Wait)
        return curl_easy_perform(easyHandle);
    return NetworkSharedResourceManager::instance()->performThroughMultiThread(request->host, http2Wait, easyHandle);
}

int32_t CurlTransfer::perform()
{
    prepare();
    if (!easyHandle) {
        result = CURLE_FAILED_INIT;
        return result;
    }
    // The method is written into the request line as it stands: one that is
    // not a token (a line break in it) would split the request.
    if (!isHTTPToken(request->method)) {
        QUENDRIL_LOG_WARN("Refused a request whose method is not a token (%zu bytes)", request->method.size());
        release();
        result = CURLE_BAD_FUNCTION_ARGUMENT;
        return result;
    }
    CURL* easy = easyHandle;
    disableSSLVerifyIfAsked();
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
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

    struct curl_slist* list = toCurlList(request->headers);
    if ((request->method == "POST" || request->method == "PUT") && request->headers.find("Expect") == request->headers.end())
        list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    const std::string& method = request->method;
    if (method == "POST") {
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
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PATCH");
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->body.data());
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    result = runPerform();

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response->status = status;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    release();
    return result;
}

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
    list = appendHeaderLine(list, "Access-Control-Request-Method", request->method);
    std::string headersLine = accessControlRequestHeadersLine(request->headers);
    list = curl_slist_append(list, headersLine.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    preflightInProgress = true;
    result = runPerform();
    preflightInProgress = false;
    preflightDone = true;

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response->status = status;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    release();
    return result;
}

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

void CurlTransfer::refreshStatus()
{
    if (!easyHandle || !response)
        return;
    long status = 0;
    curl_easy_getinfo(easyHandle, CURLINFO_RESPONSE_CODE, &status);
    response->status = status;
}

const char* CurlTransfer::effectiveURL() const
{
    if (!easyHandle)
        return nullptr;
    char* url = nullptr;
    curl_easy_getinfo(easyHandle, CURLINFO_EFFECTIVE_URL, &url);
    return url;
}

void CurlTransfer::parseHeaderLine(const std::string& line)
{
    std::string name;
    std::string value;
    if (!splitHeaderLine(line, name, value))
        return;
    addHeader(response->headers, canonicalHeaderName(name), value);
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

CurlTransfer::HeaderLineResult CurlTransfer::handleHeaderLine(const char* data, size_t length)
{
    refreshStatus();
    int64_t status = response->status;
    std::string line(data, length);
    bool endOfBlock = line == "\r\n" || line == "\n";
    if (line.compare(0, 5, "HTTP/") == 0) {
        response->blockHeaders.clear();
    } else if (!endOfBlock) {
        std::string name;
        std::string value;
        if (splitHeaderLine(line, name, value))
            addHeader(response->blockHeaders, canonicalHeaderName(name), value);
    }
    if ((status >= 200 && status < 300) || status == 400) {
        if (endOfBlock)
            return HeaderLineResult::EndOfHeaders;
        parseHeaderLine(line);
        return HeaderLineResult::Kept;
    }
    if (status >= 300 && status < 400) {
        // Without a Location curl follows nothing: this block is the final
        // response, whose body the caller receives.
        if (endOfBlock) {
            auto location = response->blockHeaders.find("Location");
            if (location == response->blockHeaders.end() || location->second.empty())
                return HeaderLineResult::EndOfUnkeptHeaders;
        }
        parseRedirectHeaderLine(line);
        return HeaderLineResult::Redirect;
    }
    if (endOfBlock && status >= 200)
        return HeaderLineResult::EndOfUnkeptHeaders;
    return HeaderLineResult::Dropped;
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
    default:
        return 1;
    }
}

} // namespace Quendril
