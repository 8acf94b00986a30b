/*
 * Ties one document to its browsing context and, where the view has a script VM, to a script
 * context whose global object leads back to the window. Construction builds the scope, the binding
 * instance (which makes the wrapper and proxy on the way), the document and the drag state, in
 * that order. Requests that need the view reach it through m_context and return a default or do
 * nothing when it is null. Posted messages are serialized at once but delivered later by the
 * view's message loop, which checks the target again. dropState ends the page, with child frames
 * first and the script context last.
 */
#include "core/page/Window.h"

#include "core/page/DragScrollState.h"

#include "binding/VMInstanceHolder.h"
#include "binding/WindowTimers.h"
#include "core/dom/ContentSecurityPolicy.h"
#include "core/dom/CustomElementRegistry.h"
#include "core/dom/DOMException.h"
#include "core/css/media/MediaQueryEvaluator.h"
#include "core/css/media/MediaQueryList.h"
#include "core/dom/Document.h"
#include "core/dom/SecurityOrigin.h"
#include "core/dom/UIEvent.h"
#include "core/dom/ExecutionContext.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/messaging/MessageEvent.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Crypto.h"
#include "core/page/Geolocation.h"
#include "core/page/History.h"
#include "core/page/Location.h"
#include "core/page/Navigator.h"
#include "core/page/Screen.h"
#include "core/page/Storage.h"
#include "core/page/GlobalScope.h"
#include "core/page/HostNotificationRecords.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/Serializer.h"
#include "core/page/WebView.h"
#include "core/page/WindowProxy.h"
#include "core/render/Renderer.h"
#include "core/timing/Performance.h"
#include "platform/logging/Logging.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <string>

namespace Quendril {

namespace {

// The instance is stored in the window's field before the globals are
// installed: installing them makes the window's wrapper and proxy, which
// look the instance up there.
ScriptBindingWindowInstance* createBindingInstance(
    BrowsingContext* context, Window* window, GlobalScope* scope, ScriptBindingWindowInstance*& field)
{
    // A missing context, view, holder or VM gives null, and the window is then built without a
    // script side.
    WebView* view = context ? context->webView() : nullptr;
    VMInstanceHolder* holder = view ? view->vmHolder() : nullptr;
    if (!holder || !holder->vm)
        return nullptr;
    // The console and the globals exist before the document's first script
    // (the built-in polyfill runs while the document is made).
    auto* instance = new ScriptBindingWindowInstance(holder->vm, window);
    // The constructor's initializer stores the same pointer again once this function returns, so
    // the early write only serves code that runs inside the two calls below.
    field = instance;
    instance->initialize();
    installWindowTimers(instance, scope);
    return instance;
}

} // namespace

// The initializers run in the order the header declares the members: m_globalScope must exist
// before the timers are installed with it, and m_bindingInstance before the document receives it.
// Moving a member in the class can break this with no change here.
Window::Window(BrowsingContext* context, ResourceURL* url)
    : m_context(context)
    , m_globalScope(new GlobalScope(this))
    , m_bindingInstance(createBindingInstance(context, this, m_globalScope, m_bindingInstance))
    , m_document(new HTMLDocument(this, url, m_bindingInstance))
    , m_dragScrollState(new DragScrollState(this))
{
    // The result is not used; the call is there to make sure the wrapper exists by the time the
    // window is handed out.
    if (m_bindingInstance)
        scriptObject();
}

void Window::initScriptWrappable(ScriptBindingInstance*, ScriptWrappable*)
{
    if (!m_bindingInstance)
        return;
    Kestrone::GlobalObjectRef* global = m_bindingInstance->context()->globalObject();
    // This back pointer is how checkWindowAccess gets from the caller's global object to the
    // caller's window.
    global->setExtraData(this);
    // The global is the script object only for a moment: the next call puts the proxy's object in
    // its place when the proxy has one.
    setScriptObject(global);
    postInitScriptWrappable(m_bindingInstance);
}

void Window::postInitScriptWrappable(ScriptBindingInstance*)
{
    // A frame's new document keeps the proxy its element's record holds;
    // the frame's first window makes it.
    HTMLIFrameElement* owner = m_context ? m_context->owner() : nullptr;
    WindowProxyRecord* record = owner ? owner->windowProxyRecord() : nullptr;
    // Pointing the recorded proxy at this window keeps script references to the frame working
    // across a navigation: the same object now reaches the new window. A second call finds m_proxy
    // set and skips both this step and the next.
    if (!m_proxy && record && record->proxy) {
        m_proxy = record->proxy;
        m_proxy->setWindow(this);
    }
    // Still null here for a window without an owner element, or for a frame whose record holds no
    // proxy yet. Storing the new proxy in the record lets the frame's next window take it over.
    if (!m_proxy) {
        m_proxy = new WindowProxy(this);
        if (record)
            record->proxy = m_proxy;
    }
    if (Kestrone::ObjectRef* object = m_proxy->scriptObject())
        setScriptObject(object);
}

CustomElementRegistry* Window::customElements()
{
    if (!m_customElements)
        m_customElements = new CustomElementRegistry(m_document ? m_document->executionContext() : nullptr);
    return m_customElements;
}

bool Window::allowsEval() const
{
    // Without a document or an execution context there is no policy to ask, and the answer is yes.
    ExecutionContext* context = m_document ? m_document->executionContext() : nullptr;
    return !context || context->contentSecurityPolicy()->allowEval(ContentSecurityPolicy::ScriptSrc);
}

// Callers must be ready for three outcomes: true, false and a thrown exception. The error is
// created in the caller's execution context, because the calling script is the one that sees it.
bool Window::checkWindowAccess(Kestrone::ExecutionStateRef* state, Window* target)
{
    ScriptWrappable* caller = nativeObjectFromObject(state->callerGlobalObject());
    if (!caller || !caller->isWindow() || !target)
        return false;
    auto* callerWindow = static_cast<Window*>(caller);
    if (callerWindow == target)
        return true;
    // A caller window without a document cannot pass this test and ends in the throw, unless it is
    // the target itself.
    if (callerWindow->document() && callerWindow->document()->canAccess(target->document()))
        return true;
    throw new DOMException(callerWindow->executionContext(), DOMException::SecurityError);
}

namespace {

const char postMessageFailure[] = "Failed to execute 'postMessage' on 'Window': ";

// A posted message on its way: the tree, the sender and its origin, and the
// origin the target's document must have (null for any).
struct PostedMessage : Collected {
    Window* target;
    Window* source;
    SerializeWithTransferResult* message;
    String* origin;
    SecurityOrigin* targetOrigin;
};

// Runs after postMessage has returned, so the target's context, document and origin are all read
// afresh instead of being taken from the time of posting.
void deliverPostedMessage(MessageLoopTask*, void* data)
{
    auto* posted = static_cast<PostedMessage*>(data);
    Window* target = posted->target;
    BrowsingContext* context = target->browsingContext();
    // A window that its context has replaced or dropped gets nothing.
    if (!context || context->window() != target || !target->bindingInstance() || !target->executionContext())
        return;
    // Nor does a document of another origin than the sender named: the
    // window may have navigated elsewhere since, or never was that origin.
    if (posted->targetOrigin && !posted->targetOrigin->equalsOrigin(target->executionContext()->securityOrigin()))
        return;
    Kestrone::ValueRef* value = nullptr;
    // A message that cannot be rebuilt in the target's context is dropped without an event: the
    // sender's call has already returned, so the error has no caller to reach.
    try {
        posted->message->deserialize(target->executionContext(), posted->message, &value, nullptr);
    } catch (DOMException*) {
        return;
    }
    target->dispatchEventByUA(
        MessageEvent::createPosted(target->executionContext(), value, posted->origin, posted->source));
}

} // namespace

void Window::postMessage(Window* source, Kestrone::ContextRef* senderContext, Kestrone::ValueRef* message,
    String* targetOrigin, Kestrone::ValueRef** transfer, size_t transferCount)
{
    // Errors belong to the sender's context; the target's own is used when the source is null or
    // has none.
    ExecutionContext* errorContext = source && source->executionContext() ? source->executionContext() : executionContext();
    // "*" lets any document have the message, "/" only one of the sender's
    // origin, and a URL only one of that URL's origin.
    SecurityOrigin* wantedOrigin = nullptr;
    if (targetOrigin->equals("/")) {
        wantedOrigin = errorContext ? errorContext->securityOrigin() : nullptr;
        // A sender without an origin names one that no document has.
        if (!wantedOrigin)
            wantedOrigin = SecurityOrigin::create(nullptr);
    } else if (!targetOrigin->equals("*")) {
        // The origin text is checked before the message is serialized, so a call with a bad origin
        // and a value that cannot be cloned reports the SyntaxError.
        if (!ResourceURL::isValidAbsoluteURL(targetOrigin)) {
            std::string text = std::string(postMessageFailure) + "Invalid target origin '" + targetOrigin->toUTF8String()
                + "' in a call to 'postMessage'";
            throw new DOMException(errorContext, DOMException::SyntaxError, text.c_str());
        }
        wantedOrigin = SecurityOrigin::create(ResourceURL::create(targetOrigin));
    }
    // Serializing during the call fixes the message as it is now: what the sender does to the
    // value afterwards does not reach the receiver.
    auto* tree = new SerializeWithTransferResult();
    try {
        Serializer::serializeWithTransfer(errorContext, senderContext, message, transfer, transferCount, *tree);
    } catch (DOMException* exception) {
        std::string text = std::string(postMessageFailure) + exception->message()->toUTF8String();
        // The exception keeps its code, so a DataCloneError stays one; only the text gains the
        // prefix that names the method.
        throw new DOMException(errorContext, exception->code(), text.c_str());
    }
    // Tested only after the steps that can throw, so bad arguments are reported even when there is
    // no message loop to carry the message.
    WebView* view = m_context ? m_context->webView() : nullptr;
    if (!view || !view->messageLoop())
        return;
    auto* posted = new PostedMessage();
    posted->target = this;
    posted->source = source;
    posted->message = tree;
    posted->targetOrigin = wantedOrigin;
    Document* sourceDocument = source ? source->document() : nullptr;
    // The sender's origin is recorded at posting and stays as it was if the sender navigates
    // before delivery. The target's origin is compared at delivery instead.
    posted->origin = sourceDocument ? sourceDocument->executionContext()->url()->origin() : String::emptyString;
    // The task is queued under the target's scope, not the sender's.
    view->messageLoop()->addIdler(m_globalScope, deliverPostedMessage, posted);
}

namespace {

// Calls visit with each inline frame of the document that has a context,
// in tree order, until it answers false.
template<typename Visit> void forEachFrame(Document* document, Visit visit)
{
    // A frame without a context or a window is skipped and takes up no index. length() and
    // frameAt() both walk through here, so their counts agree.
    for (Node* node = document ? document->firstChild() : nullptr; node; node = node->traverseNext(document)) {
        if (!node->isHTMLIFrameElement())
            continue;
        BrowsingContext* child = static_cast<HTMLIFrameElement*>(node)->childContext();
        if (child && child->window() && !visit(child->window()))
            return;
    }
}

} // namespace

uint32_t Window::length() const
{
    uint32_t count = 0;
    forEachFrame(m_document, [&](Window*) {
        ++count;
        return true;
    });
    return count;
}

Window* Window::frameAt(uint32_t index) const
{
    Window* found = nullptr;
    forEachFrame(m_document, [&](Window* window) {
        // Counts down to the wanted frame. With index 2 the first window sees 2, the second 1 and
        // the third 0, which is falsy, so the third is kept and the walk stops. An index at or
        // past length() leaves found null.
        if (index--)
            return true;
        found = window;
        return false;
    });
    return found;
}

Window* Window::parent()
{
    if (!m_context)
        return nullptr;
    BrowsingContext* parent = m_context->parent();
    // A context without a parent is the top one, and its window counts as its own parent; null
    // comes back when the window has no context, or when the parent context has no window.
    return parent ? parent->window() : this;
}

Window* Window::top()
{
    if (!m_context)
        return nullptr;
    BrowsingContext* top = m_context->top();
    return top ? top->window() : this;
}

Element* Window::frameElement() const { return m_context ? m_context->owner() : nullptr; }

ComputedStyleCSSStyleDeclaration* Window::getComputedStyle(Element* element, String* pseudoElement)
{
    return element ? element->createComputedStyleDeclaration(pseudoElement) : nullptr;
}

ScriptBindingInstance* Window::scriptBindingInstance() { return m_bindingInstance; }

ExecutionContext* Window::executionContext() const { return m_document ? m_document->executionContext() : nullptr; }

void Window::resize(int32_t width, int32_t height)
{
    // The media queries are checked against the new size even when it did
    // not change (the screen values they also read may have).
    bool sizeChanged = width != m_width || height != m_height;
    // The size is stored before the context hears of the change, so code run from there reads the
    // new innerWidth() and innerHeight().
    m_width = width;
    m_height = height;
    if (m_context)
        m_context->viewportChanged();
    // Going from 800x600 to 800x600 skips this block, yet the context and the media query lists
    // are still told. Changing only the height to 601 repaints and fires one event.
    if (sizeChanged && m_document) {
        m_document->setNeedsRepaint();
        UIEventInit init;
        init.view = this;
        auto* event = new UIEvent(m_document->executionContext(), String::fromASCII("resize"), init);
        // In a top-level window the listeners run before resize returns and before the media query
        // lists report; in an inline frame the event waits in the queue.
        if (m_context && m_context->parent())
            enqueueEvent(event);
        else
            dispatchEventByUA(event);
    }
    if (m_mediaQueryLists)
        m_mediaQueryLists->notifyChanges();
}

MediaQueryList* Window::matchMedia(String* query)
{
    if (!m_document)
        return nullptr;
    // Until a script asks for its first list there is no registry, and resize has nothing to
    // notify.
    if (!m_mediaQueryLists) {
        auto* evaluator = new MediaQueryEvaluator(String::fromASCII("screen"), new DocumentMediaValues(m_document));
        m_mediaQueryLists = new MediaQueryListRegistry(m_document, evaluator);
    }
    return m_mediaQueryLists->matchMedia(query);
}

History* Window::history()
{
    // Bound to the document on the first call; later calls return the same object without looking
    // at m_document again.
    if (!m_history)
        m_history = new History(m_document);
    return m_history;
}

Location* Window::location()
{
    if (!m_location)
        m_location = new Location(m_document);
    return m_location;
}

Navigator* Window::navigator()
{
    if (!m_navigator)
        m_navigator = new Navigator(m_document);
    return m_navigator;
}

Screen* Window::screen()
{
    if (!m_screen)
        m_screen = new Screen(m_document);
    return m_screen;
}

Crypto* Window::crypto()
{
    if (!m_crypto)
        m_crypto = new Crypto(m_document ? m_document->executionContext() : nullptr);
    return m_crypto;
}

Storage* Window::localStorage() { return storageIn(true); }

Storage* Window::sessionStorage() { return storageIn(false); }

Storage* Window::storageIn(bool local)
{
    WebView* view = m_context ? m_context->webView() : nullptr;
    if (!view || !m_document)
        return nullptr;
    // The flag picks the namespace, and the document's origin picks the area inside it. The
    // Storage objects are separate on each call but work on that one area.
    StorageNamespace* area = local ? view->localStorageNamespace() : view->sessionStorageNamespace();
    return new Storage(this, area->storageArea(m_document->securityOrigin()));
}

void Window::endGeolocation()
{
    // Looks at m_navigator directly instead of calling navigator(), so that ending a page does not
    // create a navigator or a geolocation object just to stop it.
    if (Geolocation* geolocation = m_navigator ? m_navigator->geolocationIfExists() : nullptr)
        geolocation->pageEnded();
}

WindowCleanupGuard* Window::addCleanupCallback(CleanupFunction function, void* data)
{
    auto* guard = new WindowCleanupGuard();
    guard->data = data;
    // The list and the registrant share the guard, which is what lets the registrant cancel by
    // clearing its data. A callback registered with null data is never run, because null already
    // means cancelled.
    m_cleanupCallbacks.append(CleanupEntry { guard, function });
    return guard;
}

void Window::dropState()
{
    // The frames' pages end first (each resets its context, and so on down).
    GCVector<HTMLIFrameElement*> frames;
    // The frames are collected before the first one is dropped, so the tree walk does not depend
    // on what dropping a context does to the document.
    for (Node* node = m_document ? m_document->firstChild() : nullptr; node; node = node->traverseNext(m_document)) {
        if (node->isHTMLIFrameElement())
            frames.append(static_cast<HTMLIFrameElement*>(node));
    }
    for (HTMLIFrameElement* frame : frames)
        frame->dropContentContext();
    // A callback may register another; each runs once.
    for (uint64_t i = 0; i < m_cleanupCallbacks.size(); ++i) {
        // Copied out of the vector because the callback may append, which can move the stored
        // entries.
        CleanupEntry entry = m_cleanupCallbacks[i];
        if (void* data = entry.guard->data) {
            // Cleared before the call, so a callback that leads back here does not run a second
            // time.
            entry.guard->data = nullptr;
            entry.function(data);
        }
    }
    m_cleanupCallbacks.clear();
    // Must come before runUnload, or the window's own listeners would hear the unload step.
    removeAllEventListeners();
    endGeolocation();
    if (m_document)
        m_document->runUnload();
    // Set only now, so the callbacks and the unload step above still see pageEnded() as false.
    m_pageEnded = true;
    // The script context closes last because the steps above may still need it.
    if (m_bindingInstance)
        m_bindingInstance->close();
}

double Window::devicePixelRatio() const
{
    WebView* view = m_context ? m_context->webView() : nullptr;
    return view ? view->devicePixelRatio() : 1.0;
}

void Window::alert(String* message)
{
    WebView* view = m_context ? m_context->webView() : nullptr;
    Renderer* renderer = view ? view->renderer() : nullptr;
    // Tested first so that no record is built for a host that does not listen.
    if (!renderer || !renderer->hasHandler(WindowHandlerShowAlert))
        return;
    ResourceURL* url = m_document ? m_document->url() : nullptr;
    SecurityOrigin* origin = url ? SecurityOrigin::create(url) : nullptr;
    String* originText = origin ? origin->toString() : nullptr;
    // The record carries the origin text first and the message second; a missing origin or a null
    // message becomes an empty string.
    renderer->notifyHandler(WindowHandlerShowAlert,
        new AlertRecord { originText ? originText->toUTF8String() : std::string(),
            message ? message->toUTF8String() : std::string() });
}

void Window::focus()
{
    QUENDRIL_LOG_WARN("Unsupported Window function: focus");
}

void Window::blur()
{
    QUENDRIL_LOG_WARN("Unsupported Window function: blur");
}

String* Window::name() const
{
    String* name = m_context ? m_context->name() : nullptr;
    return name ? name : String::fromASCII("");
}

void Window::setName(String* name)
{
    // The name is kept by the context, not the window, so without a context it is dropped
    // silently.
    if (m_context)
        m_context->setName(name);
}

Performance* Window::performance()
{
    if (!m_performance)
        m_performance = new Performance(m_document->executionContext());
    return m_performance;
}

} // namespace Quendril
