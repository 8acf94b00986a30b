/*
 * Keeps the process-wide register of extensions and refuses one whose name or entry points are
 * already taken. Registration checks each name first and records them afterwards, so a refused
 * extension leaves no trace.
 */
#include "binding/deviceapi/ExtensionManager.h"

#include "binding/deviceapi/DeviceAPILog.h"
#include "binding/deviceapi/Extension.h"

namespace zeph {
namespace xwalk {

namespace {

constexpr const char* kManagerFile = "ExtensionManager";

} // namespace

ExtensionManager& ExtensionManager::GetInstance()
{
    // Allocated once and not deleted, so it remains usable while other static objects are
    // destroyed at exit.
    static ExtensionManager* manager = new ExtensionManager();
    return *manager;
}

Extension* ExtensionManager::find(const std::string& name) const
{
    auto found = m_extensions.find(name);
    return found == m_extensions.end() ? nullptr : found->second;
}

bool ExtensionManager::RegisterExtension(Extension* extension)
{
    DEVICEAPI_LOG(4, kManagerFile, "<RegisterExtension>");
    if (!extension)
        return false;
    DEVICEAPI_LOG(4, kManagerFile, "Register Extension name : [%s]", extension->name.c_str());
    // Names and entry points share one set, so if one extension has the entry point "a", a later
    // extension named "a" is refused.
    if (m_names.count(extension->name)) {
        DEVICEAPI_LOG(5, kManagerFile, "Ignoring extension with name already registred. '%s'", extension->name.c_str());
        return false;
    }
    DEVICEAPI_LOG(4, kManagerFile, "    # of entryPoints: %zu", extension->entryPoints.size());
    for (const std::string& entryPoint : extension->entryPoints) {
        if (m_names.count(entryPoint)) {
            DEVICEAPI_LOG(5, kManagerFile, "Ignoring extension with entry_point already registred. '%s'",
                entryPoint.c_str());
            return false;
        }
        DEVICEAPI_LOG(4, kManagerFile, "    entryPoint: %s", entryPoint.c_str());
    }
    for (const std::string& entryPoint : extension->entryPoints)
        m_names.insert(entryPoint);
    m_names.insert(extension->name);
    // Stored under its name alone: find does not resolve an entry point to its extension.
    m_extensions[extension->name] = extension;
    DEVICEAPI_LOG(4, kManagerFile, "</RegisterExtension>");
    return true;
}

} // namespace xwalk
} // namespace zeph
