/*
 * Passes a script's history calls on to the session history of the document's browsing context,
 * looked up afresh for each call. Without a document, a browsing context or a session history,
 * reads give 0 or null, and state changes and non-zero moves do nothing.
 */
#include "core/page/History.h"

#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/page/BrowsingContext.h"
#include "core/page/HistoryManager.h"
#include "core/page/Location.h"
#include "core/page/Window.h"

namespace Quendril {

ScriptBindingInstance* History::scriptBindingInstance()
{
    return m_document && m_document->executionContext() ? m_document->executionContext()->scriptBindingInstance()
                                                        : nullptr;
}

HistoryManager* History::manager() const
{
    BrowsingContext* context = m_document ? m_document->browsingContext() : nullptr;
    return context ? context->sessionHistory() : nullptr;
}

uint32_t History::length() const { return manager() ? manager()->length() : 0; }

Kestrone::ValueRef* History::state() const { return manager() ? manager()->state(m_document) : nullptr; }

void History::go(int32_t delta)
{
    // Zero must not reach the manager: traverse(0) succeeds on a non-empty list and would navigate
    // to the current entry's URL as a traversal. Location::reload() sends a header request first
    // instead.
    if (delta == 0) {
        if (Window* window = m_document ? m_document->window() : nullptr)
            window->location()->reload();
        return;
    }
    if (HistoryManager* history = manager())
        history->traverse(delta);
}

void History::pushState(Kestrone::ValueRef* data, String* title, String* url)
{
    if (HistoryManager* history = manager())
        history->pushState(m_document, data, title, url);
}

void History::replaceState(Kestrone::ValueRef* data, String* title, String* url)
{
    if (HistoryManager* history = manager())
        history->replaceState(m_document, data, title, url);
}

} // namespace Quendril
