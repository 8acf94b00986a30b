// The engine's RegExp objects. For now only the flag set and the syntax check
// that the lexer runs on every regular-expression literal exist; the object
// itself joins with the rest of the regular-expression engine.
#pragma once

#include <cstdint>

namespace Kestrone {

class ExecutionState;
class String;

class RegExpObject {
public:
    // The flag set, one bit per letter in canonical order.
    enum Option : uint8_t {
        None = 0,
        HasIndices = 0x01,
        Global = 0x02,
        IgnoreCase = 0x04,
        MultiLine = 0x08,
        DotAll = 0x10,
        Unicode = 0x20,
        UnicodeSets = 0x40,
        Sticky = 0x80,
    };

    // The flag set of a flags text. The first unknown or repeated letter, or
    // u together with v, raises a SyntaxError naming the fault.
    static Option parseOption(ExecutionState& state, String* flags);

    // Null when the literal is valid, else a new 8-bit string holding the
    // message of the first error in its flags or its body.
    static String* checkSyntax(String* body, String* flags);
};

} // namespace Kestrone
