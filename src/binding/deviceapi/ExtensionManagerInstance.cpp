/*
 * Carries messages from plug-in threads to the engine thread of the context they belong to, and
 * builds, registers and tears down the state of each context. A post takes the registry mutex,
 * finds the context and its loop, and queues a heap-allocated task; the task makes its own lookup
 * when it runs, because the context may have closed in between. A state must be registered and its
 * instances routed before their posts can get through, and close undoes both in one locked step.
 * Chunks and listeners are kept per state without a lock.
 */
#include "binding/deviceapi/ExtensionManagerInstance.h"

#include "binding/deviceapi/DeviceAPILog.h"
#include "binding/deviceapi/ESPostMessageListener.h"
#include "binding/deviceapi/ExtensionAdapter.h"
#include "binding/deviceapi/ExtensionInstance.h"
#include "platform/message_loop/MessageLoop.h"

#include <cstdlib>
#include <gc.h>
#include <mutex>
#include <new>

namespace DeviceAPI {

namespace {

constexpr const char* kManagerInstanceFile = "CorraDeviceAPILoaderForKestrone";

// The process-wide maps. Never destroyed: plug-in threads may still post
// while the process exits.
struct ContextRegistry {
    // Guards all three members below; it is not recursive, so no code holding it may call back
    // into a function that posts.
    std::mutex mutex;
    std::map<Kestrone::ContextRef*, ExtensionManagerInstance*> states;
    // Follows the number of entries in states and is read only for the log lines.
    size_t count { 0 };
    // Instance id to the context it was loaded into.
    std::map<XW_Instance, Kestrone::ContextRef*> routes;
};

ContextRegistry& registry()
{
    // Initialization of a local static is thread-safe, so the first call may come from several
    // threads at once.
    static ContextRegistry* instance = new ContextRegistry();
    return *instance;
}

// A message on its way to the engine thread (process heap: plug-in
// threads make it).
struct InstanceMessageTask {
    Kestrone::ContextRef* context;
    XW_Instance instance;
    std::string message;
};

struct ListenerMessageTask {
    Kestrone::ContextRef* context;
    // A number instead of a pointer, so a queued task never holds a listener that close has
    // already deleted.
    uint64_t serial;
    std::string message;
};

// Delivers only if the instance is still routed to the context the message was posted for. Closing
// that context removes the route, and an id routed anew to another context fails the comparison,
// so a late message is dropped in both cases.
void runInstanceMessage(Quendril::MessageLoopTask*, void* data)
{
    auto* task = static_cast<InstanceMessageTask*>(data);
    bool routed = false;
    {
        ContextRegistry& maps = registry();
        std::lock_guard<std::mutex> lock(maps.mutex);
        auto route = maps.routes.find(task->instance);
        routed = route != maps.routes.end() && route->second == task->context;
    }
    // The mutex is released by now, so a post made during delivery can take it again without
    // deadlock.
    if (routed) {
        if (zeph::xwalk::ExtensionInstance* instance
            = zeph::xwalk::ExtensionAdapter::GetInstance().GetExtensionInstance(task->instance))
            instance->PostMessageToJS(task->message);
    }
    delete task;
}

// Frees the message of a task that is dropped without running; a task that runs frees its own.
void discardInstanceMessage(Quendril::MessageLoopTask* record)
{
    delete static_cast<InstanceMessageTask*>(record->arguments[0]);
}

void runListenerMessage(Quendril::MessageLoopTask*, void* data)
{
    auto* task = static_cast<ListenerMessageTask*>(data);
    ESPostMessageListener::deliver(task->context, task->serial, task->message);
    delete task;
}

void discardListenerMessage(Quendril::MessageLoopTask* record)
{
    delete static_cast<ListenerMessageTask*>(record->arguments[0]);
}

} // namespace

ExtensionManagerInstance::ExtensionManagerInstance(Kestrone::ContextRef* served, Quendril::MessageLoop* messageLoop)
    : context(served)
    , loop(messageLoop)
{
}

ExtensionManagerInstance::~ExtensionManagerInstance() = default;

ExtensionManagerInstance* ExtensionManagerInstance::get(Kestrone::ContextRef* context)
{
    ContextRegistry& maps = registry();
    std::lock_guard<std::mutex> lock(maps.mutex);
    auto found = maps.states.find(context);
    return found == maps.states.end() ? nullptr : found->second;
}

void ExtensionManagerInstance::close(Kestrone::ContextRef* context)
{
    DEVICEAPI_LOG(4, kManagerInstanceFile, "ExtensionManagerInstance Enter with context %p", static_cast<void*>(context));
    ExtensionManagerInstance* state = nullptr;
    {
        ContextRegistry& maps = registry();
        std::lock_guard<std::mutex> lock(maps.mutex);
        auto found = maps.states.find(context);
        // A second close of the same context ends here.
        if (found == maps.states.end())
            return;
        state = found->second;
        DEVICEAPI_LOG(4, kManagerInstanceFile, "ExtensionManagerInstance delete ExtensionManagerInstance %p", static_cast<void*>(state));
        maps.states.erase(found);
        size_t before = maps.count;
        // Held at zero, since an unsigned count would wrap.
        maps.count = before ? before - 1 : 0;
        DEVICEAPI_LOG(4, kManagerInstanceFile, "ExtensionManagerInstance %zu => %zu", before, maps.count);
        // Routes are keyed by instance id, so finding those of one context takes a walk over the
        // whole map; erase returns the next valid iterator.
        for (auto route = maps.routes.begin(); route != maps.routes.end();) {
            if (route->second == context)
                route = maps.routes.erase(route);
            else
                ++route;
        }
    }
    // Outside the mutex: the plug-ins' destroyed-instance callbacks run now
    // and may post (their posts find no route and are dropped).
    for (auto& entry : state->instances)
        delete entry.second;
    state->instances.clear();
    for (ESPostListener* listener : state->listeners) {
        listener->finalize();
        delete listener;
    }
    state->listeners.clear();
    // Buffers still here were never taken through getChunk, so the state still owns them.
    for (auto& chunk : state->chunks)
        free(chunk.second.first);
    state->chunks.clear();
    // The object was built by placement new in a collector block, so it is destroyed by hand and
    // the block goes back through GC_FREE; a plain delete would hand it to the wrong allocator.
    state->~ExtensionManagerInstance();
    GC_FREE(state);
}

ExtensionManagerInstance* ExtensionManagerInstance::create(Kestrone::ContextRef* context, Quendril::MessageLoop* loop)
{
    void* block = GC_MALLOC_UNCOLLECTABLE(sizeof(ExtensionManagerInstance));
    if (!block)
        return nullptr;
    return new (block) ExtensionManagerInstance(context, loop);
}

void ExtensionManagerInstance::registerState(ExtensionManagerInstance* state)
{
    ContextRegistry& maps = registry();
    std::lock_guard<std::mutex> lock(maps.mutex);
    size_t before = maps.count;
    // Replacing the state of a known context leaves the number of contexts, and so the count,
    // unchanged.
    auto found = maps.states.find(state->context);
    if (found != maps.states.end())
        found->second = state;
    else {
        maps.states.emplace(state->context, state);
        ++maps.count;
    }
    DEVICEAPI_LOG(4, kManagerInstanceFile, "ExtensionManagerInstance %zu => %zu", before, maps.count);
}

// Until this has run for an instance, postInstanceMessage finds no route and drops its messages.
// Routing an id again moves it to this context.
void ExtensionManagerInstance::routeInstance(XW_Instance instance)
{
    ContextRegistry& maps = registry();
    std::lock_guard<std::mutex> lock(maps.mutex);
    maps.routes[instance] = context;
}

void ExtensionManagerInstance::postInstanceMessage(XW_Instance instance, const std::string& message)
{
    ContextRegistry& maps = registry();
    std::lock_guard<std::mutex> lock(maps.mutex);
    auto route = maps.routes.find(instance);
    if (route == maps.routes.end())
        return;
    auto state = maps.states.find(route->second);
    if (state == maps.states.end() || !state->second->loop)
        return;
    // Posting under the mutex: close cannot end the context (nor the view
    // its loop) meanwhile; the loop's posting is thread-safe.
    auto* task = new InstanceMessageTask { route->second, instance, message };
    // When the loop refuses the task, ownership stays here and the message must be freed.
    if (!state->second->loop->postTask(route->second, runInstanceMessage, task, discardInstanceMessage))
        delete task;
}

// The context pointer serves only as a lookup key here, so passing that of a closed context is
// harmless: it finds no state.
void ExtensionManagerInstance::postToListener(Kestrone::ContextRef* context, uint64_t serial, const std::string& message)
{
    ContextRegistry& maps = registry();
    std::lock_guard<std::mutex> lock(maps.mutex);
    auto state = maps.states.find(context);
    if (state == maps.states.end() || !state->second->loop)
        return;
    auto* task = new ListenerMessageTask { context, serial, message };
    if (!state->second->loop->postTask(context, runListenerMessage, task, discardListenerMessage))
        delete task;
}

// Takes ownership of the malloc buffer and returns the id that getChunk needs. Ids count up from 0
// within each state.
uint64_t ExtensionManagerInstance::addChunk(uint8_t* buffer, size_t length)
{
    DEVICEAPI_LOG(4, kManagerInstanceFile, "Enter");
    uint64_t id = nextChunkId++;
    // With rising ids the slot is normally empty; if it is taken, the older buffer is freed unless
    // it is the very one being stored.
    auto found = chunks.find(id);
    if (found != chunks.end() && found->second.first != buffer)
        free(found->second.first);
    chunks[id] = { buffer, length };
    return id;
}

// Hands the buffer over to the caller, who must free it. The entry is removed, so each id works
// once: after addChunk returned 0, getChunk(0) gives the buffer and a second getChunk(0) gives
// null with length 0.
std::pair<uint8_t*, size_t> ExtensionManagerInstance::getChunk(uint64_t id)
{
    DEVICEAPI_LOG(4, kManagerInstanceFile, "Enter");
    auto found = chunks.find(id);
    if (found == chunks.end())
        return { nullptr, 0 };
    std::pair<uint8_t*, size_t> chunk = found->second;
    chunks.erase(found);
    return chunk;
}

ESPostListener* ExtensionManagerInstance::findListener(uint64_t serial) const
{
    for (ESPostListener* listener : listeners) {
        if (listener->serial() == serial)
            return listener;
    }
    return nullptr;
}

} // namespace DeviceAPI
