// The object that runs an event loop, with nesting: a run started inside a
// running run returns after one quit, the outer one after a second quit.
// Before each wait for events the dead stack below the loop is zeroed: the
// wait's frames are laid over what the turn's callbacks left there, and a
// stale pointer in them (to a destroyed view, say) would keep its objects
// alive for as long as the loop sleeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <uv.h>

namespace Quendril {

class RunLoop {
public:
    virtual ~RunLoop() = default;
    virtual void run() = 0;
    virtual void quit() = 0;
};

class RunLoopLibUV final : public RunLoop {
public:
    explicit RunLoopLibUV(uv_loop_t* loop);
    // Closes and deletes the libuv loop unless it is the default one.
    ~RunLoopLibUV() override;

    // The process-wide run loop on uv_default_loop(), which the engine
    // thread runs for the life of the process.
    static RunLoopLibUV* defaultRunLoop();

    void run() override;
    void quit() override;

    uv_loop_t* nativeLoop() const { return m_loop; }
    uint64_t depth() const { return m_depth.load(); }

private:
    static void beforeWait(uv_prepare_t*);

    uv_loop_t* m_loop;
    std::atomic<uint64_t> m_depth { 0 };
    // Zeroes the dead stack before each wait; started by the first run, on
    // the loop's thread.
    uv_prepare_t m_stackClearer {};
    bool m_stackClearerStarted { false };
};

} // namespace Quendril
