// The device plug-ins of one JavaScript context: the lazy globals `corra`
// and `xwalk`, the plug-in instances loaded into the context (by extension
// object), the message listeners made in it and the reply buffers waiting
// for receiveChunkData.
//
// A process-wide map, under one mutex, leads from a context to its state
// and from a plug-in instance id to its context: plug-in threads post
// through it. The state lives in an uncollectable block (what it points to
// stays alive) until close, which takes it out of the map under the mutex
// and only then, with the mutex released, destroys the instances (their
// destroyed-instance callbacks may post again) and finalizes the listeners.
// Everything else runs on the engine thread.
#pragma once

#include "binding/deviceapi/XWalkExtensionInterface.h"
#include "platform/memory/GCVector.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Kestrone {
class AtomicStringRef;
class ContextRef;
class ExecutionStateRef;
class ObjectRef;
class ValueRef;
struct NativeDataAccessorPropertyData;
}

namespace Quendril {
class MessageLoop;
}

namespace zeph {
namespace xwalk {
class Extension;
class ExtensionInstance;
}
}

namespace DeviceAPI {

class ESPostListener;

// The interned names of a context (a collected record).
struct LoaderNames {
    Kestrone::ContextRef* context;
    Kestrone::AtomicStringRef* corra;
    Kestrone::AtomicStringRef* xwalk;
    bool lazyInitialized;
    Kestrone::AtomicStringRef* postMessage;
    Kestrone::AtomicStringRef* sendSyncMessage;
    Kestrone::AtomicStringRef* sendSyncData;
    Kestrone::AtomicStringRef* sendRuntimeMessage;
    Kestrone::AtomicStringRef* sendRuntimeSyncMessage;
    Kestrone::AtomicStringRef* sendRuntimeAsyncMessage;
    Kestrone::AtomicStringRef* setMessageListener;
    Kestrone::AtomicStringRef* receiveChunkData;
    Kestrone::AtomicStringRef* reply;
    Kestrone::AtomicStringRef* chunkId;
    Kestrone::AtomicStringRef* octet;
};

void initializeEarlyStrings(LoaderNames*);
void initializeLazyStrings(LoaderNames*);

// The directory the plug-in folder "corra-extensions-crosswalk" lies in:
// the build's configured absolute directory. Libraries are opened only
// from there, by names the loader itself chooses.
const std::string& pluginLibraryDirectory();
// For tests and hosts that install plug-ins elsewhere: an absolute
// directory only; false leaves the directory as it was.
bool setPluginLibraryDirectory(const std::string&);
// The library path of a plug-in name; empty for a name that is not a
// plain word (letters, digits, '_' and '-').
std::string pluginLibraryPath(const std::string& name);

// The loaded plug-in of that name (loaded once per process), or null.
zeph::xwalk::Extension* getExtension(const char* name);

class ExtensionManagerInstance {
public:
    // The state of a new context, with `corra` and `xwalk` defined on its
    // global object. The messages of its plug-ins go through the loop.
    static ExtensionManagerInstance* initialize(Kestrone::ContextRef*, Quendril::MessageLoop*);
    // Tears the context's state down; nothing happens without one.
    static void close(Kestrone::ContextRef*);
    // Any thread: the context's state, or null.
    static ExtensionManagerInstance* get(Kestrone::ContextRef*);

    // Any thread: a message a plug-in instance posts. It reaches the
    // instance's listener through a task on the context's loop, which looks
    // the instance up again by id; a closed context drops it.
    static void postInstanceMessage(XW_Instance, const std::string& message);
    // Any thread: a task that hands the message to the listener of that
    // serial number, dropped when the context is closed.
    static void postToListener(Kestrone::ContextRef*, uint64_t listenerSerial, const std::string& message);

    Kestrone::ObjectRef* createExtensionObject(Kestrone::ExecutionStateRef*);
    zeph::xwalk::ExtensionInstance* getExtensionInstance(Kestrone::ValueRef* thisValue);
    // The exports of a plug-in loaded into this context; undefined when the
    // plug-in cannot be loaded or its script fails.
    Kestrone::ValueRef* initializeExtensionInstance(const char* name);

    uint64_t addChunk(uint8_t* buffer, size_t length);
    std::pair<uint8_t*, size_t> getChunk(uint64_t id);
    ESPostListener* findListener(uint64_t serial) const;
    void addListener(ESPostListener* listener) { listeners.push_back(listener); }

    Kestrone::ContextRef* context;
    std::map<Kestrone::ObjectRef*, zeph::xwalk::ExtensionInstance*> instances;
    std::vector<ESPostListener*> listeners;
    std::map<uint64_t, std::pair<uint8_t*, size_t>> chunks;
    uint64_t nextChunkId { 0 };
    LoaderNames* names { nullptr };
    // Each cache is null until first read, then the loaded exports or
    // undefined for a plug-in that failed.
    Kestrone::ValueRef* corraObject { nullptr };
    Kestrone::ValueRef* xwalkObject { nullptr };
    Kestrone::ValueRef* applicationObject { nullptr };
    Kestrone::ValueRef* messageportObject { nullptr };
    Kestrone::ValueRef* applicationControlValue { nullptr };
    Kestrone::ValueRef* applicationControlDataValue { nullptr };
    // The records behind "ApplicationControl" and "ApplicationControlData".
    Kestrone::NativeDataAccessorPropertyData* applicationControlData { nullptr };
    Kestrone::NativeDataAccessorPropertyData* applicationControlDataData { nullptr };
    // The extension objects, kept alive as the keys of `instances`.
    Quendril::GCVector<Kestrone::ObjectRef*> extensionObjects;
    Quendril::MessageLoop* loop;

private:
    ExtensionManagerInstance(Kestrone::ContextRef*, Quendril::MessageLoop*);
    ~ExtensionManagerInstance();
    // A new state in an uncollectable block.
    static ExtensionManagerInstance* create(Kestrone::ContextRef*, Quendril::MessageLoop*);
    // Enters the state in the process-wide map (replacing one of the same
    // context).
    static void registerState(ExtensionManagerInstance*);
    // Lets messages of that instance id reach this context.
    void routeInstance(XW_Instance);
};

} // namespace DeviceAPI
