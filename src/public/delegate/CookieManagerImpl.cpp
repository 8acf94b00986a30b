#include "public/delegate/CookieManagerImpl.h"

#include "core/util/Assertions.h"
#include "platform/network/curl/NetworkSharedResourceManager.h"
#include "public/delegate/ThreadedCallHelper.h"
#include "public/delegate/Vexa.h"

#include <algorithm>
#include <cctype>

namespace VexaDelegate {

namespace {

// Engine thread only.
CookieManagerImpl* singleton = nullptr;

Quendril::NetworkSharedResourceManager* network()
{
    return Quendril::NetworkSharedResourceManager::instance();
}

} // namespace

CookieManager::~CookieManager() = default;

CookieManager* CookieManager::GetInstance()
{
    if (!Vexa::IsInitialized()) {
        QUENDRIL_LOG_ERROR("You must call Vexa::Initialize function before using CookieManager");
        RELEASE_ASSERT_NOT_REACHED();
    }
    CookieManager* result = nullptr;
    ThreadedCallHelper::instance()->runAndWait([&result] {
        if (!singleton)
            singleton = new CookieManagerImpl();
        result = singleton;
    });
    return result;
}

void CookieManager::Destroy()
{
    if (!Vexa::IsInitialized())
        return;
    ThreadedCallHelper::instance()->runAndWait([] {
        delete singleton;
        singleton = nullptr;
    });
}

void cookieHostAndPath(const std::string& url, std::string& host, std::string& path)
{
    host.clear();
    path = "/";
    size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || !schemeEnd)
        return;
    size_t authorityStart = schemeEnd + 3;
    size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    std::string authority = url.substr(authorityStart,
        authorityEnd == std::string::npos ? std::string::npos : authorityEnd - authorityStart);
    size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        host = authority.substr(0, close == std::string::npos ? std::string::npos : close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    if (authorityEnd != std::string::npos && url[authorityEnd] == '/') {
        size_t pathEnd = url.find_first_of("?#", authorityEnd);
        path = url.substr(authorityEnd, pathEnd == std::string::npos ? std::string::npos : pathEnd - authorityEnd);
    }
}

std::string CookieManagerImpl::GetCookie(std::string url)
{
    std::string result;
    ThreadedCallHelper::instance()->runAndWait([&url, &result] {
        std::string host, path;
        cookieHostAndPath(url, host, path);
        if (!host.empty())
            result = network()->cookiesForURL(host, path);
    });
    return result;
}

bool CookieManagerImpl::HasCookies()
{
    bool result = false;
    ThreadedCallHelper::instance()->runAndWait([&result] { result = network()->hasCookies(); });
    return result;
}

void CookieManagerImpl::ClearCookies()
{
    ThreadedCallHelper::instance()->runAndWait([] { network()->clearCookies(); });
}

} // namespace VexaDelegate

extern "C" {

VexaDelegate::CookieManager* VexaDelegate_CookieManager_GetInstance()
{
    return VexaDelegate::CookieManager::GetInstance();
}

void VexaDelegate_CookieManager_Destroy()
{
    VexaDelegate::CookieManager::Destroy();
}

}
