// The per-function parsing flags of esprima::Parser. The grammar saves and
// restores single fields around nested constructs.
#pragma once

#include "parser/syntax/Lexer.h"
#include "runtime/AtomicString.h"

#include <vector>

namespace Kestrone {
namespace esprima {

struct ParserContext {
    bool allowIn = true;
    bool allowYield = false;
    bool allowLexicalDeclaration = false;
    bool allowSuperCall = false;
    bool allowSuperProperty = false;
    bool allowNewTarget = false;
    bool allowStrictDirective = true;
    bool allowArguments = false;
    bool await = false;
    bool isAssignmentTarget = true;
    bool isBindingElement = true;
    bool inFunctionBody = false;
    bool inIteration = false;
    bool inSwitch = false;
    bool inArrowFunction = false;
    bool inWith = false;
    bool inCatchClause = false;
    bool inParameterParsing = false;
    bool strict = false;
    // An eval or arguments identifier seen in strict code inside a literal
    // that may still become a destructuring pattern.
    bool restrictedWordInPattern = false;

    struct Label {
        AtomicString name;
        bool isIteration;
    };

    KestroneLexer::Token firstCoverInitializedNameError;
    std::vector<Label> labelSet;
    std::vector<AtomicString> catchClauseSimplyDeclaredVariableNames;
};

} // namespace esprima
} // namespace Kestrone
