// Parses a whole script or module with either builder and reports what came
// of it: the tree as an S-expression (tree-building builder), or the error.
// For the tree-dump tool and the parser's tests. The collector is paused for
// the parse and the syntax-tree arena reset after it, as the compiler does.
#pragma once

#include "kestrone/ErrorCode.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestrone {

class Context;
class String;

struct ParseOutcome {
    bool succeeded = false;
    // The program as an S-expression (tree-building parses only).
    std::string tree;
    std::string message;
    int64_t index = 0;
    int64_t line = 0;
    int64_t column = 0;
    ErrorCode errorCode = None;
    // What the parse recorded in the program's scope, which both builders
    // must record alike.
    bool isStrict = false;
    size_t declaredNameCount = 0;
    size_t blockCount = 0;
};

enum class ParseBuilder {
    Tree,
    SyntaxOnly,
};

// `stackLimit` replaces the engine thread's limit (for parses on other threads); 0 keeps it.
ParseOutcome parseForDump(Context* context, String* source, bool isModule, ParseBuilder builder,
    size_t stackLimit = 0);

// "message (index N, line L, column C)".
std::string formatParseError(const ParseOutcome& outcome);

} // namespace Kestrone
