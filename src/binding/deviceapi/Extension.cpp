/*
 * Opens a plug-in library, finds its XW_Initialize entry and calls it with a new id and the
 * adapter's interface lookup. During that call the plug-in fills in this object's fields through
 * the adapter's tables. When the call returns XW_OK, the initialized flag goes up and the adapter
 * stops accepting declarations. The runtime variable and permission methods give fixed answers.
 */
#include "binding/deviceapi/Extension.h"

#include "binding/deviceapi/DeviceAPILog.h"
#include "binding/deviceapi/ExtensionAdapter.h"
#include "binding/deviceapi/ExtensionInstance.h"

#include <dlfcn.h>

namespace zeph {
namespace xwalk {

namespace {

constexpr const char* kFile = "Extension";
constexpr int kInfo = 4;
constexpr int kError = 6;

} // namespace

Extension::Extension(const std::string& path)
    : libraryPath(path)
{
}

Extension::~Extension() = default;

bool Extension::Initialize()
{
    DEVICEAPI_LOG(kInfo, kFile, "<initialize>");
    DEVICEAPI_LOG(kInfo, kFile, "Extension Module library : [%s]", libraryPath.c_str());
    // Lazy binding resolves functions on their first call, so an unresolved function in the
    // library need not fail here.
    library = dlopen(libraryPath.c_str(), RTLD_LAZY);
    if (!library) {
        // dlerror may return null, which must not reach a %s conversion.
        const char* reason = dlerror();
        DEVICEAPI_LOG(kError, kFile, "Error: Error loading extension '%s'. Reason: %s", libraryPath.c_str(),
            reason ? reason : "unknown");
        return false;
    }
    auto entry = reinterpret_cast<XW_Initialize_Func>(dlsym(library, "XW_Initialize"));
    if (!entry) {
        DEVICEAPI_LOG(kError, kFile, "Error: Error loading extension");
        DEVICEAPI_LOG(kError, kFile, "[%s] couldn't get XW_Initialize function", libraryPath.c_str());
        dlclose(library);
        library = nullptr;
        return false;
    }
    // The plug-in reaches its own record through its id while it
    // initialises.
    ExtensionAdapter& adapter = ExtensionAdapter::GetInstance();
    // The id has to be issued before registration: the adapter refuses ids its counter has not
    // handed out, such as the initial 0.
    xwExtension = adapter.GetNextXWExtension();
    adapter.RegisterExtension(this);
    if (entry(xwExtension, ExtensionAdapter::GetInterface) != XW_OK) {
        DEVICEAPI_LOG(kError, kFile, "Error: Error loading extension");
        DEVICEAPI_LOG(kError, kFile, "[%s] XW_Initialize function returned error value.", libraryPath.c_str());
        dlclose(library);
        library = nullptr;
        return false;
    }
    // Raised after the entry has returned, because the adapter's declaring calls are ignored once
    // this flag is set.
    initialized = true;
    DEVICEAPI_LOG(kInfo, kFile, "</initialize>");
    return true;
}

ExtensionInstance* Extension::CreateInstance()
{
    EnsureInitialized();
    return new ExtensionInstance(this, ExtensionAdapter::GetInstance().GetNextXWInstance());
}

void Extension::GetRuntimeVariable(const char*, char*, size_t)
{
    DEVICEAPI_LOG(kInfo, kFile, "GETRUNTIMEVAR: not implemented");
}

int Extension::CheckAPIAccessControl(const char*) { return XW_OK; }

int Extension::RegisterPermissions(const char*) { return XW_OK; }

} // namespace xwalk
} // namespace zeph
