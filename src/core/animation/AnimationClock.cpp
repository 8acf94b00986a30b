/*
 * Keeps one time value, m_frameTime, for all readers of a rendering: the first now() fills it when
 * it is still 0, and the other calls overwrite it.
 */
#include "core/animation/AnimationClock.h"

#include "platform/time/CurrentTime.h"

namespace Quendril {

uint64_t AnimationClock::readSource() const
{
    uint64_t time = m_manual ? m_manualTime : currentTimeInMilliseconds();
    return time ? time : 1;
}

uint64_t AnimationClock::now()
{
    if (!m_frameTime)
        m_frameTime = readSource();
    return m_frameTime;
}

void AnimationClock::beginFrame() { m_frameTime = readSource(); }

void AnimationClock::setManualTime(uint64_t ms)
{
    m_manual = true;
    m_manualTime = ms ? ms : 1;
    m_frameTime = m_manualTime;
}

void AnimationClock::useWallClock()
{
    m_manual = false;
    // Read again at once, or now() would keep answering the manual time.
    m_frameTime = readSource();
}

} // namespace Quendril
