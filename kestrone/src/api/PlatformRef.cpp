#include "kestrone/PlatformRef.h"

#include "runtime/KestroneAssert.h"

#include <cstdio>

namespace Kestrone {

PlatformRef::LoadModuleResult::LoadModuleResult(ScriptRef* loaded)
    : script(loaded)
    , errorMessage(nullptr)
    , errorCode(ErrorCode::None)
{
}

PlatformRef::LoadModuleResult::LoadModuleResult(ErrorCode code, StringRef* message)
    : script(nullptr)
    , errorMessage(message)
    , errorCode(code)
{
}

void PlatformRef::importModuleDynamically(ContextRef*, ScriptRef*, StringRef*, size_t, PromiseObjectRef*)
{
    // Dynamic import needs the module loader and promises, which the engine
    // does not have yet.
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

void PlatformRef::customInfoLogger(const char* format, va_list arguments)
{
    vfprintf(stdout, format, arguments);
}

void PlatformRef::customErrorLogger(const char* format, va_list arguments)
{
    vfprintf(stderr, format, arguments);
}

} // namespace Kestrone
