// The engine's view of the embedder's PlatformRef: the same operations in the
// same order, forwarded unchanged. Deleting the bridge deletes the embedder's
// object, which the engine owns from initializeKestrone on.
#pragma once

#include "kestrone/PlatformRef.h"

namespace Kestrone {

// Holds one pointer and no other state, so each call reaches the embedder's object at once and its
// result comes back as it is. No method checks the pointer, so it must not be null once an
// operation is called.
class PlatformBridge {
public:
    explicit PlatformBridge(PlatformRef* platform)
        : m_platform(platform)
    {
    }
    virtual ~PlatformBridge() { delete m_platform; }

    // Copying is barred because the destructor deletes the platform: two bridges holding the same
    // pointer would delete it twice.
    PlatformBridge(const PlatformBridge&) = delete;
    PlatformBridge& operator=(const PlatformBridge&) = delete;

    virtual void* allocateArrayBufferMemory(size_t byteLength) { return m_platform->allocateArrayBufferMemory(byteLength); }
    virtual void freeArrayBufferMemory(void* buffer, size_t byteLength) { m_platform->freeArrayBufferMemory(buffer, byteLength); }
    // Both lengths are handed over, so the embedder need not record the size of a buffer to move
    // or resize it.
    virtual void* reallocateArrayBufferMemory(void* buffer, size_t oldByteLength, size_t newByteLength)
    {
        return m_platform->reallocateArrayBufferMemory(buffer, oldByteLength, newByteLength);
    }
    virtual void notifyJobEnqueued(ContextRef* context) { m_platform->notifyJobEnqueued(context); }
    virtual void reservedOperation(void* data) { m_platform->reservedOperation(data); }
    virtual PlatformRef::LoadModuleResult loadModule(ContextRef* context, ScriptRef* referrer, StringRef* specifier, size_t request)
    {
        return m_platform->loadModule(context, referrer, specifier, request);
    }
    virtual void didLoadModule(ContextRef* context, ScriptRef* referrer, ScriptRef* loaded) { m_platform->didLoadModule(context, referrer, loaded); }
    virtual void importModuleDynamically(ContextRef* context, ScriptRef* referrer, StringRef* specifier, size_t request, PromiseObjectRef* promise)
    {
        m_platform->importModuleDynamically(context, referrer, specifier, request, promise);
    }
    virtual bool reservedQuery(void* data) { return m_platform->reservedQuery(data); }
    virtual void* allocateThreadLocalCustomData() { return m_platform->allocateThreadLocalCustomData(); }
    // No pointer is passed here, so the embedder has to find by itself the data that its
    // allocating counterpart returned.
    virtual void deallocateThreadLocalCustomData() { m_platform->deallocateThreadLocalCustomData(); }
    // The argument list is passed on as a va_list, which the embedder's logger may consume: a
    // caller must not read it again after this call.
    virtual void customInfoLogger(const char* format, va_list arguments) { m_platform->customInfoLogger(format, arguments); }
    virtual void customErrorLogger(const char* format, va_list arguments) { m_platform->customErrorLogger(format, arguments); }

private:
    PlatformRef* m_platform;
};

} // namespace Kestrone
