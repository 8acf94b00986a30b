#include "core/page/GlobalScope.h"

#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "platform/logging/Assertions.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/message_loop/Timer.h"

namespace Quendril {

GlobalScope::GlobalScope(Window* window)
    : m_window(window)
{
    // Script functions and timer entries keep the host pointer only; the
    // collector recognises pointers to the start of a block.
    RELEASE_ASSERT(static_cast<void*>(static_cast<WindowTimerHost*>(this)) == static_cast<void*>(this));
}

ExecutionContext* GlobalScope::scriptExecutionContext() const
{
    Document* document = m_window->document();
    return document ? document->executionContext() : nullptr;
}

Timer* GlobalScope::timer() const
{
    // A page that has ended schedules nothing more (a script of a removed
    // frame may still be running).
    if (m_window->pageEnded())
        return nullptr;
    BrowsingContext* context = m_window->browsingContext();
    WebView* view = context ? context->webView() : nullptr;
    return view && !view->isDestroyed() ? view->timer() : nullptr;
}

uint32_t GlobalScope::addTimer(uint32_t delay, bool repeat, TimerFunction function, void* data)
{
    Timer* timer = this->timer();
    // A zero delay waits for the loop's next turn before its timer starts,
    // so a longer timer set after it that is due by then (a busy loop) would
    // run first; 1 ms keeps every timer of the page in due-time order.
    return timer ? timer->addTimer(delay ? delay : 1, this, function, data, repeat) : 0;
}

void GlobalScope::removeTimer(uint32_t id)
{
    if (Timer* timer = this->timer())
        timer->removeTimer(id);
}

uint32_t GlobalScope::requestAnimationFrame(AnimationFrameFunction function, void* data)
{
    Timer* timer = this->timer();
    return timer ? timer->requestAnimationFrame(this, function, data) : 0;
}

void GlobalScope::cancelAnimationFrame(uint32_t id)
{
    if (Timer* timer = this->timer())
        timer->cancelAnimationFrame(id);
}

void GlobalScope::clearTimers()
{
    BrowsingContext* context = m_window->browsingContext();
    WebView* view = context ? context->webView() : nullptr;
    if (view && !view->isDestroyed())
        view->timer()->clearTimersOf(this);
}

void GlobalScope::queueMicrotask(MicrotaskFunction function, void* data)
{
    if (m_window->pageEnded())
        return;
    BrowsingContext* context = m_window->browsingContext();
    WebView* view = context ? context->webView() : nullptr;
    if (view && view->messageLoop())
        view->messageLoop()->queueMicrotask(this, function, data);
}

bool GlobalScope::allowsEval() { return m_window->allowsEval(); }

ScriptBindingInstance* GlobalScope::handlerBindingInstance()
{
    ExecutionContext* context = scriptExecutionContext();
    return context ? context->scriptBindingInstance() : nullptr;
}

double GlobalScope::animationFrameTimestamp()
{
    ExecutionContext* context = scriptExecutionContext();
    BrowsingContext* browsingContext = m_window->browsingContext();
    WebView* view = browsingContext ? browsingContext->webView() : nullptr;
    if (!context || !view)
        return 0;
    // A rendering that started before the document's time origin (the
    // document came in between) gives 0, not a wrapped difference.
    uint64_t start = view->lastRenderingTime();
    uint64_t origin = context->timeOrigin();
    return start > origin ? static_cast<double>(start - origin) / 1000.0 : 0;
}

} // namespace Quendril
