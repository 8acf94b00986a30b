// Lexes a whole source the way the parser would drive the lexer, without
// parsing: a '/' where an expression may start begins a regular expression,
// a '}' that closes a template substitution continues the template, and the
// rest of a hashbang line is skipped. For the token-dump tool and the
// lexer's tests; a lexical error leaves as the lexer throws it.
#pragma once

#include "parser/syntax/Lexer.h"

#include <string>
#include <vector>

namespace Kestrone {

struct DumpedToken {
    KestroneLexer::TokenType type;
    // Keyword or punctuator kind where the type has one, else the keyword
    // kind of the name (NotKeyword for most tokens).
    uint8_t kind;
    uint8_t flags;
    // Position of the first code unit: 1-based line and column.
    size_t line;
    size_t column;
    size_t start;
    size_t end;
    // The source text, as UTF-8.
    std::string text;
    // The value, as UTF-8: the decoded name, the string value, the number's
    // shortest text (or the BigInt digits followed by n), the cooked template
    // text ("<invalid>" when not valid), or the regular expression's body and
    // flags as /body/flags.
    std::string value;
};

const char* tokenTypeName(KestroneLexer::TokenType type);

// Throws esprima::Error* on a lexical error.
std::vector<DumpedToken> dumpTokens(Context* context, String* source, bool isModule);

// One line per token: "line:column Type text [= value] {flags}".
std::string formatDumpedToken(const DumpedToken& token);

} // namespace Kestrone
