/*
 * Reads the wall clock as one integer; 2 s and 345678 µs give 2345 ms, with the rest cut off, or
 * 2345678 µs.
 */
#include "platform/time/CurrentTime.h"

#include <sys/time.h>

namespace Quendril {

uint64_t currentTimeInMilliseconds()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_usec) / 1000;
}

uint64_t currentTimeInMicroseconds()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<uint64_t>(now.tv_sec) * 1000000 + static_cast<uint64_t>(now.tv_usec);
}

} // namespace Quendril
