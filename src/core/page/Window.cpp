#include "core/page/Window.h"

#include "binding/VMInstanceHolder.h"
#include "binding/WindowTimers.h"
#include "core/dom/Document.h"
#include "core/page/BrowsingContext.h"
#include "core/page/GlobalScope.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/WebView.h"
#include "core/timing/Performance.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/VMInstanceRef.h"

namespace Quendril {

namespace {

ScriptBindingWindowInstance* createBindingInstance(BrowsingContext* context, Window* window, GlobalScope* scope)
{
    WebView* view = context ? context->webView() : nullptr;
    VMInstanceHolder* holder = view ? view->vmHolder() : nullptr;
    if (!holder || !holder->vm)
        return nullptr;
    // The console and the globals exist before the document's first script
    // (the built-in polyfill runs while the document is made).
    auto* instance = new ScriptBindingWindowInstance(holder->vm, window);
    instance->initialize();
    installWindowTimers(instance, scope);
    return instance;
}

} // namespace

Window::Window(BrowsingContext* context, ResourceURL* url)
    : m_context(context)
    , m_globalScope(new GlobalScope(this))
    , m_bindingInstance(createBindingInstance(context, this, m_globalScope))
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
}

ScriptBindingInstance* Window::scriptBindingInstance() { return m_bindingInstance; }

ExecutionContext* Window::executionContext() const { return m_document->executionContext(); }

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
