// Where the lines of a source text start, for turning an offset in the text
// into a line and column without scanning the text from its start: a stack
// trace asks for the position of every frame, and a large script read from
// many frames (a test harness that reads the stack of every failed check)
// spent most of its time counting lines.
//
// LF, CR, CR LF and, in 16-bit text, U+2028 and U+2029 end a line. The
// indexes of recent texts live in an uncollectable block (scanned by the
// collector) and are dropped at the start of every collection, so they keep
// no text alive on their own; an index is made again from the text when it
// is next asked for.
#pragma once

#include <cstddef>

namespace Kestrone {

class String;

class SourceLineIndex {
public:
    struct Position {
        // From 1.
        size_t line;
        size_t column;
    };

    // The line and column of offset `index` in `text` (an offset past the
    // end is taken as the end).
    static Position positionOf(String* text, size_t index);
    // Drops every index (a collection is starting, or a VM goes away).
    static void clear();

    static constexpr size_t capacity = 4;

    struct Entry {
        String* text;
        // Collected, pointer-free: the number of lines, then the offset at
        // which each starts (the first is 0).
        size_t* lineStarts;
    };
};

} // namespace Kestrone
