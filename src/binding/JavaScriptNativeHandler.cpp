/*
 * Carries a page script's call to the host: the engine calls invokeJavaScriptNativeHandler, which
 * finds the handler in the callee's extra data, passes the text to call and turns the answer into
 * a script string.
 */
#include "binding/JavaScriptNativeHandler.h"

#include "binding/ScriptStringConversion.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/text/String.h"

#include <gc.h>

namespace Quendril {

JavaScriptNativeHandler::JavaScriptNativeHandler(String* methodName, const HostFunction& function)
    : ScriptWrappable()
    , m_methodName(methodName)
    , m_function(new HostFunction(function))
{
    // The function is made with plain new, so the collector's reclaim alone would not destroy it;
    // finalize does.
    GC_register_finalizer_no_order(this, finalize, nullptr, nullptr, nullptr);
}

void JavaScriptNativeHandler::finalize(void* object, void*)
{
    auto* handler = static_cast<JavaScriptNativeHandler*>(object);
    delete handler->m_function;
    handler->m_function = nullptr;
}

String* JavaScriptNativeHandler::call(const std::string& argument)
{
    return String::fromUTF8((*m_function)(argument));
}

Kestrone::ValueRef* invokeJavaScriptNativeHandler(
    Kestrone::ExecutionStateRef* state, Kestrone::ValueRef*, size_t argc, Kestrone::ValueRef** argv, bool)
{
    Kestrone::FunctionObjectRef* callee = state->resolveCallee();
    // The extra data must have been stored as a ScriptWrappable pointer; the kind check then
    // guards the downcast below.
    auto* handler = callee ? static_cast<ScriptWrappable*>(callee->extraData()) : nullptr;
    if (!handler || !handler->isJavaScriptNativeHandler())
        return Kestrone::ValueRef::createUndefined();
    std::string argument = argc ? argv[0]->toString(state)->toStdUTF8String() : std::string();
    String* answer = static_cast<JavaScriptNativeHandler*>(handler)->call(argument);
    return createScriptString(answer);
}

} // namespace Quendril
