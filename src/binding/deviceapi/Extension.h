// One device plug-in library and what it declared while it initialised:
// its name, JavaScript API text, extra entry points and callbacks. The
// library is opened and its XW_Initialize handshake run on first need; a
// plug-in that initialised stays loaded for the life of the process.
// Engine thread.
#pragma once

#include "binding/deviceapi/XWalkExtensionInterface.h"

#include <string>
#include <vector>

namespace zeph {
namespace xwalk {

class ExtensionInstance;

class Extension {
public:
    // Nothing is loaded yet.
    explicit Extension(const std::string& libraryPath);
    virtual ~Extension();

    // Opens the library and runs its handshake; false (logged) when the
    // library, its entry point or the handshake fails, with the library
    // closed again.
    bool Initialize();
    bool EnsureInitialized() { return initialized || Initialize(); }
    // A new instance with the next instance id; the plug-in's
    // created-instance callback runs before this returns.
    ExtensionInstance* CreateInstance();
    // Not provided: logs and leaves the value buffer as it was.
    void GetRuntimeVariable(const char* key, char* value, size_t valueLength);
    // Every API is allowed and nothing is recorded.
    int CheckAPIAccessControl(const char* apiName);
    int RegisterPermissions(const char* permissionTable);

    bool initialized { false };
    void* library { nullptr };
    std::string libraryPath;
    XW_Extension xwExtension { 0 };
    std::string name;
    std::string javascriptAPI;
    std::vector<std::string> entryPoints;
    XW_CreatedInstanceCallback createdInstanceCallback { nullptr };
    XW_DestroyedInstanceCallback destroyedInstanceCallback { nullptr };
    XW_ShutdownCallback shutdownCallback { nullptr };
    XW_HandleMessageCallback handleMessageCallback { nullptr };
    XW_HandleSyncMessageCallback handleSyncMessageCallback { nullptr };
    XW_HandleDataCallback handleAsyncDataCallback { nullptr };
    XW_HandleDataCallback handleSyncDataCallback { nullptr };
};

} // namespace xwalk
} // namespace zeph
