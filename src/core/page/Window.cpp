#include "core/page/Window.h"

#include "binding/VMInstanceHolder.h"
#include "binding/WindowTimers.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/page/BrowsingContext.h"
#include "core/page/GlobalScope.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/WebView.h"
#include "core/page/WindowProxy.h"
#include "core/timing/Performance.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/VMInstanceRef.h"

namespace Quendril {

namespace {

// The instance is stored in the window's field before the globals are
// installed: installing them makes the window's wrapper and proxy, which
// look the instance up there.
ScriptBindingWindowInstance* createBindingInstance(
    BrowsingContext* context, Window* window, GlobalScope* scope, ScriptBindingWindowInstance*& field)
{
    WebView* view = context ? context->webView() : nullptr;
    VMInstanceHolder* holder = view ? view->vmHolder() : nullptr;
    if (!holder || !holder->vm)
        return nullptr;
    // The console and the globals exist before the document's first script
    // (the built-in polyfill runs while the document is made).
    auto* instance = new ScriptBindingWindowInstance(holder->vm, window);
    field = instance;
    instance->initialize();
    installWindowTimers(instance, scope);
    return instance;
}

} // namespace

Window::Window(BrowsingContext* context, ResourceURL* url)
    : m_context(context)
    , m_globalScope(new GlobalScope(this))
    , m_bindingInstance(createBindingInstance(context, this, m_globalScope, m_bindingInstance))
    , m_document(new HTMLDocument(this, url, m_bindingInstance))
{
    if (m_bindingInstance)
        scriptObject();
}

void Window::initScriptWrappable(ScriptBindingInstance*, ScriptWrappable*)
{
    if (!m_bindingInstance)
        return;
    Kestrone::GlobalObjectRef* global = m_bindingInstance->context()->globalObject();
    global->setExtraData(this);
    setScriptObject(global);
    postInitScriptWrappable(m_bindingInstance);
}

void Window::postInitScriptWrappable(ScriptBindingInstance*)
{
    if (!m_proxy)
        m_proxy = new WindowProxy(this);
    if (Kestrone::ObjectRef* object = m_proxy->scriptObject())
        setScriptObject(object);
}

bool Window::checkWindowAccess(Kestrone::ExecutionStateRef* state, Window* target)
{
    ScriptWrappable* caller = nativeObjectFromObject(state->callerGlobalObject());
    if (!caller || !caller->isWindow() || !target)
        return false;
    auto* callerWindow = static_cast<Window*>(caller);
    if (callerWindow == target)
        return true;
    if (callerWindow->document() && callerWindow->document()->canAccess(target->document()))
        return true;
    throw new DOMException(callerWindow->executionContext(), DOMException::SecurityError);
}

ScriptBindingInstance* Window::scriptBindingInstance() { return m_bindingInstance; }

ExecutionContext* Window::executionContext() const { return m_document ? m_document->executionContext() : nullptr; }

void Window::resize(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
}

Performance* Window::performance()
{
    if (!m_performance)
        m_performance = new Performance(m_document->executionContext());
    return m_performance;
}

} // namespace Quendril
