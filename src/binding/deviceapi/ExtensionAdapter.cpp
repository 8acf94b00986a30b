/*
 * Implements the C functions that plug-ins call and the id registry behind them. A plug-in asks
 * GetInterface for a table by name and calls its entries with an extension or instance id; each
 * entry turns the id into an object through the locked maps and then reads or changes that object.
 * Entries that declare something work until the extension is marked initialized, while instance
 * entries work as long as the id is registered. The two that post touch no instance object, which
 * is what lets them run outside the engine thread.
 */
#include "binding/deviceapi/ExtensionAdapter.h"

#include "binding/deviceapi/DeviceAPILog.h"
#include "binding/deviceapi/Extension.h"
#include "binding/deviceapi/ExtensionInstance.h"
#include "binding/deviceapi/ExtensionManagerInstance.h"

#include <cstring>
#include <string>

namespace zeph {
namespace xwalk {

namespace {

constexpr const char* kAdapterFile = "ExtensionAdapter";
constexpr int kWarn = 5;

// A text from a plug-in; null reads as empty.
std::string pluginText(const char* text) { return text ? std::string(text) : std::string(); }

// The extension of an id for an entry that records a declaration: null,
// warned, for an unknown id; null, silently, once the plug-in has
// initialised (its declarations are frozen then).
Extension* extensionOf(XW_Extension id, const char* entry)
{
    // Looks the id up on each call, so an id that has been unregistered is treated like one that
    // was never issued. The entry name is passed in so that the warning shows which interface
    // function was called.
    Extension* extension = ExtensionAdapter::GetInstance().GetExtension(id);
    if (!extension)
        DEVICEAPI_LOG_IN(kWarn, kAdapterFile, entry, "Ignoring call. Invalid %s = %d", "xw_extension", id);
    return extension;
}

// Used by the entries that fill in an Extension. They work while XW_Initialize is running, when
// the extension is registered but its initialized flag is still false; a later call changes
// nothing.
Extension* declaringExtension(XW_Extension id, const char* entry)
{
    Extension* extension = extensionOf(id, entry);
    return extension && !extension->initialized ? extension : nullptr;
}

ExtensionInstance* instanceOf(XW_Instance id, const char* entry)
{
    ExtensionInstance* instance = ExtensionAdapter::GetInstance().GetExtensionInstance(id);
    if (!instance)
        DEVICEAPI_LOG_IN(kWarn, kAdapterFile, entry, "Ignoring call. Invalid %s = %d", "xw_instance", id);
    return instance;
}

void CoreSetExtensionName(XW_Extension id, const char* name)
{
    // The text is copied into the extension, so the plug-in may release its own string after the
    // call. A null name is stored as empty.
    if (Extension* extension = declaringExtension(id, "CoreSetExtensionName"))
        extension->name = pluginText(name);
}

void CoreSetJavaScriptAPI(XW_Extension id, const char* api)
{
    if (Extension* extension = declaringExtension(id, "CoreSetJavaScriptAPI"))
        extension->javascriptAPI = pluginText(api);
}

void CoreRegisterInstanceCallbacks(
    XW_Extension id, XW_CreatedInstanceCallback created, XW_DestroyedInstanceCallback destroyed)
{
    if (Extension* extension = declaringExtension(id, "CoreRegisterInstanceCallbacks")) {
        // Both callbacks are replaced together; passing null for one turns that notification off,
        // since ExtensionInstance tests each before calling it.
        extension->createdInstanceCallback = created;
        extension->destroyedInstanceCallback = destroyed;
    }
}

void CoreRegisterShutdownCallback(XW_Extension id, XW_ShutdownCallback shutdown)
{
    if (Extension* extension = declaringExtension(id, "CoreRegisterShutdownCallback"))
        extension->shutdownCallback = shutdown;
}

void CoreSetInstanceData(XW_Instance id, void* data)
{
    // The pointer is stored as it is and is not freed by the instance, so what it points to
    // remains the plug-in's to release.
    if (ExtensionInstance* instance = instanceOf(id, "CoreSetInstanceData"))
        instance->instanceData = data;
}

void* CoreGetInstanceData(XW_Instance id)
{
    // Looks the id up directly instead of through instanceOf, so an unknown id gives null without
    // a warning. Null can also mean that no data has been set.
    ExtensionInstance* instance = ExtensionAdapter::GetInstance().GetExtensionInstance(id);
    return instance ? instance->instanceData : nullptr;
}

void MessagingRegister(XW_Extension id, XW_HandleMessageCallback handler)
{
    if (Extension* extension = declaringExtension(id, "MessagingRegister"))
        extension->handleMessageCallback = handler;
}

// Any thread: the message is copied here and reaches the instance's
// listener through the engine thread, which resolves the id again.
void MessagingPostMessage(XW_Instance id, const char* message)
{
    // Asks just whether the id is registered and takes no instance pointer, because the engine
    // thread may destroy the object while this thread is running.
    if (!ExtensionAdapter::GetInstance().isRegisteredInstance(id)) {
        DEVICEAPI_LOG_IN(kWarn, kAdapterFile, "MessagingPostMessage", "Ignoring call. Invalid %s = %d", "xw_instance", id);
        return;
    }
    // A null message is posted as an empty text, not dropped.
    DeviceAPI::ExtensionManagerInstance::postInstanceMessage(id, pluginText(message));
}

void SyncMessagingRegister(XW_Extension id, XW_HandleSyncMessageCallback handler)
{
    if (Extension* extension = declaringExtension(id, "SyncMessagingRegister"))
        extension->handleSyncMessageCallback = handler;
}

void SyncMessagingSetSyncReply(XW_Instance id, const char* reply)
{
    // Meant to be called from inside the synchronous handler: HandleSyncMessage clears the reply
    // just before it calls the handler, so a reply set earlier is lost.
    if (ExtensionInstance* instance = instanceOf(id, "SyncMessagingSetSyncReply"))
        instance->SetSyncReply(pluginText(reply));
}

void EntryPointsSetExtraJSEntryPoints(XW_Extension id, const char** entryPoints)
{
    Extension* extension = declaringExtension(id, "EntryPointsSetExtraJSEntryPoints");
    if (!extension || !entryPoints)
        return;
    // The array ends with a null pointer, not a count: { "a", "b", nullptr } adds two names. A
    // second call appends to the list instead of replacing it.
    for (const char** entry = entryPoints; *entry; ++entry)
        extension->entryPoints.push_back(*entry);
}

void RuntimeGetStringVariable(XW_Extension id, const char* key, char* value, unsigned valueLength)
{
    // Uses extensionOf, not declaringExtension, because this is a query and stays available after
    // initialisation.
    if (Extension* extension = extensionOf(id, "RuntimeGetStringVariable"))
        extension->GetRuntimeVariable(key, value, valueLength);
}

int PermissionsCheckAPIAccessControl(XW_Extension id, const char* apiName)
{
    // These two permission entries report an unknown id through their return value, XW_ERROR, and
    // log nothing.
    Extension* extension = ExtensionAdapter::GetInstance().GetExtension(id);
    return extension ? extension->CheckAPIAccessControl(apiName) : XW_ERROR;
}

int PermissionsRegisterPermissions(XW_Extension id, const char* permissionTable)
{
    Extension* extension = ExtensionAdapter::GetInstance().GetExtension(id);
    return extension ? extension->RegisterPermissions(permissionTable) : XW_ERROR;
}

void DataRegisterSync(XW_Extension id, XW_HandleDataCallback handler)
{
    if (Extension* extension = declaringExtension(id, "DataRegisterSync"))
        extension->handleSyncDataCallback = handler;
}

void DataRegisterAsync(XW_Extension id, XW_HandleDataCallback handler)
{
    if (Extension* extension = declaringExtension(id, "DataRegisterAsync"))
        extension->handleAsyncDataCallback = handler;
}

void DataSetSyncReply(XW_Instance id, const char* reply, uint8_t* buffer, size_t length)
{
    // The text is copied but the buffer is not: the instance keeps the pointer and later releases
    // it with free, so the plug-in must not free it after this call.
    if (ExtensionInstance* instance = instanceOf(id, "DataSetSyncReply"))
        instance->SetSyncReply(pluginText(reply), buffer, length);
}

// Posted data has no receiver; it is dropped without touching the
// instance, so any thread may call this.
void DataPostData(XW_Instance id, const char*, uint8_t*, size_t)
{
    if (!ExtensionAdapter::GetInstance().isRegisteredInstance(id))
        DEVICEAPI_LOG_IN(kWarn, kAdapterFile, "DataPostData", "Ignoring call. Invalid %s = %d", "xw_instance", id);
}

// The tables are filled by position, so the functions must stand in the order in which the
// interface struct declares its members. Swapping two entries of the same type would compile and
// send calls to the wrong function.
const XW_CoreInterface_1 coreInterface1 = {
    CoreSetExtensionName,
    CoreSetJavaScriptAPI,
    CoreRegisterInstanceCallbacks,
    CoreRegisterShutdownCallback,
    CoreSetInstanceData,
    CoreGetInstanceData,
};

const XW_MessagingInterface_1 messagingInterface1 = {
    MessagingRegister,
    MessagingPostMessage,
};

const XW_InternalSyncMessagingInterface_1 syncMessagingInterface1 = {
    SyncMessagingRegister,
    SyncMessagingSetSyncReply,
};

const XW_Internal_EntryPointsInterface_1 entryPointsInterface1 = {
    EntryPointsSetExtraJSEntryPoints,
};

const XW_Internal_RuntimeInterface_1 runtimeInterface1 = {
    RuntimeGetStringVariable,
};

const XW_Internal_PermissionsInterface_1 permissionsInterface1 = {
    PermissionsCheckAPIAccessControl,
    PermissionsRegisterPermissions,
};

const XW_InternalDataInterface_1 dataInterface1 = {
    DataRegisterSync,
    DataRegisterAsync,
    DataSetSyncReply,
    DataPostData,
};

} // namespace

ExtensionAdapter& ExtensionAdapter::GetInstance()
{
    // Built on first use; the language makes this initialisation safe when several threads arrive
    // together.
    static ExtensionAdapter adapter;
    return adapter;
}

XW_Extension ExtensionAdapter::GetNextXWExtension()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns the current value and then advances: the first call gives 1 and leaves 2. The
    // counter does not go back when an object is unregistered, so an old id cannot come to mean a
    // newer object.
    return m_nextXWExtension++;
}

XW_Instance ExtensionAdapter::GetNextXWInstance()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nextXWInstance++;
}

namespace {

// Enters (or removes) an object under its id in one of the maps, when the
// id was issued by that map's counter; otherwise a warning.
template<typename Object>
void updateRegistration(std::mutex& mutex, std::map<int32_t, Object*>& registered, const int32_t& next, int32_t id,
    Object* object, bool add, const char* kind)
{
    // The counter is passed by reference so that it is read here, under the lock. Passing it by
    // value would read it before the lock is taken.
    std::lock_guard<std::mutex> lock(mutex);
    // With the counter at 4, ids 1 to 3 have been issued and pass, while 0 and 4 are refused.
    if (id < 1 || id >= next) {
        DEVICEAPI_LOG_IN(kWarn, kAdapterFile, add ? "Register" : "Unregister", "%s (%d) is invalid.", kind, id);
        return;
    }
    // Registering an id again replaces its object, and removing an id that is absent does nothing.
    if (add)
        registered[id] = object;
    else
        registered.erase(id);
}

} // namespace

void ExtensionAdapter::RegisterExtension(Extension* extension)
{
    updateRegistration(m_mutex, m_extensions, m_nextXWExtension, extension->xwExtension, extension, true, "xw_extension");
}

void ExtensionAdapter::UnregisterExtension(Extension* extension)
{
    updateRegistration(m_mutex, m_extensions, m_nextXWExtension, extension->xwExtension, extension, false, "xw_extension");
}

void ExtensionAdapter::RegisterInstance(ExtensionInstance* instance)
{
    updateRegistration(m_mutex, m_instances, m_nextXWInstance, instance->xwInstance, instance, true, "xw_instance");
}

void ExtensionAdapter::UnregisterInstance(ExtensionInstance* instance)
{
    updateRegistration(m_mutex, m_instances, m_nextXWInstance, instance->xwInstance, instance, false, "xw_instance");
}

Extension* ExtensionAdapter::GetExtension(XW_Extension id)
{
    // The lock covers the map lookup and ends on return; it does not keep the object alive.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_extensions.find(id);
    return found == m_extensions.end() ? nullptr : found->second;
}

ExtensionInstance* ExtensionAdapter::GetExtensionInstance(XW_Instance id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_instances.find(id);
    return found == m_instances.end() ? nullptr : found->second;
}

bool ExtensionAdapter::isRegisteredInstance(XW_Instance id)
{
    // The answer can be out of date as soon as the lock is released, so it serves as an early
    // filter and not as a guarantee that the instance still exists at delivery.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_instances.count(id);
}

// Static, so that it can be passed to XW_Initialize as a plain function pointer.
const void* ExtensionAdapter::GetInterface(const char* name)
{
    struct Table {
        const char* name;
        const void* table;
    };
    // The entries point at constants with static storage, so a plug-in may keep a table pointer
    // after the call.
    static const Table tables[] = {
        { XW_CORE_INTERFACE_1, &coreInterface1 },
        { XW_MESSAGING_INTERFACE_1, &messagingInterface1 },
        { XW_INTERNAL_SYNC_MESSAGING_INTERFACE_1, &syncMessagingInterface1 },
        { XW_INTERNAL_ENTRY_POINTS_INTERFACE_1, &entryPointsInterface1 },
        { XW_INTERNAL_RUNTIME_INTERFACE_1, &runtimeInterface1 },
        { XW_INTERNAL_PERMISSIONS_INTERFACE_1, &permissionsInterface1 },
        { XW_INTERNAL_DATA_INTERFACE_1, &dataInterface1 },
    };
    for (const Table& entry : tables) {
        // Compares the characters, not the pointers, because the plug-in's copy of the name lives
        // in its own library. A null name matches no entry and is logged as empty.
        if (name && !strcmp(name, entry.name))
            return entry.table;
    }
    DEVICEAPI_LOG(kWarn, kAdapterFile, "Interface '%s' is not supported.", name ? name : "");
    return nullptr;
}

} // namespace xwalk
} // namespace zeph
