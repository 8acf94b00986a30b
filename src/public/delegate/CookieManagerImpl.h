#pragma once

#include "public/delegate/CookieManager.h"

namespace VexaDelegate {

class CookieManagerImpl final : public CookieManager {
public:
    std::string GetCookie(std::string url) override;
    bool HasCookies() override;
    void ClearCookies() override;
};

// The host name and path that cookies are matched against, taken from an
// absolute URL ("scheme://[user@]host[:port]/path?query#fragment"); the path
// is "/" when the URL has none. Empty host when the text is not such a URL.
void cookieHostAndPath(const std::string& url, std::string& host, std::string& path);

} // namespace VexaDelegate
