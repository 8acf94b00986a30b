// The statement grammar of esprima::Parser: programs and function bodies
// with their directive prologue, statement-list items, every statement form,
// and var, let and const declarations. Templates over the builder, like the
// expression grammar: both builders take the same steps.
#include "parser/syntax/GrammarSupport.h"

#include "runtime/Context.h"
#include "runtime/StaticStrings.h"

namespace Kestrone {
namespace esprima {

namespace {

// Parses programs, function bodies, statements and declarations by recursive descent over one
// lookahead token, peeking further where that is not enough. Statement lists pass their items to
// parseStatementListItem, which takes declarations and leaves the rest to parseStatement; bodies
// of loops and labels go to parseStatement directly and so accept fewer declarations. Flags in
// parserContext, such as allowLexicalDeclaration, inIteration and allowIn, carry the surroundings
// down and are restored after the part they apply to. Blocks nest: names are declared in the
// current block, so blocks are closed in the reverse order of opening.
bool isUseStrictToken(KestroneLexer& scanner, const L::Token& token)
{
    // The ten characters between the quotes, written without any escape.
    return token.end - token.start == 12 && scanner.unitAt(token.start + 1) != '\\'
        && token.sourceText(scanner).subView(1, 11).equalsASCII("use strict", 10);
}

} // namespace

// Programs -----------------------------------------------------------------------------------

template<typename Builder>
NODE Parser::parseProgram(Builder& builder)
{
    parserContext->allowArguments = allowArgumentsAtTop;
    parserContext->allowLexicalDeclaration = true;
    ScopeRecord* scope = currentScope;
    // A caller may have opened a scope already, which is then used as it is; otherwise the program
    // gets a nameless one.
    if (!scope) {
        openScope(AtomicString());
        scope = currentScope;
    }
    BlockSave topBlock;
    openBlock(topBlock);
    // Marks the top block of the program. checkModulePosition compares against this index, and
    // checkExportedBindings finds the top-level lexical names through it, so it has to be set
    // before any statement is read.
    scope->parameterBlockIndex = currentBlockIndex;
    readFirstToken();
    typename Builder::ASTStatementList body = builder.statementList();
    parseDirectivePrologues(builder, body);
    // The source of a dynamic function must be a single function expression. The prologue loop has
    // run before, so a text that starts with a string literal fails here too, unless a function
    // follows it.
    if (isDynamicFunction) {
        size_t start = sourceIndexOf(lookahead.start);
        bool isFunction = (lookahead.type == L::Keyword && lookahead.kind == L::FunctionKeyword)
            || (lookahead.type == L::Identifier && isAsyncFunctionAhead());
        if (!isFunction)
            throwUnexpectedToken(lookahead);
        readingDynamicFunctionHead = true;
        auto function = parseFunctionExpression(builder);
        // The function must span the whole text: parameters or a body that
        // close it early and add code of their own fail.
        if (lookahead.type != L::EndOfSource)
            throwUnexpectedToken(lookahead, "Unexpected token %s in function source");
        Builder::appendStatement(body, builder.template make<ExpressionStatementNode>(start, function));
    }
    // After a dynamic function the lookahead is already at the end, so this loop adds nothing.
    while (lookahead.type != L::EndOfSource)
        Builder::appendStatement(body, parseStatementListItem(builder));
    // Copied only now because a directive in the prologue may have turned the code strict after
    // the scope was opened.
    scope->isStrict = parserContext->strict;
    // Scanner offsets count from the start of the scanned text; baseOffset shifts them to
    // positions in the whole source.
    scope->endIndex = baseOffset + scanner.length();
    // Every top-level declaration has been seen at this point, so an export of a name declared
    // later in the text is not reported by mistake. A reparse skips the check.
    if (isModule && !isReparsing)
        checkExportedBindings();
    closeBlock(topBlock);
    if constexpr (Builder::buildsNodes)
        return builder.template make<ProgramNode>(baseOffset, body, scope);
    else
        return builder.template make<ProgramNode>(baseOffset);
}

// Reads statements for as long as they start with a string literal and stops after the first that
// is no directive. That statement has been consumed already, so it is appended like the rest and
// the caller goes on behind it.
template<typename Builder>
void Parser::parseDirectivePrologues(Builder& builder, typename Builder::ASTStatementList list)
{
    L::Token firstOctal;
    bool omitUseStrict = isReparsing || omitsUseStrictDirectives;
    // The request holds for one prologue. It is cleared before any statement is parsed, so that
    // functions nested in this code keep their own directives.
    omitsUseStrictDirectives = false;
    while (lookahead.type == L::StringLiteral) {
        L::Token token = lookahead;
        bool isUseStrict = false;
        NODE statement = parseDirective(builder, isUseStrict);
        // Only the statement is left out of the list; parseDirective has already switched the code
        // to strict.
        if (!(isUseStrict && omitUseStrict))
            Builder::appendStatement(list, statement);
        if (Builder::typeOf(statement) != NodeType::Directive)
            break;
        // A legacy octal escape is legal until a later directive makes the code strict, so the
        // first one is remembered. In `"\01"; "use strict";` the first pass stores the octal
        // token, the second finds strict set and reports that stored token.
        if (!parserContext->strict) {
            if (token.hasFlag(L::LegacyOctal) && firstOctal.type == L::InvalidToken)
                firstOctal = token;
        } else if (firstOctal.type != L::InvalidToken) {
            throwUnexpectedToken(firstOctal, messages::octalInStrict);
        }
    }
}

// Only a string literal standing alone as its statement is a directive:
// `"use strict" + 1;` is an ordinary expression statement.
template<typename Builder>
NODE Parser::parseDirective(Builder& builder, bool& isUseStrict)
{
    L::Token token = lookahead;
    size_t start = sourceIndexOf(token.start);
    // The whole expression is parsed before deciding. For `"use strict" + 1` the result is not a
    // literal, so the statement is an ordinary one and the code does not turn strict.
    NODE expression = parseExpression(builder);
    bool isDirective = Builder::typeOf(expression) == NodeType::Literal;
    isUseStrict = isDirective && isUseStrictToken(scanner, token);
    if (isUseStrict) {
        // A function such as `function f(a = 1) { "use strict"; }` is refused: its parameters were
        // read before the directive could apply to them.
        if (!parserContext->allowStrictDirective)
            throwError("Illegal 'use strict' directive in function with non-simple parameter list");
        // Both places are set: the context steers the parsing that follows, and the scope record
        // keeps the fact for the function or program.
        parserContext->strict = true;
        currentScope->isStrict = true;
    }
    consumeSemicolon();
    // The token after the directive may have been read before the code turned strict.
    convertStrictReservedWord(lookahead);
    if (isDirective)
        return builder.template make<DirectiveNode>(start, expression);
    return builder.template make<ExpressionStatementNode>(start, expression);
}

template<typename Builder>
typename Builder::ASTStatementList Parser::parseFunctionSourceElements(Builder& builder)
{
    expect(L::LeftBrace);
    bool previousAllowLexical = parserContext->allowLexicalDeclaration;
    // A function body starts afresh even when the function stands in a place that bars lexical
    // declarations, as in `if (a) f = function () { let x; };`. The old value returns after the
    // closing brace.
    parserContext->allowLexicalDeclaration = true;
    typename Builder::ASTStatementList body = builder.statementList();
    parseDirectivePrologues(builder, body);
    while (!match(L::RightBrace)) {
        if (lookahead.type == L::EndOfSource)
            throwUnexpectedToken(lookahead);
        Builder::appendStatement(body, parseStatementListItem(builder));
    }
    // The end is taken from the closing brace while it is still the lookahead; after nextToken its
    // position would be lost.
    currentScope->endIndex = baseOffset + lookahead.end;
    nextToken();
    parserContext->allowLexicalDeclaration = previousAllowLexical;
    return body;
}

// Statement-list items and the statement dispatcher --------------------------------------------

template<typename Builder>
NODE Parser::parseStatementListItem(Builder& builder)
{
    checkStackLimit();
    // These flags describe the expression being read and could still hold the outcome of the
    // previous statement, so each item starts with them reset.
    parserContext->isAssignmentTarget = true;
    parserContext->isBindingElement = true;
    parserContext->restrictedWordInPattern = false;
    if (lookahead.type == L::Keyword) {
        switch (lookahead.kind) {
        case L::ConstKeyword:
            return parseLexicalDeclaration(builder, false);
        case L::ClassKeyword:
            return parseClassDeclaration(builder);
        case L::ExportKeyword:
            // `export` is refused in scripts here; in modules the position is checked by
            // parseExportDeclaration itself.
            if (!isModule)
                throwUnexpectedToken(lookahead, "Unexpected token");
            return parseExportDeclaration(builder);
        case L::ImportKeyword: {
            // `import(x)` and `import.meta` are expressions, also in scripts. They leave the
            // switch and reach parseStatement, which reads them as an expression statement;
            // anything else after `import` is a declaration.
            L::Token next = peekToken();
            if (next.isPunctuator(L::LeftParenthesis) || next.isPunctuator(L::Period))
                break;
            if (!isModule)
                throwUnexpectedToken(lookahead, "Unexpected token");
            return parseImportDeclaration(builder);
        }
        case L::FunctionKeyword:
            return parseFunctionDeclaration(builder);
        case L::LetKeyword:
            // The length of 3 admits only `let` written without an escape. If no declaration
            // follows, parseStatement treats the word as a name or a label.
            if (lookahead.end - lookahead.start == 3 && isLexicalDeclarationAhead())
                return parseLexicalDeclaration(builder, false);
            break;
        default:
            break;
        }
    }
    return parseStatement(builder, true, false);
}

// allowFunctionDeclaration says whether a plain function may stand here; singleStatementContext
// says that the statement is the body of something else, where classes and async functions are
// refused. A list item passes true and false, a loop body false and true, and a labelled body in
// sloppy code true and true.
template<typename Builder>
NODE Parser::parseStatement(Builder& builder, bool allowFunctionDeclaration, bool singleStatementContext)
{
    checkStackLimit();
    switch (lookahead.type) {
    case L::EndOfSource:
        throwUnexpectedToken(lookahead);
    case L::Identifier:
        // The test for `async function` comes first, because otherwise `async` would be taken for
        // a plain name that starts an expression or a label.
        if (isAsyncFunctionAhead()) {
            if (singleStatementContext)
                throwError("Async or generator function can only be declared at the top level or inside a block");
            return parseFunctionDeclaration(builder);
        }
        // A label cannot be told from an expression by its first token, so both go this way;
        // parseLabelledStatement falls back to an expression statement when no colon follows.
        return parseLabelledStatement(builder, allowFunctionDeclaration, 1);
    case L::Punctuator:
        // A brace at the start of a statement opens a block and not an object literal, so it must
        // be tested before the expression case.
        if (match(L::LeftBrace))
            return parseBlock(builder);
        if (match(L::Semicolon)) {
            nextToken();
            return builder.template make<EmptyStatementNode>(sourceIndexOf(lookahead.start));
        }
        return parseExpressionStatement(builder);
    case L::Keyword:
        switch (lookahead.kind) {
        case L::IfKeyword:
            return parseIfStatement(builder);
        case L::DoKeyword:
            return parseDoWhileStatement(builder);
        case L::WhileKeyword:
            return parseWhileStatement(builder);
        case L::ForKeyword:
            return parseForStatement(builder);
        case L::TryKeyword:
            return parseTryStatement(builder);
        case L::WithKeyword:
            return parseWithStatement(builder);
        case L::SwitchKeyword:
            return parseSwitchStatement(builder);
        case L::ReturnKeyword:
            return parseReturnStatement(builder);
        case L::ThrowKeyword:
            return parseThrowStatement(builder);
        case L::BreakKeyword:
            return parseBreakOrContinueStatement(builder, true);
        case L::ContinueKeyword:
            return parseBreakOrContinueStatement(builder, false);
        case L::DebuggerKeyword: {
            size_t start = sourceIndexOf(lookahead.start);
            nextToken();
            consumeSemicolon();
            return builder.template make<DebuggerStatementNode>(start);
        }
        case L::VarKeyword:
            return parseVariableStatement(builder, L::VarKeyword);
        case L::ClassKeyword:
            if (singleStatementContext)
                throwUnexpectedToken(lookahead);
            return parseClassDeclaration(builder);
        case L::FunctionKeyword:
            // In sloppy code `if (a) function f() {}` does not come through here, as parseIfClause
            // handles it. A loop body such as `while (a) function f() {}` is refused at this
            // point.
            if (!allowFunctionDeclaration)
                throwUnexpectedToken(lookahead);
            return parseFunctionDeclaration(builder, false, singleStatementContext);
        case L::YieldKeyword:
            // yield: is a label where yield is an identifier; both builders
            // take this row.
            if (!parserContext->strict && !parserContext->allowYield)
                return parseLabelledStatement(builder, allowFunctionDeclaration, 1);
            return parseExpressionStatement(builder);
        case L::LetKeyword:
            // No expression statement may begin with `let [`, so `if (a) let [x] = y;` fails here
            // and is not read as an element access on a variable named `let`.
            if (isLetBracketAhead())
                throwUnexpectedToken(lookahead);
            if (!parserContext->strict)
                return parseLabelledStatement(builder, allowFunctionDeclaration, 1);
            return parseExpressionStatement(builder);
        default:
            return parseExpressionStatement(builder);
        }
    default:
        return parseExpressionStatement(builder);
    }
}

template<typename Builder>
NODE Parser::parseBlock(Builder& builder)
{
    expect(L::LeftBrace);
    BlockSave save;
    uint16_t blockIndex = openBlock(save);
    // Braces lift the limit of a single-statement position: in `if (a) { let x; }` the flag
    // arrives false, is true between the braces, and is false again for what follows, such as an
    // `else` clause.
    bool previousAllowLexical = parserContext->allowLexicalDeclaration;
    parserContext->allowLexicalDeclaration = true;
    typename Builder::ASTStatementList body = builder.statementList();
    while (!match(L::RightBrace)) {
        // Without this test an unclosed block would keep asking for further items at the end of
        // the source. Here the error is raised at that point.
        if (lookahead.type == L::EndOfSource)
            throwUnexpectedToken(lookahead);
        Builder::appendStatement(body, parseStatementListItem(builder));
    }
    nextToken();
    parserContext->allowLexicalDeclaration = previousAllowLexical;
    closeBlock(save);
    return builder.template make<BlockStatementNode>(sourceIndexOf(lookahead.start), body, blockIndex);
}

template<typename Builder>
NODE Parser::parseExpressionStatement(Builder& builder)
{
    size_t start = sourceIndexOf(lookahead.start);
    NODE expression = parseExpression(builder);
    consumeSemicolon();
    return builder.template make<ExpressionStatementNode>(start, expression);
}

// if, loops, with ---------------------------------------------------------------------------

template<typename Builder>
NODE Parser::parseIfClause(Builder& builder)
{
    // In strict code, and for anything but `function`, the clause is an ordinary single statement.
    // parseStatement is told not to allow functions, so `if (a) function f() {}` fails in strict
    // code.
    if (parserContext->strict || !matchKeyword(L::FunctionKeyword))
        return parseStatement(builder, false, true);
    // if (a) function f() {}: the declaration gets a block of its own.
    BlockSave save;
    uint16_t blockIndex = openBlock(save);
    NODE declaration = parseFunctionDeclaration(builder, false, true);
    closeBlock(save);
    typename Builder::ASTStatementList body = builder.statementList();
    Builder::appendStatement(body, declaration);
    return builder.template make<BlockStatementNode>(sourceIndexOf(lookahead.start), body, blockIndex);
}

template<typename Builder>
NODE Parser::parseIfStatement(Builder& builder)
{
    expectKeyword(L::IfKeyword);
    size_t start = sourceIndexOf(lookahead.start);
    expect(L::LeftParenthesis);
    NODE test = parseExpression(builder);
    expect(L::RightParenthesis);
    bool previousAllowLexical = parserContext->allowLexicalDeclaration;
    // Cleared once for both clauses; a block inside a clause turns it on again for itself.
    parserContext->allowLexicalDeclaration = false;
    NODE consequent = parseIfClause(builder);
    NODE alternate = NODE();
    // The consequent is parsed to its end first, so an inner `if` takes the nearest `else`: in `if
    // (a) if (b) x; else y;` the `else` belongs to `if (b)`, and the outer statement has no
    // alternate.
    if (matchKeyword(L::ElseKeyword)) {
        nextToken();
        alternate = parseIfClause(builder);
    }
    parserContext->allowLexicalDeclaration = previousAllowLexical;
    return builder.template make<IfStatementNode>(start, test, consequent, alternate);
}

template<typename Builder>
NODE Parser::parseDoWhileStatement(Builder& builder)
{
    expectKeyword(L::DoKeyword);
    size_t start = sourceIndexOf(lookahead.start);
    bool previousInIteration = parserContext->inIteration;
    bool previousAllowLexical = parserContext->allowLexicalDeclaration;
    // The flag covers the body alone and is restored before the condition is read. It is what lets
    // an unlabelled `break` or `continue` pass in parseBreakOrContinueStatement.
    parserContext->inIteration = true;
    parserContext->allowLexicalDeclaration = false;
    NODE body = parseStatement(builder, false, true);
    parserContext->inIteration = previousInIteration;
    parserContext->allowLexicalDeclaration = previousAllowLexical;
    expectKeyword(L::WhileKeyword);
    expect(L::LeftParenthesis);
    NODE test = parseExpression(builder);
    expect(L::RightParenthesis);
    // The semicolon is optional here even without a line break, so `do x(); while (a) y();` is two
    // statements. consumeSemicolon is not used, as it would follow the general rule.
    if (match(L::Semicolon))
        nextToken();
    return builder.template make<DoWhileStatementNode>(start, test, body);
}

template<typename Builder>
NODE Parser::parseWhileStatement(Builder& builder)
{
    bool previousInIteration = parserContext->inIteration;
    bool previousAllowLexical = parserContext->allowLexicalDeclaration;
    parserContext->allowLexicalDeclaration = false;
    expectKeyword(L::WhileKeyword);
    size_t start = sourceIndexOf(lookahead.start);
    expect(L::LeftParenthesis);
    NODE test = parseExpression(builder);
    expect(L::RightParenthesis);
    // Set only after the condition, so that it holds for the body and nothing else.
    parserContext->inIteration = true;
    NODE body = parseStatement(builder, false, true);
    parserContext->inIteration = previousInIteration;
    parserContext->allowLexicalDeclaration = previousAllowLexical;
    return builder.template make<WhileStatementNode>(start, test, body);
}

template<typename Builder>
NODE Parser::parseWithStatement(Builder& builder)
{
    if (parserContext->strict)
        throwError("Strict mode code may not include a with statement");
    expectKeyword(L::WithKeyword);
    size_t start = sourceIndexOf(lookahead.start);
    expect(L::LeftParenthesis);
    NODE object = parseExpression(builder);
    expect(L::RightParenthesis);
    // Inside `with` a name may resolve to a property of the object when the code runs. hasWith
    // records this for the whole scope, while inWith is limited to the body.
    currentScope->hasWith = true;
    bool previousInWith = parserContext->inWith;
    bool previousAllowLexical = parserContext->allowLexicalDeclaration;
    parserContext->inWith = true;
    parserContext->allowLexicalDeclaration = false;
    NODE body = parseStatement(builder, false, true);
    parserContext->inWith = previousInWith;
    parserContext->allowLexicalDeclaration = previousAllowLexical;
    return builder.template make<WithStatementNode>(start, object, body);
}

template<typename Builder>
NODE Parser::parseForStatement(Builder& builder)
{
    // Reads the head first and settles on one of three forms: the classic loop fills `init`, while
    // for-in and for-of fill `left`. The forms start alike, so declarations and expressions are
    // parsed before the next token (`in`, `of` or a semicolon) decides. After that the test and
    // update or the right side follow, and the body comes last.
    expectKeyword(L::ForKeyword);
    size_t start = sourceIndexOf(lookahead.start);
    bool isAwait = false;
    if (isUnescapedIdentifier(lookahead, L::AwaitKeyword) && isAwaitExpressionAhead()) {
        // An `await` loop at the top level of a module makes the enclosing scope async, in the
        // same way as one met while await is not set in the context.
        if (!parserContext->await || isModuleTopLevel())
            currentScope->isAsync = true;
        nextToken();
        isAwait = true;
    }
    expect(L::LeftParenthesis);
    BlockSave headSave;
    // The block is opened before the head is read, so bindings from `let` and `const` belong to
    // the loop and not to the code around it.
    uint16_t headBlockIndex = openBlock(headSave);
    bool previousAllowLexical = parserContext->allowLexicalDeclaration;

    enum class Form { Classic, ForIn, ForOf } form = Form::Classic;
    bool isLexical = false;
    NODE init = NODE();
    NODE left = NODE();
    // In a for-await loop, anything but for-of is refused at this token.
    auto refuseAwait = [&](const L::Token& token) {
        if (isAwait)
            throwUnexpectedToken(token);
    };

    if (match(L::Semicolon)) {
        // `for await (;;)` is refused: a head that starts with a semicolon can only be a classic
        // loop.
        refuseAwait(lookahead);
        nextToken();
    } else if (matchKeyword(L::VarKeyword)) {
        size_t declarationStart = sourceIndexOf(lookahead.start);
        nextToken();
        bool previousAllowIn = parserContext->allowIn;
        // With `in` switched off as an operator, `for (var x in o)` and the sloppy `for (var x = a
        // in o)` stop in front of `in`, which is then left to decide the form.
        parserContext->allowIn = false;
        typename Builder::ASTNodeList declarations;
        bool hasInitializer = false;
        NodeType targetType = NodeType::None;
        builder.append(declarations, parseVariableDeclaration(builder, L::VarKeyword, true, hasInitializer, targetType));
        bool isSingle = true;
        while (match(L::Comma)) {
            nextToken();
            isSingle = false;
            bool otherInitializer;
            NodeType otherType;
            builder.append(declarations, parseVariableDeclaration(builder, L::VarKeyword, true, otherInitializer, otherType));
        }
        parserContext->allowIn = previousAllowIn;
        NODE declaration = builder.template make<VariableDeclarationNode>(declarationStart, declarations, L::VarKeyword);
        // A list such as `var a, b` or a declaration with an initializer cannot be the left side
        // of for-of. It drops to the last branch, where the missing semicolon is reported.
        if (isSingle && isUnescapedIdentifier(lookahead, L::OfKeyword) && !hasInitializer) {
            left = declaration;
            nextToken();
            form = Form::ForOf;
        } else if (isSingle && matchKeyword(L::InKeyword)) {
            refuseAwait(lookahead);
            bool isPattern = targetType == NodeType::ArrayPattern || targetType == NodeType::ObjectPattern;
            // Sloppy code keeps the old form `for (var x = 1 in o)`, but just for a plain name; a
            // pattern with an initializer fails in both modes.
            if (hasInitializer && (isPattern || parserContext->strict))
                throwError("%s loop variable declaration may not have an initializer", String::fromASCII("for-in", 6));
            left = declaration;
            nextToken();
            form = Form::ForIn;
        } else {
            refuseAwait(lookahead);
            init = declaration;
            expect(L::Semicolon);
        }
    } else if (matchKeyword(L::LetKeyword) || matchKeyword(L::ConstKeyword)) {
        L::Token keyword = lookahead;
        // lastMarker is saved before the keyword is passed, so that the scanner can be set back if
        // `let` turns out to be a name.
        Marker beforeKeyword = lastMarker;
        nextToken();
        // `let` is a name unless the next token could carry on a declaration. `in`, `yield` and
        // `let` are excluded as well: `in` has a branch of its own below, and the other two go on
        // to the declaration path.
        bool letIsIdentifier = !parserContext->strict && keyword.isKeyword(L::LetKeyword)
            && !(lookahead.type == L::Identifier || match(L::LeftBrace) || match(L::LeftSquareBracket)
                || matchKeyword(L::InKeyword) || matchKeyword(L::YieldKeyword) || matchKeyword(L::LetKeyword));
        if (letIsIdentifier) {
            // for (let; ...), for (let.x; ...): `let` names a variable.
            scanner.index = beforeKeyword.index;
            scanner.lineNumber = beforeKeyword.lineNumber;
            scanner.lineStart = beforeKeyword.lineStart;
            nextToken();
            bool previousAllowIn = parserContext->allowIn;
            parserContext->allowIn = false;
            size_t expressionStart = lookahead.start;
            CoverGrammarSave save;
            beginCoverGrammar(save);
            init = parseAssignmentExpression(builder);
            // Read before endIsolateCoverGrammar, which ends the state that belongs to this
            // expression.
            bool isAssignmentTarget = parserContext->isAssignmentTarget;
            endIsolateCoverGrammar(save);
            if (match(L::Comma)) {
                typename Builder::ASTNodeList expressions;
                builder.append(expressions, init);
                while (match(L::Comma)) {
                    nextToken();
                    builder.append(expressions, isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); }));
                }
                init = builder.template make<SequenceExpressionNode>(sourceIndexOf(expressionStart), expressions);
                // A sequence such as `let.x, y` is not a valid left side, whatever its first part
                // was.
                isAssignmentTarget = false;
            }
            parserContext->allowIn = previousAllowIn;
            refuseAwait(lookahead);
            if (matchKeyword(L::InKeyword)) {
                // for (let.x in o): a member of `let` may be the left side of
                // for-in (never of for-of, and `let [` starts a declaration).
                NodeType type = Builder::typeOf(init);
                // An assignment is no target either: with `in` switched off, `for (let = 1 in o)`
                // yields an assignment expression, which is refused here.
                if (!isAssignmentTarget || isAssignmentNodeType(type))
                    throwError("Invalid left-hand side in for-in");
                exposeArgumentsReadsFrom(expressionStart);
                nextToken();
                left = init;
                init = NODE();
                form = Form::ForIn;
            } else {
                expect(L::Semicolon);
            }
        } else if (!parserContext->strict && keyword.isKeyword(L::LetKeyword) && matchKeyword(L::InKeyword)) {
            // for (let in o): only `let` may name a variable here; `const`
            // is reserved and goes on to a declaration that fails.
            refuseAwait(lookahead);
            left = createIdentifierNode(builder, keyword);
            nextToken();
            form = Form::ForIn;
        } else {
            // The loop may itself stand in a single-statement position, as in `if (a) for (let i =
            // 0; ;) f();`. parseLexicalBinding checks this flag, so it has to be on for the head;
            // it is restored once the head has been read.
            parserContext->allowLexicalDeclaration = true;
            isLexical = true;
            L::KeywordKind kind = static_cast<L::KeywordKind>(keyword.kind);
            size_t declarationStart = sourceIndexOf(keyword.start);
            bool previousAllowIn = parserContext->allowIn;
            parserContext->allowIn = false;
            typename Builder::ASTNodeList declarations;
            bool hasInitializer = false;
            NodeType targetType = NodeType::None;
            builder.append(declarations, parseLexicalBinding(builder, kind, true, hasInitializer, targetType));
            bool isSingle = true;
            while (match(L::Comma)) {
                nextToken();
                isSingle = false;
                bool otherInitializer;
                NodeType otherType;
                builder.append(declarations, parseLexicalBinding(builder, kind, true, otherInitializer, otherType));
            }
            parserContext->allowIn = previousAllowIn;
            NODE declaration = builder.template make<VariableDeclarationNode>(declarationStart, declarations, kind);
            // parseLexicalBinding was told that it is in a loop head, so `const x` without a value
            // is accepted in front of `in` or `of`. With an initializer or more than one binding
            // the head can only be that of a classic loop.
            if (isSingle && !hasInitializer && matchKeyword(L::InKeyword)) {
                refuseAwait(lookahead);
                left = declaration;
                nextToken();
                form = Form::ForIn;
            } else if (isSingle && !hasInitializer && isUnescapedIdentifier(lookahead, L::OfKeyword)) {
                left = declaration;
                nextToken();
                form = Form::ForOf;
            } else {
                refuseAwait(lookahead);
                init = declaration;
                expect(L::Semicolon);
            }
        }
    } else {
        L::Token headToken = lookahead;
        bool previousAllowIn = parserContext->allowIn;
        parserContext->allowIn = false;
        size_t expressionStart = lookahead.start;
        // The head's own target flags decide; a pending `{a = 1}` is valid
        // only once the head turns out to be the left side of for-in or for-of.
        CoverGrammarSave save;
        beginCoverGrammar(save);
        NODE expression = parseAssignmentExpression(builder);
        bool isAssignmentTarget = parserContext->isAssignmentTarget;
        // The pending error is moved to a local variable and cleared before the cover grammar
        // ends. In `for ({ a = 1 } of b)` it is dropped, because the literal becomes a pattern; in
        // `for ({ a = 1 }; ;)` it is raised below.
        L::Token pendingInitializer = parserContext->firstCoverInitializedNameError;
        parserContext->firstCoverInitializedNameError.type = L::InvalidToken;
        endIsolateCoverGrammar(save);
        parserContext->allowIn = previousAllowIn;
        NodeType type = Builder::typeOf(expression);
        bool isLiteralPattern = type == NodeType::ArrayExpression || type == NodeType::ObjectExpression;
        // Strict code may not assign to the restricted names inside a literal used as a pattern,
        // as in `for ([eval] of x)`. The check waits for `in` or `of`, since the same literal is
        // harmless as the start of a classic loop.
        if (parserContext->strict && isLiteralPattern && parserContext->restrictedWordInPattern
            && (matchKeyword(L::InKeyword) || isUnescapedIdentifier(lookahead, L::OfKeyword)))
            throwError(messages::strictLHSAssignment);
        if (isUnescapedIdentifier(lookahead, L::OfKeyword) && !(headToken.isKeyword(L::LetKeyword) && !isAwait)) {
            // Sloppy code accepts a call as the target (it throws a ReferenceError when it runs).
            bool isTarget = isAssignmentTarget || (type == NodeType::CallExpression && !parserContext->strict);
            // `for (a = 1 of b)` has an assignment on the left, which is no target.
            if (!isTarget || isAssignmentNodeType(type))
                throwError("Invalid left-hand side in for-loop");
            exposeArgumentsReadsFrom(expressionStart);
            // A name is passed only for a plain identifier; for other targets, such as a member,
            // it stays empty.
            noteAssignmentTarget(type, type == NodeType::Identifier ? Builder::nameOf(expression) : AtomicString());
            nextToken();
            // The head was parsed as an expression. Now that it is known to be a target, `[a, b]`
            // is turned from an array literal into a pattern.
            left = builder.reinterpretAsPattern(expression);
            form = Form::ForOf;
        } else if (matchKeyword(L::InKeyword)) {
            refuseAwait(lookahead);
            bool isTarget = isAssignmentTarget || (type == NodeType::CallExpression && !parserContext->strict);
            if (!isTarget || type == NodeType::Literal || type == NodeType::ThisExpression
                || type == NodeType::MetaProperty || isAssignmentNodeType(type))
                throwError("Invalid left-hand side in for-in");
            exposeArgumentsReadsFrom(expressionStart);
            noteAssignmentTarget(type, type == NodeType::Identifier ? Builder::nameOf(expression) : AtomicString());
            nextToken();
            left = builder.reinterpretAsPattern(expression);
            form = Form::ForIn;
        } else {
            refuseAwait(lookahead);
            if (pendingInitializer.type != L::InvalidToken)
                throwUnexpectedToken(pendingInitializer);
            init = expression;
            // Only the first expression has been read so far. In a classic loop more may follow,
            // as in `for (i = 0, j = 1; ;)`, each parsed with cover-grammar state of its own.
            if (match(L::Comma)) {
                typename Builder::ASTNodeList expressions;
                builder.append(expressions, init);
                while (match(L::Comma)) {
                    nextToken();
                    builder.append(expressions, isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); }));
                }
                init = builder.template make<SequenceExpressionNode>(sourceIndexOf(expressionStart), expressions);
            }
            expect(L::Semicolon);
        }
    }
    // The context's pending error is cleared for every form, so that nothing left from the head is
    // reported against a later expression.
    parserContext->firstCoverInitializedNameError.type = L::InvalidToken;
    parserContext->allowLexicalDeclaration = previousAllowLexical;

    NODE test = NODE();
    NODE update = NODE();
    NODE right = NODE();
    uint16_t rightBlockIndex = noLexicalBlockIndex;
    BlockSave bodySave;
    uint16_t bodyBlockIndex;
    if (form == Form::Classic) {
        // The body block opens before the test and the update, so both refer to the copies of the
        // head's bindings that belong to an iteration. For the other two forms it opens after the
        // right side, which is not part of an iteration.
        bodyBlockIndex = openBlock(bodySave);
        if (!match(L::Semicolon))
            test = parseExpression(builder);
        expect(L::Semicolon);
        if (!match(L::RightParenthesis))
            update = parseExpression(builder);
    } else {
        if (isLexical) {
            // The right side sees the loop's bindings (in their dead zone).
            BlockSave rightSave;
            rightBlockIndex = openBlock(rightSave);
            LexicalBlockRecord* head = currentScope->findBlock(headBlockIndex);
            if (head && currentBlock) {
                for (const LexicallyDeclaredName& declared : head->lexicallyDeclaredNames)
                    currentBlock->addLexicallyDeclaredName(declared.name, declared.isConst);
            }
            // for-in takes a full expression, commas included, and for-of a single assignment
            // expression: `for (x in a, b)` is valid, while `for (x of a, b)` fails at the comma,
            // where a closing parenthesis is expected.
            if (form == Form::ForIn)
                right = parseExpression(builder);
            else
                right = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
            closeBlock(rightSave);
        } else if (form == Form::ForIn) {
            right = parseExpression(builder);
        } else {
            right = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
        }
        bodyBlockIndex = openBlock(bodySave);
    }
    expect(L::RightParenthesis);

    LexicalBlockRecord* head = currentScope->findBlock(headBlockIndex);
    // No copying is needed when the head has declared nothing lexical, as with `var` or a plain
    // expression. In `for (let i = 0; i < 2; i++) f(i);` the head block holds `i`, and the body
    // block gets an `i` as well.
    bool headDeclares = head && !head->lexicallyDeclaredNames.empty();
    if (headDeclares && currentBlock) {
        // Every iteration gets its own copy of the head's bindings.
        for (const LexicallyDeclaredName& declared : head->lexicallyDeclaredNames)
            currentBlock->addLexicallyDeclaredName(declared.name, declared.isConst);
    }

    bool previousInIteration = parserContext->inIteration;
    parserContext->inIteration = true;
    // The body is a single statement, so lexical declarations need braces. This also undoes the
    // permission given to the head.
    parserContext->allowLexicalDeclaration = false;
    checkStackLimit();
    NODE body = parseStatement(builder, false, true);
    parserContext->allowLexicalDeclaration = previousAllowLexical;
    parserContext->inIteration = previousInIteration;
    // The body block lies inside the head block, so it has to be closed first.
    closeBlock(bodySave);
    closeBlock(headSave);

    if (form == Form::Classic)
        return builder.template make<ForStatementNode>(start, init, test, update, body, isLexical, headBlockIndex, bodyBlockIndex);
    // Only for-of can be an awaiting loop. rightBlockIndex stays noLexicalBlockIndex unless the
    // head declared with `let` or `const`.
    return builder.forInOrOf(start, left, right, body, form == Form::ForIn, isLexical, isAwait && form == Form::ForOf,
        headBlockIndex, rightBlockIndex, bodyBlockIndex);
}

// Jumps, return, throw ---------------------------------------------------------------------

template<typename Builder>
NODE Parser::parseBreakOrContinueStatement(Builder& builder, bool isBreak)
{
    nextToken();
    // A label must be on the same line. In `break` followed by a new line and `a;`, the `break`
    // has no label and `a;` is a separate statement.
    if (lookahead.type == L::Identifier && !hasLineTerminator) {
        bool previousTracking = trackUsedNames;
        // A label is no variable, so reading it must not be recorded as a use of a variable with
        // the same name.
        trackUsedNames = false;
        NODE label = parseVariableIdentifier(builder, L::NotKeyword, false);
        trackUsedNames = previousTracking;
        AtomicString name = Builder::nameOf(label);
        const ParserContext::Label* found = nullptr;
        for (const ParserContext::Label& entry : parserContext->labelSet) {
            if (entry.name == name)
                found = &entry;
        }
        // `break` may name any enclosing label, `continue` only one that labels a loop. `a: {
        // break a; }` is valid, while `a: { continue a; }` fails because isIteration was not set
        // for `a`.
        if (!found || (!isBreak && !found->isIteration))
            throwError("Undefined label '%s'", name.string());
        consumeSemicolon();
        size_t end = sourceIndexOf(lookahead.start);
        if (isBreak)
            return builder.template make<BreakStatementLabeledNode>(end, name);
        return builder.template make<ContinueStatementLabeledNode>(end, name);
    }
    // A bare `break` needs a loop or a switch around it, a bare `continue` a loop: inside a
    // switch, `continue` is valid only if the switch itself stands in a loop.
    if (isBreak && !parserContext->inIteration && !parserContext->inSwitch)
        throwError("Illegal break statement");
    if (!isBreak && !parserContext->inIteration)
        throwError("Illegal continue statement");
    consumeSemicolon();
    size_t end = sourceIndexOf(lookahead.start);
    if (isBreak)
        return builder.template make<BreakStatementNode>(end);
    return builder.template make<ContinueStatementNode>(end);
}

template<typename Builder>
NODE Parser::parseReturnStatement(Builder& builder)
{
    // A class static block is tested separately, since `return` is not allowed there even when the
    // context says that a function body is being read.
    if (!parserContext->inFunctionBody || currentScope->isClassStaticBlock)
        throwError("Illegal return statement");
    size_t start = sourceIndexOf(lookahead.start);
    nextToken();
    NODE argument = NODE();
    // A line break ends the statement: `return` with `a;` on the next line returns undefined and
    // leaves `a;` as a statement of its own. The other tests detect a `return` without a value.
    if (!match(L::Semicolon) && !match(L::RightBrace) && lookahead.type != L::EndOfSource && !hasLineTerminator)
        argument = parseExpression(builder);
    consumeSemicolon();
    return builder.template make<ReturnStatementNode>(start, argument);
}

template<typename Builder>
NODE Parser::parseThrowStatement(Builder& builder)
{
    nextToken();
    size_t start = sourceIndexOf(lookahead.start);
    // Unlike `return`, `throw` needs a value, so a line break after it cannot end the statement
    // and is an error.
    if (hasLineTerminator)
        throwError("Illegal newline after throw");
    NODE argument = parseExpression(builder);
    consumeSemicolon();
    return builder.template make<ThrowStatementNode>(start, argument);
}

// switch, try ------------------------------------------------------------------------------

template<typename Builder>
NODE Parser::parseSwitchStatement(Builder& builder)
{
    expectKeyword(L::SwitchKeyword);
    expect(L::LeftParenthesis);
    size_t start = sourceIndexOf(lookahead.start);
    NODE discriminant = parseExpression(builder);
    expect(L::RightParenthesis);

    BlockSave save;
    // All clauses share one block, so a `let` in one case is in scope in the others. The block
    // opens after the discriminant, which therefore does not see these names.
    uint16_t blockIndex = openBlock(save);
    if (currentBlock)
        currentBlock->kind = LexicalBlockKind::SwitchStatement;
    bool previousAllowLexical = parserContext->allowLexicalDeclaration;
    bool previousInSwitch = parserContext->inSwitch;
    parserContext->allowLexicalDeclaration = true;
    parserContext->inSwitch = true;
    expect(L::LeftBrace);

    // Clauses are kept in two lists around the default, so its place among them is preserved. For
    // `case 1: default: case 2:` casesBefore holds 1 and casesAfter holds 2; without a default all
    // clauses end up in casesBefore.
    typename Builder::ASTStatementList casesBefore = builder.statementList();
    typename Builder::ASTStatementList casesAfter = builder.statementList();
    NODE defaultCase = NODE();
    bool hasDefault = false;
    while (!match(L::RightBrace)) {
        size_t caseStart = sourceIndexOf(lookahead.start);
        NODE test = NODE();
        bool isDefault = matchKeyword(L::DefaultKeyword);
        if (isDefault) {
            if (hasDefault)
                throwError("More than one default clause in switch statement");
            nextToken();
        } else {
            expectKeyword(L::CaseKeyword);
            // The clause takes its position from the test expression; a default clause keeps that
            // of its keyword.
            caseStart = sourceIndexOf(lookahead.start);
            test = parseExpression(builder);
        }
        expect(L::Colon);
        typename Builder::ASTStatementList consequent = builder.statementList();
        // A clause has no closing mark, so its statements run until the next `case`, `default` or
        // the closing brace. It may be empty, as in `case 1: case 2: f();`.
        while (!match(L::RightBrace) && !matchKeyword(L::CaseKeyword) && !matchKeyword(L::DefaultKeyword)) {
            if (lookahead.type == L::EndOfSource)
                throwUnexpectedToken(lookahead);
            Builder::appendStatement(consequent, parseStatementListItem(builder));
        }
        NODE clause = builder.template make<SwitchCaseNode>(caseStart, test, consequent);
        if (isDefault) {
            defaultCase = clause;
            hasDefault = true;
        } else {
            Builder::appendStatement(hasDefault ? casesAfter : casesBefore, clause);
        }
    }
    nextToken();
    parserContext->allowLexicalDeclaration = previousAllowLexical;
    parserContext->inSwitch = previousInSwitch;
    closeBlock(save);
    return builder.template make<SwitchStatementNode>(start, blockIndex, discriminant, casesBefore, defaultCase, casesAfter);
}

template<typename Builder>
NODE Parser::parseTryStatement(Builder& builder)
{
    expectKeyword(L::TryKeyword);
    size_t start = sourceIndexOf(lookahead.start);
    // The brace is checked first so that an error names the token that was found in its place.
    if (!match(L::LeftBrace))
        throwUnexpectedToken(lookahead);
    NODE block = parseBlock(builder);
    NODE handler = NODE();
    NODE finalizer = NODE();
    if (matchKeyword(L::CatchKeyword))
        handler = parseCatchClause(builder);
    if (matchKeyword(L::FinallyKeyword)) {
        nextToken();
        if (!match(L::LeftBrace))
            throwUnexpectedToken(lookahead);
        finalizer = parseBlock(builder);
    }
    // Either part may be absent, but not both: a lone `try {}` is an error.
    if (Builder::isNull(handler) && Builder::isNull(finalizer))
        throwError("Missing catch or finally after try");
    return builder.template make<TryStatementNode>(start, block, handler, finalizer);
}

template<typename Builder>
NODE Parser::parseCatchClause(Builder& builder)
{
    // The parameter lives in a block of its own and parseBlock opens a second one inside it for
    // the body. A clause without a parameter gets the outer block too, so both forms have the same
    // nesting.
    expectKeyword(L::CatchKeyword);
    BlockSave save;
    uint16_t blockIndex;
    NODE parameter = NODE();
    NODE body;
    bool previousInCatch = parserContext->inCatchClause;
    if (match(L::LeftBrace)) {
        blockIndex = openBlock(save);
        parserContext->inCatchClause = true;
        body = parseBlock(builder);
    } else {
        expect(L::LeftParenthesis);
        if (match(L::RightParenthesis))
            throwUnexpectedToken(lookahead);
        blockIndex = openBlock(save);
        if (currentBlock)
            currentBlock->kind = LexicalBlockKind::CatchClause;
        // The lookahead is still the parameter, and the peek makes sure that it stands alone. This
        // gives a message made for the catch variable before the general check in
        // parseVariableIdentifier can fire.
        if (parserContext->strict && lookahead.type == L::Identifier
            && isEvalOrArguments(context, nameOf(lookahead)) && peekToken().isPunctuator(L::RightParenthesis))
            throwUnexpectedToken(lookahead, "Catch variable may not be eval or arguments in strict mode");
        parameter = parseBindingTarget(builder, L::LetKeyword, false, nullptr);
        expect(L::RightParenthesis);
        parserContext->inCatchClause = true;
        // The language allows `catch (e) { var e; }` but not the same with a pattern such as
        // `catch ([e])`. So only a plain name is listed, and only while the body is parsed; the
        // pop keeps the list balanced for nested clauses.
        bool isSimple = Builder::typeOf(parameter) == NodeType::Identifier;
        if (isSimple)
            parserContext->catchClauseSimplyDeclaredVariableNames.push_back(Builder::nameOf(parameter));
        if (!match(L::LeftBrace))
            throwUnexpectedToken(lookahead);
        body = parseBlock(builder);
        if (isSimple)
            parserContext->catchClauseSimplyDeclaredVariableNames.pop_back();
    }
    parserContext->inCatchClause = previousInCatch;
    closeBlock(save);
    return builder.template make<CatchClauseNode>(sourceIndexOf(lookahead.start), parameter, body, blockIndex);
}

// Labels ----------------------------------------------------------------------------------

template<typename Builder>
NODE Parser::parseLabelledStatement(Builder& builder, bool allowFunctionDeclaration, size_t depth)
{
    // Also serves ordinary statements that start with a name: the expression is parsed in full,
    // and only a lone identifier followed by a colon is a label. Depth counts the labels standing
    // directly in a row, this one included.
    size_t start = sourceIndexOf(lookahead.start);
    NODE expression = parseExpression(builder);
    if (Builder::typeOf(expression) != NodeType::Identifier || !match(L::Colon)) {
        consumeSemicolon();
        return builder.template make<ExpressionStatementNode>(start, expression);
    }
    nextToken();
    AtomicString name = Builder::nameOf(expression);
    // Only enclosing labels are in the set, because each is removed after its body. `a: a: x;`
    // fails, while `a: x; a: y;` is valid.
    for (const ParserContext::Label& entry : parserContext->labelSet) {
        if (entry.name == name)
            throwError("%s '%s' has already been declared", String::fromASCII("Label", 5), name.string());
    }
    parserContext->labelSet.push_back(ParserContext::Label { name, false });
    NODE body;
    if (lookahead.type == L::Identifier && !isAsyncFunctionAhead()) {
        body = parseLabelledStatement(builder, allowFunctionDeclaration, depth + 1);
    } else {
        if (matchKeyword(L::DoKeyword) || matchKeyword(L::ForKeyword) || matchKeyword(L::WhileKeyword)) {
            // Every label of the chain directly labels this loop.
            size_t count = parserContext->labelSet.size();
            // In `c: { a: b: for (;;) f(); }` the set holds c, a and b when the loop is reached,
            // and depth is 2. The loop runs from index 1 to 2 and marks a and b, but not c, which
            // labels the block. The minimum keeps the unsigned subtraction from wrapping.
            for (size_t i = count - std::min(depth, count); i < count; i++)
                parserContext->labelSet[i].isIteration = true;
        }
        // A labelled function is a sloppy-mode form, so strict code turns the permission off
        // whatever the caller allowed.
        body = parseStatement(builder, allowFunctionDeclaration && !parserContext->strict, true);
    }
    // The search runs from the end, where the labels added last are, and removes this one so that
    // it does not stay valid after its statement.
    for (size_t i = parserContext->labelSet.size(); i > 0; i--) {
        if (parserContext->labelSet[i - 1].name == name) {
            parserContext->labelSet.erase(parserContext->labelSet.begin() + static_cast<ptrdiff_t>(i - 1));
            break;
        }
    }
    return builder.template make<LabeledStatementNode>(start, body, name);
}

// Declarations -----------------------------------------------------------------------------

template<typename Builder>
NODE Parser::parseVariableStatement(Builder& builder, L::KeywordKind kind)
{
    expectKeyword(kind);
    size_t start = sourceIndexOf(lookahead.start);
    typename Builder::ASTNodeList declarations;
    do {
        if (match(L::Comma))
            nextToken();
        bool hasInitializer;
        NodeType targetType;
        builder.append(declarations, parseVariableDeclaration(builder, kind, false, hasInitializer, targetType));
    } while (match(L::Comma));
    consumeSemicolon();
    return builder.template make<VariableDeclarationNode>(start, declarations, kind);
}

template<typename Builder>
NODE Parser::parseVariableDeclaration(Builder& builder, L::KeywordKind kind, bool inFor, bool& hasInitializer,
    NodeType& targetType)
{
    // Besides the node it reports whether there was an initializer and what kind of target was
    // read. parseForStatement uses both to judge if the declaration can be the left side of
    // for-in.
    size_t start = sourceIndexOf(lookahead.start);
    NODE id = parseBindingTarget(builder, kind, kind == L::VarKeyword, nullptr);
    targetType = Builder::typeOf(id);
    if (kind != L::VarKeyword && !parserContext->allowLexicalDeclaration)
        throwError("Lexical declaration cannot appear in a single-statement context");
    NODE init = NODE();
    hasInitializer = false;
    if (match(L::Assign)) {
        nextToken();
        // The value gets cover-grammar state of its own, so flags set while parsing it do not leak
        // into the surrounding declaration or loop head.
        init = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
        hasInitializer = true;
    } else if (targetType != NodeType::Identifier && !inFor) {
        expect(L::Assign);
    } else if (targetType == NodeType::Identifier && kind == L::ConstKeyword && !inFor) {
        throwError("Missing initializer in const identifier '%s' declaration", Builder::nameOf(id).string());
    }
    // `var f = function () {};` gives the function the name `f`. A pattern has no single name to
    // pass on, so it is left out.
    if (hasInitializer && targetType == NodeType::Identifier)
        nameAnonymousValue<Builder>(*this, init, Builder::nameOf(id));
    return builder.template make<VariableDeclaratorNode>(start, static_cast<uint8_t>(kind), id, init);
}

template<typename Builder>
NODE Parser::parseLexicalDeclaration(Builder& builder, bool inFor)
{
    size_t start = sourceIndexOf(lookahead.start);
    // The keyword itself tells `let` from `const`, so it is read before nextToken moves on.
    L::KeywordKind kind = static_cast<L::KeywordKind>(lookahead.kind);
    nextToken();
    typename Builder::ASTNodeList declarations;
    do {
        if (match(L::Comma))
            nextToken();
        bool hasInitializer;
        NodeType targetType;
        builder.append(declarations, parseLexicalBinding(builder, kind, inFor, hasInitializer, targetType));
    } while (match(L::Comma));
    consumeSemicolon();
    return builder.template make<VariableDeclarationNode>(start, declarations, kind);
}

template<typename Builder>
NODE Parser::parseLexicalBinding(Builder& builder, L::KeywordKind kind, bool inFor, bool& hasInitializer,
    NodeType& targetType)
{
    size_t start = sourceIndexOf(lookahead.start);
    // Checked for each binding before anything is declared, so no name is added when the position
    // does not allow a declaration.
    if (!parserContext->allowLexicalDeclaration)
        throwError("Lexical declaration cannot appear in a single-statement context");
    NODE id = parseBindingTarget(builder, kind, false, nullptr);
    targetType = Builder::typeOf(id);
    bool isIdentifier = targetType == NodeType::Identifier;
    // Starts as true, which stands when `=` is present. Without it, `let a;` sets it to false and
    // leaves the initializer null, `let [a];` keeps it true and fails at the expected `=`, and
    // `const a;` has already been refused.
    bool needsInitializer = true;
    if (!match(L::Assign)) {
        bool isForInOrOfHead = inFor && (matchKeyword(L::InKeyword) || isUnescapedIdentifier(lookahead, L::OfKeyword));
        if (kind == L::ConstKeyword && isIdentifier && !isForInOrOfHead)
            throwError("Missing initializer in const identifier '%s' declaration", Builder::nameOf(id).string());
        // Without `=` a pattern must be the left side of a for-in or for-of.
        needsInitializer = !isIdentifier && !inFor;
    }
    NODE init = NODE();
    hasInitializer = false;
    if (needsInitializer) {
        expect(L::Assign);
        // Initializers can nest deeply through functions and their bodies, so the stack is checked
        // before going down another level.
        checkStackLimit();
        init = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
        hasInitializer = true;
        if (isIdentifier)
            nameAnonymousValue<Builder>(*this, init, Builder::nameOf(id));
    }
    return builder.template make<VariableDeclaratorNode>(start, static_cast<uint8_t>(kind), id, init);
}

// Binding targets and parameters -----------------------------------------------------------

template<typename Builder>
NODE Parser::parseVariableIdentifier(Builder& builder, L::KeywordKind kind, bool isExplicitVar)
{
    // Reads one name for several uses. With the `var`, `let` and `const` kinds it also declares
    // the name in the current block; with NotKeyword, used for parameters and break labels, it
    // makes the identifier node without declaring anything here.
    L::Token token;
    nextToken(&token);
    bool isLexical = kind == L::LetKeyword || kind == L::ConstKeyword;
    if (token.type == L::Keyword) {
        // `yield` is reserved in strict code and inside generators. In other sloppy code it passes
        // all the tests and becomes an ordinary name.
        if (token.kind == L::YieldKeyword) {
            if (parserContext->strict)
                throwUnexpectedToken(token, messages::strictReservedWord);
            if (parserContext->allowYield)
                throwUnexpectedToken(token);
        } else if (parserContext->strict && token.kind > L::StrictModeReservedWordsStart
            && token.kind < L::StrictModeReservedWordsEnd) {
            throwUnexpectedToken(token, messages::strictReservedWord);
        } else if (!token.isKeyword(L::LetKeyword) || isLexical) {
            // `let` names a variable in sloppy code, never a let or const binding.
            throwUnexpectedToken(token);
        }
    } else if (token.type == L::Identifier) {
        checkNotEscapedReservedWord(token);
        // `await` arrives as an identifier token, so it is refused by its secondary kind in the
        // places where it is reserved: modules, contexts with await set, and class static blocks.
        if (token.secondaryKeywordKind == L::AwaitKeyword
            && (isModule || parserContext->await || currentScope->isClassStaticBlock))
            throwUnexpectedToken(token);
        // The keyword branch above refuses `let` as a lexical name; this catches the same word
        // when it arrives as an identifier token.
        if (isLexical && token.secondaryKeywordKind == L::LetKeyword)
            throwUnexpectedToken(token);
    } else {
        throwUnexpectedToken(token);
    }
    AtomicString name = nameOf(token);
    if (kind == L::VarKeyword || isLexical) {
        // Applies to declared names only. Parameters do not pass here; parseBindingTarget hands
        // them to validateParameter instead.
        if (parserContext->strict && isEvalOrArguments(context, name))
            throwError(messages::strictVariableName);
        addDeclaredNameIntoContext(name, currentBlockIndex, kind, isExplicitVar);
        return builder.identifier(sourceIndexOf(token.start), name);
    }
    return createIdentifierNode(builder, token);
}

// Reads a plain name, an array pattern or an object pattern, calling itself for nested ones, which
// is why the stack is checked first. The kind and flags go down unchanged, so each name found is
// declared the same way. `parameters` is null except for function parameters, whose names are
// validated one by one as they are read.
template<typename Builder>
NODE Parser::parseBindingTarget(Builder& builder, L::KeywordKind kind, bool isExplicitVar, ParameterOptions* parameters)
{
    checkStackLimit();
    size_t start = sourceIndexOf(lookahead.start);
    if (match(L::LeftSquareBracket)) {
        nextToken();
        typename Builder::ASTNodeList elements;
        while (!match(L::RightSquareBracket)) {
            if (match(L::Comma)) {
                nextToken();
                // A comma where an element should be is a hole, kept as a null node so that later
                // elements stay in place. `[a, , b]` gives a, null and b, while the trailing comma
                // in `[a, ]` adds nothing, because it is consumed as a separator.
                builder.append(elements, NODE());
                continue;
            }
            if (match(L::Ellipsis)) {
                size_t restStart = sourceIndexOf(lookahead.start);
                nextToken();
                // The rest target of an array may itself be a pattern, as in `[...[a, b]]`. It
                // must come last, so anything but the closing bracket after it is an error, a
                // trailing comma included.
                NODE target = parseBindingTarget(builder, kind, isExplicitVar, parameters);
                builder.append(elements, builder.template make<RestElementNode>(restStart, target));
                if (!match(L::RightSquareBracket))
                    throwUnexpectedToken(lookahead);
                break;
            }
            builder.append(elements, parseBindingElement(builder, kind, isExplicitVar, parameters));
            if (!match(L::RightSquareBracket))
                expect(L::Comma);
        }
        expect(L::RightSquareBracket);
        return builder.template make<ArrayPatternNode>(start, elements);
    }
    if (match(L::LeftBrace)) {
        nextToken();
        typename Builder::ASTNodeList properties;
        bool hasRest = false;
        while (!match(L::RightBrace)) {
            size_t propertyStart = sourceIndexOf(lookahead.start);
            if (match(L::Ellipsis)) {
                nextToken();
                // In an object the rest target has to be a plain name, so a bracket or brace after
                // the dots is refused before parseBindingTarget could accept it.
                if (lookahead.type != L::Identifier && lookahead.type != L::Keyword)
                    throwUnexpectedToken(lookahead);
                NODE target = parseBindingTarget(builder, kind, isExplicitVar, parameters);
                builder.append(properties, builder.template make<RestElementNode>(propertyStart, target));
                hasRest = true;
                if (!match(L::RightBrace))
                    throwUnexpectedToken(lookahead);
                break;
            }
            L::Token keyToken = lookahead;
            // A word with no colon after it is both key and binding. A reserved word may be a key
            // in `{ if: x }`, but as the shorthand `{ if }` it goes through
            // parseVariableIdentifier and is refused there.
            bool isShorthand = (keyToken.type == L::Identifier || keyToken.type == L::Keyword) && !peekToken().isPunctuator(L::Colon);
            NODE property;
            if (isShorthand) {
                NODE value = parseBindingTarget(builder, kind, isExplicitVar, parameters);
                NODE key = builder.identifier(propertyStart, Builder::nameOf(value));
                if (match(L::Assign)) {
                    nextToken();
                    // For `{ a = 1 }` the key is `a` and the value an assignment pattern of `a`
                    // and 1. The default is handled here because shorthand names do not go through
                    // parseBindingElement.
                    NODE initializer = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
                    nameAnonymousValue<Builder>(*this, initializer, Builder::nameOf(value));
                    value = builder.template make<AssignmentPatternNode>(propertyStart, value, initializer);
                }
                property = builder.template make<PropertyNode>(propertyStart, PropertyNode::Init, PropertyNode::Shorthand, key, value);
            } else {
                bool isComputed = false;
                NODE key = parseObjectPropertyKey(builder, isComputed);
                expect(L::Colon);
                NODE value = parseBindingElement(builder, kind, isExplicitVar, parameters);
                property = builder.template make<PropertyNode>(propertyStart, PropertyNode::Init,
                    isComputed ? PropertyNode::Computed : 0, key, value);
            }
            builder.append(properties, property);
            if (!match(L::RightBrace))
                expect(L::Comma);
        }
        expect(L::RightBrace);
        return builder.template make<ObjectPatternNode>(start, properties, hasRest);
    }
    // The token is copied before it is consumed, since validateParameter needs it to report a bad
    // or repeated parameter name.
    L::Token token = lookahead;
    NODE identifier = parseVariableIdentifier(builder, kind, isExplicitVar);
    if (parameters)
        validateParameter(*parameters, token, Builder::nameOf(identifier));
    return identifier;
}

template<typename Builder>
NODE Parser::parseBindingElement(Builder& builder, L::KeywordKind kind, bool isExplicitVar, ParameterOptions* parameters)
{
    // Reads a target with an optional default. Without `=` the target is returned as it is, so
    // callers such as parseFormalParameters can tell a default from the node type.
    size_t start = sourceIndexOf(lookahead.start);
    NODE target = parseBindingTarget(builder, kind, isExplicitVar, parameters);
    if (!match(L::Assign))
        return target;
    nextToken();
    bool previousAllowYield = parserContext->allowYield;
    NODE initializer = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
    parserContext->allowYield = previousAllowYield;
    // A default for a plain name gives an anonymous function or class that name.
    if (Builder::typeOf(target) == NodeType::Identifier)
        nameAnonymousValue<Builder>(*this, initializer, Builder::nameOf(target));
    return builder.template make<AssignmentPatternNode>(start, target, initializer);
}

// Reads the list with its parentheses and records one shape per parameter, which works with both
// builders. `parameters` may be null when the caller wants no nodes; shapes and the checks in
// `options` are produced either way. An empty list leaves `shapes` as it was.
template<typename Builder>
void Parser::parseFormalParameters(Builder& builder, ParameterOptions& options, ParameterShapeList& shapes,
    bool allowTrailingComma, typename Builder::ASTNodeList* parameters)
{
    expect(L::LeftParenthesis);
    bool previousInParameters = parserContext->inParameterParsing;
    parserContext->inParameterParsing = true;
    while (!match(L::RightParenthesis)) {
        if (match(L::Ellipsis)) {
            nextToken();
            size_t restStart = sourceIndexOf(lastMarker.index);
            NODE target = parseBindingTarget(builder, L::NotKeyword, false, &options);
            if (parameters)
                builder.append(*parameters, builder.template make<RestElementNode>(restStart, target));
            // A rest parameter takes no default and must be last: `(...a = 1)` fails at `=`, and
            // `(...a, b)` or even `(...a,)` at the comma.
            if (match(L::Assign))
                throwUnexpectedToken(lookahead);
            if (!match(L::RightParenthesis))
                throwError("Rest parameter must be last formal parameter");
            shapes.push_back(ParameterShape::Rest);
            break;
        }
        NODE parameter = parseBindingElement(builder, L::NotKeyword, false, &options);
        if (parameters)
            builder.append(*parameters, parameter);
        NodeType type = Builder::typeOf(parameter);
        // The shapes follow from the node types: `(a, b = 1, [c], ...d)` gives Identifier,
        // DefaultValue, Pattern and Rest. A pattern with a default counts as DefaultValue, because
        // the outer node is the assignment pattern.
        shapes.push_back(type == NodeType::Identifier ? ParameterShape::Identifier
                : type == NodeType::AssignmentPattern ? ParameterShape::DefaultValue
                                                      : ParameterShape::Pattern);
        // Tested after the push, so 65535 of these parameters are accepted and one more is
        // refused.
        if (shapes.size() > 65535)
            throwError(messages::tooManyParameters);
        if (!match(L::RightParenthesis)) {
            expect(L::Comma);
            // The loop would accept a comma before the closing parenthesis by itself, so `(a,)`
            // has to be refused here where the caller does not allow it.
            if (!allowTrailingComma && match(L::RightParenthesis))
                throwUnexpectedToken(lookahead);
        }
    }
    expect(L::RightParenthesis);
    parserContext->inParameterParsing = previousInParameters;
}

// Lists the members instantiated explicitly for each builder, so that other source files can link
// to them. A template member that is defined here and newly called from elsewhere needs a line of
// its own.
#define KESTRONE_INSTANTIATE_STATEMENTS(Builder) \
    template Builder::ASTNode Parser::parseProgram<Builder>(Builder&); \
    template Builder::ASTNode Parser::parseStatementListItem<Builder>(Builder&); \
    template Builder::ASTNode Parser::parseStatement<Builder>(Builder&, bool, bool); \
    template Builder::ASTNode Parser::parseVariableIdentifier<Builder>(Builder&, L::KeywordKind, bool); \
    template Builder::ASTNode Parser::parseBindingTarget<Builder>(Builder&, L::KeywordKind, bool, ParameterOptions*); \
    template void Parser::parseFormalParameters<Builder>(Builder&, ParameterOptions&, ParameterShapeList&, bool, Builder::ASTNodeList*); \
    template Builder::ASTStatementList Parser::parseFunctionSourceElements<Builder>(Builder&);

KESTRONE_INSTANTIATE_STATEMENTS(NodeGenerator)
KESTRONE_INSTANTIATE_STATEMENTS(SyntaxOnlyBuilder)

} // namespace esprima
} // namespace Kestrone
