// The processor time of the engine thread by kind of work, for benchmarks:
// script, HTML parsing, style, layout (the frame tree and the layout
// itself) and painting. Off unless the VEXA_PASS_TIMES environment variable
// is set (not to 0); then each scope counts, nested scopes count for
// themselves only (a script's innerHTML parse is parse time, a style pass
// that a script's getComputedStyle runs is style time), and the process
// prints the totals to standard error when it exits:
//
//   pass times (CPU ms): script 12.3 parse 4.5 style 6.7 layout 8.9 paint 1.2
#pragma once

#include <cstdint>

namespace Quendril {

class PassTimes {
public:
    enum Kind : uint8_t { Script, Parse, Style, Layout, Paint, KindCount };

    // Whether the times are taken (read once).
    static bool enabled();
    // Starts and ends one kind of work on the calling thread; ends return to
    // the kind that was running before.
    static void enter(Kind);
    static void leave();

    class Scope {
    public:
        explicit Scope(Kind kind)
            : m_on(enabled())
        {
            if (m_on)
                enter(kind);
        }
        ~Scope()
        {
            if (m_on)
                leave();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool m_on;
    };

    // Nanoseconds counted for the kind so far.
    static uint64_t total(Kind);
};

} // namespace Quendril
