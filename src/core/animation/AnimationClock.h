// The time that animations and transitions read: one clock per web view.
//
// The clock is read once per rendering (beginFrame): the frame tick that
// stamps the start of new tasks, every style pass that steps tasks, and
// maxRemainingTransformOpacityTime all see that one value until the next
// rendering begins, so a frame shows one moment whatever order the passes
// run in. A style pass outside a rendering (a computed-style query) sees the
// time of the last rendering; before the first one it reads the source.
//
// The source is the wall clock (milliseconds since the epoch) or, for tests
// and tools, a manual time that only setManualTime moves. The clock never
// answers 0: a task's start time of 0 means "not started".
#pragma once

#include "platform/memory/Collected.h"

#include <cstdint>

namespace Quendril {

class AnimationClock : public Collected {
public:
    // The time of the current (or last) rendering, in milliseconds.
    uint64_t now();
    // Reads the source: the time of the rendering that begins.
    void beginFrame();

    // Fixes the clock at ms (0 reads as 1); the next now() and every frame
    // after it read this time until it is moved again.
    void setManualTime(uint64_t ms);
    // Back to the wall clock.
    void useWallClock();
    bool isManual() const { return m_manual; }

private:
    uint64_t readSource() const;

    uint64_t m_frameTime { 0 };
    uint64_t m_manualTime { 0 };
    bool m_manual { false };
};

} // namespace Quendril
