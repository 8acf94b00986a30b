// Warnings about CSS values the engine reads but does not support yet speak to
// a page's author. The built-in style sheet names such values on purpose (for
// the day they are supported), so it parses inside this scope, which silences
// them on the engine thread.
#pragma once

namespace Quendril {

class QuietUnsupportedPropertyWarnings {
public:
    QuietUnsupportedPropertyWarnings();
    ~QuietUnsupportedPropertyWarnings();
    QuietUnsupportedPropertyWarnings(const QuietUnsupportedPropertyWarnings&) = delete;
    QuietUnsupportedPropertyWarnings& operator=(const QuietUnsupportedPropertyWarnings&) = delete;

    // Whether a scope is open on this thread.
    static bool active();
};

} // namespace Quendril
