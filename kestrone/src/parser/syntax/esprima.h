// esprima::Parser: the recursive-descent JavaScript parser. This file holds
// the part every grammar routine shares: the parser state, token handling
// over the lexer, the cover-grammar operations with the recursion limit,
// error reporting, parameter validation, and the scope, block and declared-
// name bookkeeping. The grammar routines build on it.
#pragma once

#include "parser/ASTBuilder.h"
#include "parser/syntax/EsprimaError.h"
#include "parser/syntax/InlineVector.h"
#include "parser/syntax/Lexer.h"
#include "parser/syntax/ModuleData.h"
#include "parser/syntax/ParserContext.h"
#include "parser/syntax/ScopeRecord.h"
#include "runtime/AtomicString.h"
#include "runtime/ParserNameCacheEntry.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace Kestrone {

class ASTAllocator;
class Context;
class String;

namespace esprima {

// A position: where the look-ahead token starts, or where the previous one ended.
struct Marker {
    size_t index = 0;
    size_t lineNumber = 1;
    size_t lineStart = 0;
};

// One chunk of a template literal as the template grammar receives it.
struct TemplateElement {
    bool cookedValid;
    const char16_t* cooked;
    size_t cookedLength;
    const char16_t* raw;
    size_t rawLength;
    bool tail;
};

// What parameter validation records while one parameter list is parsed.
struct ParameterOptions {
    InlineVector<AtomicString, 8> parameterNames;
    // Set once a name repeats. Long lists are checked through a set, so that
    // a list of tens of thousands of names stays linear.
    bool hasDuplicateName = false;
    std::unordered_set<String*> nameSet;
    KestroneLexer::Token stricted;
    const char* strictedMessage = nullptr;
    KestroneLexer::Token firstRestricted;
    const char* firstRestrictedMessage = nullptr;
    const char* message = nullptr;
};

// How a parameter counts for the function's length and simplicity.
enum class ParameterShape : uint8_t {
    Identifier,
    Pattern,
    DefaultValue,
    Rest,
};

typedef InlineVector<ParameterShape, 16> ParameterShapeList;

struct CoverGrammarSave {
    bool isBindingElement;
    bool isAssignmentTarget;
    // The enclosing expression's pending `{a = 1}` error, when it has one
    // (rarely): most sub-parses then copy no token.
    std::optional<KestroneLexer::Token> firstCoverInitializedNameError;

    // Puts the saved error back into `target`, or none.
    void restoreError(KestroneLexer::Token& target) const
    {
        if (firstCoverInitializedNameError)
            target = *firstCoverInitializedNameError;
        else
            target.type = KestroneLexer::InvalidToken;
    }
};

struct BlockSave {
    uint16_t previousBlockIndex;
    LexicalBlockRecord* previousBlock;
    // The function's last child scope when the block opened: only children
    // after it can lie inside the block.
    ScopeRecord* lastChildBeforeBlock;
};

// The kinds of function a method or function routine reads.
enum class MethodForm : uint8_t {
    Function,
    Method,
    Getter,
    Setter,
    ClassConstructor,
};

// What a function's head told before its parameters: the routine that reads
// the parameters and scans the body records all of it in the new scope.
struct FunctionHead {
    Marker start;
    AtomicString name;
    FunctionKind kind = FunctionKind::FunctionExpression;
    MethodForm form = MethodForm::Function;
    bool isAsync = false;
    bool isGenerator = false;
    bool isDerivedConstructor = false;
    // A named function expression binds its own name inside itself.
    bool declaresOwnName = false;
    // A name that is refused once the function turns out strict.
    KestroneLexer::Token restrictedName;
    const char* restrictedNameMessage = nullptr;
};

// Where a nested function lies in the source, as the first scan recorded it:
// what a later parse of its enclosing function needs to jump over it.
struct FunctionRange {
    size_t startIndex;
    size_t endIndex;
    size_t startLine;
    size_t startColumn;
};

// What a later parse of one function needs to know of it.
struct SingleFunction {
    AtomicString name;
    AtomicString inferredName;
    bool isStrict;
    bool isArrow;
    bool isGenerator;
    bool isAsync;
    bool isClassFieldInitializer;
    bool isClassStaticBlock;
    bool isClassConstructor;
    bool allowSuperCall;
    bool allowSuperProperty;
    bool allowArguments;
    size_t startIndex;
    std::vector<FunctionRange> children;
};

// The private names one class body declares, with what declared them.
struct ClassElementName {
    AtomicString name;
    bool isField;
    bool isStatic;
    bool isGetter;
    bool isSetter;
};

typedef std::function<void(AtomicString name, uint16_t blockIndex, KestroneLexer::KeywordKind kind, bool isExplicitVar)>
    DeclaredNameCallback;

// What a function routine puts back once the function is read.
struct FunctionScopeSave {
    size_t childIndex;
    ScopeRecord* previousScope;
    uint16_t previousBlockIndex;
    LexicalBlockRecord* previousBlock;
    uint16_t previousBlockCount;
    BlockSave topBlock;
    DeclaredNameCallback previousCallback;
};

class Parser {
public:
    static constexpr size_t stackHeadroom = 131072;

    // Over a whole script or module (line 1, line start 0), or over the text
    // of one function at the position recorded for it.
    Parser(Context* context, String* source, bool isModule, bool strict = false, size_t startLine = 1,
        size_t startLineStart = 0, size_t baseOffset = 0);
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Tokens.
    void readFirstToken();
    void nextToken(KestroneLexer::Token* consumed = nullptr);
    // nextToken, inline where most tokens are read (a name, a punctuator
    // expected, a property name): a call of its own saves and restores
    // registers around the lexer's call for every token.
    inline void nextTokenInline(KestroneLexer::Token* consumed = nullptr);
    void nextRegexToken(KestroneLexer::Token& literal);
    void expect(KestroneLexer::PunctuatorKind kind);
    void expectKeyword(KestroneLexer::KeywordKind kind);
    void consumeSemicolon();
    void checkSuperFollower();
    bool match(KestroneLexer::PunctuatorKind kind) const { return lookahead.isPunctuator(kind); }
    bool matchKeyword(KestroneLexer::KeywordKind kind) const { return lookahead.isKeyword(kind); }
    bool isAsyncFunctionAhead();
    bool isLetBracketAhead();
    bool isLexicalDeclarationAhead();
    // The token after the look-ahead, read without moving the scanner; with
    // `onSameLine`, whether it starts on the look-ahead's line.
    KestroneLexer::Token peekToken(bool* onSameLine = nullptr);

    // Template chunks.
    TemplateElement* parseTemplateHead(bool isTagged);
    TemplateElement* parseTemplateContinuation(bool isTagged);

    // Cover grammar and the recursion limit.
    void beginCoverGrammar(CoverGrammarSave& save);
    void endIsolateCoverGrammar(CoverGrammarSave& save);
    void endInheritCoverGrammar(CoverGrammarSave& save);
    // Throws a RangeError when the native stack runs short; called on every
    // level of the recursive descent, so the test itself is inline.
    void checkStackLimit()
    {
        char probe;
        if (reinterpret_cast<size_t>(&probe) < stackLimit)
            throwRecursionLimit();
    }
    [[noreturn]] void throwRecursionLimit();

    // Errors.
    [[noreturn]] void throwError(const char* messageTemplate, String* firstArgument = nullptr,
        String* secondArgument = nullptr, ErrorCode code = ErrorCode::SyntaxError);
    [[noreturn]] void throwUnexpectedToken(const KestroneLexer::Token& token, const char* message = nullptr);

    // Where an identifier reference or binding is read: a reserved word
    // written with escapes (\u0069f; in strict code also l\u0065t, st\u0061tic) is an IdentifierName only.
    void checkNotEscapedReservedWord(const KestroneLexer::Token& token)
    {
        // Only a name written with escapes carries an allocated value.
        if (token.hasFlag(KestroneLexer::HasAllocatedValue))
            checkEscapedName(token);
    }
    void checkEscapedName(const KestroneLexer::Token& token);

    // In strict code: refuses legacy octal numbers and string escapes, and
    // decimals written with a leading zero (08, 09.5, 08e1).
    void checkStrictLiteral(const KestroneLexer::Token& token);

    // Parameters.
    void validateParameter(ParameterOptions& options, const KestroneLexer::Token& token, AtomicString name);
    void recordParameters(const ParameterShape* shapes, size_t count, const ParameterOptions& options,
        bool isArrowFunction = false);

    // Scopes, blocks and declarations.
    ScopeRecord* openScope(AtomicString functionName);
    void closeScope(ScopeRecord* previous) { currentScope = previous; }
    uint16_t openBlock(BlockSave& save);
    void closeBlock(BlockSave& save);
    void addDeclaredNameIntoContext(AtomicString name, uint16_t blockIndex, KestroneLexer::KeywordKind kind,
        bool isExplicitVar = false);
    // Records a name read in the current block, unless it or an open block
    // around it holds the name already (see m_usedNameCache).
    void addUsedName(AtomicString name)
    {
        if (currentBlock)
            addUsedNameTo(currentBlock, name);
    }
    inline void addUsedNameTo(LexicalBlockRecord* block, AtomicString name);
    // A target or a callee starting at `start` (a scanner index) that holds
    // a plain read of `arguments` exposes the object.
    void exposeArgumentsReadsFrom(size_t start);
    // Notes in the running function's record what an assignment, update or
    // for-in/of head writes: a name (`target` an identifier), nothing for a
    // member or a call, any name for a pattern (see
    // ScopeRecord::assignsThroughPattern).
    void noteAssignmentTarget(NodeType target, AtomicString name);
    void validatePrivateNames(PrivateNameContext* privateNames);

    // Grammar, a template over NodeGenerator and SyntaxOnlyBuilder. --------------------
    template<typename Builder> typename Builder::ASTNode parseProgram(Builder& builder);

    // Statements.
    template<typename Builder> void parseDirectivePrologues(Builder& builder, typename Builder::ASTStatementList list);
    template<typename Builder> typename Builder::ASTNode parseDirective(Builder& builder, bool& isUseStrict);
    template<typename Builder> typename Builder::ASTNode parseStatementListItem(Builder& builder);
    template<typename Builder>
    typename Builder::ASTNode parseStatement(Builder& builder, bool allowFunctionDeclaration = true,
        bool singleStatementContext = false);
    template<typename Builder> typename Builder::ASTNode parseBlock(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseExpressionStatement(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseIfStatement(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseIfClause(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseDoWhileStatement(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseWhileStatement(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseForStatement(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseBreakOrContinueStatement(Builder& builder, bool isBreak);
    template<typename Builder> typename Builder::ASTNode parseReturnStatement(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseWithStatement(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseSwitchStatement(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseThrowStatement(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseTryStatement(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseCatchClause(Builder& builder);
    template<typename Builder>
    typename Builder::ASTNode parseLabelledStatement(Builder& builder, bool allowFunctionDeclaration, size_t depth);
    template<typename Builder> typename Builder::ASTNode parseVariableStatement(Builder& builder, KestroneLexer::KeywordKind kind);
    template<typename Builder>
    typename Builder::ASTNode parseVariableDeclaration(Builder& builder, KestroneLexer::KeywordKind kind, bool inFor,
        bool& hasInitializer, NodeType& targetType);
    template<typename Builder> typename Builder::ASTNode parseLexicalDeclaration(Builder& builder, bool inFor);
    template<typename Builder>
    typename Builder::ASTNode parseLexicalBinding(Builder& builder, KestroneLexer::KeywordKind kind, bool inFor,
        bool& hasInitializer, NodeType& targetType);
    // The statements of a braced function body, `{` included, with its prologue.
    template<typename Builder> typename Builder::ASTStatementList parseFunctionSourceElements(Builder& builder);

    // Expressions.
    template<typename Builder> typename Builder::ASTNode parseExpression(Builder& builder);
    // `inElement`: array elements, object property values and spreads, which
    // note an eval or arguments identifier met in strict code.
    template<typename Builder> typename Builder::ASTNode parseAssignmentExpression(Builder& builder, bool inElement = false);
    template<typename Builder> typename Builder::ASTNode parseYieldExpression(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseConditionalExpression(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseBinaryExpression(Builder& builder, unsigned minimumPrecedence = 1);
    template<typename Builder> typename Builder::ASTNode parseExponentiationExpression(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseUnaryExpression(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseUpdateExpression(Builder& builder);
    // What each level does once its first operand, which begins at `start`,
    // is read: an expression that begins with a plain operand (see
    // isPlainOperandAhead) reads that operand's left-hand-side expression and
    // goes through these, instead of descending level by level to it.
    template<typename Builder>
    typename Builder::ASTNode finishAssignmentExpression(Builder& builder, typename Builder::ASTNode expression,
        const KestroneLexer::Token& startToken, const Marker& headStart, const Marker& headLast, bool inElement);
    template<typename Builder>
    typename Builder::ASTNode finishConditionalExpression(Builder& builder, typename Builder::ASTNode test, size_t start);
    template<typename Builder>
    typename Builder::ASTNode finishBinaryExpression(Builder& builder, typename Builder::ASTNode left, size_t start,
        unsigned minimumPrecedence);
    template<typename Builder>
    typename Builder::ASTNode finishExponentiationExpression(Builder& builder, typename Builder::ASTNode left,
        size_t start, bool startsWithParenthesis);
    template<typename Builder>
    typename Builder::ASTNode finishPostfixExpression(Builder& builder, typename Builder::ASTNode argument, size_t start);
    // The work of those levels once the look-ahead is an operator of theirs.
    // The levels above test the look-ahead inline: most operands meet no
    // operator at all, and a call per level for each of them costs more
    // than the test.
    template<typename Builder>
    typename Builder::ASTNode readAssignmentOperator(Builder& builder, typename Builder::ASTNode expression,
        const KestroneLexer::Token& startToken, const Marker& headStart, const Marker& headLast, bool inElement);
    template<typename Builder>
    typename Builder::ASTNode readConditionalBranches(Builder& builder, typename Builder::ASTNode test, size_t start);
    template<typename Builder>
    typename Builder::ASTNode readBinaryOperators(Builder& builder, typename Builder::ASTNode left, size_t start,
        unsigned minimumPrecedence);
    template<typename Builder>
    typename Builder::ASTNode readExponentiationOperator(Builder& builder, typename Builder::ASTNode left,
        size_t start, bool startsWithParenthesis);
    template<typename Builder>
    typename Builder::ASTNode readPostfixOperator(Builder& builder, typename Builder::ASTNode argument, size_t start);
    template<typename Builder> typename Builder::ASTNode parseLeftHandSideExpressionAllowCall(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseLeftHandSideExpression(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseNewExpression(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseImportExpression(Builder& builder);
    template<typename Builder>
    void parseArguments(Builder& builder, typename Builder::ASTNodeList& arguments, bool isAsyncArrowHead = false);
    template<typename Builder>
    typename Builder::ASTNode parseDotMemberProperty(Builder& builder, typename Builder::ASTNode object,
        size_t sourceIndex, bool optional);
    template<typename Builder> typename Builder::ASTNode parsePrivateName(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parsePrimaryExpression(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseGroupExpression(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseIdentifierName(Builder& builder);
    template<typename Builder>
    typename Builder::ASTNode createIdentifierNode(Builder& builder, const KestroneLexer::Token& token);
    // The same for a name token already read, whose text began at `tokenStart`.
    template<typename Builder>
    typename Builder::ASTNode createIdentifierNode(Builder& builder, AtomicString name, size_t tokenStart);
    template<typename Builder> typename Builder::ASTNode parseNumericLiteral(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseTemplateLiteral(Builder& builder, bool isTagged);
    template<typename Builder>
    typename Builder::ASTNode buildTaggedTemplate(Builder& builder, size_t sourceIndex, typename Builder::ASTNode tag,
        typename Builder::ASTNode quasi);
    template<typename Builder> typename Builder::ASTNode parseArrayLiteral(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseObjectLiteral(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseObjectProperty(Builder& builder, bool& isProtoSetter);
    template<typename Builder> typename Builder::ASTNode parseObjectPropertyKey(Builder& builder, bool& isComputed);
    template<typename Builder>
    typename Builder::ASTNode parseArrowFunction(Builder& builder, typename Builder::ASTNode head,
        const KestroneLexer::Token& startToken, const Marker& startMarkerOfHead, const Marker& lastMarkerOfHead,
        bool isAsync);

    // Binding targets and parameters.
    template<typename Builder>
    typename Builder::ASTNode parseVariableIdentifier(Builder& builder, KestroneLexer::KeywordKind kind,
        bool isExplicitVar);
    template<typename Builder>
    typename Builder::ASTNode parseBindingTarget(Builder& builder, KestroneLexer::KeywordKind kind, bool isExplicitVar,
        ParameterOptions* parameters);
    template<typename Builder>
    typename Builder::ASTNode parseBindingElement(Builder& builder, KestroneLexer::KeywordKind kind, bool isExplicitVar,
        ParameterOptions* parameters);
    template<typename Builder>
    void parseFormalParameters(Builder& builder, ParameterOptions& options, ParameterShapeList& shapes,
        bool allowTrailingComma = true, typename Builder::ASTNodeList* parameters = nullptr);

    // Function, class and module productions.
    // `isExportDefault`: the name may be left out (it is then "default").
    template<typename Builder>
    typename Builder::ASTNode parseFunctionDeclaration(Builder& builder, bool isExportDefault = false,
        bool inSingleStatement = false);
    template<typename Builder> typename Builder::ASTNode parseFunctionExpression(Builder& builder);
    // The value of a method, accessor or class constructor; the look-ahead is `(`.
    template<typename Builder>
    typename Builder::ASTNode parseMethodFunction(Builder& builder, const Marker& start, MethodForm form, bool isAsync,
        bool isGenerator, bool isDerivedConstructor = false);
    template<typename Builder> typename Builder::ASTNode parseClassDeclaration(Builder& builder, bool nameIsOptional = false);
    template<typename Builder> typename Builder::ASTNode parseClassExpression(Builder& builder);
    template<typename Builder>
    typename Builder::ASTNode parseClass(Builder& builder, bool isDeclaration, bool nameIsOptional);
    template<typename Builder>
    typename Builder::ASTNode parseClassBody(Builder& builder, bool hasHeritage, AtomicString className, size_t& end);
    template<typename Builder>
    typename Builder::ASTNode parseClassElement(Builder& builder, typename Builder::ASTNode& constructor,
        bool hasHeritage, AtomicString className, size_t& fieldCount, std::vector<ClassElementName>& privateNames);
    template<typename Builder> typename Builder::ASTNode parseImportDeclaration(Builder& builder);
    template<typename Builder> typename Builder::ASTNode parseExportDeclaration(Builder& builder);

    // Opens the scope record and top block of a nested function starting at
    // `start`, which becomes the current scope with its own child count;
    // names it declares reach no export list.
    ScopeRecord* enterFunctionScope(FunctionScopeSave& save, AtomicString name, const Marker& start);
    // Closes them and counts the function as a child of the enclosing one.
    void leaveFunctionScope(FunctionScopeSave& save);
    // Reads a function's parameters and scans its body (or, parsing one
    // function again, jumps over it); returns the function's child index.
    // `readInFull`: the body's tree is built as well and kept in the
    // function's scope record (see fullBody).
    size_t parseFunctionRest(const FunctionHead& head, bool readInFull = false);
    // How a function expression is read in the first parse. A plain
    // function expression right after `(` or `!` (the token before it ends
    // at `previousTokenEnd`) in code whose tree is being built is most likely
    // called where it is made (`(function () {})()`, `!function () {}()`),
    // so that only scanning it first would be wasted: it is read in full.
    // One that starts an item after a comma of a comma expression is read
    // in full as well, for minified code calls functions at once there too
    // (`a(), function () {}()`), but its tree is kept only when a call
    // follows it (FunctionReading::InFullIfCalled); otherwise it is dropped,
    // and the function's first call compiles it as any other. (Arguments and
    // elements after a comma are mostly functions called later: they are
    // only scanned.)
    enum class FunctionReading : uint8_t { Scanned, InFull, InFullIfCalled };
    FunctionReading functionReading(const FunctionHead& head, size_t previousTokenEnd) const;
    // parseFunctionRest's steps from the parameters on for a function read
    // in full.
    void readFunctionInFull(ScopeRecord* scope, ParameterOptions& options, ParameterShapeList& shapes);
    // parseFunctionRest for a function met the first time.
    size_t readFunction(const FunctionHead& head, bool readInFull);
    // What reading a function in full changes in the parser, put back when
    // that fails for want of native stack and the function is scanned instead.
    struct ReadInFullSave {
        size_t scannerIndex;
        size_t scannerLineNumber;
        size_t scannerLineStart;
        KestroneLexer::Token lookahead;
        Marker startMarker;
        Marker lastMarker;
        bool hasLineTerminator;
        ParserContext* context;
        ScopeRecord* scope;
        ScopeRecord* lastChild;
        uint16_t blockIndex;
        LexicalBlockRecord* block;
        uint16_t blockCount;
        size_t childFunctionCount;
        ScopeRecord* lastClosedScope;
        size_t templateSiteCount;
        bool trackUsedNames;
        uint8_t binaryChainMix;
    };
    ReadInFullSave saveBeforeReadingInFull();
    void restoreAfterReadingInFull(const ReadInFullSave& saved);
    // A class field initializer or static block: a function of its own whose
    // text is scanned; returns its child index.
    // `fieldName`: the field's plain name, which an anonymous function initialiser takes.
    size_t parseClassInitializer(const Marker& start, AtomicString className, bool isStaticBlock,
        AtomicString fieldName = AtomicString());
    // Parsing one function again: jumps over the nested function with the
    // current child index and counts it.
    void skipFunction();
    // Records that the current function's parameters begin at `token`.
    void markParametersStart(const KestroneLexer::Token& token);
    // Parsing one function again from where its parameters begin: its tree.
    FunctionBodyNode* parseSingleFunctionBody(const SingleFunction& function);
    // Declares the name of a function declaration in the current block.
    void declareFunctionName(AtomicString name, bool isAsyncOrGenerator);

    // In strict code, a word reserved there (static, let, yield...) read as an
    // identifier becomes a keyword token.
    inline void convertStrictReservedWord(KestroneLexer::Token& token);
    size_t sourceIndexOf(size_t index) const { return baseOffset + index; }
    bool isAwaitExpressionAhead() const;
    // The look-ahead is a name, a literal or `this`: no unary or update
    // operator, no `await`, `yield`, `new` or `async` head, so that every
    // level down to the left-hand-side expression passes straight through.
    bool isPlainOperandAhead() const;
    // The look-ahead opens a left-hand-side expression that is no plain
    // operand: `(`, `[`, `{`, `function`, `class` or `new`. The levels above
    // the left-hand-side expression pass it straight through as well.
    bool isOperandHeadAhead() const;
    // The next token, on the same line as the look-ahead, is one that no
    // operator level takes up: `,` `)` `;` `]` `}` or `:`. Told from the
    // source text after the look-ahead.
    bool isExpressionEndAfterLookahead() const;
    // The parser is at a module's top level (outside every function).
    bool isModuleTopLevel() const
    {
        return isModule && !isReparsing && currentScope && currentScope->functionKind == FunctionKind::None;
    }

    // Module entries (module sources only).
    void addModuleRequest(String* specifier, ImportAssertionType assertionType);
    void addExportEntry(const ExportEntry& entry);
    // Adds `name` to `exportedNames`; a name already there is an error.
    void checkDuplicateExportName(GCVector<AtomicString>& exportedNames, AtomicString name);
    // Every name the module exports so far, local or not.
    GCVector<AtomicString> exportedNames;
    // The local bindings `export { ... }` names, which the module must declare.
    struct ExportedBinding {
        AtomicString name;
        size_t index;
        size_t lineNumber;
        size_t lineStart;
    };
    std::vector<ExportedBinding> exportedBindings;
    void checkExportedBindings();
    template<typename Builder> typename Builder::ASTNode parseModuleSpecifier(Builder& builder, String*& specifier);
    ImportAssertionType parseImportAssertion();
    // An import or export name: an identifier name or a string.
    template<typename Builder> typename Builder::ASTNode parseModuleExportName(Builder& builder, AtomicString& name);

    // The BigInt of a BigInt literal token (the collector is paused while
    // parsing; the code generator retains it).
    Value bigIntLiteralValue(const KestroneLexer::Token& token);

    // An atomic string of a name token's text. A plain name of 8-bit source
    // text (most names) goes straight to the cache of recent names.
    AtomicString nameOf(const KestroneLexer::Token& token)
    {
        if (token.type != KestroneLexer::Keyword && token.secondaryKeywordKind == KestroneLexer::NotKeyword
            && !token.hasFlag(KestroneLexer::HasAllocatedValue) && scanner.is8Bit())
            return cachedNameOf(static_cast<const LChar*>(scanner.sourceView().units()) + token.valueStart,
                token.valueEnd - token.valueStart);
        return nameOfOtherToken(token);
    }
    // The token's text, "ILLEGAL" for an invalid token.
    String* tokenText(const KestroneLexer::Token& token);

    Context* context;
    KestroneLexer scanner;
    ASTAllocator& allocator;
    bool isModule;
    KestroneLexer::Token lookahead;
    ParserContext* parserContext;
    Marker startMarker;
    Marker lastMarker;
    bool hasLineTerminator = false;
    bool isReparsing = false;
    size_t baseOffset;
    size_t stackLimit;
    AtomicString stringArguments;
    DeclaredNameCallback declaredNameCallback;

    ScopeRecord* currentScope = nullptr;
    PrivateNameContext* currentPrivateNameContext = nullptr;
    uint16_t currentBlockIndex = noLexicalBlockIndex;
    LexicalBlockRecord* currentBlock = nullptr;
    uint16_t lexicalBlockCount = noLexicalBlockIndex;
    ModuleData* moduleData = nullptr;

    // Whether identifier references are recorded as used names.
    bool trackUsedNames = true;
    // Whether the top-level code may name `arguments` (not eval code of a
    // class field initializer).
    bool allowArgumentsAtTop = true;
    // The source is exactly one function expression (a function made from
    // strings at run time), whose name is its "name" only, not a binding in
    // it; the program's one statement answers the function.
    bool isDynamicFunction = false;
    // Set while the head of that one function is read.
    bool readingDynamicFunctionHead = false;
    // The function scope closed last, to which name inference applies.
    ScopeRecord* lastClosedScope = nullptr;
    // The child functions of the current function scope counted so far.
    size_t childFunctionCount = 0;
    size_t templateSiteCount = 0;
    // Set for the directive prologue of a body read in full: its
    // "use strict" directives stay out of the tree, as when the function is
    // parsed again on its own.
    bool omitsUseStrictDirectives = false;
    // Where the latest item after a comma of a comma expression starts (see
    // functionReading).
    size_t sequenceItemStart = SIZE_MAX;
    // Which of ?? and &&/|| the binary operator chain being read has met.
    uint8_t binaryChainMix = 0;

private:
    template<typename T, typename... Arguments>
    T* allocate(Arguments&&... arguments);
    TemplateElement* makeTemplateElement(const KestroneLexer::Token& token, bool isTagged);
    void tokenStart(const KestroneLexer::Token& token, size_t& lineNumber, size_t& lineStart) const;
    void markPrivateNameScopes(PrivateNameContext* privateNames, GCVector<AtomicString>* names);

    ParserContext m_rootContext;
    ScopeRecord* m_reparseScope = nullptr;

public:
    // Parsing one function again: the ranges of its direct child functions.
    std::vector<FunctionRange> reparseChildren;

private:
    // The atom of an 8-bit name read from the source, through m_nameCache.
    // The text key: a name of up to three units with its length (see
    // shortNameKey), else the first and the last four units. With the atom's
    // length it is the whole text of a name of up to eight units, so a hit
    // on one is told here, inline where names are read; a longer name also
    // compares its middle. The slot comes from the key and the length: a
    // collision only costs a miss.
    AtomicString cachedNameOf(const LChar* units, size_t length)
    {
        uint64_t key;
        uint32_t hash;
        if (length >= 4) {
            uint32_t head;
            uint32_t tail;
            memcpy(&head, units, 4);
            memcpy(&tail, units + length - 4, 4);
            key = head | (uint64_t(tail) << 32);
            hash = (head * 0x85EBCA77u) ^ (tail + static_cast<uint32_t>(length));
        } else {
            hash = shortNameKey(units, length);
            key = hash;
        }
        size_t slot = (hash * 0x9E3779B1u) >> (32 - ParserNameCacheEntry::slotBits);
        ParserNameCacheEntry& entry = m_nameCache[slot];
        if (length <= 8 && entry.textKey == key && entry.atom.string()->length() == length)
            return entry.atom;
        return cachedLongNameOf(entry, units, length, key);
    }
    // All of a name of up to three units and its length, in one word (the
    // empty name is 0).
    static uint32_t shortNameKey(const LChar* units, size_t length)
    {
        if (!length)
            return 0;
        return units[0] | (uint32_t(units[length / 2]) << 8) | (uint32_t(units[length - 1]) << 16)
            | (uint32_t(length) << 24);
    }
    // The rest of cachedNameOf, out of line: a name of more than eight
    // units, whose middle is compared, and a miss.
    __attribute__((noinline)) AtomicString cachedLongNameOf(ParserNameCacheEntry& entry, const LChar* units,
        size_t length, uint64_t textKey);
    // A miss of the cache: the atom of the text, kept in `entry`.
    AtomicString internName(ParserNameCacheEntry& entry, const LChar* units, size_t length, uint64_t textKey);
    // nameOf for keywords, escaped names and 16-bit source text.
    AtomicString nameOfOtherToken(const KestroneLexer::Token& token);

    // The VM's cache of the atoms of names read lately (see
    // VMInstance::parserNameCache), taken when the parser is made. Most names recur,
    // and a hit skips the atom set's keyed hash and probe.
    ParserNameCacheEntry* m_nameCache = nullptr;

    // The names recorded as used lately, each with the block whose list
    // holds it and that block's function, in a slot picked by the atom's
    // address. A name needs no record in a block when that block or an open
    // block around it in the same function holds it already: a use is
    // resolved from its block outward, so the outer block's record finds
    // whatever the inner one would (`arguments` aside, whose use marks the
    // blocks from its own on). Block and scope records live in the arena
    // until the parse ends, so a slot never names a record that another one
    // took the place of.
    struct UsedNameCacheEntry {
        String* name;
        LexicalBlockRecord* block;
        ScopeRecord* scope;
    };
    static constexpr size_t usedNameCacheSize = 128;
    UsedNameCacheEntry m_usedNameCache[usedNameCacheSize] = {};
};

inline void Parser::addUsedNameTo(LexicalBlockRecord* block, AtomicString name)
{
    uintptr_t key = reinterpret_cast<uintptr_t>(name.string());
    UsedNameCacheEntry& entry = m_usedNameCache[((key >> 4) ^ (key >> 11)) & (usedNameCacheSize - 1)];
    if (entry.name == name.string()
        && (entry.block == block || (entry.scope == currentScope && entry.block->isOpen && name != stringArguments)))
        return;
    block->addUsedName(name);
    entry.name = name.string();
    entry.block = block;
    entry.scope = currentScope;
}

inline void Parser::nextTokenInline(KestroneLexer::Token* consumed)
{
    if (consumed)
        *consumed = lookahead;
    lastMarker = Marker { scanner.index, scanner.lineNumber, scanner.lineStart };
    scanner.skipSpaceAndComments();
    startMarker = Marker { scanner.index, scanner.lineNumber, scanner.lineStart };
    // Before the token is read: the markers are still at hand, where after
    // the call they would be loaded again.
    hasLineTerminator = startMarker.lineNumber != lastMarker.lineNumber;
    scanner.readToken(lookahead);
    convertStrictReservedWord(lookahead);
}

inline void Parser::convertStrictReservedWord(KestroneLexer::Token& token)
{
    // A word written with escapes stays an identifier token, so that the
    // grammar can still refuse it as an escaped reserved word.
    if (parserContext->strict && token.type == KestroneLexer::Identifier
        && !token.hasFlag(KestroneLexer::HasAllocatedValue)
        && token.secondaryKeywordKind > KestroneLexer::StrictModeReservedWordsStart
        && token.secondaryKeywordKind < KestroneLexer::StrictModeReservedWordsEnd) {
        uint8_t kind = token.secondaryKeywordKind;
        token.type = KestroneLexer::Keyword;
        token.valueStart = 0;
        token.kind = kind;
    }
}

// The grammar saves and restores the cover flags around most
// sub-expressions, so these stay inline.
inline void Parser::beginCoverGrammar(CoverGrammarSave& save)
{
    save.isBindingElement = parserContext->isBindingElement;
    save.isAssignmentTarget = parserContext->isAssignmentTarget;
    if (parserContext->firstCoverInitializedNameError.type != KestroneLexer::InvalidToken) {
        save.firstCoverInitializedNameError = parserContext->firstCoverInitializedNameError;
        parserContext->firstCoverInitializedNameError.type = KestroneLexer::InvalidToken;
    }
    parserContext->isBindingElement = true;
    parserContext->isAssignmentTarget = true;
    checkStackLimit();
}

inline void Parser::endIsolateCoverGrammar(CoverGrammarSave& save)
{
    if (parserContext->firstCoverInitializedNameError.type != KestroneLexer::InvalidToken)
        throwUnexpectedToken(parserContext->firstCoverInitializedNameError);
    parserContext->isBindingElement = save.isBindingElement;
    parserContext->isAssignmentTarget = save.isAssignmentTarget;
    save.restoreError(parserContext->firstCoverInitializedNameError);
}

inline void Parser::endInheritCoverGrammar(CoverGrammarSave& save)
{
    parserContext->isBindingElement = parserContext->isBindingElement && save.isBindingElement;
    parserContext->isAssignmentTarget = parserContext->isAssignmentTarget && save.isAssignmentTarget;
    if (save.firstCoverInitializedNameError)
        parserContext->firstCoverInitializedNameError = *save.firstCoverInitializedNameError;
}

} // namespace esprima
} // namespace Kestrone
