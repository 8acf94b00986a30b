// The cookie-jar operations of the network manager. The store is curl's,
// behind the cookie share; the jar file is written by the engine itself
// (never by curl), always whole, through a temporary file and a rename.
#include "platform/network/curl/NetworkSharedResourceManager.h"

#include "platform/network/curl/CookieJar.h"
#include "platform/url/ResourceURL.h"

#include <cstdlib>
#include <ctime>

namespace Quendril {

CURL* NetworkSharedResourceManager::createCookieHandle()
{
    CURL* handle = curl_easy_init();
    if (!handle)
        return nullptr;
    curl_easy_setopt(handle, CURLOPT_SHARE, m_cookieShare);
    return handle;
}

void NetworkSharedResourceManager::loadCookies()
{
    std::string path = cookieFilePath();
    if (path.empty())
        return;
    CURL* handle = createCookieHandle();
    if (!handle)
        return;
    // Cookies that end with the session (expiry 0) are not brought back.
    curl_easy_setopt(handle, CURLOPT_COOKIESESSION, 1L);
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, path.c_str());
    curl_easy_setopt(handle, CURLOPT_COOKIELIST, "RELOAD");
    curl_easy_cleanup(handle);
    saveCookies();
}

std::vector<std::string> NetworkSharedResourceManager::cookieList()
{
    std::vector<std::string> lines;
    CURL* handle = createCookieHandle();
    if (!handle)
        return lines;
    struct curl_slist* list = nullptr;
    long long now = static_cast<long long>(std::time(nullptr));
    if (curl_easy_getinfo(handle, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
        for (struct curl_slist* item = list; item; item = item->next) {
            // curl keeps an expired cookie listed until its next use; a
            // deleted cookie must not be reported or saved meanwhile.
            std::vector<std::string> fields = CookieJar::splitString(item->data, '\t');
            if (fields.size() >= 7) {
                long long expiry = std::strtoll(fields[4].c_str(), nullptr, 10);
                if (expiry != 0 && expiry < now)
                    continue;
            }
            lines.emplace_back(item->data);
        }
    }
    curl_slist_free_all(list);
    curl_easy_cleanup(handle);
    return lines;
}

bool NetworkSharedResourceManager::saveCookies()
{
    std::lock_guard<std::mutex> guard(m_cookieFileLock);
    if (m_cookieFilePath.empty())
        return false;
    return CookieJar::writeCookieFile(m_cookieFilePath, cookieList());
}

void NetworkSharedResourceManager::clearCookies()
{
    CURL* handle = createCookieHandle();
    if (!handle)
        return;
    curl_easy_setopt(handle, CURLOPT_COOKIELIST, "ALL");
    curl_easy_cleanup(handle);
    // The file goes empty too, so that nothing that reads it brings the
    // cleared cookies back.
    saveCookies();
}

bool NetworkSharedResourceManager::hasCookies()
{
    return !cookieList().empty();
}

std::string NetworkSharedResourceManager::cookiesForURL(const std::string& host, const std::string& path, bool secureURL)
{
    return CookieJar::cookieHeaderValue(cookieList(), host, path, static_cast<int64_t>(std::time(nullptr)), secureURL);
}

void NetworkSharedResourceManager::setCookieFromText(const std::string& host, const std::string& path,
    const std::string& cookieText, const CookieDateParser& parseDate, bool secureOrigin)
{
    CookieJar::CookieLine line;
    if (!CookieJar::buildCookieLine(host, path, cookieText, static_cast<int64_t>(std::time(nullptr)), parseDate, line))
        return;
    // A page that a network attacker may have written must not plant the
    // cookies that secure pages of its site trust.
    if (line.secure && !secureOrigin)
        return;
    // An HttpOnly cookie belongs to the server: a script may neither
    // replace it nor delete it by setting one of the same name, domain and
    // path.
    if (CookieJar::hasHttpOnlyCookie(cookieList(), line))
        return;
    CURL* handle = createCookieHandle();
    if (!handle)
        return;
    // A line with an expiry in the past replaces the stored cookie of the
    // same name, domain and path and is then dropped as expired.
    std::string fileLine = line.toFileLine();
    curl_easy_setopt(handle, CURLOPT_COOKIELIST, fileLine.c_str());
    curl_easy_cleanup(handle);
    saveCookies();
}

void NetworkSharedResourceManager::repairCookiePaths(const std::string& host, const std::string& urlPath,
    const std::vector<std::string>& names)
{
    std::vector<std::string> lines = CookieJar::pathRepairLines(cookieList(), names, host, urlPath);
    if (lines.empty())
        return;
    CURL* handle = createCookieHandle();
    if (!handle)
        return;
    for (const std::string& line : lines)
        curl_easy_setopt(handle, CURLOPT_COOKIELIST, line.c_str());
    curl_easy_cleanup(handle);
}

String* NetworkSharedResourceManager::getCookies(ResourceURL* url)
{
    if (!url)
        return String::emptyString;
    std::string path = url->pathname()->toUTF8String();
    std::string host = url->hostname()->toUTF8String();
    bool secure = CookieJar::isSecureCookieURL(url->kind() == ResourceURL::Https, host);
    std::string value = cookiesForURL(host, path, secure);
    if (value.empty())
        return String::emptyString;
    return String::fromUTF8(value);
}

void NetworkSharedResourceManager::setCookie(ResourceURL* url, String* cookieText, const CookieDateParser& parseDate)
{
    if (!url || !cookieText)
        return;
    std::string host = url->hostname()->toUTF8String();
    bool secure = CookieJar::isSecureCookieURL(url->kind() == ResourceURL::Https, host);
    setCookieFromText(host, url->pathname()->toUTF8String(), cookieText->toUTF8String(), parseDate, secure);
}

} // namespace Quendril
