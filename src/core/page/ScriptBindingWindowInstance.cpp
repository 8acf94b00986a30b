/*
 * Connects a window with its script context. installGlobals fills the global object, ties the
 * window to it and sets two hooks on the context; the hooks are plain functions that find their
 * way back to the Window through the global object. The other methods start from the window at
 * each call and look up its document, execution context or view, any of which may be missing.
 * close takes the hooks off before the base class closes.
 */
#include "core/page/ScriptBindingWindowInstance.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/ErrorEvent.h"
#include "core/dom/ExecutionContext.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "binding/ScriptStringConversion.h"
#include "binding/deviceapi/ExtensionManagerInstance.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

namespace {

// Asked for a global name that neither the global object nor its prototype
// chain holds: the document's named item of that name (an element, or the
// collection of several), then "self" (the window's proxy).
Kestrone::ValueRef* windowNamedPropertyHandler(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* name)
{
    ScriptWrappable* native = nativeObjectFromObject(state->context()->globalObject());
    // The cast below is valid only for a window, so isWindow comes first. A name that is not a
    // string, such as a symbol, gets no answer.
    if (!native || !native->isWindow() || !name->isString())
        return nullptr;
    auto* window = static_cast<Window*>(native);
    String* text = stringFromScriptString(name->asString());
    if (Document* document = window->document()) {
        // The document is asked first, so an element named "self" wins over the window's proxy. An
        // item without a wrapper falls through to the check for "self".
        if (ScriptWrappable* item = document->namedItem(text)) {
            if (Kestrone::ObjectRef* wrapper = item->scriptObject())
                return wrapper;
        }
    }
    if (text->equals("self"))
        return window->scriptObject();
    return nullptr;
}

// Asked before eval or a Function constructor compiles a string: the
// content security policy of the window's document decides (the refusal is
// logged and reported by the policy); a refusal's text becomes the EvalError
// the script sees.
Kestrone::StringRef* evalSecurityPolicyCheck(Kestrone::ExecutionStateRef* state, bool isEval)
{
    ScriptWrappable* native = nativeObjectFromObject(state->context()->globalObject());
    // Null lets the string compile: when the global object belongs to no window, or when
    // allowsEval agrees. allowsEval stands last because it needs the cast to Window.
    if (!native || !native->isWindow() || static_cast<Window*>(native)->allowsEval())
        return nullptr;
    static const char evalText[] = "Exception EvalError";
    static const char functionText[] = "Exception function EvalError";
    // sizeof counts the closing zero byte, hence the minus 1: "Exception EvalError" has 19
    // characters in an array of 20.
    return isEval ? Kestrone::StringRef::createFromASCII(evalText, sizeof(evalText) - 1)
                  : Kestrone::StringRef::createFromASCII(functionText, sizeof(functionText) - 1);
}

} // namespace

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
    if (!m_window->document() || m_reportingError)
        return;
    ErrorEventInit init;
    init.message = report.message;
    init.filename = report.filename;
    init.lineno = report.lineno;
    init.colno = report.colno;
    init.error = report.error;
    auto* event = new ErrorEvent(m_window->executionContext(), String::fromASCII("error"), init);
    m_reportingError = true;
    // The destructor clears the flag on every way out of the dispatch, a C++ exception included.
    // If the flag stayed set, the check at the top would drop each later error of this window.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset { m_reportingError };
    m_window->dispatchEventByUA(event);
}

void ScriptBindingWindowInstance::installGlobals(Kestrone::ExecutionStateRef* state)
{
    KestroneBindingInstance::installGlobals(state);
    installInterfaceGlobals(state);
    // Called for its effect, with the result unused: interface objects are built on first read, so
    // this makes EventTarget's exist before Window's is asked for.
    interfaceObject(static_cast<unsigned>(WebInterface::EventTarget));
    Kestrone::FunctionObjectRef* windowInterface = interfaceObject(static_cast<unsigned>(WebInterface::Window));
    Kestrone::GlobalObjectRef* global = context()->globalObject();
    // Lets lookups on the global object reach what Window's prototype holds. Without an interface
    // object the prototype is left as it was.
    if (windowInterface)
        global->setPrototype(state, windowInterface->getFunctionPrototype(state));
    // The Window members are defined on the global object itself, in addition to the prototype set
    // above.
    defineGlobalMembers(state, global, static_cast<unsigned>(WebInterface::Window));
    m_window->initScriptWrappable(this, m_window);
    context()->setIdentifierHook(windowNamedPropertyHandler);
    context()->setDynamicCodeCheck(evalSecurityPolicyCheck);
    // Device plug-ins reach only the top-level windows of a view whose host
    // enabled them; close releases them.
    BrowsingContext* browsingContext = m_window->browsingContext();
    WebView* view = browsingContext ? browsingContext->webView() : nullptr;
    if (view && view->devicePluginsEnabled() && view->mainContext() == browsingContext)
        DeviceAPI::ExtensionManagerInstance::initialize(context(), view->messageLoop());
}

ExecutionContext* ScriptBindingWindowInstance::scriptExecutionContext() { return m_window->executionContext(); }

KestroneBindingInstance::ModuleLookup ScriptBindingWindowInstance::findModule(
    String* url, Kestrone::ScriptRef** module)
{
    *module = nullptr;
    Document* document = m_window->document();
    Document::ModuleScript* entry = document ? document->findModuleScript(url) : nullptr;
    if (!entry)
        return ModuleLookup::Unknown;
    // An entry without a module, or one marked as failed, is Unavailable, while a URL with no
    // entry is Unknown. In both cases *module stays null.
    if (!entry->module || entry->failed)
        return ModuleLookup::Unavailable;
    *module = entry->module;
    return ModuleLookup::Found;
}

bool ScriptBindingWindowInstance::eventHandlerScope(
    Element* element, Kestrone::ObjectRef** elementObject, Kestrone::ObjectRef** documentObject)
{
    Document* document = element->ownerDocument();
    if (!document)
        return false;
    *elementObject = element->scriptObject();
    *documentObject = document->scriptObject();
    // Callers must go by the result: when only one wrapper exists, that output is set although
    // this returns false. Without a document neither output is written.
    return *elementObject && *documentObject;
}

String* ScriptBindingWindowInstance::moduleBaseURL()
{
    ExecutionContext* context = m_window->executionContext();
    ResourceURL* base = context ? context->baseURL() : nullptr;
    // Gives null, not the empty string, when there is no context or no base URL.
    return base ? base->urlString() : nullptr;
}

void ScriptBindingWindowInstance::close()
{
    // The hooks go first, while context() can still be used, so neither is called during or after
    // the base class's close.
    context()->setIdentifierHook(nullptr);
    context()->setDynamicCodeCheck(nullptr);
    KestroneBindingInstance::close();
}

Console* ScriptBindingWindowInstance::console()
{
    // A window may have no browsing context; the console is then null, as it is without a view.
    WebView* view = m_window->browsingContext() ? m_window->browsingContext()->webView() : nullptr;
    return view ? view->console() : nullptr;
}

MessageLoop* ScriptBindingWindowInstance::messageLoop()
{
    WebView* view = m_window->browsingContext() ? m_window->browsingContext()->webView() : nullptr;
    return view ? view->messageLoop() : nullptr;
}

bool ScriptBindingWindowInstance::canExecuteScripts()
{
    BrowsingContext* context = m_window ? m_window->browsingContext() : nullptr;
    // A window without a browsing context may run scripts; only a context that reports scripting
    // as disabled refuses.
    return !context || !context->scriptingDisabled();
}

} // namespace Quendril
