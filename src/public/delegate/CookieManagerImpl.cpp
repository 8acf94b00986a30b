/*
 * Gives hosts a blocking way into the engine's cookie jar. Each operation hands a lambda to
 * ThreadedCallHelper, waits for it to finish and returns what it wrote into the caller's local.
 * The manager object holds no state of its own, since the jar belongs to
 * NetworkSharedResourceManager.
 */
#include "public/delegate/CookieManagerImpl.h"

#include "platform/logging/Assertions.h"
#include "platform/network/curl/NetworkSharedResourceManager.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"
#include "public/delegate/ThreadedCallHelper.h"
#include "public/delegate/Vexa.h"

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
    // The null test and the creation share one engine-thread lambda, so first calls from several
    // host threads cannot create two managers, and no lock is needed.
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
        // Clearing the pointer makes a repeated Destroy harmless and lets a later GetInstance
        // build a new manager; pointers handed out earlier are dangling from here on.
        singleton = nullptr;
    });
}

std::string CookieManagerImpl::GetCookie(std::string url)
{
    std::string result;
    // Capturing locals by reference relies on runAndWait returning only after the lambda has run.
    // The conversion to std::string happens inside, so no collected string leaves the engine
    // thread.
    ThreadedCallHelper::instance()->runAndWait([&url, &result] {
        auto* parsed = new Quendril::ResourceURL(
            Quendril::String::fromUTF8(url), Quendril::String::emptyString);
        result = network()->getCookies(parsed)->toUTF8String();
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

void VexaDelegate_CookieManager_Destroy() { VexaDelegate::CookieManager::Destroy(); }
}
