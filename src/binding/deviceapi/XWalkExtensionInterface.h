// The C interface between the engine and a device plug-in (a shared library
// exporting XW_Initialize). Extensions and instances are plain numeric ids;
// the plug-in asks XW_GetInterface for a table by name and calls the
// engine through it. The order of the functions in each table is fixed:
// plug-ins are compiled against it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t XW_Extension;
typedef int32_t XW_Instance;

// 0 is success for XW_Initialize and the permission entries; -1 an
// unknown id.
enum {
    XW_OK = 0,
    XW_ERROR = -1,
};

typedef const void* (*XW_GetInterface)(const char* interfaceName);
typedef int32_t (*XW_Initialize_Func)(XW_Extension extension, XW_GetInterface getInterface);

typedef void (*XW_CreatedInstanceCallback)(XW_Instance instance);
typedef void (*XW_DestroyedInstanceCallback)(XW_Instance instance);
typedef void (*XW_ShutdownCallback)(XW_Extension extension);
typedef void (*XW_HandleMessageCallback)(XW_Instance instance, const char* message);
typedef void (*XW_HandleSyncMessageCallback)(XW_Instance instance, const char* message);
typedef void (*XW_HandleDataCallback)(XW_Instance instance, const char* message, uint8_t* buffer, size_t length);

#define XW_CORE_INTERFACE_1 "XW_CoreInterface_1"
#define XW_MESSAGING_INTERFACE_1 "XW_MessagingInterface_1"
#define XW_INTERNAL_SYNC_MESSAGING_INTERFACE_1 "XW_InternalSyncMessagingInterface_1"
#define XW_INTERNAL_ENTRY_POINTS_INTERFACE_1 "XW_Internal_EntryPointsInterface_1"
#define XW_INTERNAL_RUNTIME_INTERFACE_1 "XW_Internal_RuntimeInterface_1"
#define XW_INTERNAL_PERMISSIONS_INTERFACE_1 "XW_Internal_PermissionsInterface_1"
#define XW_INTERNAL_DATA_INTERFACE_1 "XW_InternalDataInterface_1"

struct XW_CoreInterface_1 {
    void (*SetExtensionName)(XW_Extension extension, const char* name);
    void (*SetJavaScriptAPI)(XW_Extension extension, const char* api);
    void (*RegisterInstanceCallbacks)(
        XW_Extension extension, XW_CreatedInstanceCallback created, XW_DestroyedInstanceCallback destroyed);
    void (*RegisterShutdownCallback)(XW_Extension extension, XW_ShutdownCallback shutdown);
    void (*SetInstanceData)(XW_Instance instance, void* data);
    void* (*GetInstanceData)(XW_Instance instance);
};

struct XW_MessagingInterface_1 {
    void (*Register)(XW_Extension extension, XW_HandleMessageCallback handler);
    // Any thread.
    void (*PostMessage)(XW_Instance instance, const char* message);
};

struct XW_InternalSyncMessagingInterface_1 {
    void (*Register)(XW_Extension extension, XW_HandleSyncMessageCallback handler);
    void (*SetSyncReply)(XW_Instance instance, const char* reply);
};

struct XW_Internal_EntryPointsInterface_1 {
    // A null-terminated array of texts.
    void (*SetExtraJSEntryPoints)(XW_Extension extension, const char** entryPoints);
};

struct XW_Internal_RuntimeInterface_1 {
    void (*GetRuntimeVariableString)(XW_Extension extension, const char* key, char* value, unsigned valueLength);
};

struct XW_Internal_PermissionsInterface_1 {
    int (*CheckAPIAccessControl)(XW_Extension extension, const char* apiName);
    int (*RegisterPermissions)(XW_Extension extension, const char* permissionTable);
};

struct XW_InternalDataInterface_1 {
    void (*RegisterSync)(XW_Extension extension, XW_HandleDataCallback handler);
    void (*RegisterAsync)(XW_Extension extension, XW_HandleDataCallback handler);
    // The buffer comes from malloc; the engine owns it from here on and
    // frees it once the page has taken it (or never will).
    void (*SetSyncReply)(XW_Instance instance, const char* reply, uint8_t* buffer, size_t length);
    // Any thread.
    void (*PostData)(XW_Instance instance, const char* message, uint8_t* buffer, size_t length);
};

#ifdef __cplusplus
}
#endif
