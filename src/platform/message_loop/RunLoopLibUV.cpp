#include "platform/message_loop/RunLoop.h"

#include "platform/memory/ClearStack.h"

namespace Quendril {

// Built when the library loads. It is never destroyed: the engine thread may
// still be turning the loop while the process exits.
static RunLoopLibUV* const processRunLoop = new RunLoopLibUV(uv_default_loop());

RunLoopLibUV* RunLoopLibUV::defaultRunLoop() { return processRunLoop; }

RunLoopLibUV::RunLoopLibUV(uv_loop_t* loop)
    : m_loop(loop)
{
}

RunLoopLibUV::~RunLoopLibUV()
{
    if (m_loop != uv_default_loop()) {
        if (m_stackClearerStarted) {
            uv_close(reinterpret_cast<uv_handle_t*>(&m_stackClearer), nullptr);
            uv_run(m_loop, UV_RUN_NOWAIT);
        }
        uv_loop_close(m_loop);
        delete m_loop;
    }
}

void RunLoopLibUV::beforeWait(uv_prepare_t*) { clearShallowStack(); }

void RunLoopLibUV::run()
{
    if (!m_stackClearerStarted) {
        m_stackClearerStarted = true;
        uv_prepare_init(m_loop, &m_stackClearer);
        uv_prepare_start(&m_stackClearer, &RunLoopLibUV::beforeWait);
        // It runs while the loop has other work, and keeps no loop alive.
        uv_unref(reinterpret_cast<uv_handle_t*>(&m_stackClearer));
    }
    uint64_t entry = m_depth.fetch_add(1);
    while (m_depth.load() > entry)
        uv_run(m_loop, UV_RUN_ONCE);
}

void RunLoopLibUV::quit()
{
    uint64_t depth = m_depth.load();
    while (depth && !m_depth.compare_exchange_weak(depth, depth - 1)) { }
    uv_stop(m_loop);
}

} // namespace Quendril
