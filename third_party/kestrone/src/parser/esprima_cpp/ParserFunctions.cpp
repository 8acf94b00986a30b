// Where the grammar of functions, classes, methods and module declarations
// goes. Until those productions are written, reaching one refuses the source
// with a SyntaxError that says what is not supported yet.
#include "parser/esprima_cpp/GrammarSupport.h"

#include "runtime/String.h"

#include <cstring>

namespace Kestrone {
namespace esprima {

namespace {

// Ends parsing by throwing, so the productions below need no return statement although each is
// declared to return a node. `what` must be zero-terminated ASCII, since strlen measures it.
[[noreturn]] void refuse(Parser& parser, const char* what)
{
    parser.throwError(messages::unsupported, String::fromASCII(what, strlen(what)));
}

} // namespace

// No token is consumed and no node is built before the throw, so the look-ahead is still as the
// caller left it. The builder parameter is unnamed because nothing uses it; the other productions
// here follow the same pattern.
template<typename Builder>
NODE Parser::parseFunctionDeclaration(Builder&)
{
    refuse(*this, "Function declarations");
}

template<typename Builder>
NODE Parser::parseFunctionExpression(Builder&)
{
    refuse(*this, "Function expressions");
}

template<typename Builder>
NODE Parser::parseClassDeclaration(Builder&)
{
    refuse(*this, "Class declarations");
}

template<typename Builder>
NODE Parser::parseClassExpression(Builder&)
{
    refuse(*this, "Class expressions");
}

template<typename Builder>
NODE Parser::parseImportDeclaration(Builder&)
{
    refuse(*this, "Import declarations");
}

template<typename Builder>
NODE Parser::parseExportDeclaration(Builder&)
{
    refuse(*this, "Export declarations");
}

template<typename Builder>
NODE Parser::parseMethodDefinition(Builder&)
{
    refuse(*this, "Methods, getters and setters");
}

// The template bodies live in this source file, so other translation units can only link against
// the instantiations made here. A production left out of the list, or a builder that is not passed
// to the macro below, fails at link time once it is used.
#define KESTRONE_INSTANTIATE_FUNCTIONS(Builder) \
    template Builder::ASTNode Parser::parseFunctionDeclaration<Builder>(Builder&); \
    template Builder::ASTNode Parser::parseFunctionExpression<Builder>(Builder&); \
    template Builder::ASTNode Parser::parseClassDeclaration<Builder>(Builder&); \
    template Builder::ASTNode Parser::parseClassExpression<Builder>(Builder&); \
    template Builder::ASTNode Parser::parseImportDeclaration<Builder>(Builder&); \
    template Builder::ASTNode Parser::parseExportDeclaration<Builder>(Builder&); \
    template Builder::ASTNode Parser::parseMethodDefinition<Builder>(Builder&);

KESTRONE_INSTANTIATE_FUNCTIONS(NodeGenerator)
KESTRONE_INSTANTIATE_FUNCTIONS(SyntaxOnlyBuilder)

} // namespace esprima
} // namespace Kestrone
