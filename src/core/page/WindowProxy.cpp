/*
 * Ties the engine's proxy object to a Window and supplies the callbacks that vet accesses and
 * resolve indexes. initScriptWrappable creates the proxy in the window's own context, and
 * setWindow retargets it whenever another window takes its place. Both callbacks recover the
 * target window from the proxy's native object, so setWindow has to keep that object in step with
 * the proxy's target.
 */
#include "core/page/WindowProxy.h"

#include "binding/ScriptStringConversion.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/Window.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"

#include <gc.h>

#include <cstring>

namespace Quendril {

using Kestrone::GlobalObjectProxyObjectRef;

namespace {

// Null when the object has no native object or has one of another kind; callers test for it.
Window* windowOf(Kestrone::ObjectRef* object)
{
    ScriptWrappable* native = nativeObjectFromObject(object);
    return native && native->isWindow() ? static_cast<Window*>(native) : nullptr;
}

bool isCrossOriginMember(const std::string& name, GlobalObjectProxyObjectRef::AccessOperationType operation)
{
    if (name == "location" || name == "pagePopupController")
        return true;
    // From here on only reads can pass: reading "closed" gives true, writing it gives false.
    if (operation != GlobalObjectProxyObjectRef::AccessOperationType::Read)
        return false;
    static const char* const readable[] = { "window", "closed", "frames", "length", "opener", "parent", "self", "top",
        "postMessage", "blur", "close", "focus", "picker" };
    for (const char* allowed : readable) {
        if (name == allowed)
            return true;
    }
    return false;
}

// Returning lets the access go ahead; throwing is the only refusal. The cheap identity tests come
// before the origin test, and the list of names is tried last.
void windowProxyAccessCheck(Kestrone::ExecutionStateRef* state, GlobalObjectProxyObjectRef* proxy,
    Kestrone::GlobalObjectRef*, GlobalObjectProxyObjectRef::AccessOperationType operation,
    Kestrone::AtomicStringRef* propertyName)
{
    Window* target = windowOf(proxy);
    Window* caller = windowOf(state->context()->globalObject());
    if (!target || !caller || caller == target || caller->document() == target->document())
        return;
    if (caller->document() && caller->document()->canAccess(target->document()))
        return;
    // Without a property name the list cannot apply, so the access is refused.
    if (propertyName && isCrossOriginMember(propertyName->string()->toStdUTF8String(), operation))
        return;
    // Made in the caller's execution context, since the calling script is the one that catches it.
    auto* exception = new DOMException(caller->executionContext(), DOMException::SecurityError);
    Kestrone::ObjectRef* wrapper = exception->scriptObject();
    state->throwException(wrapper ? static_cast<Kestrone::ValueRef*>(wrapper) : Kestrone::ValueRef::createUndefined());
}

// window[i]: the wrapper (proxy) of the window of the i-th child frame.
Kestrone::ValueRef* windowProxyIndexedFrame(
    Kestrone::ExecutionStateRef*, GlobalObjectProxyObjectRef* proxy, uint32_t index)
{
    Window* window = windowOf(proxy);
    Window* frame = window ? window->frameAt(index) : nullptr;
    return frame ? frame->scriptObject() : nullptr;
}

} // namespace

WindowProxy::WindowProxy(Window* window)
    : ScriptWrappable()
    , m_window(nullptr)
{
    setWindow(window);
}

ScriptBindingInstance* WindowProxy::scriptBindingInstance() { return m_window ? m_window->bindingInstance() : nullptr; }

void WindowProxy::initScriptWrappable(ScriptBindingInstance*, ScriptWrappable*)
{
    ScriptBindingWindowInstance* instance = m_window ? m_window->bindingInstance() : nullptr;
    if (!instance)
        return;
    // The lambda captures nothing, as the unary plus turns it into a plain function pointer; it
    // reaches the window's global object through the state's context.
    Kestrone::Evaluator::EvaluatorResult result = Kestrone::Evaluator::execute(
        instance->context(), +[](Kestrone::ExecutionStateRef* state) -> Kestrone::ValueRef* {
            GlobalObjectProxyObjectRef* proxy = GlobalObjectProxyObjectRef::create(
                state, state->context()->globalObject(), windowProxyAccessCheck);
            proxy->setIndexedPropertyCallback(windowProxyIndexedFrame);
            return proxy;
        });
    // Freed before the success test, so both outcomes release it.
    if (result.stackTraceData.data)
        GC_FREE(result.stackTraceData.data);
    if (result.isSuccessful())
        setScriptObject(result.result->asObject());
}

void WindowProxy::setWindow(Window* window)
{
    // Stored before the early return, because initScriptWrappable and scriptBindingInstance read
    // it even while there is no proxy object to retarget.
    m_window = window;
    Kestrone::ObjectRef* object = scriptObject();
    if (!object || !window || !window->bindingInstance())
        return;
    auto* proxy = static_cast<GlobalObjectProxyObjectRef*>(object);
    // windowOf(proxy) finds the window through this, so it changes together with the target below.
    proxy->setExtraData(window);
    Kestrone::ContextRef* context = window->bindingInstance()->context();
    proxy->setTarget(context->globalObject());
    context->setGlobalThisValue(proxy);
}

} // namespace Quendril
