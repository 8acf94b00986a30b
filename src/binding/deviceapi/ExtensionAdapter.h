// The engine's side of the plug-in interface: it hands out the extension
// and instance ids (from 1, never reused), maps them to their objects, and
// answers XW_GetInterface with one of seven constant tables whose entries
// it implements. An unknown id is a warning and a no-op (or -1).
//
// The maps are locked by the adapter's own mutex: plug-ins post from
// their own threads while the engine thread creates and destroys
// instances. The returned objects are for the engine thread only.
#pragma once

#include "binding/deviceapi/XWalkExtensionInterface.h"

#include <map>
#include <mutex>

namespace zeph {
namespace xwalk {

class Extension;
class ExtensionInstance;

class ExtensionAdapter {
public:
    static ExtensionAdapter& GetInstance();
    virtual ~ExtensionAdapter() = default;

    XW_Extension GetNextXWExtension();
    XW_Instance GetNextXWInstance();
    void RegisterExtension(Extension*);
    void UnregisterExtension(Extension*);
    void RegisterInstance(ExtensionInstance*);
    void UnregisterInstance(ExtensionInstance*);
    Extension* GetExtension(XW_Extension);
    ExtensionInstance* GetExtensionInstance(XW_Instance);
    // Whether the id is registered now (any thread).
    bool isRegisteredInstance(XW_Instance);

    // The table of that name, or null (warned).
    static const void* GetInterface(const char* name);

private:
    ExtensionAdapter() = default;

    std::mutex m_mutex;
    std::map<XW_Extension, Extension*> m_extensions;
    std::map<XW_Instance, ExtensionInstance*> m_instances;
    XW_Extension m_nextXWExtension { 1 };
    XW_Instance m_nextXWInstance { 1 };
};

} // namespace xwalk
} // namespace zeph
