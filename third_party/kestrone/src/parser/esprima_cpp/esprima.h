// esprima::Parser: the recursive-descent JavaScript parser. This file holds
// the part every grammar routine shares: the parser state, token handling
// over the lexer, the cover-grammar operations with the recursion limit,
// error reporting, parameter validation, and the scope, block and declared-
// name bookkeeping. The grammar routines build on it.
#pragma once

#include "parser/esprima_cpp/EsprimaError.h"
#include "parser/esprima_cpp/Lexer.h"
#include "parser/esprima_cpp/ModuleData.h"
#include "parser/esprima_cpp/ParserContext.h"
#include "parser/esprima_cpp/ScopeRecord.h"
#include "runtime/AtomicString.h"

#include <cstdint>
#include <functional>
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
    std::vector<AtomicString> parameterNames;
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

struct CoverGrammarSave {
    bool isBindingElement;
    bool isAssignmentTarget;
    KestroneLexer::Token firstCoverInitializedNameError;
};

struct BlockSave {
    uint16_t previousBlockIndex;
    LexicalBlockRecord* previousBlock;
};

typedef std::function<void(AtomicString name, uint16_t blockIndex, KestroneLexer::KeywordKind kind, bool isExplicitVar)>
    DeclaredNameCallback;

class Parser {
public:
    static constexpr size_t stackHeadroom = 131072;
    static constexpr size_t literalValueLimit = 16;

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
    void checkStackLimit();

    // Errors.
    [[noreturn]] void throwError(const char* messageTemplate, String* firstArgument = nullptr,
        String* secondArgument = nullptr, ErrorCode code = ErrorCode::SyntaxError);
    [[noreturn]] void throwUnexpectedToken(const KestroneLexer::Token& token, const char* message = nullptr);

    // Where an identifier reference or binding is read: a reserved word
    // written with escapes (\u0069f; in strict code also l\u0065t, st\u0061tic) is an IdentifierName only.
    void checkNotEscapedReservedWord(const KestroneLexer::Token& token);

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
    void addUsedName(AtomicString name);
    void validatePrivateNames(PrivateNameContext* privateNames);

    // Module entries (module sources only).
    void addModuleRequest(String* specifier, ImportAssertionType assertionType);
    void addExportEntry(const ExportEntry& entry);
    // Adds `name` to `exportedNames`; a name already there is an error.
    void checkDuplicateExportName(GCVector<AtomicString>& exportedNames, AtomicString name);

    // The distinct boolean, null and numeric literal values of the function
    // being parsed, at most literalValueLimit.
    void addLiteralValue(Value value);
    const std::vector<uint64_t>& literalValues() const { return m_literalValues; }

    // An atomic string of a name token's text.
    AtomicString nameOf(const KestroneLexer::Token& token);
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

private:
    template<typename T, typename... Arguments>
    T* allocate(Arguments&&... arguments);
    TemplateElement* makeTemplateElement(const KestroneLexer::Token& token, bool isTagged);
    void tokenStart(const KestroneLexer::Token& token, size_t& lineNumber, size_t& lineStart) const;
    void markPrivateNameScopes(PrivateNameContext* privateNames, GCVector<AtomicString>* names);

    ParserContext m_rootContext;
    ScopeRecord* m_reparseScope = nullptr;
    std::vector<uint64_t> m_literalValues;
};

} // namespace esprima
} // namespace Kestrone
