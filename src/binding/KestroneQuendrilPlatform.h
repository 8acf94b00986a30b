// The web engine's side of the JavaScript engine's platform hooks: array-
// buffer memory, the job queue, module loading and the loggers. It gives
// array buffers process-heap memory, runs queued jobs as microtasks of the
// page's loop (one job each), answers imports from the modules the page's
// script elements fetched, and sends the
// JavaScript engine's log lines to the platform log.
#pragma once

#include "kestrone/PlatformRef.h"

namespace Quendril {

class KestroneQuendrilPlatform final : public Kestrone::PlatformRef {
public:
    // Starts the JavaScript engine on the calling (engine) thread with a new
    // platform object, which the JavaScript engine owns from then on.
    static bool initialize();
    // Stops the JavaScript engine; the platform object is deleted with it.
    static void finalize();

    void* allocateArrayBufferMemory(size_t byteLength) override;
    void freeArrayBufferMemory(void* buffer, size_t byteLength) override;
    void* reallocateArrayBufferMemory(
        void* buffer, size_t oldByteLength, size_t newByteLength) override;
    void notifyJobEnqueued(Kestrone::ContextRef*) override;
    void reservedOperation(void*) override;
    LoadModuleResult loadModule(
        Kestrone::ContextRef*, Kestrone::ScriptRef*, Kestrone::StringRef*, size_t) override;
    void didLoadModule(Kestrone::ContextRef*, Kestrone::ScriptRef*, Kestrone::ScriptRef*) override;
    bool reservedQuery(void*) override;
    void* allocateThreadLocalCustomData() override;
    void deallocateThreadLocalCustomData() override;
    void customInfoLogger(const char* format, va_list arguments) override;
    void customErrorLogger(const char* format, va_list arguments) override;
};

} // namespace Quendril
