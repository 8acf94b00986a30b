// The expression grammar of esprima::Parser: comma, assignment (with the
// arrow-function heads and the reinterpretation of literals as patterns),
// yield, conditional, the binary operators by precedence, exponentiation,
// unary and update operators, and the left-hand-side chains of member
// accesses, calls, optional links, `new`, `import(...)` and tagged templates.
// Every routine is a template over the builder: NodeGenerator and
// SyntaxOnlyBuilder run the same steps.
#include "parser/syntax/GrammarSupport.h"

#include "runtime/BigInt.h"
#include "runtime/Context.h"
#include "runtime/KestroneAssert.h"
#include "runtime/StaticStrings.h"
#include "runtime/StringKinds.h"
#include "runtime/StringView.h"

#include <algorithm>

namespace Kestrone {
namespace esprima {

namespace {

const char* const exponentiationAfterUnaryMessage = "Unary operator used immediately before exponentiation "
                                                    "expression. Parenthesis must be used to disambiguate operator "
                                                    "precedence";
const char* const nullishMixMessage = "Cannot chain logical expression with nullish operator";

enum : uint8_t {
    ChainHasLogical = 1,
    ChainHasNullish = 2,
};

// Relies on the order of the punctuator enum, taking everything from Assign to
// UnsignedRightShiftAssign and leaving out `<=` and `>=` by name. A new punctuator placed inside
// that range would count as an assignment operator and then hit the release assert in
// assignmentNodeType, unless it is handled in both places.
bool isAssignmentOperator(const L::Token& token)
{
    return token.type == L::Punctuator && token.kind >= L::Assign && token.kind <= L::UnsignedRightShiftAssign
        && token.kind != L::LessThanOrEqual && token.kind != L::GreaterThanOrEqual;
}

// Call it only with a kind that isAssignmentOperator has accepted. Another kind falls through to
// the release assert and does not yield a default node type.
NodeType assignmentNodeType(L::PunctuatorKind kind)
{
    switch (kind) {
    case L::Assign: return NodeType::AssignmentExpressionPlain;
    case L::PlusAssign: return NodeType::AssignmentExpressionAddition;
    case L::MinusAssign: return NodeType::AssignmentExpressionSubtraction;
    case L::MultiplyAssign: return NodeType::AssignmentExpressionMultiplication;
    case L::DivideAssign: return NodeType::AssignmentExpressionDivision;
    case L::ModuloAssign: return NodeType::AssignmentExpressionRemainder;
    case L::ExponentiationAssign: return NodeType::AssignmentExpressionExponentiation;
    case L::LeftShiftAssign: return NodeType::AssignmentExpressionLeftShift;
    case L::SignedRightShiftAssign: return NodeType::AssignmentExpressionSignedRightShift;
    case L::UnsignedRightShiftAssign: return NodeType::AssignmentExpressionUnsignedRightShift;
    case L::BitwiseAndAssign: return NodeType::AssignmentExpressionBitwiseAnd;
    case L::BitwiseXorAssign: return NodeType::AssignmentExpressionBitwiseXor;
    case L::BitwiseOrAssign: return NodeType::AssignmentExpressionBitwiseOr;
    case L::LogicalAndAssign: return NodeType::AssignmentExpressionLogicalAnd;
    case L::LogicalOrAssign: return NodeType::AssignmentExpressionLogicalOr;
    case L::NullishCoalescingAssign: return NodeType::AssignmentExpressionCoalesce;
    default: break;
    }
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

// The binary precedence of each punctuator, 0 for one that is no binary operator.
struct PunctuatorPrecedences {
    // Indexed by punctuator kind. Entries the constructor does not set stay 0, which callers read
    // as the end of the chain. `**` is left at 0 on purpose of the grammar:
    // readExponentiationOperator takes it up below the binary levels, because it groups to the
    // right.
    uint8_t of[L::PunctuatorKindEnd] = {};
    constexpr PunctuatorPrecedences()
    {
        of[L::NullishCoalescing] = 1;
        of[L::LogicalOr] = 2;
        of[L::LogicalAnd] = 3;
        of[L::BitwiseOr] = 4;
        of[L::BitwiseXor] = 5;
        of[L::BitwiseAnd] = 6;
        of[L::Equal] = of[L::NotEqual] = of[L::StrictEqual] = of[L::StrictNotEqual] = 7;
        of[L::LessThan] = of[L::GreaterThan] = of[L::LessThanOrEqual] = of[L::GreaterThanOrEqual] = 8;
        of[L::LeftShift] = of[L::SignedRightShift] = of[L::UnsignedRightShift] = 9;
        of[L::Plus] = of[L::Minus] = 10;
        of[L::Multiply] = of[L::Divide] = of[L::Modulo] = 11;
    }
};
constexpr PunctuatorPrecedences punctuatorPrecedences;

// The binary precedence of the token, 0 for anything that ends a chain. Read
// after every operand of an expression, so a table lookup.
inline unsigned binaryPrecedence(const L::Token& token, bool allowIn)
{
    // The bound check keeps a kind at or past PunctuatorKindEnd from reading outside the table.
    if (token.type == L::Punctuator)
        return token.kind < L::PunctuatorKindEnd ? punctuatorPrecedences.of[token.kind] : 0;
    // `in` and `instanceof` share level 8 with `<` and `>`. With allowIn off, `in` gives 0, so an
    // expression stops before it; the head of `for (x in y)` needs that, or `x in y` would be read
    // as one comparison.
    if (token.type == L::Keyword)
        return (token.kind == L::InstanceofKeyword || (token.kind == L::InKeyword && allowIn)) ? 8 : 0;
    return 0;
}

// `,` `)` `;` `]` `}` and `:`, which no operator level takes up.
inline bool closesExpression(L::PunctuatorKind kind)
{
    // One bit for each closing kind, so six comparisons become a shift and a mask. The kinds must
    // lie below 64 to fit the word, and a shift by 64 or more would not compile in a constant
    // expression.
    constexpr uint64_t closers = (uint64_t(1) << L::Comma) | (uint64_t(1) << L::RightParenthesis)
        | (uint64_t(1) << L::Semicolon) | (uint64_t(1) << L::RightSquareBracket) | (uint64_t(1) << L::RightBrace)
        | (uint64_t(1) << L::Colon);
    static_assert(L::RightParenthesis < 64 && L::Semicolon < 64 && L::RightSquareBracket < 64 && L::RightBrace < 64,
        "the closing punctuators fit one word");
    // The range test has to come first, because shifting a 64-bit value by 64 or more is
    // undefined.
    return kind < 64 && ((closers >> kind) & 1);
}

// `?.`, `(`, `[` and `.`, which continue a left-hand-side expression.
inline bool continuesChain(L::PunctuatorKind kind)
{
    return kind == L::OptionalChaining || kind == L::LeftParenthesis || kind == L::LeftSquareBracket
        || kind == L::Period;
}

// Expects a token that binaryPrecedence rated above 0. Under that condition a keyword that is not
// `in` can only be `instanceof`, and a punctuator is one of those listed. An operator added to the
// precedence table needs a case here too, or it reaches the release assert.
NodeType binaryNodeType(const L::Token& token)
{
    if (token.type == L::Keyword)
        return token.kind == L::InKeyword ? NodeType::BinaryExpressionIn : NodeType::BinaryExpressionInstanceof;
    switch (token.kind) {
    case L::NullishCoalescing: return NodeType::LogicalExpressionCoalesce;
    case L::LogicalOr: return NodeType::LogicalExpressionOr;
    case L::LogicalAnd: return NodeType::LogicalExpressionAnd;
    case L::BitwiseOr: return NodeType::BinaryExpressionBitwiseOr;
    case L::BitwiseXor: return NodeType::BinaryExpressionBitwiseXor;
    case L::BitwiseAnd: return NodeType::BinaryExpressionBitwiseAnd;
    case L::Equal: return NodeType::BinaryExpressionEqual;
    case L::NotEqual: return NodeType::BinaryExpressionNotEqual;
    case L::StrictEqual: return NodeType::BinaryExpressionStrictEqual;
    case L::StrictNotEqual: return NodeType::BinaryExpressionStrictNotEqual;
    case L::LessThan: return NodeType::BinaryExpressionLessThan;
    case L::GreaterThan: return NodeType::BinaryExpressionGreaterThan;
    case L::LessThanOrEqual: return NodeType::BinaryExpressionLessThanOrEqual;
    case L::GreaterThanOrEqual: return NodeType::BinaryExpressionGreaterThanOrEqual;
    case L::LeftShift: return NodeType::BinaryExpressionLeftShift;
    case L::SignedRightShift: return NodeType::BinaryExpressionSignedRightShift;
    case L::UnsignedRightShift: return NodeType::BinaryExpressionUnsignedRightShift;
    case L::Plus: return NodeType::BinaryExpressionAddition;
    case L::Minus: return NodeType::BinaryExpressionSubtraction;
    case L::Multiply: return NodeType::BinaryExpressionMultiplication;
    case L::Divide: return NodeType::BinaryExpressionDivision;
    case L::Modulo: return NodeType::BinaryExpressionRemainder;
    default: break;
    }
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

// The same Plus and Minus kinds that binaryNodeType maps to addition and subtraction become sign
// operators here; the position in the grammar decides which function is asked. `++` and `--` are
// not listed, as parseUpdateExpression chooses their node types itself.
NodeType unaryNodeType(const L::Token& token)
{
    if (token.type == L::Keyword) {
        switch (token.kind) {
        case L::DeleteKeyword: return NodeType::UnaryExpressionDelete;
        case L::VoidKeyword: return NodeType::UnaryExpressionVoid;
        case L::TypeofKeyword: return NodeType::UnaryExpressionTypeof;
        default: break;
        }
    } else {
        switch (token.kind) {
        case L::Plus: return NodeType::UnaryExpressionPlus;
        case L::Minus: return NodeType::UnaryExpressionMinus;
        case L::BitwiseNot: return NodeType::UnaryExpressionBitwiseNot;
        case L::LogicalNot: return NodeType::UnaryExpressionLogicalNot;
        default: break;
        }
    }
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

bool isPatternType(NodeType type)
{
    return type == NodeType::ArrayPattern || type == NodeType::ObjectPattern;
}

} // namespace

bool Parser::isAwaitExpressionAhead() const
{
    // The operator must be the unescaped word, so an identifier that merely spells `await` by way
    // of escapes does not start an await expression.
    if (!isUnescapedIdentifier(lookahead, L::AwaitKeyword))
        return false;
    // Inside asynchronous code the context flag settles it. The module rule below applies when the
    // flag is off, and it asks for FunctionKind::None so that `await` in an ordinary function of a
    // module is not taken for the operator. A reparse goes by the flag alone.
    if (parserContext->await)
        return true;
    // At a module's top level `await` always starts an await expression.
    return isModule && !isReparsing && currentScope && currentScope->functionKind == FunctionKind::None;
}

// Tells whether the lookahead is an operand made of a single token, such as `x`, `1`, `null` or
// `this`. Such a token cannot begin a prefix operator or an await expression, so callers may skip
// those levels. Answering false for a valid operand merely costs the longer route, while a wrong
// true would skip the prefix handling.
bool Parser::isPlainOperandAhead() const
{
    switch (lookahead.type) {
    case L::Identifier:
        // `await` and `async` may start more than a name.
        return lookahead.secondaryKeywordKind != L::AwaitKeyword && lookahead.secondaryKeywordKind != L::AsyncKeyword;
    case L::NumericLiteral:
    case L::StringLiteral:
    case L::NullLiteral:
    case L::BooleanLiteral:
        return true;
    case L::Keyword:
        return lookahead.kind == L::ThisKeyword;
    default:
        return false;
    }
}

// Covers operands of several tokens that likewise cannot begin a unary, update or await
// expression. Together with isPlainOperandAhead it lets parseAssignmentExpression and
// parseExponentiationExpression go straight to parseLeftHandSideExpressionAllowCall.
bool Parser::isOperandHeadAhead() const
{
    switch (lookahead.type) {
    case L::Punctuator:
        return lookahead.kind == L::LeftParenthesis || lookahead.kind == L::LeftSquareBracket
            || lookahead.kind == L::LeftBrace;
    case L::Keyword:
        return lookahead.kind == L::FunctionKeyword || lookahead.kind == L::ClassKeyword
            || lookahead.kind == L::NewKeyword;
    default:
        return false;
    }
}

// Looks at the raw source units behind the lookahead without scanning a token. With `x` as the
// lookahead in `f(x )`, it steps over the space, meets `)` and answers true. A line break, a
// comment, an operator or the end of the source answers false, which just sends the caller down
// the full route.
__attribute__((always_inline)) inline bool Parser::isExpressionEndAfterLookahead() const
{
    size_t position = lookahead.end;
    // The peek is valid only while the scanner stands directly behind the lookahead. If it has
    // moved elsewhere, the answer is false.
    if (scanner.index != position)
        return false;
    for (size_t length = scanner.length(); position < length; position++) {
        switch (scanner.unitAt(position)) {
        case ' ':
        case '\t':
            // Continues the for loop, not the switch, so a run of spaces and tabs is stepped over.
            continue;
        case ',':
        case ')':
        case ';':
        case ']':
        case '}':
        case ':':
            return true;
        default:
            return false;
        }
    }
    return false;
}

// Comma and assignment ----------------------------------------------------------------

template<typename Builder>
NODE Parser::parseExpression(Builder& builder)
{
    size_t start = lookahead.start;
    // Isolated: a pending `{a = 1}` that no assignment turned into a pattern fails here.
    NODE first = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
    if (!match(L::Comma))
        return first;
    // The operands go into one flat list: `a, b, c` becomes a single sequence of three and not a
    // pair inside a pair. Without a comma the first expression is returned as it is, with no
    // wrapper.
    typename Builder::ASTNodeList expressions;
    builder.append(expressions, first);
    while (match(L::Comma) && lookahead.start < scanner.length()) {
        nextToken();
        sequenceItemStart = lookahead.start;
        builder.append(expressions, isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); }));
    }
    return builder.template make<SequenceExpressionNode>(sourceIndexOf(start), expressions);
}

// Reads one assignment-level expression by one of three routes: yield, a short route for operands
// that cannot start with a prefix operator, and the full descent through
// parseConditionalExpression. The last two must accept the same language, which is why they share
// the finish routines; a change to an operator level belongs there. inElement says that the
// expression is an element or a property value of an array or object literal.
template<typename Builder>
NODE Parser::parseAssignmentExpression(Builder& builder, bool inElement)
{
    // With allowYield off, `yield` is left to parsePrimaryExpression, which reads it as a name in
    // sloppy code and refuses it in strict code.
    if (parserContext->allowYield && matchKeyword(L::YieldKeyword))
        return parseYieldExpression(builder);

    bool isPlainOperand = isPlainOperandAhead();
    if (isPlainOperand || isOperandHeadAhead()) {
        // The levels below add up to one cover-grammar step around the
        // operand's left-hand-side expression, with what each does after
        // its first operand.
        if (isPlainOperand && isExpressionEndAfterLookahead()) {
            // None of them has anything to add to the operand.
            NODE operand = inheritCoverGrammar(*this, [&] { return parsePrimaryExpression(builder); });
            // `[eval]` is a valid array in strict code, but `[eval] = x` is not. At this point the
            // two look alike, so the word is only noted, and readAssignmentOperator throws if an
            // assignment operator follows the literal.
            if (inElement && parserContext->strict && Builder::typeOf(operand) == NodeType::Identifier
                && isEvalOrArguments(context, Builder::nameOf(operand)))
                parserContext->restrictedWordInPattern = true;
            return operand;
        }
        // Taken before a token is passed. An arrow function is recognised only when `=>` shows up
        // behind its parameters, and parseArrowFunction then needs the first token, where the head
        // began, and the position just before it, from which to scan the head again.
        L::Token startToken = lookahead;
        Marker headStart = startMarker;
        Marker headLast = lastMarker;
        size_t start = lookahead.start;
        bool startsWithParenthesis = match(L::LeftParenthesis);
        uint8_t outerMix = binaryChainMix;
        binaryChainMix = 0;
        CoverGrammarSave save;
        beginCoverGrammar(save);
        NODE expression = parseLeftHandSideExpressionAllowCall(builder);
        expression = finishPostfixExpression(builder, expression, start);
        expression = finishExponentiationExpression(builder, expression, start, startsWithParenthesis);
        expression = finishBinaryExpression(builder, expression, start, 1);
        binaryChainMix = outerMix;
        // The cover-grammar step ends before `?` is looked at, just as in
        // parseConditionalExpression, where it covers the test alone. The branches run in steps of
        // their own.
        endInheritCoverGrammar(save);
        expression = finishConditionalExpression(builder, expression, start);
        return finishAssignmentExpression(builder, expression, startToken, headStart, headLast, inElement);
    }

    // Prefix operators, `await`, names like `async`, templates, regular expressions and the
    // remaining keywords come this way, where the unary and update levels get to see them.
    L::Token startToken = lookahead;
    Marker headStart = startMarker;
    Marker headLast = lastMarker;
    NODE expression = parseConditionalExpression(builder);
    return finishAssignmentExpression(builder, expression, startToken, headStart, headLast, inElement);
}

// An element of a literal goes on to readAssignmentOperator even before a closer, because a strict
// `eval` or `arguments` has to be noted there. Arrow parameters go on as well, so that a head such
// as `()` ends up in parseArrowFunction and cannot slip out as an ordinary expression.
template<typename Builder>
__attribute__((always_inline)) inline NODE Parser::finishAssignmentExpression(Builder& builder, NODE expression,
    const L::Token& startToken, const Marker& headStart, const Marker& headLast, bool inElement)
{
    // A punctuator that closes the expression: no arrow, no async arrow
    // head (that needs a name next) and no assignment follows.
    if (lookahead.type == L::Punctuator && closesExpression(lookahead.punctuatorKind()) && !inElement
        && Builder::typeOf(expression) != NodeType::ArrowParameters)
        return expression;
    return readAssignmentOperator(builder, expression, startToken, headStart, headLast, inElement);
}

// Decides what the expression just read turns out to be, in a fixed order: the parameter of `async
// x =>`, the head of another arrow function, the left side of an assignment, or a finished
// expression. The arrow checks must come first, as the target checks that follow would judge
// parameters by the wrong rules.
template<typename Builder>
NODE Parser::readAssignmentOperator(Builder& builder, NODE expression, const L::Token& startToken,
    const Marker& headStart, const Marker& headLast, bool inElement)
{
    // async x => ...
    bool isAsyncArrow = false;
    // In `async x => x` the expression so far is the name `async`, and the lookahead is `x` on the
    // same line. After a line break `async` remains an ordinary name and the next line stands by
    // itself.
    if (isUnescapedIdentifier(startToken, L::AsyncKeyword) && Builder::typeOf(expression) == NodeType::Identifier
        && !hasLineTerminator && (lookahead.type == L::Identifier || lookahead.isKeyword(L::YieldKeyword))) {
        NODE parameter = parsePrimaryExpression(builder);
        expression = builder.reinterpretAsPattern(parameter);
        isAsyncArrow = true;
    }

    // Entering for isAsyncArrow without seeing `=>` is deliberate in effect: `async x` followed by
    // something else has no other meaning here, and parseArrowFunction throws when the arrow is
    // absent.
    if (Builder::typeOf(expression) == NodeType::ArrowParameters || match(L::Arrow) || isAsyncArrow) {
        bool isAsync = isAsyncArrow || Builder::isAsyncArrowParameters(expression);
        return parseArrowFunction(builder, expression, startToken, headStart, headLast, isAsync);
    }

    NodeType expressionType = Builder::typeOf(expression);
    if (inElement && parserContext->strict && expressionType == NodeType::Identifier
        && isEvalOrArguments(context, Builder::nameOf(expression)))
        parserContext->restrictedWordInPattern = true;

    if (!isAssignmentOperator(lookahead))
        return expression;

    L::PunctuatorKind operatorKind = lookahead.punctuatorKind();
    // A read such as `arguments[0]` may already be counted as a plain read, and the operator shows
    // that it is written instead. The operands of delete, `++` and `--` are reported in the same
    // way.
    exposeArgumentsReadsFrom(startToken.start);
    // Copied now, because reading the right side and clearing the flags may change the field, and
    // the check for logical operators further down still needs the value that belonged to the left
    // side.
    bool wasAssignmentTarget = parserContext->isAssignmentTarget;
    bool isSloppyCall = expressionType == NodeType::CallExpression && !parserContext->strict;
    // A left side that is no target is refused, except a call in sloppy
    // code, which fails only when it runs.
    if (!wasAssignmentTarget && !isSloppyCall)
        throwError(messages::invalidLeftHandSide);
    if (parserContext->strict) {
        if (expressionType == NodeType::Identifier) {
            AtomicString name = Builder::nameOf(expression);
            if (isEvalOrArguments(context, name))
                throwUnexpectedToken(startToken, messages::strictLHSAssignment);
            if (isStrictModeReservedWord(context, name))
                throwUnexpectedToken(startToken, messages::strictReservedWord);
        }
        // In `({eval} = x)` the shorthand property set restrictedWordInPattern while the literal
        // was read. Only the operator shows that the literal is a pattern, so the refusal waits
        // until here.
        if ((expressionType == NodeType::ArrayExpression || expressionType == NodeType::ObjectExpression)
            && parserContext->restrictedWordInPattern)
            throwError(messages::strictLHSAssignment);
    }
    if (expressionType == NodeType::AwaitExpression)
        throwError(messages::invalidLeftHandSide);

    noteAssignmentTarget(expressionType,
        expressionType == NodeType::Identifier ? Builder::nameOf(expression) : AtomicString());
    if (operatorKind == L::Assign) {
        // Turns a literal into the pattern it stands for, so `[a, b] = c` gets an ArrayPattern on
        // its left. The node type has to be read again after this step, as the test below is about
        // the result.
        expression = builder.reinterpretAsPattern(expression);
        NodeType targetType = Builder::typeOf(expression);
        // Parentheses are fine around a simple target but not around a pattern. `(a) = 1` passes,
        // since its type is Identifier; `([a]) = 1` starts with `(` and has a pattern type, so it
        // is refused.
        bool isTarget = targetType == NodeType::Identifier || targetType == NodeType::MemberExpression
            || targetType == NodeType::CallExpression
            || (isPatternType(targetType) && !startToken.isPunctuator(L::LeftParenthesis));
        if (!isTarget)
            throwError(messages::invalidLeftHandSide);
    } else {
        // Compound assignment never destructures.
        if (expressionType != NodeType::Identifier && expressionType != NodeType::MemberExpression && !isSloppyCall)
            throwError(messages::invalidLeftHandSide);
        // `a += 1` can be neither a target nor a parameter. For `=` the flags are left alone,
        // because `a = 1` inside a literal or a group may still become a binding with a default
        // value.
        clearTargetFlags(parserContext);
    }

    nextToken();
    // Reading the right side with the same routine makes assignment group to the right: in `a = b
    // = c` the inner call returns `b = c` as the value for `a`.
    NODE right = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
    bool isLogical = operatorKind == L::LogicalAndAssign || operatorKind == L::LogicalOrAssign
        || operatorKind == L::NullishCoalescingAssign;
    // The allowance for calls in sloppy code ends at the logical operators. `f() = 1` and `f() +=
    // 1` get through the parser, while `f() &&= 1` passes the earlier checks as a sloppy call and
    // is refused here.
    if (isLogical && !wasAssignmentTarget)
        throwError(messages::invalidLeftHandSide);
    // The function, arrow or class just read takes the name it is assigned to.
    if ((operatorKind == L::Assign || isLogical) && expressionType == NodeType::Identifier && startToken.type == L::Identifier)
        nameAnonymousValue<Builder>(*this, right, Builder::nameOf(expression));
    expression = builder.operatorNode(assignmentNodeType(operatorKind), sourceIndexOf(startToken.start), expression, right);
    // An initializer left pending by the left side, as in `({a = 1} = b)`, now belongs to the
    // pattern, so the pending error is dropped. Left in place, it would fail in an enclosing
    // isolated step.
    parserContext->firstCoverInitializedNameError.type = L::InvalidToken;
    return expression;
}

template<typename Builder>
NODE Parser::parseYieldExpression(Builder& builder)
{
    // `yield yield yield ...` recurses through parseAssignmentExpression without passing a
    // cover-grammar step, so the depth is checked here, as it is for repeated `await`.
    checkStackLimit();
    if (parserContext->inParameterParsing)
        throwError("Cannot use yield expression within parameters");
    size_t start = lookahead.start;
    expectKeyword(L::YieldKeyword);
    NODE argument = NODE();
    bool delegate = false;
    // A line break after `yield` ends the expression: the argument stays null, and what stands on
    // the next line is not taken as the value.
    if (!hasLineTerminator) {
        bool previousAllowYield = parserContext->allowYield;
        parserContext->allowYield = true;
        // `yield* x` needs an operand, so the argument is read without first looking at what
        // follows.
        if (match(L::Multiply)) {
            nextToken();
            delegate = true;
            argument = parseAssignmentExpression(builder);
        } else {
            // The operand is optional, and the next token decides. `yield)`, `yield, a` and
            // `yield]` have none, and neither has `yield` at the end of the source. Names and
            // literals start one by falling into the last branch.
            bool startsExpression;
            if (lookahead.type == L::Punctuator) {
                switch (lookahead.kind) {
                case L::LeftSquareBracket:
                case L::LeftParenthesis:
                case L::LeftBrace:
                case L::Plus:
                case L::Minus:
                case L::LogicalNot:
                case L::BitwiseNot:
                case L::Increment:
                case L::Decrement:
                // After `yield` there is no left operand to divide, so a slash begins a regular
                // expression, as in `yield /a/`. parsePrimaryExpression accepts both slash tokens
                // for that reason.
                case L::Divide:
                case L::DivideAssign:
                    startsExpression = true;
                    break;
                default:
                    startsExpression = false;
                }
            } else if (lookahead.type == L::Keyword) {
                switch (lookahead.kind) {
                case L::ClassKeyword:
                case L::DeleteKeyword:
                case L::FunctionKeyword:
                case L::ImportKeyword:
                case L::LetKeyword:
                case L::NewKeyword:
                case L::SuperKeyword:
                case L::ThisKeyword:
                case L::TypeofKeyword:
                case L::VoidKeyword:
                case L::YieldKeyword:
                    startsExpression = true;
                    break;
                default:
                    startsExpression = false;
                }
            } else {
                startsExpression = lookahead.type != L::EndOfSource;
            }
            if (startsExpression)
                argument = parseAssignmentExpression(builder);
        }
        parserContext->allowYield = previousAllowYield;
    }
    clearTargetFlags(parserContext);
    return builder.template make<YieldExpressionNode>(sourceIndexOf(start), argument, delegate);
}

// On a first parse the head has already been read as an expression. The scanner goes back to the
// start of the head, the parameters are read again as parameters, and the body is checked with a
// builder that makes no nodes. On a reparse the arrow is looked up among the recorded children and
// skipped. Either way the node carries just the index of the child record, and the target flags
// end up cleared.
template<typename Builder>
NODE Parser::parseArrowFunction(Builder& builder, NODE head, const L::Token& startToken, const Marker& headStart,
    const Marker& headLast, bool isAsync)
{
    clearTargetFlags(parserContext);
    // `({a = 1}) => a`: the initializer belongs to a parameter now.
    parserContext->firstCoverInitializedNameError.type = L::InvalidToken;
    // The start positions of scope records are relative to the whole source, while markers count
    // within the text being scanned; baseOffset makes the two comparable.
    size_t headStartIndex = baseOffset + headStart.index;
    if (isReparsing) {
        // The head was read as an expression; the arrow is the child not yet
        // met that starts where the head does. The children are in the
        // order they closed, not always by start: a method with a computed
        // key starts at its `[`, before an arrow inside the key.
        size_t index = std::find_if(reparseChildren.begin() + std::min(childFunctionCount, reparseChildren.size()),
                           reparseChildren.end(),
                           [&](const FunctionRange& range) { return range.startIndex == headStartIndex; })
            - reparseChildren.begin();
        // find_if gives the end when nothing matches, which makes index equal to the size. That
        // test has to come first, because the element access behind it would be out of range.
        if (index == reparseChildren.size() || reparseChildren[index].startIndex != headStartIndex) {
            // An arrow inside the parameters of another arrow, read before
            // that arrow is known (`(p = o => m) => o`): it belongs to the
            // outer arrow, which is jumped over as a whole later. It is
            // scanned as the first time, into records left unused.
            size_t childIndex = childFunctionCount;
            // Turning isReparsing off sends the nested call through the first-parse route, where
            // it reads the parameters and the body instead of looking for a record. Afterwards the
            // flag and childFunctionCount are put back, so that the search for the outer arrow
            // starts from the same child as before.
            isReparsing = false;
            NODE arrow = parseArrowFunction(builder, head, startToken, headStart, headLast, isAsync);
            isReparsing = true;
            childFunctionCount = childIndex;
            return arrow;
        }
        // The count jumps to the child that was found, past those in between, and the node keeps
        // the same index.
        childFunctionCount = index;
        skipFunction();
        clearTargetFlags(parserContext);
        return builder.template make<ArrowFunctionExpressionNode>(sourceIndexOf(headStart.index), index);
    }
    // Functions met while the head was read as an expression are read again
    // as parts of the parameters: they are children of the arrow, not of the
    // enclosing function.
    if (currentScope->lastChild && currentScope->lastChild->startIndex >= headStartIndex) {
        // The list is singly linked, so the last child starting before the head is remembered as
        // the new tail; the ones to drop are taken to stand together at the end. With children
        // starting at 5, 20 and 30 and a head at 20, kept is the child at 5, removed is 2, and
        // childFunctionCount falls by 2.
        ScopeRecord* kept = nullptr;
        size_t removed = 0;
        for (ScopeRecord* child = currentScope->firstChild; child; child = child->nextSibling) {
            if (child->startIndex >= headStartIndex)
                removed++;
            else
                kept = child;
        }
        if (kept)
            kept->nextSibling = nullptr;
        else
            currentScope->firstChild = nullptr;
        currentScope->lastChild = kept;
        childFunctionCount -= removed;
    }

    FunctionScopeSave functionSave;
    ScopeRecord* scope = enterFunctionScope(functionSave, AtomicString(), headStart);
    scope->functionKind = FunctionKind::ArrowFunction;
    scope->isArrowFunctionExpression = true;
    scope->isAsync = isAsync;

    // The arrow is a function of its own: labels, loops and catch clauses
    // of the enclosing code do not reach into it.
    ParserContext* outerContext = parserContext;
    // Starts from the defaults, and just the listed fields come from the enclosing function. A
    // field added to ParserContext that an arrow should take over must be copied here as well.
    ParserContext arrowContext;
    arrowContext.strict = outerContext->strict;
    // An arrow function has no `super`, `new.target` or `arguments` of its own, so whether they
    // are permitted follows from the code around it.
    arrowContext.allowSuperCall = outerContext->allowSuperCall;
    arrowContext.allowSuperProperty = outerContext->allowSuperProperty;
    arrowContext.allowNewTarget = outerContext->allowNewTarget;
    arrowContext.allowArguments = outerContext->allowArguments;
    arrowContext.inWith = outerContext->inWith;
    arrowContext.inFunctionBody = true;
    arrowContext.inArrowFunction = true;
    // While the parameters are read again, the enclosing function's yield
    // and await stay keywords, and their expressions are refused.
    arrowContext.await = isAsync || outerContext->await;
    arrowContext.allowYield = outerContext->allowYield;
    // The context lives in this stack frame, and both the parser and the scanner point to it. Both
    // pointers must be set back before the routine returns, or they would outlive the object.
    parserContext = &arrowContext;
    scanner.setParserContext(parserContext);

    ParameterOptions options;
    ParameterShapeList shapes;
    if (Builder::typeOf(head) == NodeType::Identifier) {
        // The parameter is the token just before `=>`.
        L::Token parameterToken = startToken;
        // In `async x =>` startToken is `async`, not the parameter. The scanner goes back to just
        // before it: the first call loads `async` as the lookahead, the second passes it, and the
        // third passes `x` into parameterToken and leaves `=>` as the lookahead.
        if (isAsync) {
            scanner.index = headLast.index;
            scanner.lineNumber = headLast.lineNumber;
            scanner.lineStart = headLast.lineStart;
            nextToken();
            nextToken();
            nextToken(&parameterToken);
        }
        markParametersStart(parameterToken);
        AtomicString name = Builder::nameOf(head);
        // `await` cannot name a parameter if the arrow is asynchronous, nor if the enclosing
        // function is, because the context still carries the outer setting at this point.
        if ((isAsync || parserContext->await) && name == context->staticStrings().await)
            throwUnexpectedToken(parameterToken);
        validateParameter(options, parameterToken, name);
        shapes.push_back(ParameterShape::Identifier);
    } else {
        // Read the parameters again, now as parameters.
        scanner.index = headLast.index;
        scanner.lineNumber = headLast.lineNumber;
        scanner.lineStart = headLast.lineStart;
        // One step loads the first token of the head. With `async (a, b) =>` that is `async`, and
        // a second step brings up the parenthesis.
        nextToken();
        if (isAsync)
            nextToken();
        scope->hasParenthesizedParameters = true;
        // readAssignmentOperator comes here for an `=>` after whatever expression it has read. In
        // `a.b => c` the head is no single name and its first token is `a`, so it fails at this
        // check.
        if (!match(L::LeftParenthesis))
            throwUnexpectedToken(lookahead);
        markParametersStart(lookahead);
        parseFormalParameters(builder, options, shapes);
    }
    // Catches a head that went on after its parameters, such as `(a).b => c`, where `.` follows
    // the closing parenthesis. It also refuses an arrow that stands on a new line after its
    // parameters.
    if (!match(L::Arrow) || hasLineTerminator)
        throwUnexpectedToken(lookahead);
    parserContext->firstCoverInitializedNameError.type = L::InvalidToken;
    scope->allowSuperCall = parserContext->allowSuperCall;
    scope->allowSuperProperty = parserContext->allowSuperProperty;
    scope->allowArguments = parserContext->allowArguments;
    recordParameters(shapes.data(), shapes.size(), options, true);
    nextToken();
    // A body may not declare itself strict when its parameters are not simple, as in `(a = 1) => {
    // 'use strict' }`.
    parserContext->allowStrictDirective = !scope->hasNonSimpleParameterList;
    // Up to here the settings of the enclosing function applied, as the parameters needed. The
    // body follows the arrow alone: inside an asynchronous function, `() => await x` does not get
    // an await expression from outside.
    parserContext->await = isAsync;
    parserContext->allowYield = false;

    // The body is only checked now; its tree comes from a later parse of
    // the arrow's own text.
    SyntaxOnlyBuilder bodyBuilder(allocator);
    if (match(L::LeftBrace)) {
        scope->isBlockBodyOnly = true;
        parseFunctionSourceElements(bodyBuilder);
    } else {
        scope->isExpressionBodyOnly = true;
        // The body is one assignment expression, so in `a => b, c` the comma ends the arrow and
        // `c` stays outside it.
        isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(bodyBuilder); });
        // An expression body has no closing brace to mark its end, so the end comes from the last
        // marker.
        scope->endIndex = baseOffset + lastMarker.index;
    }
    // The parameters are read before the body, yet a `'use strict'` in the body applies to them
    // too. Offending names were therefore noted in options when met, and are judged now that
    // strictness is settled: `(eval) => { 'use strict' }` fails here.
    if (parserContext->strict) {
        if (options.stricted.type != L::InvalidToken)
            throwUnexpectedToken(options.stricted, options.strictedMessage);
        if (options.firstRestricted.type != L::InvalidToken)
            throwUnexpectedToken(options.firstRestricted, options.firstRestrictedMessage);
    }
    scope->isStrict = parserContext->strict;

    leaveFunctionScope(functionSave);
    parserContext = outerContext;
    scanner.setParserContext(parserContext);
    clearTargetFlags(parserContext);
    return builder.template make<ArrowFunctionExpressionNode>(sourceIndexOf(headStart.index), functionSave.childIndex);
}

// Conditional and binary operators ---------------------------------------------------------

template<typename Builder>
NODE Parser::parseConditionalExpression(Builder& builder)
{
    size_t start = lookahead.start;
    // The test inherits the cover grammar, because without a `?` it is the entire expression and
    // may still become a pattern or a parameter.
    NODE test = inheritCoverGrammar(*this, [&] { return parseBinaryExpression(builder); });
    return finishConditionalExpression(builder, test, start);
}

// The finish routines share this shape: an inlined test of the lookahead that hands the operand
// back untouched, and a separate read routine that runs when the operator is present. Callers can
// chain them at the cost of one test for each absent operator.
template<typename Builder>
__attribute__((always_inline)) inline NODE Parser::finishConditionalExpression(Builder& builder, NODE test, size_t start)
{
    if (!match(L::QuestionMark))
        return test;
    return readConditionalBranches(builder, test, start);
}

template<typename Builder>
NODE Parser::readConditionalBranches(Builder& builder, NODE test, size_t start)
{
    nextToken();
    // The part between `?` and `:` is enclosed, so `in` is permitted there even in the head of a
    // for loop. The part after the colon is open-ended and follows the outer setting again, which
    // is why the flag is put back before it is read.
    bool previousAllowIn = parserContext->allowIn;
    parserContext->allowIn = true;
    NODE consequent = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
    parserContext->allowIn = previousAllowIn;
    expect(L::Colon);
    // Reading the last branch at assignment level makes conditionals nest to the right: `a ? b : c
    // ? d : e` has `c ? d : e` as its alternate.
    NODE alternate = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
    clearTargetFlags(parserContext);
    return builder.template make<ConditionalExpressionNode>(sourceIndexOf(start), test, consequent, alternate);
}

// Operators of at least `minimumPrecedence`, grouped to the left at equal
// precedence. The whole chain of one call at precedence 1 shares one record of
// the ?? and &&/|| operators met, so that mixing them fails however they nest.
template<typename Builder>
NODE Parser::parseBinaryExpression(Builder& builder, unsigned minimumPrecedence)
{
    // A nested call with a higher minimum keeps writing to the same record, so operators met
    // inside an operand count for the entire chain. A call at precedence 1 starts an independent
    // expression and must give the outer record back.
    uint8_t outerMix = binaryChainMix;
    if (minimumPrecedence == 1)
        binaryChainMix = 0;
    size_t start = lookahead.start;
    // At precedence 1 the operand may prove to be the complete expression, so its target flags are
    // passed on. A right operand, read with a higher minimum, cannot become a pattern: `a + {b =
    // 1}` fails in the isolated step.
    NODE left = minimumPrecedence == 1
        ? inheritCoverGrammar(*this, [&] { return parseExponentiationExpression(builder); })
        : isolateCoverGrammar(*this, [&] { return parseExponentiationExpression(builder); });
    left = finishBinaryExpression(builder, left, start, minimumPrecedence);
    if (minimumPrecedence == 1)
        binaryChainMix = outerMix;
    return left;
}

template<typename Builder>
__attribute__((always_inline)) inline NODE Parser::finishBinaryExpression(
    Builder& builder, NODE left, size_t start, unsigned minimumPrecedence)
{
    unsigned precedence = binaryPrecedence(lookahead, parserContext->allowIn);
    if (!precedence || precedence < minimumPrecedence)
        return left;
    return readBinaryOperators(builder, left, start, minimumPrecedence);
}

// Precedence climbing. In `a + b * c - d` the `+` has level 10, so its right operand is read with
// minimum 11 and takes in `b * c`. Back in the loop, `-` also has level 10 and meets the minimum,
// which gives `(a + b * c) - d`.
template<typename Builder>
NODE Parser::readBinaryOperators(Builder& builder, NODE left, size_t start, unsigned minimumPrecedence)
{
    while (true) {
        unsigned precedence = binaryPrecedence(lookahead, parserContext->allowIn);
        if (!precedence || precedence < minimumPrecedence)
            break;
        bool isLogical = lookahead.isPunctuator(L::LogicalAnd) || lookahead.isPunctuator(L::LogicalOr);
        bool isNullish = lookahead.isPunctuator(L::NullishCoalescing);
        if ((isLogical && (binaryChainMix & ChainHasNullish)) || (isNullish && (binaryChainMix & ChainHasLogical)))
            throwError(nullishMixMessage);
        if (isLogical)
            binaryChainMix |= ChainHasLogical;
        if (isNullish)
            binaryChainMix |= ChainHasNullish;
        L::Token operatorToken;
        nextToken(&operatorToken);
        clearTargetFlags(parserContext);
        // Asking for one level more than the current operator is what groups equal operators to
        // the left: the right operand of the first `-` in `a - b - c` stops before the second.
        NODE right = parseBinaryExpression(builder, precedence + 1);
        left = builder.operatorNode(binaryNodeType(operatorToken), sourceIndexOf(start), left, right);
    }
    return left;
}

// Unary, update and exponentiation ----------------------------------------------------------

template<typename Builder>
NODE Parser::parseExponentiationExpression(Builder& builder)
{
    size_t start = lookahead.start;
    // A group returns the expression inside it without a wrapper, so `(-a)` has the node type of
    // `-a`. The parenthesis has to be noted here to accept `(-a) ** b` while `-a ** b` is refused.
    bool startsWithParenthesis = match(L::LeftParenthesis);
    NODE left;
    if (isPlainOperandAhead() || isOperandHeadAhead()) {
        // The unary and update levels pass such an operand straight through.
        CoverGrammarSave save;
        beginCoverGrammar(save);
        left = parseLeftHandSideExpressionAllowCall(builder);
        left = finishPostfixExpression(builder, left, start);
        endInheritCoverGrammar(save);
    } else {
        left = inheritCoverGrammar(*this, [&] { return parseUnaryExpression(builder); });
    }
    return finishExponentiationExpression(builder, left, start, startsWithParenthesis);
}

template<typename Builder>
__attribute__((always_inline)) inline NODE Parser::finishExponentiationExpression(
    Builder& builder, NODE left, size_t start, bool startsWithParenthesis)
{
    if (!match(L::Exponentiation))
        return left;
    return readExponentiationOperator(builder, left, start, startsWithParenthesis);
}

template<typename Builder>
NODE Parser::readExponentiationOperator(Builder& builder, NODE left, size_t start, bool startsWithParenthesis)
{
    NodeType leftType = Builder::typeOf(left);
    if ((isUnaryNodeType(leftType) || leftType == NodeType::AwaitExpression) && !startsWithParenthesis)
        throwError(exponentiationAfterUnaryMessage);
    nextToken();
    clearTargetFlags(parserContext);
    // The right side is read at this same level, so `**` groups to the right: `2 ** 3 ** 2` is `2
    // ** 9`, or 512. That level also takes prefix operators, which makes `2 ** -1` valid though
    // `-2 ** 1` is not.
    NODE right = isolateCoverGrammar(*this, [&] { return parseExponentiationExpression(builder); });
    return builder.operatorNode(NodeType::BinaryExpressionExponentiation, sourceIndexOf(start), left, right);
}

// Handles the prefix operators, `#x in object` and `await`, and hands what is left to
// parseUpdateExpression. Prefix operators recurse into this routine, so `!!a` nests from the
// inside out. Each of the three forms clears the target flags, as none of them can be assigned to.
template<typename Builder>
NODE Parser::parseUnaryExpression(Builder& builder)
{
    if (match(L::Plus) || match(L::Minus) || match(L::BitwiseNot) || match(L::LogicalNot)
        || matchKeyword(L::DeleteKeyword) || matchKeyword(L::VoidKeyword) || matchKeyword(L::TypeofKeyword)) {
        L::Token operatorToken;
        nextToken(&operatorToken);
        // Read after the operator has been passed, so the node carries the position of its operand
        // and not that of the operator. The await branch below takes its start before the keyword.
        size_t start = lookahead.start;
        NODE argument = inheritCoverGrammar(*this, [&] { return parseUnaryExpression(builder); });
        clearTargetFlags(parserContext);
        if (operatorToken.isKeyword(L::DeleteKeyword)) {
            exposeArgumentsReadsFrom(start);
            // Since groups leave no trace in the node, `delete (x)` is refused in strict code in
            // the same way as `delete x`.
            if (parserContext->strict && Builder::typeOf(argument) == NodeType::Identifier)
                throwError("Delete of an unqualified identifier in strict mode.");
            if (Builder::isPrivateMember(argument))
                throwError("Cannot use private field here");
        }
        return builder.operatorNode(unaryNodeType(operatorToken), sourceIndexOf(start), argument);
    }

    if (match(L::Hash)) {
        // #x in object
        L::Token hashToken;
        nextToken(&hashToken);
        // The name has to begin exactly where `#` ends, so `# x` with a space is an error.
        // parsePrivateName also depends on this when it builds the name.
        if (lookahead.start != hashToken.end)
            throwUnexpectedToken(hashToken);
        L::Token nameToken = lookahead;
        NODE name = parsePrivateName(builder);
        // Within a class a private name may be declared further down, so a use is recorded with
        // its position and not judged yet. Outside a class there is nothing that could declare it,
        // and it fails at once. On a reparse the use was recorded the first time.
        if (!isReparsing) {
            if (!currentPrivateNameContext)
                throwError(messages::undeclaredPrivateName, Builder::nameOf(name).string());
            // A repeated use keeps the position of the first one; the list holds a name once.
            bool isRecorded = false;
            for (const UsedPrivateName& used : currentPrivateNameContext->usedNames)
                isRecorded |= used.name == Builder::nameOf(name);
            if (!isRecorded)
                currentPrivateNameContext->usedNames.append(
                    UsedPrivateName { Builder::nameOf(name), nameToken.start, nameToken.lineNumber, nameToken.lineStart });
        }
        // `#x` by itself is no value. It is valid here solely as the left side of `in`, so an
        // absent or disallowed `in` refuses the whole form.
        if (!matchKeyword(L::InKeyword) || !parserContext->allowIn)
            throwUnexpectedToken(hashToken);
        nextToken();
        // The check above has made sure that allowIn was on, so writing true afterwards restores
        // it without a saved copy. With minimum 9 the right side of `#x in a + b` is `a + b`,
        // while in `#x in a < b` it stops at `<`, which then compares the result.
        parserContext->allowIn = false;
        // Only operators that bind tighter than `in` join the right side.
        NODE right = isolateCoverGrammar(*this, [&] { return parseBinaryExpression(builder, 9); });
        parserContext->allowIn = true;
        clearTargetFlags(parserContext);
        return builder.operatorNode(NodeType::BinaryExpressionPrivateIn, noSourceIndex, name, right);
    }

    if (isAwaitExpressionAhead()) {
        // `await await ...` descends without a cover-grammar step.
        checkStackLimit();
        // Refused inside parameters, for example in a default value, and in the initializer of a
        // class field.
        if (parserContext->inParameterParsing || currentScope->isClassFieldInitializer)
            throwUnexpectedToken(lookahead);
        // At a module's top level the await makes the module body asynchronous.
        if (!parserContext->await || isModuleTopLevel())
            currentScope->isAsync = true;
        size_t start = lookahead.start;
        nextToken();
        NODE argument = parseUnaryExpression(builder);
        clearTargetFlags(parserContext);
        return builder.operatorNode(NodeType::AwaitExpression, sourceIndexOf(start), argument);
    }
    return parseUpdateExpression(builder);
}

// Refuses an operand that ++ or -- cannot update.
template<typename Builder>
void checkUpdateOperand(Parser& parser, NODE argument, const char* strictMessage)
{
    NodeType type = Builder::typeOf(argument);
    ParserContext* parserContext = parser.parserContext;
    if (parserContext->strict && type == NodeType::Identifier && isEvalOrArguments(parser.context, Builder::nameOf(argument)))
        parser.throwError(strictMessage);
    // An array or object literal still counts as a possible target, since it might become a
    // pattern, so `[a]++` must be ruled out by its type. Something that is no target passes just
    // as a call in sloppy code: `f()++` gets through the parser.
    bool accepted = parserContext->isAssignmentTarget
        ? type != NodeType::ObjectExpression && type != NodeType::ArrayExpression
        : type == NodeType::CallExpression && !parserContext->strict;
    if (!accepted)
        parser.throwError(messages::invalidLeftHandSide);
    parser.noteAssignmentTarget(type, type == NodeType::Identifier ? Builder::nameOf(argument) : AtomicString());
}

template<typename Builder>
NODE Parser::parseUpdateExpression(Builder& builder)
{
    if (match(L::Increment) || match(L::Decrement)) {
        L::Token operatorToken;
        nextToken(&operatorToken);
        // The operand is read as a unary expression, wider than what may be updated. `++-a` is
        // therefore read completely and then refused by checkUpdateOperand, because the minus sign
        // cleared the target flags.
        NODE argument = inheritCoverGrammar(*this, [&] { return parseUnaryExpression(builder); });
        exposeArgumentsReadsFrom(operatorToken.end);
        checkUpdateOperand<Builder>(*this, argument,
            "Prefix increment/decrement may not have eval or arguments operand in strict mode");
        clearTargetFlags(parserContext);
        NodeType type = operatorToken.isPunctuator(L::Increment) ? NodeType::UpdateExpressionPrefixIncrement
                                                                 : NodeType::UpdateExpressionPrefixDecrement;
        return builder.operatorNode(type, sourceIndexOf(operatorToken.start), argument);
    }

    size_t start = lookahead.start;
    NODE argument = inheritCoverGrammar(*this, [&] { return parseLeftHandSideExpressionAllowCall(builder); });
    return finishPostfixExpression(builder, argument, start);
}

// A `++` or `--` on a new line does not belong to the operand before it: `a`, a line break and
// `++b` are two statements. So the operand is returned and the operator is left for the next
// expression.
template<typename Builder>
__attribute__((always_inline)) inline NODE Parser::finishPostfixExpression(Builder& builder, NODE argument, size_t start)
{
    if (hasLineTerminator || !(match(L::Increment) || match(L::Decrement)))
        return argument;
    return readPostfixOperator(builder, argument, start);
}

template<typename Builder>
NODE Parser::readPostfixOperator(Builder& builder, NODE argument, size_t start)
{
    exposeArgumentsReadsFrom(start);
    checkUpdateOperand<Builder>(*this, argument,
        "Postfix increment/decrement may not have eval or arguments operand in strict mode");
    clearTargetFlags(parserContext);
    // The operator is still the lookahead, so its kind has to be read before nextToken passes it.
    NodeType type = match(L::Increment) ? NodeType::UpdateExpressionPostfixIncrement
                                        : NodeType::UpdateExpressionPostfixDecrement;
    nextToken();
    return builder.operatorNode(type, sourceIndexOf(start), argument);
}

// Left-hand-side expressions -----------------------------------------------------------------

template<typename Builder>
NODE Parser::parseLeftHandSideExpressionAllowCall(Builder& builder)
{
    // The same place in two forms: rawStart is a position in the scanned text, used for the
    // bookkeeping of `arguments` reads, and start is the source index given to the nodes. The
    // links of a chain share that start, so in `a.b.c` both member nodes begin at `a`.
    size_t rawStart = lookahead.start;
    size_t start = sourceIndexOf(lookahead.start);
    bool headIsGroup = match(L::LeftParenthesis);
    bool maybeAsyncArrowHead = isUnescapedIdentifier(lookahead, L::AsyncKeyword);
    bool previousAllowIn = parserContext->allowIn;
    // Brackets and argument lists enclose their contents, so `x["k" in o]` is fine even in the
    // head of a for loop. Both returns below have to put the old value back.
    parserContext->allowIn = true;

    NODE expression;
    if (matchKeyword(L::SuperKeyword) && (parserContext->allowSuperCall || parserContext->allowSuperProperty)) {
        checkSuperFollower();
        currentScope->usesSuperOrNewTarget = true;
        expression = builder.template make<SuperNode>(start, match(L::LeftParenthesis));
    } else if (matchKeyword(L::NewKeyword)) {
        expression = inheritCoverGrammar(*this, [&] { return parseNewExpression(builder); });
    } else if (matchKeyword(L::ImportKeyword)) {
        clearTargetFlags(parserContext);
        expression = inheritCoverGrammar(*this, [&] { return parseImportExpression(builder); });
    } else {
        expression = inheritCoverGrammar(*this, [&] { return parsePrimaryExpression(builder); });
    }

    // `arguments.length` or `arguments[key]` as the head's first member is a
    // plain read of the object, counted once the chain turns out to be no
    // optional one; called at once it exposes the object as the receiver.
    bool headIsArguments = !isReparsing && Builder::typeOf(expression) == NodeType::Identifier
        && Builder::nameOf(expression) == stringArguments;
    bool plainRead = false;
    // Whether the expression so far is that plain read.
    bool expressionIsPlainRead = false;
    bool inChain = false;
    bool isHead = true;
    while (true) {
        // Only `?.`, `(`, `[`, `.` and a template go on with the chain.
        if (lookahead.type == L::Punctuator ? !continuesChain(lookahead.punctuatorKind()) : lookahead.type != L::Template)
            break;
        bool optional = false;
        if (match(L::OptionalChaining)) {
            nextToken();
            inChain = true;
            optional = true;
            if (match(L::Period))
                throwUnexpectedToken(lookahead);
            if (lookahead.type == L::Template)
                throwUnexpectedToken(lookahead);
            // A name after `?.` is read right here. For `a?.(x)` and `a?.[i]` the loop falls
            // through to the ordinary call and index branches, which see optional set.
            if (!match(L::LeftParenthesis) && !match(L::LeftSquareBracket)) {
                clearTargetFlags(parserContext);
                // A property name is no reference to a variable, so tracking is off while it is
                // read. Otherwise `a.b` would record a use of `b` in the current scope.
                bool previousTracking = trackUsedNames;
                trackUsedNames = false;
                expression = parseDotMemberProperty(builder, expression, start, true);
                trackUsedNames = previousTracking;
                isHead = false;
                expressionIsPlainRead = false;
                continue;
            }
        }
        if (match(L::LeftParenthesis) || (lookahead.type == L::Template && lookahead.templatePart->head)) {
            // A call of the read, or of a parenthesized head that may hold
            // one, has the object as its receiver.
            if (expressionIsPlainRead)
                currentScope->argumentsReadExposed = true;
            else if (headIsGroup)
                exposeArgumentsReadsFrom(rawStart);
            expressionIsPlainRead = false;
        }
        if (match(L::LeftParenthesis)) {
            // `async (a) => a` starts like a call to a function named `async`. It can be an arrow
            // just while `async` is the complete callee and `(` is on the same line, so
            // `async.x(a)` and a parenthesis on the next line are read as plain calls.
            bool isAsyncArrowHead = maybeAsyncArrowHead && isHead && !hasLineTerminator;
            // The function just read, before the arguments close scopes of their own.
            NodeType calleeType = Builder::typeOf(expression);
            if (isHead && !isReparsing && lastClosedScope
                && (calleeType == NodeType::FunctionExpression || calleeType == NodeType::ArrowFunctionExpression))
                lastClosedScope->isImmediatelyInvoked = true;
            clearTargetFlags(parserContext);
            typename Builder::ASTNodeList arguments;
            parseArguments(builder, arguments, isAsyncArrowHead);
            // The `=>` shows that the arguments were parameters. The node-building route turns
            // them into patterns one by one, whereas the syntax-only route has no nodes to
            // convert.
            if (isAsyncArrowHead && match(L::Arrow)) {
                if constexpr (Builder::buildsNodes) {
                    for (NodeListEntry* entry = arguments.begin(); entry; entry = entry->next)
                        entry->node = builder.reinterpretAsPattern(entry->node);
                }
                parserContext->allowIn = previousAllowIn;
                return builder.arrowParameters(sourceIndexOf(lookahead.start), arguments, true);
            }
            // A call by the bare name may be a direct eval, which can reach the variables around
            // it, so the scope is marked. `o.eval(x)` has a member as its callee and `(0,
            // eval)(x)` a sequence, so neither sets the mark.
            if (Builder::typeOf(expression) == NodeType::Identifier && Builder::nameOf(expression) == context->staticStrings().eval)
                currentScope->hasEval = true;
            expression = builder.call(start, expression, arguments, optional);
        } else if (match(L::LeftSquareBracket)) {
            // A member can be assigned to but cannot be declared: `[a[0]] = b` is valid, while
            // `([a[0]]) => b` is not. Once the chain has had a `?.`, it is no assignment target
            // either.
            parserContext->isAssignmentTarget = !inChain;
            parserContext->isBindingElement = false;
            nextToken();
            NODE property = isolateCoverGrammar(*this, [&] { return parseExpression(builder); });
            expect(L::RightSquareBracket);
            expression = builder.member(start, expression, property, false, optional, false);
            expressionIsPlainRead = isHead && headIsArguments && !optional;
            plainRead = plainRead || expressionIsPlainRead;
        } else if (match(L::Period)) {
            parserContext->isAssignmentTarget = !inChain;
            parserContext->isBindingElement = false;
            nextToken();
            // Asked before the name is passed. Just `length` counts as a plain read by name, so
            // `arguments.callee` does not.
            bool readsLength = isHead && headIsArguments && isIdentifierNameToken(lookahead)
                && nameOf(lookahead) == context->staticStrings().length;
            bool previousTracking = trackUsedNames;
            trackUsedNames = false;
            expression = parseDotMemberProperty(builder, expression, start, false);
            trackUsedNames = previousTracking;
            expressionIsPlainRead = readsLength;
            plainRead = plainRead || expressionIsPlainRead;
        } else if (lookahead.type == L::Template && lookahead.templatePart->head) {
            // A tagged template is not permitted after an optional link, so a?.b followed by a
            // template is an error.
            if (inChain)
                throwUnexpectedToken(lookahead);
            NODE quasi = parseTemplateLiteral(builder, true);
            expression = buildTaggedTemplate(builder, start, expression, quasi);
        } else {
            break;
        }
        isHead = false;
    }
    // The ban on assignment holds for the chain as a whole, so `a?.b.c = 1` is refused in
    // readAssignmentOperator. The outermost node is marked as the end of the chain.
    if (inChain) {
        parserContext->isAssignmentTarget = false;
        Builder::markOptionalChainEnd(expression);
    } else if (plainRead) {
        // An optional chain's links are read otherwise: that one stays a
        // reference of another kind.
        currentScope->argumentsPlainReads++;
        // An inner read is finished before the outer one. In `arguments[arguments[0]]` the inner
        // read starts at 10 and is counted first, then the outer one with start 0; taking the
        // maximum keeps 10.
        currentScope->lastArgumentsReadStart = std::max(currentScope->lastArgumentsReadStart, rawStart);
    }
    parserContext->allowIn = previousAllowIn;
    return expression;
}

// Reads the operand of `new`, which differs from the routine above by stopping at `(`. In `new
// a.b(c)` it returns `a.b`, and parseNewExpression takes `(c)` as the arguments of the
// construction. If calls were accepted here, `a.b(c)` would be called first.
template<typename Builder>
NODE Parser::parseLeftHandSideExpression(Builder& builder)
{
    NODE expression;
    if (matchKeyword(L::NewKeyword)) {
        expression = inheritCoverGrammar(*this, [&] { return parseNewExpression(builder); });
    } else if (matchKeyword(L::ImportKeyword)) {
        clearTargetFlags(parserContext);
        expression = inheritCoverGrammar(*this, [&] { return parseImportExpression(builder); });
        // new import(...) and new import(...).x: an import call is never constructed.
        if (Builder::typeOf(expression) == NodeType::ImportExpression)
            throwUnexpectedToken(lookahead);
    } else if (matchKeyword(L::SuperKeyword) && (parserContext->allowSuperCall || parserContext->allowSuperProperty)) {
        nextToken();
        // `new super.x()` constructs a property of the parent, but `super(...)` cannot be
        // constructed, so only a member access may follow.
        if (!match(L::LeftSquareBracket) && !match(L::Period))
            throwUnexpectedToken(lookahead);
        currentScope->usesSuperOrNewTarget = true;
        expression = builder.template make<SuperNode>(sourceIndexOf(lastMarker.index), false);
    } else {
        expression = inheritCoverGrammar(*this, [&] { return parsePrimaryExpression(builder); });
    }
    size_t start = sourceIndexOf(lookahead.start);
    while (true) {
        // Optional links are refused in the operand of `new`, as in `new a?.b()`.
        if (match(L::OptionalChaining)) {
            throwUnexpectedToken(lookahead);
        } else if (match(L::LeftSquareBracket)) {
            parserContext->isAssignmentTarget = true;
            parserContext->isBindingElement = false;
            nextToken();
            NODE property = isolateCoverGrammar(*this, [&] { return parseExpression(builder); });
            expect(L::RightSquareBracket);
            expression = builder.member(start, expression, property, false, false, false);
        } else if (match(L::Period)) {
            parserContext->isAssignmentTarget = true;
            parserContext->isBindingElement = false;
            nextToken();
            bool previousTracking = trackUsedNames;
            trackUsedNames = false;
            expression = parseDotMemberProperty(builder, expression, start, false);
            trackUsedNames = previousTracking;
        } else if (lookahead.type == L::Template && lookahead.templatePart->head) {
            NODE quasi = parseTemplateLiteral(builder, true);
            expression = buildTaggedTemplate(builder, start, expression, quasi);
        } else {
            break;
        }
    }
    return expression;
}

// Reads `new.target`, or the callee and an optional argument list. Nested forms pair up from the
// inside: in `new new A()()` the inner call takes the first `()` and the outer one the second.
// Without parentheses, as in `new A`, the list stays empty.
template<typename Builder>
NODE Parser::parseNewExpression(Builder& builder)
{
    // The plain keyword takes three source characters, so a longer token was written with an
    // escape.
    if (lookahead.end - lookahead.start != 3)
        throwUnexpectedToken(lookahead, "Keyword must not contain escaped characters");
    nextToken();
    size_t start = sourceIndexOf(lookahead.start);
    if (match(L::Period)) {
        nextToken();
        // Where allowNewTarget is off, or the word is not exactly `target`, control falls to the
        // throw below.
        if (isUnescapedIdentifier(lookahead, L::NotKeyword) && parserContext->allowNewTarget) {
            SourceStringView text = lookahead.nameView(scanner);
            if (text.length() == 6 && text.equalsASCII("target", 6)) {
                nextToken();
                currentScope->usesSuperOrNewTarget = true;
                clearTargetFlags(parserContext);
                return builder.template make<MetaPropertyNode>(sourceIndexOf(lookahead.start), MetaPropertyNode::NewTarget);
            }
        }
        throwUnexpectedToken(lookahead);
    }
    // `new (import(x))` is accepted and `new import(x)` is not, yet the callee has the same node
    // type in both. The opening parenthesis is what tells them apart.
    bool isParenthesized = match(L::LeftParenthesis);
    NODE callee = isolateCoverGrammar(*this, [&] { return parseLeftHandSideExpression(builder); });
    if (Builder::typeOf(callee) == NodeType::ImportExpression && !isParenthesized)
        throwUnexpectedToken(lookahead);
    typename Builder::ASTNodeList arguments;
    if (match(L::LeftParenthesis))
        parseArguments(builder, arguments);
    clearTargetFlags(parserContext);
    return builder.template make<NewExpressionNode>(start, callee, arguments);
}

// Reads `import.meta` or a dynamic `import(...)`. Both callers clear the target flags first, so
// that neither form can be assigned to. The length check refuses a keyword that was written with
// an escape.
template<typename Builder>
NODE Parser::parseImportExpression(Builder& builder)
{
    if (lookahead.end - lookahead.start != 6)
        throwUnexpectedToken(lookahead);
    size_t start = sourceIndexOf(lookahead.start);
    expectKeyword(L::ImportKeyword);
    if (match(L::Period)) {
        if (!isModule)
            throwUnexpectedToken(lookahead, "Unexpected token");
        nextToken();
        L::Token nameToken = lookahead;
        bool previousTracking = trackUsedNames;
        trackUsedNames = false;
        parseIdentifierName(builder);
        trackUsedNames = previousTracking;
        // The word must stand in the source as exactly these four characters. The token is copied
        // beforehand, because parseIdentifierName moves past it.
        bool isMeta = nameToken.type == L::Identifier && !nameToken.hasFlag(L::HasAllocatedValue)
            && nameToken.end - nameToken.start == 4 && nameToken.nameView(scanner).equalsASCII("meta", 4);
        if (!isMeta)
            throwUnexpectedToken(nameToken);
        return builder.template make<MetaPropertyNode>(start, MetaPropertyNode::ImportMeta);
    }
    if (!match(L::LeftParenthesis))
        throwUnexpectedToken(lookahead);
    nextToken();
    NODE specifier = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
    NODE options = NODE();
    // A comma may be followed by options or by nothing: `import(a,)` leaves options null, and
    // `import(a, b,)` ends in a trailing comma of its own. A third argument fails at the closing
    // parenthesis.
    if (match(L::Comma)) {
        nextToken();
        if (!match(L::RightParenthesis)) {
            options = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
            if (match(L::Comma))
                nextToken();
        }
    }
    expect(L::RightParenthesis);
    return builder.template make<ImportExpressionNode>(start, specifier, options);
}

// Fills the caller's list and leaves the lookahead behind the `)`. The loop tests for `)` again
// after each comma, so `f(a,)` has one argument, while `f(,)` fails because a comma starts no
// expression. With isAsyncArrowHead the arguments may yet turn out to be the parameters of an
// asynchronous arrow function.
template<typename Builder>
void Parser::parseArguments(Builder& builder, typename Builder::ASTNodeList& arguments, bool isAsyncArrowHead)
{
    expect(L::LeftParenthesis);
    while (!match(L::RightParenthesis)) {
        NODE argument;
        if (match(L::Ellipsis)) {
            size_t start = lookahead.start;
            nextToken();
            NODE spread = inheritCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
            argument = builder.template make<SpreadElementNode>(sourceIndexOf(start), spread);
        } else if (isAsyncArrowHead) {
            // The argument may turn into a parameter, where `{a = 1}` is valid.
            CoverGrammarSave save;
            // An isolated step would fail on a pending `{a = 1}` before the caller had a chance to
            // see `=>`. So this step is opened and closed by hand.
            beginCoverGrammar(save);
            argument = parseAssignmentExpression(builder);
            save.restoreError(parserContext->firstCoverInitializedNameError);
            parserContext->isBindingElement = parserContext->isBindingElement && save.isBindingElement;
            parserContext->isAssignmentTarget = save.isAssignmentTarget;
        } else {
            argument = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
        }
        builder.append(arguments, argument);
        if (!match(L::RightParenthesis))
            expect(L::Comma);
    }
    expect(L::RightParenthesis);
    // 65535 arguments pass and 65536 fail. A spread counts as one, whatever it expands to at run
    // time.
    if (arguments.size() > 65535)
        throwError(messages::tooManyArguments);
}

// Reads the name behind `.` or `?.` and wraps the object in a member node. The caller has passed
// the dot already and supplies the start of the entire chain as the position.
template<typename Builder>
NODE Parser::parseDotMemberProperty(Builder& builder, NODE object, size_t sourceIndex, bool optional)
{
    if (match(L::Hash)) {
        L::Token hashToken;
        nextToken(&hashToken);
        if (lookahead.start != hashToken.end)
            throwUnexpectedToken(hashToken);
        NODE name = parsePrivateName(builder);
        if (Builder::typeOf(object) == NodeType::Super)
            throwError("Cannot use private field here");
        // The same recording as for `#x in object`: a use is noted once, with its position,
        // because the class may declare the name later in its body. Here the scope is marked as
        // well.
        if (!isReparsing) {
            currentScope->hasClassPrivateNameExpression = true;
            if (!currentPrivateNameContext)
                throwError(messages::undeclaredPrivateName, Builder::nameOf(name).string());
            bool isRecorded = false;
            for (const UsedPrivateName& used : currentPrivateNameContext->usedNames)
                isRecorded |= used.name == Builder::nameOf(name);
            if (!isRecorded)
                currentPrivateNameContext->usedNames.append(
                    UsedPrivateName { Builder::nameOf(name), hashToken.start, hashToken.lineNumber, hashToken.lineStart });
        }
        return builder.member(sourceIndex, object, name, true, optional, true);
    }
    // A token that is no name is not handled in this shortcut and goes on to parseIdentifierName,
    // which throws. Both builders thus refuse the same input.
    if constexpr (!Builder::buildsNodes) {
        // A summary keeps nothing of the property: its name is not needed.
        if (isIdentifierNameToken(lookahead)) {
            nextTokenInline();
            return builder.member(sourceIndex, object, NODE(), true, optional, false);
        }
    }
    NODE property = parseIdentifierName(builder);
    return builder.member(sourceIndex, object, property, true, optional, false);
}

// Returns an identifier whose text includes the `#`, which keeps the private name `#x` apart from
// an ordinary property `x`. The caller has already passed the `#`.
template<typename Builder>
NODE Parser::parsePrivateName(Builder& builder)
{
    L::Token token;
    nextToken(&token);
    if (!isIdentifierNameToken(token))
        throwUnexpectedToken(token);
    String* text;
    // A name with a value of its own differs from its source text, so the `#` and the units are
    // put together in a new string.
    if (token.type == L::Identifier && token.hasFlag(L::HasAllocatedValue)) {
        std::u16string units = u"#";
        StringBufferAccess access = token.string->bufferAccess();
        for (size_t i = 0; i < access.length; i++)
            units.push_back(access.charAt(i));
        access.release();
        text = UTF16String::create(units.data(), units.size());
    } else {
        // Starts one unit early to take in the `#`, which stands directly before the name because
        // the callers compared the positions. For `#ab` at 10 the token covers 11 to 13, and the
        // view covers 10 to 13.
        text = scanner.makeSourceView(token.start - 1, token.end);
    }
    AtomicString name(context, text);
    return builder.identifier(sourceIndexOf(token.start), name);
}

// Primary expressions ------------------------------------------------------------------------

template<typename Builder>
NODE Parser::createIdentifierNode(Builder& builder, const L::Token& token)
{
    return createIdentifierNode(builder, nameOf(token), token.start);
}

// Besides making the node, this records the name as used in the current scope, unless tracking is
// off or the text is being reparsed and the use is already recorded. It is for names that refer to
// variables; property keys go through builder.identifier directly.
template<typename Builder>
NODE Parser::createIdentifierNode(Builder& builder, AtomicString name, size_t tokenStart)
{
    if (trackUsedNames && !isReparsing) {
        // References to `arguments` are counted as well, and refused where the context does not
        // allow them.
        if (name == stringArguments) {
            currentScope->argumentsReferences++;
            if (!parserContext->allowArguments)
                throwError("arguments is not valid in here");
        }
        addUsedName(name);
    }
    return builder.identifier(sourceIndexOf(tokenStart), name);
}

// Whether the name counts as a variable reference depends on trackUsedNames.
// parsePrimaryExpression wants that for `let` or `yield` used as a name, while callers that read a
// property name switch tracking off around the call.
template<typename Builder>
NODE Parser::parseIdentifierName(Builder& builder)
{
    L::Token token;
    nextToken(&token);
    if (!isIdentifierNameToken(token))
        throwUnexpectedToken(token);
    return createIdentifierNode(builder, token);
}

// The literal is checked against the strict rules while it is still the lookahead. Its value is
// computed just for the builder that keeps nodes; the other one passes an empty value.
template<typename Builder>
NODE Parser::parseNumericLiteral(Builder& builder)
{
    checkStrictLiteral(lookahead);
    clearTargetFlags(parserContext);
    L::Token token;
    nextToken(&token);
    Value value;
    if constexpr (Builder::buildsNodes) {
        KestroneLexer::NumberValueResult number = token.numberValue(scanner);
        value = number.isBigInt ? bigIntLiteralValue(token) : number.value;
    }
    return builder.template make<LiteralNode>(sourceIndexOf(token.start), value);
}

// Reads a single operand and decides by the type of the lookahead. Literals and most keywords
// clear the target flags, whereas names, groups, arrays and objects leave them to be settled by
// their contents, since those may still be targets or parameters.
template<typename Builder>
NODE Parser::parsePrimaryExpression(Builder& builder)
{
    size_t start = sourceIndexOf(lookahead.start);
    switch (lookahead.type) {
    case L::NumericLiteral:
        return parseNumericLiteral(builder);
    case L::Keyword:
        // In sloppy code `let` and `yield` can be variable names. They return before the flags are
        // cleared, because `let = 1` is then a valid assignment.
        if (!parserContext->strict
            && ((matchKeyword(L::YieldKeyword) && !parserContext->allowYield) || matchKeyword(L::LetKeyword)))
            return parseIdentifierName(builder);
        clearTargetFlags(parserContext);
        switch (lookahead.kind) {
        case L::FunctionKeyword:
            return parseFunctionExpression(builder);
        case L::ClassKeyword:
            return parseClassExpression(builder);
        case L::ThisKeyword:
            nextToken();
            currentScope->usesThis = true;
            return builder.template make<ThisExpressionNode>(start);
        case L::SuperKeyword:
            checkSuperFollower();
            currentScope->usesSuperOrNewTarget = true;
            return builder.template make<SuperNode>(start, match(L::LeftParenthesis));
        default:
            throwUnexpectedToken(lookahead);
        }
    case L::NullLiteral: {
        clearTargetFlags(parserContext);
        nextToken();
        return builder.template make<LiteralNode>(start, Value(Value::Null));
    }
    case L::Identifier: {
        checkNotEscapedReservedWord(lookahead);
        // `await` is refused as a name in modules, in asynchronous code and in class static
        // blocks. An await expression has been recognised in parseUnaryExpression before it could
        // get here.
        if (lookahead.secondaryKeywordKind == L::AwaitKeyword
            && (isModule || parserContext->await || currentScope->isClassStaticBlock))
            throwUnexpectedToken(lookahead);
        if (isAsyncFunctionAhead())
            return parseFunctionExpression(builder);
        // The name is taken before the token is passed: no copy of it.
        AtomicString name = nameOf(lookahead);
        size_t tokenStart = lookahead.start;
        nextTokenInline();
        return createIdentifierNode(builder, name, tokenStart);
    }
    case L::BooleanLiteral: {
        clearTargetFlags(parserContext);
        L::Token token;
        nextToken(&token);
        // The token is one of two words, so a single comparison gives the value.
        Value value(token.nameView(scanner).equalsASCII("true", 4));
        return builder.template make<LiteralNode>(start, value);
    }
    case L::StringLiteral: {
        checkStrictLiteral(lookahead);
        clearTargetFlags(parserContext);
        L::Token token;
        nextTokenInline(&token);
        Value value;
        if constexpr (Builder::buildsNodes)
            value = Value(token.stringValue(scanner));
        return builder.template make<LiteralNode>(start, value);
    }
    case L::Template:
        clearTargetFlags(parserContext);
        return parseTemplateLiteral(builder, false);
    case L::Punctuator:
        switch (lookahead.kind) {
        case L::LeftParenthesis:
            // A parenthesized name cannot be a parameter: `([(a)]) => 0` is an error although
            // `[(a)] = 0` is not. Hence the binding flag goes off and the assignment flag stays.
            parserContext->isBindingElement = false;
            return inheritCoverGrammar(*this, [&] { return parseGroupExpression(builder); });
        case L::LeftBrace:
            return inheritCoverGrammar(*this, [&] { return parseObjectLiteral(builder); });
        case L::LeftSquareBracket:
            return inheritCoverGrammar(*this, [&] { return parseArrayLiteral(builder); });
        // The scanner read the slash as an operator, but where an operand is due it begins a
        // regular expression. `/=a/` starts with what looks like `/=`, so both tokens are scanned
        // again as a literal.
        case L::Divide:
        case L::DivideAssign: {
            clearTargetFlags(parserContext);
            L::Token literal;
            nextRegexToken(literal);
            return builder.template make<RegExpLiteralNode>(start, literal.string, literal.regExpFlags);
        }
        default:
            throwUnexpectedToken(lookahead);
        }
    default:
        throwUnexpectedToken(lookahead);
    }
}

// ( expression ), or the parameters of an arrow function.
template<typename Builder>
NODE Parser::parseGroupExpression(Builder& builder)
{
    // A group and the parameters of an arrow function look the same until `=>` appears. The
    // contents are read as expressions, and the flag isBindingElement tracks whether they could
    // also be parameters. The result is an ArrowParameters node or the inner expression itself,
    // with no node for the parentheses.
    size_t start = lookahead.start;
    expect(L::LeftParenthesis);
    typename Builder::ASTNodeList parameters;
    // Reads `...target` and everything that must follow it. A rest element in parentheses can
    // belong just to an arrow function, so `)` and `=>` are demanded at once. Tracking is off
    // because the names are declared here and not used.
    auto restParameter = [&]() {
        size_t restStart = lookahead.start;
        nextToken();
        bool previousTracking = trackUsedNames;
        trackUsedNames = false;
        NODE target = parseBindingTarget(builder, L::NotKeyword, false, nullptr);
        trackUsedNames = previousTracking;
        if (match(L::Assign))
            throwUnexpectedToken(lookahead);
        if (!match(L::RightParenthesis))
            throwError("Rest parameter must be last formal parameter");
        builder.append(parameters, builder.template make<RestElementNode>(sourceIndexOf(restStart), target));
        nextToken();
        if (!match(L::Arrow))
            throwUnexpectedToken(lookahead);
    };

    if (match(L::RightParenthesis)) {
        nextToken();
        // `()` has no value, so it is valid solely in front of `=>`.
        if (!match(L::Arrow))
            throwUnexpectedToken(lookahead);
        return builder.arrowParameters(sourceIndexOf(start), parameters, false);
    }
    if (match(L::Ellipsis)) {
        restParameter();
        return builder.arrowParameters(sourceIndexOf(start), parameters, false);
    }

    // Turned on before the contents are read, so that they alone decide whether the group can be a
    // parameter list.
    parserContext->isBindingElement = true;
    size_t expressionStart = lookahead.start;
    NODE expression = inheritCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
    if (match(L::Comma)) {
        typename Builder::ASTNodeList expressions;
        builder.append(expressions, expression);
        while (match(L::Comma)) {
            nextToken();
            if (match(L::RightParenthesis)) {
                // A trailing comma: only parameters may end so.
                nextToken();
                if (!match(L::Arrow))
                    throwUnexpectedToken(lookahead);
                if constexpr (Builder::buildsNodes) {
                    for (NodeListEntry* entry = expressions.begin(); entry; entry = entry->next)
                        builder.append(parameters, builder.reinterpretAsPattern(entry->node));
                }
                return builder.arrowParameters(sourceIndexOf(start), parameters, false);
            }
            if (match(L::Ellipsis)) {
                // In `(a.b, ...c) => 0` the member cleared the flag, so the rest element is
                // refused. What came before it is turned into parameters first, which keeps their
                // order.
                if (!parserContext->isBindingElement)
                    throwUnexpectedToken(lookahead);
                if constexpr (Builder::buildsNodes) {
                    for (NodeListEntry* entry = expressions.begin(); entry; entry = entry->next)
                        builder.append(parameters, builder.reinterpretAsPattern(entry->node));
                }
                restParameter();
                return builder.arrowParameters(sourceIndexOf(start), parameters, false);
            }
            // Inherited steps let one unsuitable item spoil the entire list as parameters, while
            // the sequence remains a valid expression.
            builder.append(expressions, inheritCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); }));
        }
        expression = builder.template make<SequenceExpressionNode>(sourceIndexOf(expressionStart), expressions);
    }
    expect(L::RightParenthesis);
    bool isSequence = Builder::typeOf(expression) == NodeType::SequenceExpression;
    if (match(L::Arrow)) {
        if (!parserContext->isBindingElement)
            throwUnexpectedToken(lookahead);
        if constexpr (Builder::buildsNodes) {
            // `(a, b) =>` was read as one sequence and is taken apart into two parameters. A
            // nested `((a, b)) =>` does not get this far, because the inner group cleared
            // isBindingElement.
            if (expression->nodeType() == NodeType::SequenceExpression) {
                SequenceExpressionNode* sequence = static_cast<SequenceExpressionNode*>(expression);
                for (NodeListEntry* entry = sequence->expressions.begin(); entry; entry = entry->next)
                    builder.append(parameters, builder.reinterpretAsPattern(entry->node));
            } else {
                builder.append(parameters, builder.reinterpretAsPattern(expression));
            }
        }
        return builder.arrowParameters(sourceIndexOf(start), parameters, false);
    }
    // With no arrow the group is an ordinary expression. `(a) = 1` remains possible, so the
    // assignment flag is kept for a single expression and cleared for a sequence, which refuses
    // `(a, b) = 1`.
    parserContext->isBindingElement = false;
    if (isSequence)
        parserContext->isAssignmentTarget = false;
    return expression;
}

// String parts and expressions alternate, beginning and ending with a string part, so there is one
// more part than there are expressions. A template with the text a, the substitution x and the
// text b gives two parts and one expression. The loop ends at the part marked as the tail.
template<typename Builder>
NODE Parser::parseTemplateLiteral(Builder& builder, bool isTagged)
{
    size_t start = lookahead.start;
    TemplateElementList quasis;
    typename Builder::ASTNodeList expressions;
    TemplateElement* element = parseTemplateHead(isTagged);
    if constexpr (Builder::buildsNodes)
        quasis.append(allocator, element);
    while (!element->tail) {
        builder.append(expressions, parseExpression(builder));
        element = parseTemplateContinuation(isTagged);
        if constexpr (Builder::buildsNodes)
            quasis.append(allocator, element);
    }
    return builder.template make<TemplateLiteralNode>(sourceIndexOf(start), quasis, expressions);
}

// The call a tagged template stands for: the tag called with the site's
// template object (the cooked strings, carrying the raw ones) and the
// substitutions. The built parts have no source position of their own.
template<typename Builder>
NODE Parser::buildTaggedTemplate(Builder& builder, size_t sourceIndex, NODE tag, NODE quasi)
{
    if constexpr (Builder::buildsNodes) {
        TemplateLiteralNode* literal = static_cast<TemplateLiteralNode*>(quasi);
        NodeList cooked;
        NodeList raw;
        for (TemplateElementEntry* entry = literal->quasis.begin(); entry; entry = entry->next) {
            TemplateElement* element = entry->element;
            // In a tagged template an escape that cannot be cooked is no error. The cooked entry
            // is then an empty Value, while the raw text is still passed on below.
            Value cookedValue = element->cookedValid
                ? Value(UTF16String::create(element->cooked, element->cookedLength))
                : Value();
            cooked.append(allocator, builder.template make<LiteralNode>(noSourceIndex, cookedValue));
            raw.append(allocator,
                builder.template make<LiteralNode>(noSourceIndex, Value(UTF16String::create(element->raw, element->rawLength))));
        }
        ArrayExpressionNode* cookedArray = builder.template make<ArrayExpressionNode>(noSourceIndex, cooked, false);
        // Hangs the raw strings on the cooked array as its `raw` property, so the tag function
        // receives both through its first argument.
        cookedArray->extraPropertyName = context->staticStrings().raw;
        cookedArray->extraPropertyValue = builder.template make<ArrayExpressionNode>(noSourceIndex, raw, false);
        NodeList arguments;
        // Each site takes the next number, which tells its template object apart from those of the
        // other sites in this parse. The builder without nodes makes no call and takes no number.
        arguments.append(allocator, builder.template make<TaggedTemplateObjectNode>(noSourceIndex, cookedArray, templateSiteCount++));
        for (NodeListEntry* entry = literal->expressions.begin(); entry; entry = entry->next)
            arguments.append(allocator, entry->node);
        Node* call = builder.call(noSourceIndex, tag, arguments, false);
        return builder.template make<TaggedTemplateExpressionNode>(sourceIndex, tag, quasi, call);
    } else {
        return builder.template make<TaggedTemplateExpressionNode>(sourceIndex, tag, quasi, NODE());
    }
}

// Reads an array literal in a way that keeps open whether it is a pattern. The elements inherit
// the cover grammar, so one that cannot be a target, such as `a + b`, rules that out for the
// literal as a whole.
template<typename Builder>
NODE Parser::parseArrayLiteral(Builder& builder)
{
    size_t start = lookahead.start;
    expect(L::LeftSquareBracket);
    typename Builder::ASTNodeList elements;
    bool hasSpread = false;
    while (!match(L::RightSquareBracket)) {
        // A comma where an element is due is a hole, stored as a null entry. `[a,,b]` gives three
        // entries: `a` takes the first comma with it, the second is the hole, then comes `b`. In
        // `[a,]` the comma belongs to `a`, and no hole is added.
        if (match(L::Comma)) {
            nextToken();
            builder.append(elements, NODE());
            continue;
        }
        if (match(L::Ellipsis)) {
            size_t spreadStart = lookahead.start;
            nextToken();
            NODE argument = inheritCoverGrammar(*this, [&] { return parseAssignmentExpression(builder, true); });
            builder.append(elements, builder.template make<SpreadElementNode>(sourceIndexOf(spreadStart), argument));
            hasSpread = true;
            // A rest element must be last and no assignment: such a literal
            // is no pattern (but still an array).
            if (!match(L::RightSquareBracket) || Builder::typeOf(argument) == NodeType::AssignmentExpressionPlain)
                clearTargetFlags(parserContext);
            if (!match(L::RightSquareBracket))
                expect(L::Comma);
            continue;
        }
        builder.append(elements, inheritCoverGrammar(*this, [&] { return parseAssignmentExpression(builder, true); }));
        if (!match(L::RightSquareBracket))
            expect(L::Comma);
    }
    nextToken();
    return builder.template make<ArrayExpressionNode>(sourceIndexOf(start), elements, hasSpread);
}

// Reads an object literal that may later be reinterpreted as a pattern, so the checks that hold
// for one of the two readings alone are put off or turned into cleared flags. A trailing comma is
// accepted, because the loop tests for `}` again after it.
template<typename Builder>
NODE Parser::parseObjectLiteral(Builder& builder)
{
    size_t start = lookahead.start;
    expect(L::LeftBrace);
    typename Builder::ASTNodeList properties;
    unsigned protoCount = 0;
    while (!match(L::RightBrace)) {
        if (match(L::Ellipsis)) {
            size_t spreadStart = lookahead.start;
            nextToken();
            NODE argument = inheritCoverGrammar(*this, [&] { return parseAssignmentExpression(builder, true); });
            builder.append(properties, builder.template make<SpreadElementNode>(sourceIndexOf(spreadStart), argument));
            // A rest element must be last and a plain target.
            NodeType argumentType = Builder::typeOf(argument);
            // `({...a.b} = c)` is a valid pattern. `({...[a]} = c)` is not, although the same text
            // without the assignment is a valid object.
            if (!match(L::RightBrace) || (argumentType != NodeType::Identifier && argumentType != NodeType::MemberExpression))
                clearTargetFlags(parserContext);
        } else {
            bool isProtoSetter = false;
            builder.append(properties, parseObjectProperty(builder, isProtoSetter));
            protoCount += isProtoSetter;
        }
        if (!match(L::RightBrace))
            expect(L::Comma);
    }
    nextToken();
    // Setting the prototype twice is an error in an object but harmless in a pattern, where
    // `__proto__` merely names a property to read. In `({__proto__: a, __proto__: b} = c)` the
    // count is 2, and the `=` after the brace lets it pass.
    if (protoCount > 1 && !match(L::Assign))
        throwError("Duplicate __proto__ fields are not allowed in object literals");
    return builder.template make<ObjectExpressionNode>(sourceIndexOf(start), properties);
}

// Reads one property: a generator, an accessor or an asynchronous method, then `key: value`, a
// plain method or a shorthand. isProtoSetter must come in as false, because just the `key: value`
// branch writes to it.
template<typename Builder>
NODE Parser::parseObjectProperty(Builder& builder, bool& isProtoSetter)
{
    L::Token keyToken = lookahead;
    size_t start = sourceIndexOf(keyToken.start);
    // The text of a method begins at the first token of the property, which may be `*`, `get`,
    // `set` or `async` and not the name.
    Marker methodStart { keyToken.start, keyToken.lineNumber, keyToken.lineStart };
    // The method just closed takes the key's name as its "name" (`{f() {}}`).
    auto nameMethod = [&](NODE key, bool isComputed) {
        // lastClosedScope is the method read last, so this has to run directly after
        // parseMethodFunction. A name inferred earlier is kept, and a computed key is unknown
        // until the code runs.
        if (!isComputed && !isReparsing && lastClosedScope && lastClosedScope->inferredName.string()->isEmpty())
            lastClosedScope->inferredName = Builder::nameOf(key);
    };
    bool isGenerator = false;
    bool isAsync = false;
    PropertyNode::Kind kind = PropertyNode::Init;
    if (match(L::Multiply)) {
        nextToken();
        isGenerator = true;
    } else if (keyToken.type == L::Identifier && !keyToken.hasFlag(L::HasAllocatedValue)
        && (keyToken.secondaryKeywordKind == L::GetKeyword || keyToken.secondaryKeywordKind == L::SetKeyword
            || keyToken.secondaryKeywordKind == L::AsyncKeyword)) {
        bool onSameLine = false;
        // `get`, `set` and `async` are modifiers only if a key follows. In `{get: 1}`, `{get()
        // {}}`, `{get}`, `{get, a}` and `{get = 1}` the word is itself the name, which the token
        // behind it shows; in `{get x() {}}` it is an accessor.
        L::Token next = peekToken(&onSameLine);
        bool isPlainName = next.isPunctuator(L::Comma) || next.isPunctuator(L::Colon)
            || next.isPunctuator(L::LeftParenthesis) || next.isPunctuator(L::RightBrace) || next.isPunctuator(L::Assign);
        // The line break matters for `async` alone; `get` and its key may stand on separate lines.
        if (keyToken.secondaryKeywordKind == L::AsyncKeyword && !onSameLine)
            isPlainName = true;
        if (!isPlainName) {
            nextToken();
            if (keyToken.secondaryKeywordKind == L::AsyncKeyword) {
                isAsync = true;
                if (match(L::Multiply)) {
                    nextToken();
                    isGenerator = true;
                }
            } else {
                kind = keyToken.secondaryKeywordKind == L::GetKeyword ? PropertyNode::Get : PropertyNode::Set;
            }
        }
    }
    if (isGenerator || isAsync || kind != PropertyNode::Init) {
        bool isComputed = false;
        NODE key = parseObjectPropertyKey(builder, isComputed);
        MethodForm form = kind == PropertyNode::Get ? MethodForm::Getter
            : kind == PropertyNode::Set            ? MethodForm::Setter
                                                   : MethodForm::Method;
        NODE value = parseMethodFunction(builder, methodStart, form, isAsync, isGenerator);
        nameMethod(key, isComputed);
        clearTargetFlags(parserContext);
        return builder.template make<PropertyNode>(start, kind, isComputed ? PropertyNode::Computed : 0, key, value);
    }

    bool isComputed = false;
    NODE key = parseObjectPropertyKey(builder, isComputed);
    if (match(L::Colon)) {
        nextToken();
        NODE value = inheritCoverGrammar(*this, [&] { return parseAssignmentExpression(builder, true); });
        if (!isComputed) {
            bool isProtoName = false;
            // Both `__proto__: x` and `"__proto__": x` set the prototype. A string token is
            // compared by its value and a name by its atom. Shorthand properties, methods and
            // computed keys do not, as they never reach this branch or are excluded above it.
            if (isIdentifierNameToken(keyToken) || keyToken.type == L::StringLiteral) {
                AtomicString proto = context->staticStrings().__proto__;
                if (keyToken.type == L::StringLiteral)
                    isProtoName = keyToken.stringValue(scanner)->equals(proto.string());
                else
                    isProtoName = nameOf(keyToken) == proto;
            }
            isProtoSetter = isProtoName;
        }
        // An anonymous function or class takes the key's name (`{f: function () {}}`);
        // `__proto__: value` only sets the prototype. Computed keys name
        // their values when they run.
        if (!isComputed && !isProtoSetter)
            nameAnonymousValue<Builder>(*this, value, Builder::nameOf(key));
        return builder.template make<PropertyNode>(start, PropertyNode::Init, isComputed ? PropertyNode::Computed : 0, key, value);
    }
    if (match(L::LeftParenthesis)) {
        NODE value = parseMethodFunction(builder, methodStart, MethodForm::Method, false, false);
        nameMethod(key, isComputed);
        clearTargetFlags(parserContext);
        return builder.template make<PropertyNode>(start, PropertyNode::Init, isComputed ? PropertyNode::Computed : 0, key, value);
    }

    // Shorthand: the key is also a reference to the variable of that name.
    bool isReference = keyToken.type == L::Identifier
        || (!parserContext->strict && (keyToken.isKeyword(L::LetKeyword) || (keyToken.isKeyword(L::YieldKeyword) && !parserContext->allowYield)));
    // `{1}`, `{"a"}` and `{if}` are not variables, so they cannot be shorthand. For a computed key
    // the error points at the token after `]`, where a colon or a parenthesis was due; otherwise
    // it points at the key.
    if (isComputed || !isReference)
        throwUnexpectedToken(isComputed ? lookahead : keyToken);
    checkNotEscapedReservedWord(keyToken);
    if (keyToken.secondaryKeywordKind == L::AwaitKeyword
        && (isModule || parserContext->await || currentScope->isClassStaticBlock))
        throwUnexpectedToken(keyToken);
    // Unlike the key, the value refers to a variable, so it goes through createIdentifierNode,
    // which records the use.
    NODE value = createIdentifierNode(builder, keyToken);
    // The shorthand form of the check on elements: `{eval}` is fine as an object in strict code,
    // and readAssignmentOperator refuses it as a pattern.
    if (parserContext->strict && isEvalOrArguments(context, Builder::nameOf(value)))
        parserContext->restrictedWordInPattern = true;
    if (match(L::Assign)) {
        // {a = 1} is valid only once the literal becomes a pattern.
        parserContext->firstCoverInitializedNameError = lookahead;
        nextToken();
        NODE initializer = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
        nameAnonymousValue<Builder>(*this, initializer, Builder::nameOf(value));
        value = builder.template make<AssignmentPatternNode>(start, value, initializer);
    }
    // Key and value are separate nodes. In `{a = 1}` the key is the name `a`, and the value is a
    // pattern holding `a` and its initializer.
    return builder.template make<PropertyNode>(start, PropertyNode::Init, PropertyNode::Shorthand, key, value);
}

// Accepts a computed key, a name, a string or a number, and reports through isComputed which kind
// it was. The value of a string or number is built just when nodes are kept. The token is copied
// first, because it is needed after the lookahead has moved on.
template<typename Builder>
NODE Parser::parseObjectPropertyKey(Builder& builder, bool& isComputed)
{
    L::Token token = lookahead;
    size_t start = sourceIndexOf(token.start);
    isComputed = false;
    if (match(L::LeftSquareBracket)) {
        nextToken();
        isComputed = true;
        NODE key = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
        expect(L::RightSquareBracket);
        return key;
    }
    if (isIdentifierNameToken(token)) {
        nextToken();
        // Made without createIdentifierNode, since a key such as `a` in `{a: 1}` is no use of a
        // variable `a`.
        return builder.identifier(start, nameOf(token));
    }
    if (token.type == L::NumericLiteral || token.type == L::StringLiteral) {
        checkStrictLiteral(token);
        nextToken();
        Value value;
        if constexpr (Builder::buildsNodes) {
            if (token.type == L::StringLiteral) {
                value = Value(token.stringValue(scanner));
            } else {
                KestroneLexer::NumberValueResult number = token.numberValue(scanner);
                value = number.value;
                // A BigInt key names the property by its decimal digits.
                if (number.isBigInt) {
                    // `{0x10n: 1}` has the key "16", whatever base the literal was written in. A
                    // null result means the digits could not be produced and is reported as a
                    // RangeError.
                    String* digits = static_cast<BigInt*>(bigIntLiteralValue(token).asPointerValue())->toStringOrNull(10);
                    if (!digits)
                        throwError("out of memory", nullptr, nullptr, ErrorCode::RangeError);
                    value = Value(digits);
                }
            }
        }
        return builder.template make<LiteralNode>(start, value);
    }
    throwUnexpectedToken(token);
}

// The template bodies are visible in this source file alone, so other files can link only to what
// is instantiated here. A routine that is newly called from elsewhere has to be added to the list,
// which then covers both builders.
#define KESTRONE_INSTANTIATE_EXPRESSIONS(Builder) \
    template Builder::ASTNode Parser::parseExpression<Builder>(Builder&); \
    template Builder::ASTNode Parser::parseAssignmentExpression<Builder>(Builder&, bool); \
    template Builder::ASTNode Parser::parseLeftHandSideExpressionAllowCall<Builder>(Builder&); \
    template Builder::ASTNode Parser::parseIdentifierName<Builder>(Builder&); \
    template Builder::ASTNode Parser::parsePrivateName<Builder>(Builder&); \
    template Builder::ASTNode Parser::parseObjectPropertyKey<Builder>(Builder&, bool&); \
    template Builder::ASTNode Parser::createIdentifierNode<Builder>(Builder&, const L::Token&);

KESTRONE_INSTANTIATE_EXPRESSIONS(NodeGenerator)
KESTRONE_INSTANTIATE_EXPRESSIONS(SyntaxOnlyBuilder)

} // namespace esprima
} // namespace Kestrone
