/*
 * Runs one parse from start to finish and turns its result, or the thrown syntax error, into plain
 * data. parseForDump picks the builder and runParse prints the tree at once, because the arena
 * holding the nodes is reset before the outcome is returned.
 */
#include "parser/syntax/ParseDump.h"

#include "parser/ASTAllocator.h"
#include "parser/ast/NodePrinter.h"
#include "parser/syntax/esprima.h"
#include "runtime/String.h"
#include "kestrone/ThreadLocal.h"

#include <gc.h>

namespace Kestrone {

namespace {

template<typename Builder>
void runParse(esprima::Parser& parser, ParseOutcome& outcome)
{
    Builder builder(parser.allocator);
    typename Builder::ASTNode program = parser.parseProgram(builder);
    // The syntax-only builder has nothing to print, so outcome.tree stays empty.
    if constexpr (Builder::buildsNodes)
        outcome.tree = printSExpression(program);
    else
        (void)program;
}

} // namespace

ParseOutcome parseForDump(Context* context, String* source, bool isModule, ParseBuilder builder, size_t stackLimit)
{
    ParseOutcome outcome;
    GC_disable();
    try {
        esprima::Parser parser(context, source, isModule);
        if (stackLimit)
            parser.stackLimit = stackLimit + esprima::Parser::stackHeadroom;
        if (builder == ParseBuilder::Tree)
            runParse<NodeGenerator>(parser, outcome);
        else
            runParse<SyntaxOnlyBuilder>(parser, outcome);
        // Set after the parse has returned, so a thrown error leaves it false and the scope fields
        // at their defaults.
        outcome.succeeded = true;
        ScopeRecord* scope = parser.currentScope;
        outcome.isStrict = scope->isStrict;
        outcome.declaredNameCount = scope->declaredNameCount();
        outcome.blockCount = scope->blockCount();
    } catch (esprima::Error* error) {
        outcome.message = error->message->toUTF8StdString();
        outcome.index = error->index;
        outcome.line = error->lineNumber;
        outcome.column = error->column;
        outcome.errorCode = error->errorCode;
        // The message and position are copied out first, because the error is released here.
        esprima::Error::release(error);
    }
    ThreadLocal::astAllocator().reset();
    GC_enable();
    return outcome;
}

std::string formatParseError(const ParseOutcome& outcome)
{
    return outcome.message + " (index " + std::to_string(outcome.index) + ", line " + std::to_string(outcome.line)
        + ", column " + std::to_string(outcome.column) + ")";
}

} // namespace Kestrone
