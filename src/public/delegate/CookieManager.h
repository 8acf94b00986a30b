// Read and clear access to the process-wide cookie jar that every
// container's requests share. Every operation runs on the engine thread as a
// blocking call. Hosts call the operations by their position in the virtual
// table, so their order is fixed.
#pragma once

#include "VexaExport.h"

#include <string>

namespace VexaDelegate {

class VEXA_EXPORT CookieManager {
public:
    // The cookie text ("name=value; ...") the jar holds for the URL.
    virtual std::string GetCookie(std::string url) = 0;
    virtual bool HasCookies() = 0;
    virtual void ClearCookies() = 0;
    virtual ~CookieManager();

    // The one cookie manager, created on first request. Fatal before
    // Vexa::Initialize.
    static CookieManager* GetInstance();
    // Deletes the cookie manager (the cookies stay in the jar). Nothing
    // happens before Vexa::Initialize.
    static void Destroy();
};

} // namespace VexaDelegate

extern "C" {
VEXA_EXPORT VexaDelegate::CookieManager* VexaDelegate_CookieManager_GetInstance();
VEXA_EXPORT void VexaDelegate_CookieManager_Destroy();
}
