// The compiled code of recent direct eval calls. A program that calls eval
// with the same text from the same code (a formatter that evaluates a piece
// of code per format character, say) would otherwise parse and compile that
// text at every call; a match here hands the earlier compilation over and
// the call only instantiates its declarations and runs it.
//
// An entry matches when the text is equal, the calling code is the same code
// block and the options the compilation depended on (strictness, a with
// statement around the call, whether new.target is allowed) are the same.
// Text with a template literal is never kept: each evaluation must make new
// template objects, which live with the compiled code. The entries live in
// an uncollectable block (scanned by the collector) and are dropped at the
// start of every collection and when a VM clears its caches (its teardown),
// so they never keep code alive on their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class InterpretedCodeBlock;
class Script;
class String;

class DirectEvalCache {
public:
    // The compilation of `text` called from `caller` with `options`, or null.
    static Script* find(String* text, InterpretedCodeBlock* caller, uint8_t options);
    // Remembers a compilation (a text with a template literal is left out),
    // in place of the oldest entry when all are taken.
    static void insert(String* text, InterpretedCodeBlock* caller, uint8_t options, Script* script);
    // Drops every entry (a collection is starting).
    static void clear();

    static constexpr size_t capacity = 8;

    struct Entry {
        String* text;
        InterpretedCodeBlock* caller;
        Script* script;
        uint8_t options;
    };
};

} // namespace Kestrone
