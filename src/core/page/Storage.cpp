/*
 * Reaches the script bindings through the window's document and its execution context, giving null
 * when one of these is missing.
 */
#include "core/page/Storage.h"

#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/page/Window.h"

namespace Quendril {

ScriptBindingInstance* Storage::scriptBindingInstance()
{
    Document* document = m_window ? m_window->document() : nullptr;
    return document && document->executionContext() ? document->executionContext()->scriptBindingInstance() : nullptr;
}

} // namespace Quendril
