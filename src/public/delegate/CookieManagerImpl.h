/*
 * Implements the cookie interface without fields, because the cookies live in the network manager.
 */
#pragma once

#include "public/delegate/CookieManager.h"

namespace VexaDelegate {

class CookieManagerImpl final : public CookieManager {
public:
    std::string GetCookie(std::string url) override;
    bool HasCookies() override;
    void ClearCookies() override;
};

} // namespace VexaDelegate
