#include "binding/KestroneQuendrilPlatform.h"

#include "kestrone/KestronePublic.h"
#include "platform/logging/Logging.h"
#include "platform/stubs/engine/plume_print.h"

#include <cstdlib>
#include <cstring>

namespace Quendril {

bool KestroneQuendrilPlatform::initialize()
{
    Kestrone::initializeKestrone(new KestroneQuendrilPlatform());
    return true;
}

void KestroneQuendrilPlatform::finalize() { Kestrone::finalizeKestrone(); }

void* KestroneQuendrilPlatform::allocateArrayBufferMemory(size_t byteLength)
{
    return calloc(byteLength ? byteLength : 1, 1);
}

void KestroneQuendrilPlatform::freeArrayBufferMemory(void* buffer, size_t) { free(buffer); }

void* KestroneQuendrilPlatform::reallocateArrayBufferMemory(
    void* buffer, size_t oldByteLength, size_t newByteLength)
{
    void* result = realloc(buffer, newByteLength ? newByteLength : 1);
    if (result && newByteLength > oldByteLength)
        memset(static_cast<char*>(result) + oldByteLength, 0, newByteLength - oldByteLength);
    return result;
}

void KestroneQuendrilPlatform::notifyJobEnqueued(Kestrone::ContextRef*) { }

void KestroneQuendrilPlatform::reservedOperation(void*) { }

Kestrone::PlatformRef::LoadModuleResult KestroneQuendrilPlatform::loadModule(
    Kestrone::ContextRef*, Kestrone::ScriptRef*, Kestrone::StringRef*, size_t)
{
    return LoadModuleResult(Kestrone::ErrorCode::TypeError, nullptr);
}

void KestroneQuendrilPlatform::didLoadModule(
    Kestrone::ContextRef*, Kestrone::ScriptRef*, Kestrone::ScriptRef*)
{
}

bool KestroneQuendrilPlatform::reservedQuery(void*) { return true; }

void* KestroneQuendrilPlatform::allocateThreadLocalCustomData() { return nullptr; }

void KestroneQuendrilPlatform::deallocateThreadLocalCustomData() { }

void KestroneQuendrilPlatform::customInfoLogger(const char* format, va_list arguments)
{
    plume_vprint(LogPriorityInfo, kLogTag, format, arguments);
}

void KestroneQuendrilPlatform::customErrorLogger(const char* format, va_list arguments)
{
    plume_vprint(LogPriorityError, kLogTag, format, arguments);
}

} // namespace Quendril
