/*
 * Connects the JavaScript engine's platform callbacks to the process heap, the page's message loop
 * and the platform log. A queued job passes from notifyJobEnqueued through a heap cell and a
 * microtask to runOneJob, which runs it inside the VM. Job and module callbacks start from a
 * script context and look up its binding instance, so both must cope with a context that has none.
 * Imports are answered by lookup alone, with a module or an error result.
 */
#include "binding/KestroneQuendrilPlatform.h"

#include "binding/KestroneBindingInstance.h"
#include "binding/ScriptStringConversion.h"
#include "kestrone/KestronePublic.h"
#include "kestrone/ScriptRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/logging/Logging.h"
#include "platform/stubs/engine/plume_print.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <gc.h>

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
    // A zero length still asks for one byte, since calloc(0) may return null and look like a
    // failure. calloc also zeroes the memory, as script expects of a new array buffer.
    return calloc(byteLength ? byteLength : 1, 1);
}

void KestroneQuendrilPlatform::freeArrayBufferMemory(void* buffer, size_t) { free(buffer); }

void* KestroneQuendrilPlatform::reallocateArrayBufferMemory(
    void* buffer, size_t oldByteLength, size_t newByteLength)
{
    // At least one byte is requested because realloc to size zero may free the buffer. On failure
    // the result is null and the old buffer stays valid.
    void* result = realloc(buffer, newByteLength ? newByteLength : 1);
    // realloc leaves the added tail uninitialized, so it is cleared here: growing from 4 to 10
    // bytes zeroes the 6 bytes from offset 4. Shrinking clears nothing.
    if (result && newByteLength > oldByteLength)
        memset(static_cast<char*>(result) + oldByteLength, 0, newByteLength - oldByteLength);
    return result;
}

namespace {

// Runs the oldest queued job of the VM in the cell (an uncollectable word
// that keeps the VM alive until the microtask ran), then frees the cell.
void runOneJob(uint64_t, void* data)
{
    auto* cell = static_cast<Kestrone::VMInstanceRef**>(data);
    // The VM pointer is copied out before the cell is freed; from then on this local keeps the VM
    // reachable for the collector, which scans the stack.
    Kestrone::VMInstanceRef* vm = *cell;
    GC_FREE(cell);
    // The queue may already be empty when the microtask runs, and then there is nothing to do.
    if (!vm->hasPendingJob())
        return;
    Kestrone::Evaluator::EvaluatorResult result = vm->executePendingJob();
    if (result.stackTraceData.data)
        GC_FREE(result.stackTraceData.data);
    // A throwing job is only logged, so the microtasks of later jobs still run.
    if (!result.isSuccessful())
        logWithLocation(LogPriorityError, "ScriptWrappable", "operator()", __LINE__, "Uncaught Error in JS job");
}

} // namespace

// One microtask per queued job: jobs run one at a time, in queue order,
// after the script that queued them.
void KestroneQuendrilPlatform::notifyJobEnqueued(Kestrone::ContextRef* context)
{
    KestroneBindingInstance* instance = KestroneBindingInstance::fromContext(context);
    MessageLoop* loop = instance ? instance->messageLoop() : nullptr;
    // Without an instance or a loop no microtask is queued, and the job stays in the VM's queue.
    if (!loop)
        return;
    // runOneJob takes over this cell and frees it, so it must not be touched once queued.
    auto* cell = static_cast<Kestrone::VMInstanceRef**>(GC_MALLOC_UNCOLLECTABLE(sizeof(Kestrone::VMInstanceRef*)));
    *cell = context->vmInstance();
    loop->queueMicrotask(nullptr, runOneJob, cell);
}

void KestroneQuendrilPlatform::reservedOperation(void*) { }

// Answers an import from the modules the page's script elements fetched
// beforehand: nothing is loaded here. The specifier resolves against the
// importing script's source name, or (an inline script has none) against
// the document's base URL.
Kestrone::PlatformRef::LoadModuleResult KestroneQuendrilPlatform::loadModule(
    Kestrone::ContextRef* context, Kestrone::ScriptRef* referrer, Kestrone::StringRef* specifier, size_t)
{
    KestroneBindingInstance* instance = KestroneBindingInstance::fromContext(context);
    Kestrone::StringRef* empty = Kestrone::StringRef::emptyString();
    if (!instance)
        return LoadModuleResult(Kestrone::ErrorCode::None, empty);
    String* base = referrer ? stringFromScriptString(referrer->src()) : nullptr;
    // A missing referrer and an empty source name both fall back to the instance's base URL.
    if (!base || !base->length())
        base = instance->moduleBaseURL();
    if (!base)
        return LoadModuleResult(Kestrone::ErrorCode::None, empty);
    String* url = ResourceURL::resolve(ResourceURL(base).baseURL(), stringFromScriptString(specifier));
    Kestrone::ScriptRef* module = nullptr;
    // module is read only in the Found case; the other outcomes return an error result.
    switch (instance->findModule(url, &module)) {
    case KestroneBindingInstance::ModuleLookup::Found:
        return LoadModuleResult(module);
    case KestroneBindingInstance::ModuleLookup::Unavailable: {
        // sizeof counts the terminating NUL, so 22 - 1 passes the 21 characters of the text.
        static const char failed[] = "failed to load module";
        return LoadModuleResult(
            Kestrone::ErrorCode::None, Kestrone::StringRef::createFromASCII(failed, sizeof(failed) - 1));
    }
    case KestroneBindingInstance::ModuleLookup::Unknown:
        // An unknown module gets the same empty-message error as a missing instance or base URL.
        break;
    }
    return LoadModuleResult(Kestrone::ErrorCode::None, empty);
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
