// What the grammar files of esprima::Parser share: the node type shorthand,
// the cover-grammar wrappers, token tests and the messages used in more than
// one file.
#pragma once

#include "parser/syntax/esprima.h"

#define NODE typename Builder::ASTNode

namespace Kestrone {
namespace esprima {

using L = KestroneLexer;

namespace messages {
constexpr const char* invalidLeftHandSide = "Invalid left-hand side in assignment";
constexpr const char* strictReservedWord = "Use of future reserved word in strict mode";
constexpr const char* strictLHSAssignment = "Assignment to eval or arguments is not allowed in strict mode";
constexpr const char* strictVariableName = "Variable name may not be eval or arguments in strict mode";
constexpr const char* tooManyArguments = "too many arguments in call";
constexpr const char* tooManyParameters = "too many parameters in function";
constexpr const char* octalInStrict = "Octal literals are not allowed in strict mode.";
constexpr const char* undeclaredPrivateName = "Private field '%s' must be declared in an enclosing class";
constexpr const char* unsupported = "%s are not supported by this parser yet";
} // namespace messages

// A sub-parse whose target flags and pending `{a = 1}` error stay its own.
template<typename Parse>
auto isolateCoverGrammar(Parser& parser, Parse&& parse) -> decltype(parse())
{
    CoverGrammarSave save;
    parser.beginCoverGrammar(save);
    auto result = parse();
    parser.endIsolateCoverGrammar(save);
    return result;
}

// A sub-parse whose target flags join those of the enclosing expression.
template<typename Parse>
auto inheritCoverGrammar(Parser& parser, Parse&& parse) -> decltype(parse())
{
    CoverGrammarSave save;
    parser.beginCoverGrammar(save);
    auto result = parse();
    parser.endInheritCoverGrammar(save);
    return result;
}

inline void clearTargetFlags(ParserContext* context)
{
    context->isAssignmentTarget = false;
    context->isBindingElement = false;
}

// An identifier token of that contextual word written without escapes.
inline bool isUnescapedIdentifier(const L::Token& token, L::KeywordKind kind)
{
    return token.type == L::Identifier && token.secondaryKeywordKind == kind && !token.hasFlag(L::HasAllocatedValue);
}

// An anonymous function, arrow or class bound to a name takes that name.
template<typename Builder>
void nameAnonymousValue(Parser& parser, const typename Builder::ASTNode& value, AtomicString name)
{
    NodeType type = Builder::typeOf(value);
    if ((type == NodeType::ArrowFunctionExpression || type == NodeType::FunctionExpression) && !parser.isReparsing
        && parser.lastClosedScope && parser.lastClosedScope->functionName.string()->isEmpty()
        && parser.lastClosedScope->inferredName.string()->isEmpty())
        parser.lastClosedScope->inferredName = name;
    if constexpr (Builder::buildsNodes) {
        if (type == NodeType::ClassExpression) {
            ClassExpressionNode* node = static_cast<ClassExpressionNode*>(value);
            if (!node->parts.id && node->inferredName.string()->isEmpty())
                node->inferredName = name;
        }
    }
}

inline bool isIdentifierNameToken(const L::Token& token)
{
    return token.type == L::Identifier || token.type == L::Keyword || token.type == L::BooleanLiteral
        || token.type == L::NullLiteral;
}

} // namespace esprima
} // namespace Kestrone
