/*
 * Keeps a script function reachable for the collector and sends it text messages in two steps.
 * PostMessageToJS hands the context, the serial and the text to ExtensionManagerInstance; deliver
 * takes the same three values, looks the listener up again and calls its function. No listener
 * pointer is carried between the steps, so finalize may run in between.
 */
#include "binding/deviceapi/ESPostMessageListener.h"

#include "binding/deviceapi/DeviceAPILog.h"
#include "binding/deviceapi/ExtensionManagerInstance.h"
#include "kestrone/Evaluator.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"

#include <atomic>
#include <gc.h>

namespace DeviceAPI {

namespace {

constexpr const char* kListenerFile = "Extension";

uint64_t nextListenerSerial()
{
    // Atomic, so listeners created on different threads still get distinct numbers: the first gets
    // 1, the next 2.
    static std::atomic<uint64_t> serial { 1 };
    return serial++;
}

} // namespace

// The collector scans an uncollectable cell but does not reclaim it, so the function stays alive
// until finalize clears and frees the cell.
ESPostListener::ESPostListener(Kestrone::ContextRef* context, Kestrone::ObjectRef* function)
    : m_context(context)
    , m_function(static_cast<Kestrone::ObjectRef**>(GC_MALLOC_UNCOLLECTABLE(sizeof(Kestrone::ObjectRef*))))
    , m_serial(nextListenerSerial())
{
    DEVICEAPI_LOG_IN(4, kListenerFile, "ESPostListener", "Enter");
    if (m_function)
        *m_function = function;
}

ESPostListener::~ESPostListener()
{
    DEVICEAPI_LOG_IN(4, kListenerFile, "~ESPostListener", "Enter");
    finalize();
}

void ESPostListener::finalize()
{
    DEVICEAPI_LOG_IN(4, kListenerFile, "finalize", "Enter");
    // The destructor calls finalize again after an explicit call; this test keeps the cell from
    // being freed twice.
    if (m_function) {
        *m_function = nullptr;
        GC_FREE(m_function);
        m_function = nullptr;
    }
    m_context = nullptr;
}

Kestrone::ObjectRef* ESPostListener::function() const { return m_function ? *m_function : nullptr; }

ESPostMessageListener::ESPostMessageListener(Kestrone::ContextRef* context, Kestrone::ObjectRef* function)
    : ESPostListener(context, function)
{
}

void ESPostMessageListener::PostMessageToJS(const std::string& message)
{
    DEVICEAPI_LOG_IN(4, kListenerFile, "PostMessageToJS", "ESPostMessageListener::PostMessageToJS (msg %s listener %p context %p)",
        message.c_str(), static_cast<void*>(function()), static_cast<void*>(context()));
    ExtensionManagerInstance::postToListener(context(), serial(), message);
}

void ESPostMessageListener::deliver(Kestrone::ContextRef* context, uint64_t serial, const std::string& message)
{
    ExtensionManagerInstance* state = ExtensionManagerInstance::get(context);
    // A context without state, an unknown serial and a finalized listener all end as a null
    // function, and the message is dropped quietly.
    ESPostListener* listener = state ? state->findListener(serial) : nullptr;
    Kestrone::ObjectRef* function = listener ? listener->function() : nullptr;
    if (!function)
        return;
    // The script runs inside the evaluator, which reports a thrown exception through the result.
    // The lambda captures nothing, so the plus sign can turn it into a plain function pointer; the
    // function and the text travel as extra arguments.
    Kestrone::Evaluator::EvaluatorResult result = Kestrone::Evaluator::execute(
        context,
        +[](Kestrone::ExecutionStateRef* state, Kestrone::ObjectRef* function, const std::string* text)
            -> Kestrone::ValueRef* {
            Kestrone::ValueRef* argument = Kestrone::StringRef::createFromUTF8(text->data(), text->size());
            return function->call(state, Kestrone::ValueRef::createNull(), 1, &argument);
        },
        function, &message);
    if (!result.isSuccessful()) {
        DEVICEAPI_LOG_IN(6, kListenerFile, "operator()", "Error: Uncaught %s",
            result.resultOrErrorToString(context)->toStdUTF8String().c_str());
    }
}

} // namespace DeviceAPI
