/*
 * Splits a thread's CPU time among nested kinds of work. Entering or leaving a scope closes the
 * current time slice, charges it to the kind that was innermost, and starts the next slice at the
 * same clock reading. The totals are printed at exit.
 */
#include "platform/time/PassTimes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace Quendril {

namespace {

constexpr unsigned maximumDepth = 64;

uint64_t totals[PassTimes::KindCount];

// The kinds now open on this thread, innermost last, and when the innermost
// last started or resumed. Scopes deeper than the stack count for the kind
// below them.
thread_local PassTimes::Kind openKinds[maximumDepth];
thread_local unsigned depth;
thread_local uint64_t resumedAt;

uint64_t threadTime()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

void printTotals()
{
    std::fprintf(stderr, "pass times (CPU ms): script %.1f parse %.1f style %.1f layout %.1f paint %.1f\n",
        totals[PassTimes::Script] / 1e6, totals[PassTimes::Parse] / 1e6, totals[PassTimes::Style] / 1e6,
        totals[PassTimes::Layout] / 1e6, totals[PassTimes::Paint] / 1e6);
}

} // namespace

bool PassTimes::enabled()
{
    static const bool on = [] {
        const char* value = std::getenv("VEXA_PASS_TIMES");
        if (!value || !*value || std::strcmp(value, "0") == 0)
            return false;
        // Runs inside the initializer of a function-local static, so the handler is registered at
        // most once.
        std::atexit(printTotals);
        return true;
    }();
    return on;
}

void PassTimes::enter(Kind kind)
{
    uint64_t now = threadTime();
    // Charges the interrupted kind: if Script has run since 100 and Parse is entered at 130,
    // Script gets 30 and Parse counts from 130.
    if (depth && depth <= maximumDepth)
        totals[openKinds[depth - 1]] += now - resumedAt;
    if (depth < maximumDepth)
        openKinds[depth] = kind;
    ++depth;
    resumedAt = now;
}

void PassTimes::leave()
{
    if (!depth)
        return;
    uint64_t now = threadTime();
    totals[openKinds[depth <= maximumDepth ? depth - 1 : maximumDepth - 1]] += now - resumedAt;
    --depth;
    resumedAt = now;
}

uint64_t PassTimes::total(Kind kind) { return totals[kind]; }

} // namespace Quendril
