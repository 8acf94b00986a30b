/*
 * Supplies the shared parts of the embedder's platform interface: results for a module load, the
 * dynamic import step and loggers to the standard streams. A result pairs a script with
 * ErrorCode::None, or a null script with an error code and message.
 */
#include "kestrone/PlatformRef.h"

#include "api/HandleConversion.h"
#include "interpreter/DynamicImport.h"

#include <cstdio>

namespace Kestrone {

PlatformRef::LoadModuleResult::LoadModuleResult(ScriptRef* loaded)
    : script(loaded)
    , errorMessage(StringRef::emptyString())
    , errorCode(ErrorCode::None)
{
}

PlatformRef::LoadModuleResult::LoadModuleResult(ErrorCode code, StringRef* message)
    : script(nullptr)
    , errorMessage(message)
    , errorCode(code)
{
}

void PlatformRef::importModuleDynamically(
    ContextRef* context, ScriptRef* referrer, StringRef* specifier, size_t request, PromiseObjectRef* promise)
{
    // Success and failure both go on to completeLoad, which gets the promise along with the
    // script, code and message.
    LoadModuleResult result = loadModule(context, referrer, specifier, request);
    DynamicImport::completeLoad(toImpl(context), toImpl(referrer), static_cast<DynamicImportPromiseObject*>(toImpl(promise)),
        toImpl(result.script), result.errorCode, result.errorMessage ? toImpl(result.errorMessage) : nullptr);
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
