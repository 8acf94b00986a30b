/*
 * Keeps one current renderer host per thread and, on detach, empties the shared link so that its
 * holders read null, not a dangling pointer.
 */
#include "platform/canvas/GLRendererHost.h"

namespace Quendril {

GLRendererHost::~GLRendererHost() = default;

void GLRendererHost::detachGLHost()
{
    m_link->host = nullptr;
    if (current() == this)
        setCurrent(nullptr);
}

namespace {
thread_local GLRendererHost* s_currentHost = nullptr;
}

GLRendererHost* GLRendererHost::current() { return s_currentHost; }
void GLRendererHost::setCurrent(GLRendererHost* host) { s_currentHost = host; }


} // namespace Quendril
