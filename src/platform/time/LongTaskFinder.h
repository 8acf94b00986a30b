// A scope guard that logs the measured scope when it took at least the
// given number of milliseconds: "found long task <name> in <ms> ms".
#pragma once

#include "platform/time/CurrentTime.h"

#include <cstdint>

namespace Quendril {

class LongTaskFinder {
public:
    // The name must outlive the guard.
    LongTaskFinder(uint64_t thresholdInMilliseconds, const char* taskName)
        : m_thresholdInMilliseconds(thresholdInMilliseconds)
        , m_startInMicroseconds(currentTimeInMicroseconds())
        , m_taskName(taskName)
    {
    }
    ~LongTaskFinder();

    LongTaskFinder(const LongTaskFinder&) = delete;
    LongTaskFinder& operator=(const LongTaskFinder&) = delete;

private:
    uint64_t m_thresholdInMilliseconds;
    uint64_t m_startInMicroseconds;
    const char* m_taskName;
};

} // namespace Quendril
