// Functions, methods and classes. Every function met here is a child of the
// code being parsed: its parameters and body are only scanned (with the
// syntax-only builder) and recorded in a scope record of its own, and the
// tree keeps a stub that names the child by its index. A function expression
// most likely called where it is made is read in full instead: its record
// keeps the tree of its body too. Parsing that function
// again later (re-parse mode) jumps over each nested child by the source
// range the first scan recorded.
#include "parser/syntax/GrammarSupport.h"

#include "parser/ASTAllocator.h"

#include "runtime/Context.h"
#include "runtime/KestroneAssert.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringView.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Kestrone {
namespace esprima {

namespace {

const char* const functionNameMessage = "Function name may not be eval or arguments in strict mode";
const char* const invalidClassElementName = "Invalid class element name";

// Bits of a class element's flag byte.
enum ClassElementFlag : uint8_t {
    GetterElement = 1,
    SetterElement = 2,
    MethodElement = 3,
    FieldElement = 4,
    StaticBlockElement = 5,
    ComputedKey = 8,
    StaticElement = 16,
    PrivateKey = 32,
};

Marker markerOf(const L::Token& token)
{
    return Marker { token.start, token.lineNumber, token.lineStart };
}

bool isStrictReservedKeyword(const L::Token& token)
{
    return token.type == L::Keyword && token.kind > L::StrictModeReservedWordsStart && token.kind < L::StrictModeReservedWordsEnd;
}

// A token that can start a property key: the word after `get`, `set`,
// `static` or `async` makes that word a modifier.
bool startsPropertyKey(const L::Token& token)
{
    return isIdentifierNameToken(token) || token.type == L::NumericLiteral || token.type == L::StringLiteral
        || token.isPunctuator(L::LeftSquareBracket) || token.isPunctuator(L::Hash);
}

// The statements that bind a function's parameters to its arguments, in order.
StatementList* bindParameters(NodeGenerator& builder, NodeList& parameters)
{
    StatementList* bindings = builder.statementList();
    size_t argumentIndex = 0;
    for (NodeListEntry* entry = parameters.begin(); entry; entry = entry->next, argumentIndex++) {
        Node* binding = builder.make<ParameterBindingNode>(entry->node->sourceIndex, entry->node, argumentIndex);
        bindings->append(builder.make<ExpressionStatementNode>(entry->node->sourceIndex, binding));
    }
    return bindings;
}

} // namespace

// Function names ----------------------------------------------------------------------------

// Reads the name of a function declaration or expression into `head`.
// `asExpression`: the name is bound inside the function, so its own
// generator and async kinds decide about `yield` and `await`; a declaration's
// name belongs to the enclosing code.
static void readFunctionName(Parser& parser, FunctionHead& head, bool asExpression)
{
    ParserContext* context = parser.parserContext;
    L::Token token;
    parser.nextToken(&token);
    if (token.type == L::Keyword) {
        bool yieldIsKeyword = asExpression ? head.isGenerator : context->allowYield;
        if (token.kind == L::YieldKeyword) {
            if (context->strict)
                parser.throwUnexpectedToken(token, messages::strictReservedWord);
            if (yieldIsKeyword)
                parser.throwUnexpectedToken(token);
        } else if (isStrictReservedKeyword(token)) {
            if (context->strict)
                parser.throwUnexpectedToken(token, messages::strictReservedWord);
        } else {
            parser.throwUnexpectedToken(token);
        }
    } else if (token.type == L::Identifier) {
        parser.checkNotEscapedReservedWord(token);
        if (token.secondaryKeywordKind == L::AwaitKeyword) {
            // An async function's own name is bound outside it when declared
            // (`async function await(){}` is fine in a script) and inside it
            // when it names an expression.
            bool awaitIsKeyword = parser.isModule
                || (asExpression ? head.isAsync : (context->await || parser.currentScope->isClassStaticBlock));
            if (awaitIsKeyword)
                parser.throwUnexpectedToken(token);
        }
    } else {
        parser.throwUnexpectedToken(token);
    }
    head.name = parser.nameOf(token);
    if (isEvalOrArguments(parser.context, head.name)) {
        if (context->strict)
            parser.throwUnexpectedToken(token, functionNameMessage);
        head.restrictedName = token;
        head.restrictedNameMessage = functionNameMessage;
    } else if (isStrictModeReservedWord(parser.context, head.name)) {
        head.restrictedName = token;
        head.restrictedNameMessage = messages::strictReservedWord;
    }
}

// Function declarations and expressions --------------------------------------------------

template<typename Builder>
NODE Parser::parseFunctionDeclaration(Builder& builder, bool isExportDefault, bool inSingleStatement)
{
    FunctionHead head;
    head.start = markerOf(lookahead);
    head.kind = FunctionKind::FunctionDeclaration;
    if (isUnescapedIdentifier(lookahead, L::AsyncKeyword)) {
        nextToken();
        head.isAsync = true;
    }
    expectKeyword(L::FunctionKeyword);
    if (match(L::Multiply)) {
        nextToken();
        head.isGenerator = true;
    }
    if (inSingleStatement && (head.isGenerator || head.isAsync))
        throwError("Async or generator function can only be declared at the top level or inside a block");
    if (isExportDefault && match(L::LeftParenthesis)) {
        head.name = context->staticStrings().stringDefault;
    } else {
        readFunctionName(*this, head, false);
        if (head.name == stringArguments && !parserContext->allowArguments)
            throwError("arguments is not valid in here");
        declareFunctionName(head.name, head.isAsync || head.isGenerator);
        if (!isReparsing && trackUsedNames)
            addUsedName(head.name);
    }
    if (!match(L::LeftParenthesis))
        throwUnexpectedToken(lookahead);
    parseFunctionRest(head);
    return builder.template make<FunctionDeclarationNode>(sourceIndexOf(head.start.index), head.name);
}

template<typename Builder>
NODE Parser::parseFunctionExpression(Builder& builder)
{
    FunctionHead head;
    head.start = markerOf(lookahead);
    head.kind = FunctionKind::FunctionExpression;
    size_t previousTokenEnd = lastMarker.index;
    if (isUnescapedIdentifier(lookahead, L::AsyncKeyword)) {
        nextToken();
        head.isAsync = true;
    }
    expectKeyword(L::FunctionKeyword);
    if (match(L::Multiply)) {
        nextToken();
        head.isGenerator = true;
    }
    if (!match(L::LeftParenthesis)) {
        readFunctionName(*this, head, true);
        head.declaresOwnName = true;
    }
    // A function made from strings is named, but its name is no binding
    // inside it.
    AtomicString inferredName;
    if (readingDynamicFunctionHead) {
        readingDynamicFunctionHead = false;
        inferredName = head.name;
        head.name = AtomicString();
        head.declaresOwnName = false;
    }
    if (!match(L::LeftParenthesis))
        throwUnexpectedToken(lookahead);
    FunctionReading reading = FunctionReading::Scanned;
    if constexpr (Builder::buildsNodes)
        reading = functionReading(head, previousTokenEnd);
    size_t childIndex = parseFunctionRest(head, reading != FunctionReading::Scanned);
    // A tree read on the chance of a call that does not follow: the code of
    // the function, and of those read in full inside it, is left to their
    // first calls.
    if (reading == FunctionReading::InFullIfCalled && !match(L::LeftParenthesis))
        lastClosedScope->fullBody = nullptr;
    if (!inferredName.string()->isEmpty() && !isReparsing)
        lastClosedScope->inferredName = inferredName;
    clearTargetFlags(parserContext);
    return builder.template make<FunctionExpressionNode>(sourceIndexOf(head.start.index), childIndex, head.name);
}

template<typename Builder>
NODE Parser::parseMethodFunction(Builder& builder, const Marker& start, MethodForm form, bool isAsync, bool isGenerator,
    bool isDerivedConstructor)
{
    if (!match(L::LeftParenthesis))
        throwUnexpectedToken(lookahead);
    FunctionHead head;
    head.start = start;
    head.kind = FunctionKind::FunctionExpression;
    head.form = form;
    head.isAsync = isAsync;
    head.isGenerator = isGenerator;
    head.isDerivedConstructor = isDerivedConstructor;
    size_t childIndex = parseFunctionRest(head);
    return builder.template make<FunctionExpressionNode>(sourceIndexOf(start.index), childIndex, AtomicString());
}

// The parameters and body of every function form --------------------------------------------

Parser::FunctionReading Parser::functionReading(const FunctionHead& head, size_t previousTokenEnd) const
{
    if (isReparsing || isModule || isDynamicFunction || head.isAsync || head.isGenerator || !previousTokenEnd
        || currentPrivateNameContext || declaredNameCallback)
        return FunctionReading::Scanned;
    char16_t previous = scanner.unitAt(previousTokenEnd - 1);
    if (previous == '(' || previous == '!')
        return FunctionReading::InFull;
    return head.start.index == sequenceItemStart ? FunctionReading::InFullIfCalled : FunctionReading::Scanned;
}

size_t Parser::parseFunctionRest(const FunctionHead& head, bool readInFull)
{
    size_t childIndex = childFunctionCount;
    if (isReparsing) {
        if (childIndex < reparseChildren.size() && reparseChildren[childIndex].startIndex == baseOffset + head.start.index) {
            skipFunction();
            return childIndex;
        }
        // A function inside the head of an arrow, read before the arrow is
        // known: it belongs to the arrow, which is jumped over as a whole
        // later. It is scanned as the first time, into records left unused.
        isReparsing = false;
        parseFunctionRest(head);
        isReparsing = true;
        childFunctionCount = childIndex;
        return childIndex;
    }
    if (readInFull) {
        // Building the tree takes more native stack than scanning: a body
        // nested too deeply for that is only scanned, as any other, and its
        // first call reports what it reports then.
        ReadInFullSave saved = saveBeforeReadingInFull();
        try {
            return readFunction(head, true);
        } catch (Error* error) {
            if (error->errorCode != ErrorCode::RangeError)
                throw;
            Error::release(error);
            restoreAfterReadingInFull(saved);
        }
    }
    return readFunction(head, false);
}

Parser::ReadInFullSave Parser::saveBeforeReadingInFull()
{
    return ReadInFullSave { scanner.index, scanner.lineNumber, scanner.lineStart, lookahead, startMarker, lastMarker,
        hasLineTerminator, parserContext, currentScope, currentScope->lastChild, currentBlockIndex, currentBlock,
        lexicalBlockCount, childFunctionCount, lastClosedScope, templateSiteCount, trackUsedNames,
        binaryChainMix };
}

void Parser::restoreAfterReadingInFull(const ReadInFullSave& saved)
{
    scanner.index = saved.scannerIndex;
    scanner.lineNumber = saved.scannerLineNumber;
    scanner.lineStart = saved.scannerLineStart;
    lookahead = saved.lookahead;
    startMarker = saved.startMarker;
    lastMarker = saved.lastMarker;
    hasLineTerminator = saved.hasLineTerminator;
    parserContext = saved.context;
    scanner.setParserContext(parserContext);
    // The function's record leaves the enclosing one's children.
    currentScope = saved.scope;
    if (saved.lastChild)
        saved.lastChild->nextSibling = nullptr;
    else
        currentScope->firstChild = nullptr;
    currentScope->lastChild = saved.lastChild;
    currentBlockIndex = saved.blockIndex;
    currentBlock = saved.block;
    lexicalBlockCount = saved.blockCount;
    childFunctionCount = saved.childFunctionCount;
    lastClosedScope = saved.lastClosedScope;
    templateSiteCount = saved.templateSiteCount;
    trackUsedNames = saved.trackUsedNames;
    binaryChainMix = saved.binaryChainMix;
    omitsUseStrictDirectives = false;
}

size_t Parser::readFunction(const FunctionHead& head, bool readInFull)
{
    size_t childIndex = childFunctionCount;
    FunctionScopeSave functionSave;
    ScopeRecord* scope = enterFunctionScope(functionSave, head.name, head.start);
    bool isMethod = head.form != MethodForm::Function;
    scope->functionKind = head.kind;
    scope->isGenerator = head.isGenerator;
    scope->isAsync = head.isAsync;
    scope->isClassConstructor = head.form == MethodForm::ClassConstructor;
    scope->isDerivedClassConstructor = head.isDerivedConstructor;
    if (head.declaresOwnName)
        scope->addDeclaredName(head.name, DeclaredName::IsVarDeclaration, currentBlockIndex);

    // A function starts outside every label, loop, switch and catch clause of
    // the enclosing code; only methods may reach `super`, and only derived
    // class constructors may call it.
    ParserContext* outerContext = parserContext;
    ParserContext functionContext;
    functionContext.strict = outerContext->strict;
    functionContext.inWith = outerContext->inWith;
    functionContext.inFunctionBody = true;
    functionContext.allowNewTarget = true;
    functionContext.allowArguments = true;
    functionContext.allowSuperProperty = isMethod;
    functionContext.allowSuperCall = head.isDerivedConstructor;
    functionContext.allowYield = head.isGenerator;
    functionContext.await = head.isAsync;
    parserContext = &functionContext;
    scanner.setParserContext(parserContext);
    scope->allowSuperProperty = isMethod;
    scope->allowSuperCall = head.isDerivedConstructor;
    scope->allowArguments = true;

    SyntaxOnlyBuilder scan(allocator);
    ParameterOptions options;
    ParameterShapeList shapes;
    markParametersStart(lookahead);
    if (readInFull) {
        readFunctionInFull(scope, options, shapes);
    } else if (head.form == MethodForm::Getter) {
        expect(L::LeftParenthesis);
        expect(L::RightParenthesis);
    } else {
        parseFormalParameters(scan, options, shapes, head.form != MethodForm::Setter);
        if (head.form == MethodForm::Setter) {
            if (shapes.size() != 1)
                throwError("Setter must have exactly one formal parameter");
            if (shapes[0] == ParameterShape::Rest)
                throwError("Setter function argument must not be a rest parameter");
        }
    }
    if (!readInFull) {
        // Methods take unique parameter names, like arrow functions.
        recordParameters(shapes.data(), shapes.size(), options, isMethod);
        parserContext->allowStrictDirective = !scope->hasNonSimpleParameterList;
        if (!match(L::LeftBrace))
            throwUnexpectedToken(lookahead);
        parseFunctionSourceElements(scan);
    }

    // A "use strict" in the body applies to the name and the parameters too.
    if (parserContext->strict) {
        if (head.restrictedName.type != L::InvalidToken)
            throwUnexpectedToken(head.restrictedName, head.restrictedNameMessage);
        if (options.firstRestricted.type != L::InvalidToken)
            throwUnexpectedToken(options.firstRestricted, options.firstRestrictedMessage);
        if (options.stricted.type != L::InvalidToken)
            throwUnexpectedToken(options.stricted, options.strictedMessage);
    }
    scope->isStrict = parserContext->strict;

    leaveFunctionScope(functionSave);
    parserContext = outerContext;
    scanner.setParserContext(parserContext);
    return childIndex;
}

void Parser::readFunctionInFull(ScopeRecord* scope, ParameterOptions& options, ParameterShapeList& shapes)
{
    // The same steps as the scan, with the tree a later parse of the
    // function alone would build: parameter bindings in order, then the
    // body as a block, its template sites counted from 0.
    NodeGenerator builder(allocator);
    NodeList parameters;
    parseFormalParameters(builder, options, shapes, true, &parameters);
    recordParameters(shapes.data(), shapes.size(), options, false);
    parserContext->allowStrictDirective = !scope->hasNonSimpleParameterList;
    if (!match(L::LeftBrace))
        throwUnexpectedToken(lookahead);
    StatementList* parameterBindings = bindParameters(builder, parameters);
    size_t enclosingTemplateSites = templateSiteCount;
    templateSiteCount = 0;
    omitsUseStrictDirectives = true;
    StatementList* statements = parseFunctionSourceElements(builder);
    templateSiteCount = enclosingTemplateSites;
    Node* body = builder.make<BlockStatementNode>(scope->startIndex, statements, static_cast<uint16_t>(0));
    scope->fullBody = builder.make<FunctionBodyNode>(scope->startIndex, parameterBindings, body, scope);
}

ScopeRecord* Parser::enterFunctionScope(FunctionScopeSave& save, AtomicString name, const Marker& start)
{
    save.childIndex = childFunctionCount;
    save.previousScope = openScope(name);
    ScopeRecord* scope = currentScope;
    scope->parentBlockIndex = currentBlockIndex;
    scope->inParentParameters = parserContext->inParameterParsing;
    scope->startLine = start.lineNumber;
    scope->startColumn = start.index - start.lineStart;
    scope->startIndex = baseOffset + start.index;
    // Functions inside a class body get the class's private names.
    if (currentPrivateNameContext) {
        if (!currentPrivateNameContext->firstScope)
            currentPrivateNameContext->firstScope = scope;
        currentPrivateNameContext->lastScope = scope;
    }
    childFunctionCount = 0;
    save.previousBlockIndex = currentBlockIndex;
    save.previousBlock = currentBlock;
    save.previousBlockCount = lexicalBlockCount;
    currentBlockIndex = noLexicalBlockIndex;
    currentBlock = nullptr;
    lexicalBlockCount = noLexicalBlockIndex;
    openBlock(save.topBlock);
    scope->parameterBlockIndex = currentBlockIndex;
    // Names declared inside a function are never exported.
    save.previousCallback = std::move(declaredNameCallback);
    declaredNameCallback = nullptr;
    return scope;
}

void Parser::leaveFunctionScope(FunctionScopeSave& save)
{
    closeBlock(save.topBlock);
    currentBlockIndex = save.previousBlockIndex;
    currentBlock = save.previousBlock;
    lexicalBlockCount = save.previousBlockCount;
    childFunctionCount = save.childIndex + 1;
    lastClosedScope = currentScope;
    closeScope(save.previousScope);
    declaredNameCallback = std::move(save.previousCallback);
}

void Parser::markParametersStart(const L::Token& token)
{
    currentScope->parametersStartIndex = baseOffset + token.start;
}

FunctionBodyNode* Parser::parseSingleFunctionBody(const SingleFunction& function)
{
    isReparsing = true;
    reparseChildren = function.children;
    ParserContext* context = parserContext;
    context->strict = function.isStrict;
    context->allowYield = function.isGenerator;
    context->await = function.isAsync;
    context->inFunctionBody = !function.isClassFieldInitializer;
    context->allowNewTarget = true;
    context->allowSuperCall = function.allowSuperCall;
    context->allowSuperProperty = function.allowSuperProperty;
    context->allowArguments = function.allowArguments;
    context->inArrowFunction = function.isArrow;
    openScope(function.name);
    ScopeRecord* scope = currentScope;
    scope->inferredName = function.inferredName;
    scope->functionKind = function.isArrow ? FunctionKind::ArrowFunction : FunctionKind::FunctionExpression;
    scope->isArrowFunctionExpression = function.isArrow;
    scope->isGenerator = function.isGenerator;
    scope->isAsync = function.isAsync;
    scope->isClassStaticBlock = function.isClassStaticBlock;
    scope->isClassFieldInitializer = function.isClassFieldInitializer;
    scope->isClassConstructor = function.isClassConstructor;
    childFunctionCount = 0;
    readFirstToken();
    BlockSave topBlock;
    openBlock(topBlock);

    NodeGenerator builder(allocator);
    StatementList* parameterBindings = builder.statementList();
    Node* body = nullptr;
    if (function.isClassFieldInitializer) {
        body = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
        // A field's anonymous class takes the field's name (functions took
        // theirs in the first scan).
        if (!function.inferredName.string()->isEmpty())
            nameAnonymousValue<NodeGenerator>(*this, body, function.inferredName);
    } else if (function.isClassStaticBlock) {
        StatementList* statements = parseFunctionSourceElements(builder);
        body = builder.make<BlockStatementNode>(function.startIndex, statements, static_cast<uint16_t>(0));
    } else {
        NodeList parameters;
        ParameterOptions options;
        ParameterShapeList shapes;
        if (function.isArrow && !match(L::LeftParenthesis)) {
            L::Token token;
            nextToken(&token);
            builder.append(parameters, builder.identifier(sourceIndexOf(token.start), nameOf(token)));
        } else {
            parseFormalParameters(builder, options, shapes, true, &parameters);
        }
        parameterBindings = bindParameters(builder, parameters);
        if (function.isArrow)
            expect(L::Arrow);
        if (function.isArrow && !match(L::LeftBrace)) {
            body = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
        } else {
            StatementList* statements = parseFunctionSourceElements(builder);
            body = builder.make<BlockStatementNode>(function.startIndex, statements, static_cast<uint16_t>(0));
        }
    }
    closeBlock(topBlock);
    // Every child the first scan recorded was met again, in order.
    KESTRONE_RELEASE_ASSERT(childFunctionCount == reparseChildren.size());
    return builder.make<FunctionBodyNode>(function.startIndex, parameterBindings, body, scope);
}

void Parser::skipFunction()
{
    KESTRONE_RELEASE_ASSERT(childFunctionCount < reparseChildren.size());
    const FunctionRange& child = reparseChildren[childFunctionCount];
    KESTRONE_RELEASE_ASSERT(child.endIndex >= baseOffset && child.endIndex - baseOffset <= scanner.length());
    // The scanner continues just after the child, on the child's first line:
    // only the start of a function is recorded, so the lines inside it are
    // not counted again.
    scanner.index = child.endIndex - baseOffset;
    scanner.lineNumber = child.startLine;
    scanner.lineStart = child.startIndex - child.startColumn - baseOffset;
    nextToken();
    childFunctionCount++;
}

// Declaring the name of a function declaration -------------------------------------------

void Parser::declareFunctionName(AtomicString name, bool isAsyncOrGenerator)
{
    if (isReparsing)
        return;
    ScopeRecord* scope = currentScope;
    bool isBodyBlock = currentBlockIndex == scope->parameterBlockIndex;
    if (isBodyBlock) {
        // At the top of a function or script a declaration is a var (a
        // lexical binding in module code) that no let or const may repeat.
        if (parserContext->strict && isModule && scope->functionKind == FunctionKind::None)
            addDeclaredNameIntoContext(name, currentBlockIndex, L::LetKeyword);
        else
            addDeclaredNameIntoContext(name, currentBlockIndex, L::VarKeyword, true);
        return;
    }
    LexicalBlockRecord* block = currentBlock;
    KESTRONE_RELEASE_ASSERT(block);
    if (!parserContext->strict && !isAsyncOrGenerator && block->hasLexicallyDeclaredName(name)) {
        // Sloppy code may repeat a plain function declaration in one block.
        for (AtomicString previous : block->plainFunctionNames) {
            if (previous == name)
                return;
        }
    }
    addDeclaredNameIntoContext(name, currentBlockIndex, L::LetKeyword);
    if (parserContext->strict || isAsyncOrGenerator)
        return;
    block->plainFunctionNames.append(name);
    // Sloppy code also sees the function from the whole enclosing function,
    // as a var, unless a let, const or class of the name stands in between
    // or a parameter has it.
    for (LexicalBlockRecord* outer = scope->findBlock(block->parentBlockIndex); outer;
         outer = outer->blockIndex == scope->parameterBlockIndex || outer->parentBlockIndex == noLexicalBlockIndex
             ? nullptr
             : scope->findBlock(outer->parentBlockIndex)) {
        // A var may repeat a catch clause's simple parameter, so that one does not stop it.
        bool isCatchParameter = outer->kind == LexicalBlockKind::CatchClause
            && std::find(parserContext->catchClauseSimplyDeclaredVariableNames.begin(),
                   parserContext->catchClauseSimplyDeclaredVariableNames.end(), name)
                != parserContext->catchClauseSimplyDeclaredVariableNames.end();
        if (outer->hasLexicallyDeclaredName(name) && !isCatchParameter)
            return;
    }
    if (scope->findDeclaredName(name) == SIZE_MAX)
        scope->addDeclaredName(name, DeclaredName::IsVarDeclaration, scope->parameterBlockIndex);
}

// Classes ------------------------------------------------------------------------------------

template<typename Builder>
NODE Parser::parseClassDeclaration(Builder& builder, bool nameIsOptional)
{
    return parseClass(builder, true, nameIsOptional);
}

template<typename Builder>
NODE Parser::parseClassExpression(Builder& builder)
{
    NODE result = parseClass(builder, false, true);
    clearTargetFlags(parserContext);
    return result;
}

template<typename Builder>
NODE Parser::parseClass(Builder& builder, bool isDeclaration, bool nameIsOptional)
{
    bool previousStrict = parserContext->strict;
    parserContext->strict = true;
    size_t start = lookahead.start;
    expectKeyword(L::ClassKeyword);
    convertStrictReservedWord(lookahead);

    NODE id = NODE();
    AtomicString name;
    if (!nameIsOptional || lookahead.type == L::Identifier || lookahead.type == L::Keyword) {
        bool isNamed = !(nameIsOptional && (matchKeyword(L::ExtendsKeyword)));
        if (isNamed) {
            L::Token token;
            nextToken(&token);
            if (token.type == L::Keyword) {
                if (isStrictReservedKeyword(token))
                    throwUnexpectedToken(token, messages::strictReservedWord);
                throwUnexpectedToken(token);
            }
            if (token.type != L::Identifier)
                throwUnexpectedToken(token);
            checkNotEscapedReservedWord(token);
            if (token.secondaryKeywordKind == L::AwaitKeyword
                && (isModule || parserContext->await || currentScope->isClassStaticBlock))
                throwUnexpectedToken(token);
            name = nameOf(token);
            if (isEvalOrArguments(context, name))
                throwUnexpectedToken(token, messages::strictVariableName);
            if (isDeclaration)
                addDeclaredNameIntoContext(name, currentBlockIndex, L::LetKeyword);
            id = builder.identifier(sourceIndexOf(token.start), name);
        }
    }

    // The heritage is read inside the class scope: a function there sees
    // the class's own name.
    BlockSave classBlock;
    uint16_t classBlockIndex = openBlock(classBlock);
    if (!name.string()->isEmpty() && !isReparsing)
        addDeclaredNameIntoContext(name, currentBlockIndex, L::ConstKeyword);

    NODE superClass = NODE();
    bool hasHeritage = false;
    if (matchKeyword(L::ExtendsKeyword)) {
        nextToken();
        superClass = isolateCoverGrammar(*this, [&] { return parseLeftHandSideExpressionAllowCall(builder); });
        hasHeritage = true;
    }

    size_t end = 0;
    NODE body = parseClassBody(builder, hasHeritage, name, end);

    parserContext->strict = previousStrict;
    if (!previousStrict && isStrictReservedKeyword(lookahead)) {
        // The token after the class was read as class code: read it again.
        scanner.index = startMarker.index;
        scanner.lineNumber = startMarker.lineNumber;
        scanner.lineStart = startMarker.lineStart;
        scanner.readToken(lookahead);
    }
    closeBlock(classBlock);

    if constexpr (Builder::buildsNodes) {
        ClassParts parts { classBlockIndex, id, superClass, body, scanner.makeSourceView(start, end - baseOffset) };
        if (isDeclaration)
            return builder.template make<ClassDeclarationNode>(sourceIndexOf(start), parts);
        return builder.template make<ClassExpressionNode>(sourceIndexOf(start), parts);
    } else {
        (void)classBlockIndex;
        (void)start;
        return isDeclaration ? builder.template make<ClassDeclarationNode>(0) : builder.template make<ClassExpressionNode>(0);
    }
}

template<typename Builder>
NODE Parser::parseClassBody(Builder& builder, bool hasHeritage, AtomicString className, size_t& end)
{
    size_t start = lookahead.start;
    PrivateNameContext* outerPrivateNames = currentPrivateNameContext;
    PrivateNameContext* privateNames = new (allocator.allocate(sizeof(PrivateNameContext))) PrivateNameContext();
    if (outerPrivateNames)
        outerPrivateNames->appendChild(privateNames);
    currentPrivateNameContext = privateNames;

    expect(L::LeftBrace);
    typename Builder::ASTNodeList elements;
    NODE constructor = NODE();
    size_t fieldCount = 0;
    std::vector<ClassElementName> elementNames;
    while (!match(L::RightBrace)) {
        if (match(L::Semicolon)) {
            nextToken();
            continue;
        }
        if (lookahead.type == L::EndOfSource)
            throwUnexpectedToken(lookahead);
        NODE element = parseClassElement(builder, constructor, hasHeritage, className, fieldCount, elementNames);
        if (!Builder::isNull(element))
            builder.append(elements, element);
    }
    end = baseOffset + lookahead.end;
    nextToken();
    if (fieldCount > 65535)
        throwError("too many fields in class", nullptr, nullptr, ErrorCode::RangeError);

    currentPrivateNameContext = outerPrivateNames;
    if (!isReparsing) {
        for (const ClassElementName& declared : elementNames)
            privateNames->declaredNames.append(declared.name);
        // Uses are checked once the outermost class ends: a name may be used
        // before its declaration, and inner classes see the outer names.
        if (!outerPrivateNames)
            validatePrivateNames(privateNames);
    }
    if constexpr (Builder::buildsNodes)
        return builder.template make<ClassBodyNode>(sourceIndexOf(start), elements, constructor);
    else
        return builder.template make<ClassBodyNode>(start);
}

template<typename Builder>
NODE Parser::parseClassElement(Builder& builder, NODE& constructor, bool hasHeritage, AtomicString className,
    size_t& fieldCount, std::vector<ClassElementName>& privateNames)
{
    StaticStrings& strings = context->staticStrings();
    L::Token nameToken = lookahead;
    Marker start = markerOf(lookahead);
    uint8_t flags = 0;

    if (nameToken.isKeyword(L::StaticKeyword)) {
        L::Token next = peekToken();
        if (startsPropertyKey(next) || next.isPunctuator(L::Multiply) || next.isPunctuator(L::LeftBrace)) {
            nextToken();
            flags |= StaticElement;
            nameToken = lookahead;
            start = markerOf(lookahead);
            if (match(L::LeftBrace)) {
                // A static block: a function of its own, run once with the class.
                size_t childIndex = parseClassInitializer(start, className, true);
                NODE key = builder.identifier(sourceIndexOf(start.index), keywordToAtomicString(context, L::StaticKeyword));
                NODE value = builder.template make<ArrowFunctionExpressionNode>(sourceIndexOf(start.index), childIndex);
                return builder.template make<ClassElementNode>(sourceIndexOf(start.index), key, value,
                    static_cast<uint8_t>(StaticBlockElement | StaticElement));
            }
        }
    }

    bool isGenerator = false;
    bool isAsync = false;
    uint8_t kind = MethodElement;
    if (match(L::Multiply)) {
        nextToken();
        isGenerator = true;
        nameToken = lookahead;
    } else if (isUnescapedIdentifier(lookahead, L::AsyncKeyword) || isUnescapedIdentifier(lookahead, L::GetKeyword)
        || isUnescapedIdentifier(lookahead, L::SetKeyword)) {
        // async, get and set are modifiers when a key follows on (for async)
        // the same line; otherwise they name the element.
        bool onSameLine = false;
        L::Token next = peekToken(&onSameLine);
        bool isModifier = startsPropertyKey(next)
            || (next.isPunctuator(L::Multiply) && lookahead.secondaryKeywordKind == L::AsyncKeyword);
        if (lookahead.secondaryKeywordKind == L::AsyncKeyword)
            isModifier = isModifier && onSameLine;
        if (isModifier) {
            L::Token modifier;
            nextToken(&modifier);
            if (modifier.secondaryKeywordKind == L::AsyncKeyword) {
                isAsync = true;
                if (match(L::Multiply)) {
                    nextToken();
                    isGenerator = true;
                }
            } else {
                kind = modifier.secondaryKeywordKind == L::GetKeyword ? GetterElement : SetterElement;
            }
            nameToken = lookahead;
        }
    }

    // The key.
    NODE key;
    bool isComputed = false;
    bool isPrivate = false;
    AtomicString keyName;
    if (match(L::Hash)) {
        L::Token hashToken;
        nextToken(&hashToken);
        if (lookahead.start != hashToken.end)
            throwUnexpectedToken(hashToken);
        key = parsePrivateName(builder);
        keyName = Builder::nameOf(key);
        isPrivate = true;
        flags |= PrivateKey;
    } else {
        key = parseObjectPropertyKey(builder, isComputed);
        if (isComputed)
            flags |= ComputedKey;
        else if (isIdentifierNameToken(nameToken))
            keyName = nameOf(nameToken);
    }
    bool isStatic = flags & StaticElement;
    // A non-computed key spelled `constructor` or `prototype` (as a name or a string).
    auto keyIs = [&](AtomicString word) {
        if (isComputed || isPrivate)
            return false;
        if (nameToken.type == L::StringLiteral)
            return nameToken.stringValue(scanner)->equals(word.string());
        return isIdentifierNameToken(nameToken) && keyName == word;
    };
    bool isConstructorKey = keyIs(strings.constructor);
    bool isPrototypeKey = keyIs(strings.prototype);

    NODE value;
    bool isField = false;
    if (match(L::LeftParenthesis)) {
        bool isConstructor = !isStatic && isConstructorKey;
        if (isConstructor) {
            if (kind != MethodElement)
                throwUnexpectedToken(nameToken, "Class constructor may not be an accessor");
            if (isGenerator || isAsync)
                throwUnexpectedToken(nameToken, isGenerator ? "Class constructor may not be a generator"
                                                            : invalidClassElementName);
            if (!Builder::isNull(constructor))
                throwUnexpectedToken(nameToken, "A class may only have one constructor");
        }
        if (isStatic && isPrototypeKey)
            throwUnexpectedToken(nameToken, "Classes may not have static property named prototype");
        MethodForm form = isConstructor ? MethodForm::ClassConstructor
            : kind == GetterElement      ? MethodForm::Getter
            : kind == SetterElement      ? MethodForm::Setter
                                         : MethodForm::Method;
        value = parseMethodFunction(builder, start, form, isAsync, isGenerator, isConstructor && hasHeritage);
        if (!isReparsing) {
            ScopeRecord* method = lastClosedScope;
            if (isConstructor)
                method->inferredName = strings.constructor;
            else if (!keyName.string()->isEmpty())
                method->inferredName = keyName;
            method->isClassMethod = !isStatic && !isConstructor;
            method->isClassStaticMethod = isStatic;
        }
        if (isConstructor) {
            constructor = value;
            return NODE();
        }
    } else {
        if (kind != MethodElement || isGenerator || isAsync)
            throwUnexpectedToken(lookahead);
        isField = true;
        kind = FieldElement;
        if ((isStatic && (isConstructorKey || isPrototypeKey)) || (!isStatic && isConstructorKey))
            throwUnexpectedToken(nameToken, isConstructorKey && !isStatic ? "Class constructor may not be an accessor"
                                                                          : invalidClassElementName);
        // A string or numeric key names an anonymous function or class
        // as an identifier key does (the number by its canonical text).
        if (!isComputed && !isPrivate && (nameToken.type == L::StringLiteral || nameToken.type == L::NumericLiteral)) {
            if (nameToken.type == L::StringLiteral) {
                keyName = AtomicString(context, nameToken.stringValue(scanner));
            } else {
                KestroneLexer::NumberValueResult number = nameToken.numberValue(scanner);
                if (!number.isBigInt)
                    keyName = AtomicString(context, number.value.toStringWithoutException(context));
            }
        }
        if (match(L::Assign)) {
            nextToken();
            size_t childIndex = parseClassInitializer(start, isStatic ? className : AtomicString(), false, keyName);
            if (!isReparsing && !keyName.string()->isEmpty())
                lastClosedScope->inferredName = keyName;
            value = builder.template make<ArrowFunctionExpressionNode>(sourceIndexOf(start.index), childIndex);
        } else {
            value = builder.template make<LiteralNode>(sourceIndexOf(start.index), Value());
        }
        // A field ends like a statement.
        if (match(L::Semicolon))
            nextToken();
        else if (!match(L::RightBrace) && !hasLineTerminator && lookahead.type != L::EndOfSource)
            throwUnexpectedToken(lookahead);
        fieldCount++;
    }

    if (isPrivate) {
        if (keyName.string()->equalsASCII("#constructor", 12))
            throwUnexpectedToken(nameToken, invalidClassElementName);
        bool isGetter = kind == GetterElement;
        bool isSetter = kind == SetterElement;
        auto found = std::find_if(privateNames.begin(), privateNames.end(),
            [&](const ClassElementName& entry) { return entry.name == keyName; });
        if (found != privateNames.end()) {
            // A getter and a setter may share a name when both are static or both are not.
            bool pairs = ((isGetter && found->isSetter && !found->isGetter) || (isSetter && found->isGetter && !found->isSetter))
                && found->isStatic == isStatic;
            if (!pairs) {
                lastMarker = start;
                throwError("duplicate class field name '%s'", keyName.string());
            }
            found->isGetter |= isGetter;
            found->isSetter |= isSetter;
        } else {
            privateNames.push_back(ClassElementName { keyName, isField, isStatic, isGetter, isSetter });
        }
    }
    return builder.template make<ClassElementNode>(sourceIndexOf(start.index), key, value, static_cast<uint8_t>(flags | kind));
}

size_t Parser::parseClassInitializer(const Marker& start, AtomicString className, bool isStaticBlock, AtomicString fieldName)
{
    size_t childIndex = childFunctionCount;
    if (isReparsing) {
        if (childIndex < reparseChildren.size() && reparseChildren[childIndex].startIndex == baseOffset + start.index) {
            skipFunction();
            return childIndex;
        }
        isReparsing = false;
        parseClassInitializer(start, className, isStaticBlock, fieldName);
        isReparsing = true;
        childFunctionCount = childIndex;
        return childIndex;
    }
    FunctionScopeSave functionSave;
    ScopeRecord* scope = enterFunctionScope(functionSave, AtomicString(), start);
    scope->functionKind = FunctionKind::ArrowFunction;
    scope->isArrowFunctionExpression = true;
    scope->isClassStaticBlock = isStaticBlock;
    scope->isClassFieldInitializer = !isStaticBlock;
    scope->isExpressionBodyOnly = !isStaticBlock;
    scope->isBlockBodyOnly = isStaticBlock;
    scope->isStrict = true;
    scope->allowSuperProperty = true;

    ParserContext* outerContext = parserContext;
    ParserContext initializerContext;
    initializerContext.strict = true;
    initializerContext.inWith = outerContext->inWith;
    initializerContext.allowSuperProperty = true;
    initializerContext.allowNewTarget = true;
    initializerContext.allowArguments = false;
    // `await` stays reserved where it was; a field may not await.
    initializerContext.await = isStaticBlock ? false : outerContext->await;
    initializerContext.inFunctionBody = isStaticBlock;
    parserContext = &initializerContext;
    scanner.setParserContext(parserContext);

    markParametersStart(lookahead);
    SyntaxOnlyBuilder scan(allocator);
    if (isStaticBlock) {
        parseFunctionSourceElements(scan);
    } else {
        auto value = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(scan); });
        if (!fieldName.string()->isEmpty())
            nameAnonymousValue<SyntaxOnlyBuilder>(*this, value, fieldName);
        scope->endIndex = baseOffset + lastMarker.index;
    }

    leaveFunctionScope(functionSave);
    parserContext = outerContext;
    scanner.setParserContext(parserContext);
    return childIndex;
}

#define KESTRONE_INSTANTIATE_FUNCTIONS(Builder) \
    template Builder::ASTNode Parser::parseFunctionDeclaration<Builder>(Builder&, bool, bool); \
    template Builder::ASTNode Parser::parseFunctionExpression<Builder>(Builder&); \
    template Builder::ASTNode Parser::parseMethodFunction<Builder>(Builder&, const Marker&, MethodForm, bool, bool, bool); \
    template Builder::ASTNode Parser::parseClassDeclaration<Builder>(Builder&, bool); \
    template Builder::ASTNode Parser::parseClassExpression<Builder>(Builder&);

KESTRONE_INSTANTIATE_FUNCTIONS(NodeGenerator)
KESTRONE_INSTANTIATE_FUNCTIONS(SyntaxOnlyBuilder)

} // namespace esprima
} // namespace Kestrone
