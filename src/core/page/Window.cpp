#include "core/page/Window.h"

#include "core/dom/Document.h"
#include "core/timing/Performance.h"

namespace Quendril {

Window::Window(BrowsingContext* context, ResourceURL* url)
    : m_context(context)
    , m_document(new HTMLDocument(this, url))
{
}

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
