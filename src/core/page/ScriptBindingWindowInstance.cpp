#include "core/page/ScriptBindingWindowInstance.h"

#include "core/dom/Document.h"
#include "core/dom/ErrorEvent.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "platform/text/String.h"

namespace Quendril {

ScriptBindingWindowInstance::ScriptBindingWindowInstance(Kestrone::VMInstanceRef* vm, Window* window)
    : KestroneBindingInstance(vm)
    , m_window(window)
{
}

Document* ScriptBindingWindowInstance::document() const { return m_window->document(); }

void ScriptBindingWindowInstance::reportError(const ScriptErrorReport& report)
{
    // A script run while the window is being made (the built-in polyfill)
    // has no document to give the event yet.
    if (!m_window->document())
        return;
    ErrorEventInit init;
    init.message = report.message;
    init.filename = report.filename;
    init.lineno = report.lineno;
    init.colno = report.colno;
    init.error = report.error;
    auto* event = new ErrorEvent(m_window->executionContext(), String::fromASCII("error"), init);
    m_window->dispatchEventByUA(event);
}

Console* ScriptBindingWindowInstance::console()
{
    WebView* view = m_window->browsingContext() ? m_window->browsingContext()->webView() : nullptr;
    return view ? view->console() : nullptr;
}

MessageLoop* ScriptBindingWindowInstance::messageLoop()
{
    WebView* view = m_window->browsingContext() ? m_window->browsingContext()->webView() : nullptr;
    return view ? view->messageLoop() : nullptr;
}

} // namespace Quendril
