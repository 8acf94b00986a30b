/*
 * Logs a scope on destruction if it ran long enough; fractions count, so 50400 µs is 50.4 ms and
 * reaches a threshold of 50.
 */
#include "platform/time/LongTaskFinder.h"

#include "platform/logging/Logging.h"

namespace Quendril {

LongTaskFinder::~LongTaskFinder()
{
    float elapsed = static_cast<float>(currentTimeInMicroseconds() - m_startInMicroseconds) / 1000;
    if (static_cast<float>(m_thresholdInMilliseconds) <= elapsed)
        QUENDRIL_LOG_INFO("found long task %s in %f ms", m_taskName, static_cast<double>(elapsed));
}

} // namespace Quendril
