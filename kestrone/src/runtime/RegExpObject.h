// The engine's RegExp objects. For now only the syntax check that the lexer
// runs on every regular-expression literal exists; the object itself and the
// full pattern checker join with the regular-expression engine.
#pragma once

namespace Kestrone {

class String;

class RegExpObject {
public:
    // Null when the literal is valid, else a new 8-bit string holding the
    // message of the first error. Only the flags are checked so far.
    static String* checkSyntax(String* body, String* flags);
};

} // namespace Kestrone
