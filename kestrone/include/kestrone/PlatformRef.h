// The interface through which the engine calls back into its embedder: memory
// of array buffers, queued promise jobs, module loading and logging. The order
// of the virtual operations is fixed; the embedder derives from this class and
// hands one object to initializeKestrone, which owns it from then on.
#pragma once

#include "kestrone/ErrorCode.h"

#include <cstdarg>
#include <cstddef>

namespace Kestrone {

class ContextRef;
class ScriptRef;
class StringRef;
class PromiseObjectRef;

class PlatformRef {
public:
    struct LoadModuleResult {
        explicit LoadModuleResult(ScriptRef* loaded);
        LoadModuleResult(ErrorCode code, StringRef* message);

        ScriptRef* script;
        StringRef* errorMessage;
        ErrorCode errorCode;
    };

    virtual ~PlatformRef() = default;

    virtual void* allocateArrayBufferMemory(size_t byteLength) = 0;
    virtual void freeArrayBufferMemory(void* buffer, size_t byteLength) = 0;
    virtual void* reallocateArrayBufferMemory(void* buffer, size_t oldByteLength, size_t newByteLength) = 0;
    virtual void notifyJobEnqueued(ContextRef* context) = 0;
    // Kept for the slot order; the engine never calls it.
    virtual void reservedOperation(void* data) = 0;
    virtual LoadModuleResult loadModule(ContextRef* context, ScriptRef* referrer, StringRef* specifier, size_t request) = 0;
    virtual void didLoadModule(ContextRef* context, ScriptRef* referrer, ScriptRef* loaded) = 0;
    virtual void importModuleDynamically(ContextRef* context, ScriptRef* referrer, StringRef* specifier,
        size_t request, PromiseObjectRef* promise);
    // Kept for the slot order; the engine never calls it.
    virtual bool reservedQuery(void* data) = 0;
    virtual void* allocateThreadLocalCustomData() = 0;
    virtual void deallocateThreadLocalCustomData() = 0;
    virtual void customInfoLogger(const char* format, va_list arguments);
    virtual void customErrorLogger(const char* format, va_list arguments);
};

} // namespace Kestrone
