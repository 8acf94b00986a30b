/*
 * Turns microsecond clock readings into the milliseconds scripts see, measured from the owner's
 * time origin.
 */
#include "core/timing/Performance.h"

#include "core/dom/ExecutionContext.h"
#include "platform/time/CurrentTime.h"

namespace Quendril {

Performance::Performance(ExecutionContext* owner)
    : m_owner(owner)
    , m_timing(new PerformanceResourceTiming(owner))
{
}

ScriptBindingInstance* PerformanceResourceTiming::scriptBindingInstance()
{
    return m_owner ? m_owner->scriptBindingInstance() : nullptr;
}

double Performance::now() const
{
    // Both values are unsigned, so they are compared before subtracting, which could otherwise
    // wrap. Origin 1000 and now 3500 give 2.5.
    uint64_t now = currentTimeInMicroseconds();
    uint64_t origin = m_owner->timeOrigin();
    // A clock set back below the origin reads 0, never a negative time.
    return now > origin ? static_cast<double>(now - origin) / 1000.0 : 0.0;
}

double Performance::timeOrigin() const { return static_cast<double>(m_owner->timeOrigin()) / 1000.0; }

} // namespace Quendril
