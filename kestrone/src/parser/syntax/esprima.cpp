/*
 * Carries out the parts of parsing that do not depend on which tree is built. It keeps one token
 * of look-ahead over the scanner, reports errors with a position, turns name tokens into atoms,
 * and records parameters, scopes, blocks, declarations and module entries. After construction
 * readFirstToken must run before anything looks at the look-ahead. From then on each step moves
 * the scanner, the look-ahead and the two markers together, and error positions come from those
 * markers. Scopes and blocks nest: whatever is opened last is closed first, and the current scope
 * and block pointers decide where a name is recorded. While one function is parsed again, most of
 * this recording is switched off and the records of the first parse stay as they are.
 */
#include "parser/syntax/esprima.h"

#include "parser/ASTAllocator.h"
#include "runtime/BigInt.h"
#include "runtime/Context.h"
#include "runtime/KestroneAssert.h"
#include "runtime/StaticStrings.h"
#include "runtime/StringKinds.h"
#include "runtime/StringView.h"
#include "runtime/VMInstance.h"
#include "kestrone/ThreadLocal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace Kestrone {
namespace esprima {

namespace {

const char* const unexpectedTokenMessage = "Unexpected token %s";
const char* const unexpectedEndOfInputMessage = "Unexpected end of input";
const char* const recursionLimitMessage = "too many recursion in script";
const char* const lexicalBlockLimitMessage = "too many lexical blocks in script";
// The first placeholder takes the word "Identifier", the second the name: "Identifier 'x' has
// already been declared".
const char* const alreadyDeclaredMessage = "%s '%s' has already been declared";
const char* const strictParameterNameMessage = "Parameter name eval or arguments is not allowed in strict mode";
const char* const strictDuplicateParameterMessage = "Strict mode function may not have duplicate parameter names";
const char* const strictReservedWordMessage = "Use of future reserved word in strict mode";
const char* const duplicateArgumentMessage = "duplicate argument names are not allowed in this context";
const char* const undeclaredPrivateNameMessage = "Private field '%s' must be declared in an enclosing class";

void appendUnits(std::u16string& text, String* string)
{
    // The buffer access is held only for the copy and must be released before the string is used
    // further.
    StringBufferAccess access = string->bufferAccess();
    for (size_t i = 0; i < access.length; i++)
        text.push_back(access.charAt(i));
    access.release();
}

void appendASCII(std::u16string& text, const char* characters, size_t length)
{
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a unit
    // such as 0xFFE9 where char is signed.
    for (size_t i = 0; i < length; i++)
        text.push_back(static_cast<unsigned char>(characters[i]));
}

// A linear search, meant for short lists. Atoms are compared as they are, without looking at their
// text here.
template<typename Names>
bool contains(const Names& names, AtomicString name)
{
    for (AtomicString entry : names) {
        if (entry == name)
            return true;
    }
    return false;
}

} // namespace

// Reads no token yet. The stack limit is raised by stackHeadroom (131072 bytes), so
// checkStackLimit gives up while that much native stack is still left for the work done between
// two checks and for building the error.
Parser::Parser(Context* context, String* source, bool isModule, bool strict, size_t startLine, size_t startLineStart,
    size_t baseOffset)
    : context(context)
    , scanner(context, nullptr, source, isModule, startLine, startLineStart)
    , allocator(ThreadLocal::astAllocator())
    , isModule(isModule)
    , parserContext(&m_rootContext)
    , baseOffset(baseOffset)
    , stackLimit(ThreadLocal::stackLimit() + stackHeadroom)
    , stringArguments(context->staticStrings().arguments)
{
    if (isModule)
        moduleData = ModuleData::create();
    // A module is strict whatever the caller passed. The flag must be set before the first token
    // is read, because convertStrictReservedWord consults it.
    m_rootContext.strict = strict || isModule;
    m_rootContext.await = isModule;
    // m_rootContext is declared after scanner, so it was not constructed yet when the scanner was;
    // the scanner therefore starts with null and gets the pointer here.
    scanner.setParserContext(parserContext);
    lastMarker = startMarker = Marker { 0, startLine, startLineStart };
    m_nameCache = context->vmInstance()->parserNameCache();
}

Parser::~Parser() = default;

// Constructs a T in the memory of the AST allocator. Nothing here calls its destructor, so a T
// must not rely on one being run.
template<typename T, typename... Arguments>
T* Parser::allocate(Arguments&&... arguments)
{
    return new (allocator.allocate(sizeof(T))) T(std::forward<Arguments>(arguments)...);
}

// Tokens -----------------------------------------------------------------------------

void Parser::readFirstToken()
{
    // Does for the first token what nextTokenInline does for the others, except that lastMarker
    // keeps the start position set by the constructor, as there is no previous token.
    scanner.skipSpaceAndComments();
    startMarker = Marker { scanner.index, scanner.lineNumber, scanner.lineStart };
    scanner.readToken(lookahead);
    if (lookahead.isPunctuator(KestroneLexer::HashBang)) {
        // The rest of a hashbang line is a comment.
        scanner.skipLineComment();
        // The look-ahead is read a second time, so the hashbang token itself never reaches the
        // grammar.
        scanner.skipSpaceAndComments();
        startMarker = Marker { scanner.index, scanner.lineNumber, scanner.lineStart };
        scanner.readToken(lookahead);
    }
    // Line breaks before the first token do not count: for a source of two empty lines followed by
    // `x` this is still false.
    hasLineTerminator = false;
    // The first token of strict code (a module) is a keyword as much as any later one.
    convertStrictReservedWord(lookahead);
}

void Parser::nextToken(KestroneLexer::Token* consumed)
{
    nextTokenInline(consumed);
}

// To be called while the look-ahead is the token that begins with a slash. The lexer has read it
// as an operator, so the scanner goes back to where that token began and reads it again as a
// regular expression. For `/=a/g` the look-ahead was `/=`; after the rewind the whole literal is
// read, and nextToken then hands it over and moves on.
void Parser::nextRegexToken(KestroneLexer::Token& literal)
{
    scanner.index = startMarker.index;
    scanner.lineNumber = startMarker.lineNumber;
    scanner.lineStart = startMarker.lineStart;
    scanner.readRegularExpression(lookahead);
    nextToken(&literal);
}

void Parser::expect(KestroneLexer::PunctuatorKind kind)
{
    // The expected token needs no copy; a wrong one is reported after the
    // next token was read, so that an error in that one still comes first.
    if (lookahead.isPunctuator(kind)) {
        nextTokenInline();
        return;
    }
    KestroneLexer::Token token;
    nextToken(&token);
    throwUnexpectedToken(token);
}

// Keeps the same order as expect: on a mismatch the next token is read first, which also moves
// lastMarker to the end of the wrong token.
void Parser::expectKeyword(KestroneLexer::KeywordKind kind)
{
    if (lookahead.isKeyword(kind)) {
        nextTokenInline();
        return;
    }
    KestroneLexer::Token token;
    nextToken(&token);
    throwUnexpectedToken(token);
}

// Automatic semicolon insertion. A real `;` is consumed; otherwise a line break before the
// look-ahead, a `}` or the end of the source stands for one and nothing is consumed. `a b` on one
// line throws at `b`, while `{ a }` passes.
void Parser::consumeSemicolon()
{
    if (match(KestroneLexer::Semicolon)) {
        nextTokenInline();
        return;
    }
    if (!hasLineTerminator) {
        if (!match(KestroneLexer::RightBrace) && lookahead.type != KestroneLexer::EndOfSource)
            throwUnexpectedToken(lookahead);
        // For a semicolon implied on the same line the previous end moves up to the look-ahead: in
        // `{ a }` lastMarker goes from 3 to 4. After a line break it stays at the end of the last
        // token.
        lastMarker = startMarker;
    }
}

// The look-ahead must be `super` itself, which is consumed. The token after it is only checked, so
// the caller still finds `(`, `.` or `[` as the look-ahead. A lone `super` throws, as does a form
// the current context does not allow.
void Parser::checkSuperFollower()
{
    nextToken();
    if (parserContext->allowSuperCall && match(KestroneLexer::LeftParenthesis))
        return;
    if (parserContext->allowSuperProperty
        && (match(KestroneLexer::Period) || match(KestroneLexer::LeftSquareBracket)))
        return;
    throwUnexpectedToken(lookahead);
}

// The token is returned as the lexer reads it, without passing through convertStrictReservedWord,
// so callers must not expect a strict reserved word to have become a keyword here. The look-ahead
// and both markers stay untouched.
KestroneLexer::Token Parser::peekToken(bool* onSameLine)
{
    // The line fields are saved along with the index, because skipping comments and spaces may
    // cross lines.
    size_t index = scanner.index;
    size_t lineNumber = scanner.lineNumber;
    size_t lineStart = scanner.lineStart;
    scanner.skipSpaceAndComments();
    // Compared before the token is read, so a token that itself spans lines is judged by where it
    // begins.
    if (onSameLine)
        *onSameLine = scanner.lineNumber == lineNumber;
    KestroneLexer::Token next;
    scanner.readToken(next);
    scanner.index = index;
    scanner.lineNumber = lineNumber;
    scanner.lineStart = lineStart;
    return next;
}

// True for `async function` only when both words stand on one line and `async` is written without
// escapes. With a line break in between, `async` is an ordinary name and the function a statement
// of its own. The look-ahead is tested first, so the extra token read happens only after `async`.
bool Parser::isAsyncFunctionAhead()
{
    if (lookahead.type != KestroneLexer::Identifier || lookahead.secondaryKeywordKind != KestroneLexer::AsyncKeyword
        || lookahead.hasFlag(KestroneLexer::HasAllocatedValue))
        return false;
    bool sameLine;
    KestroneLexer::Token next = peekToken(&sameLine);
    return sameLine && next.isKeyword(KestroneLexer::FunctionKeyword);
}

// A line break between `let` and `[` makes no difference here, since peekToken is not asked about
// lines.
bool Parser::isLetBracketAhead()
{
    return lookahead.isKeyword(KestroneLexer::LetKeyword) && peekToken().isPunctuator(KestroneLexer::LeftSquareBracket);
}

// Looks only at the token after the look-ahead; the caller must already know that the look-ahead
// is the declaring word. `let x`, `let {` and `let [` answer true, `let = 1` and `let(x)` false.
// `yield` and `let` count as names here and are left for the binding rules to refuse.
bool Parser::isLexicalDeclarationAhead()
{
    KestroneLexer::Token next = peekToken();
    return next.type == KestroneLexer::Identifier || next.isKeyword(KestroneLexer::YieldKeyword)
        || next.isKeyword(KestroneLexer::LetKeyword) || next.isPunctuator(KestroneLexer::LeftBrace)
        || next.isPunctuator(KestroneLexer::LeftSquareBracket);
}

// Template chunks ---------------------------------------------------------------------

TemplateElement* Parser::makeTemplateElement(const KestroneLexer::Token& token, bool isTagged)
{
    // For a tagged template a chunk with an invalid escape is kept with cookedValid false, so that
    // the tag can still be given the raw text; for an untagged one the error the lexer stored is
    // thrown now.
    KestroneLexer::TemplatePart* part = token.templatePart;
    // An untagged template has no use for a chunk with an invalid escape.
    if (!part->cookedValid && !isTagged)
        throw part->error->throwableCopy();
    // Only pointers to the cooked and raw text are copied, so that text must live as long as the
    // element does.
    return allocate<TemplateElement>(
        TemplateElement { part->cookedValid, part->cooked, part->cookedLength, part->raw, part->rawLength, part->tail });
}

TemplateElement* Parser::parseTemplateHead(bool isTagged)
{
    KestroneLexer::Token token;
    nextToken(&token);
    if (token.type != KestroneLexer::Template)
        throwUnexpectedToken(token);
    return makeTemplateElement(token, isTagged);
}

// Called after the expression inside `${ }`. In `a${b}c` the look-ahead is then the `}`, which the
// lexer read as a punctuator; the text from there on is read again as the next chunk and replaces
// it as the look-ahead.
TemplateElement* Parser::parseTemplateContinuation(bool isTagged)
{
    if (!match(KestroneLexer::RightBrace))
        throwUnexpectedToken(lookahead);
    // The scanner stands right after the brace: read on as template text.
    scanner.index = lookahead.end;
    scanner.readTemplatePart(lookahead, false);
    KestroneLexer::Token token;
    nextToken(&token);
    return makeTemplateElement(token, isTagged);
}

// Cover grammar -----------------------------------------------------------------------

void Parser::throwRecursionLimit()
{
    // A RangeError rather than a SyntaxError, since the source may be valid and merely nested too
    // deeply for the stack that is left.
    throwError(recursionLimitMessage, nullptr, nullptr, ErrorCode::RangeError);
}

// Errors ------------------------------------------------------------------------------

void Parser::throwError(const char* messageTemplate, String* firstArgument, String* secondArgument, ErrorCode code)
{
    // The error is placed at lastMarker, so a caller that wants another position sets lastMarker
    // first, as validatePrivateNames does. With a null or empty first argument the template is
    // used as it stands and the second argument is not looked at.
    std::u16string message;
    size_t templateLength = strlen(messageTemplate);
    if (firstArgument && !firstArgument->isEmpty()) {
        const char* first = strstr(messageTemplate, "%s");
        // An argument must have a placeholder to go into; a template without one is a mistake in
        // the calling code, not in the script.
        KESTRONE_RELEASE_ASSERT(first);
        appendASCII(message, messageTemplate, first - messageTemplate);
        appendUnits(message, firstArgument);
        // The second placeholder is searched for in the rest of the template, not in the message
        // built so far, so a `%s` inside the first argument is not filled.
        const char* rest = first + 2;
        if (secondArgument && !secondArgument->isEmpty()) {
            const char* second = strstr(rest, "%s");
            KESTRONE_RELEASE_ASSERT(second);
            appendASCII(message, rest, second - rest);
            appendUnits(message, secondArgument);
            rest = second + 2;
        }
        appendASCII(message, rest, strlen(rest));
    } else {
        appendASCII(message, messageTemplate, templateLength);
    }
    String* text = UTF16String::create(message.data(), message.size());
    // The column counts from one: index 14 on a line that starts at 10 gives column 5. The index
    // is relative to this parser's source and does not include baseOffset.
    throw Error::create(text, static_cast<int64_t>(lastMarker.index), static_cast<int64_t>(lastMarker.lineNumber),
        static_cast<int64_t>(lastMarker.index - lastMarker.lineStart + 1), String::emptyString(), code);
}

String* Parser::tokenText(const KestroneLexer::Token& token)
{
    if (token.type == KestroneLexer::InvalidToken)
        return String::fromASCII("ILLEGAL", 7);
    return scanner.makeSourceView(token.start, token.end);
}

// Finds the line on which a token begins. A token carries the line on which it ends, so the two
// differ when its start lies before its own lineStart.
void Parser::tokenStart(const KestroneLexer::Token& token, size_t& lineNumber, size_t& lineStart) const
{
    lineNumber = token.lineNumber;
    lineStart = token.lineStart;
    if (token.start >= token.lineStart)
        return;
    // The look-ahead needs no search, because startMarker was taken right where it begins.
    if (token.start == startMarker.index) {
        lineNumber = startMarker.lineNumber;
        lineStart = startMarker.lineStart;
        return;
    }
    // A token that spans lines (a string with line continuations, a
    // template chunk) records where it ends and how many lines it spans.
    lineNumber -= token.lineSpan;
    lineStart = token.start;
    while (lineStart > 0 && !KestroneLexer::isLineTerminator(scanner.unitAt(lineStart - 1)))
        lineStart--;
}

void Parser::throwUnexpectedToken(const KestroneLexer::Token& token, const char* message)
{
    // A copy, because the template may be replaced or extended below.
    std::string messageTemplate = message ? message : unexpectedTokenMessage;
    // At the end of the source this message wins over the one the caller passed.
    if (token.type == KestroneLexer::EndOfSource)
        messageTemplate = unexpectedEndOfInputMessage;
    // A fixed message gets the token's text added at its end, so that the user still sees which
    // token was refused.
    if (messageTemplate.find("%s") == std::string::npos)
        messageTemplate += " %s";

    // The text is taken from the source as written, so an escaped word is shown with its escapes.
    std::u16string text;
    if (token.type == KestroneLexer::InvalidToken) {
        appendASCII(text, "ILLEGAL", 7);
    } else {
        for (size_t i = token.start; i < token.end; i++)
            text.push_back(scanner.unitAt(i));
    }
    // Every placeholder receives the same token text. The loop runs over the template alone, so a
    // percent sign in the source text is never taken for a placeholder.
    std::u16string filled;
    for (size_t i = 0; i < messageTemplate.size(); i++) {
        if (messageTemplate[i] == '%' && i + 1 < messageTemplate.size() && messageTemplate[i + 1] == 's') {
            filled += text;
            i++;
        } else {
            filled.push_back(static_cast<unsigned char>(messageTemplate[i]));
        }
    }

    size_t index;
    size_t lineNumber;
    size_t lineStart;
    // An invalid token is reported where the previous token ended instead of at its own start.
    if (token.type == KestroneLexer::InvalidToken) {
        index = lastMarker.index;
        lineNumber = lastMarker.lineNumber;
        lineStart = lastMarker.lineStart;
    } else {
        // The token's own line, even when it stands on a later line than the
        // previous token.
        index = token.start;
        tokenStart(token, lineNumber, lineStart);
    }
    String* messageString = UTF16String::create(filled.data(), filled.size());
    throw Error::create(messageString, static_cast<int64_t>(index), static_cast<int64_t>(lineNumber),
        static_cast<int64_t>(index - lineStart + 1), String::emptyString(), ErrorCode::SyntaxError);
}

// Refuses three kinds of escaped names: words reserved everywhere, words reserved in strict code
// while the context is strict, and `yield` or `await` where they act as keywords. `await` is
// refused throughout a module, even inside a function that is not async. The strict words arrive
// as identifier tokens because convertStrictReservedWord leaves escaped ones alone.
void Parser::checkEscapedName(const KestroneLexer::Token& token)
{
    bool isEscapedStrictWord = parserContext->strict && token.type == KestroneLexer::Identifier
        && token.hasFlag(KestroneLexer::HasAllocatedValue)
        && token.secondaryKeywordKind > KestroneLexer::StrictModeReservedWordsStart
        && token.secondaryKeywordKind < KestroneLexer::StrictModeReservedWordsEnd;
    // yield and await written with escapes are no names where they are keywords.
    bool isEscapedContextualKeyword = token.type == KestroneLexer::Identifier
        && token.hasFlag(KestroneLexer::HasAllocatedValue)
        && ((token.secondaryKeywordKind == KestroneLexer::YieldKeyword && parserContext->allowYield)
            || (token.secondaryKeywordKind == KestroneLexer::AwaitKeyword && (parserContext->await || isModule)));
    if (token.isEscapedReservedWord() || isEscapedStrictWord || isEscapedContextualKeyword)
        throwUnexpectedToken(token, "Keyword must not contain escaped characters");
}

// Strictness is that of the context at the time of the call, not at the time the token was read.
void Parser::checkStrictLiteral(const KestroneLexer::Token& token)
{
    if (!parserContext->strict)
        return;
    if ((token.type == KestroneLexer::NumericLiteral || token.type == KestroneLexer::StringLiteral)
        && token.hasFlag(KestroneLexer::LegacyOctal))
        throwUnexpectedToken(token, "Octal literals are not allowed in strict mode.");
    if (token.type == KestroneLexer::NumericLiteral && token.hasFlag(KestroneLexer::LeadingZeroDecimal))
        throwUnexpectedToken(token, "Decimals with leading zeros are not allowed in strict mode.");
}

// Names -------------------------------------------------------------------------------


AtomicString Parser::nameOfOtherToken(const KestroneLexer::Token& token)
{
    // A keyword can still serve as a name, as in `a.if`; its kind leads to the atom and the source
    // text need not be read.
    if (token.type == KestroneLexer::Keyword)
        return keywordToAtomicString(context, static_cast<KestroneLexer::KeywordKind>(token.kind));
    // Words that are keywords only in some places take the same short way. Written with escapes
    // they go on to the general case below.
    if (token.secondaryKeywordKind != KestroneLexer::NotKeyword && !token.hasFlag(KestroneLexer::HasAllocatedValue))
        return keywordToAtomicString(context, token.keywordKind());
    if (!token.hasFlag(KestroneLexer::HasAllocatedValue) && scanner.sourceView().has8BitContent())
        return cachedNameOf(static_cast<const LChar*>(scanner.sourceView().units()) + token.valueStart, token.valueEnd - token.valueStart);
    // Escaped names and 16-bit source text bypass the name cache, whose keys are built from 8-bit
    // units of the source.
    SourceStringView view = token.nameView(scanner);
    return AtomicString(*context->staticStrings().atomicStringSet, &view);
}

// Names of up to eight units come here only on a miss, since the inline test has already compared
// all of their text, and go straight on to interning.
AtomicString Parser::cachedLongNameOf(ParserNameCacheEntry& entry, const LChar* units, size_t length, uint64_t textKey)
{
    String* atom = entry.atom.string();
    if (length > 8 && entry.textKey == textKey && atom->length() == length) {
        StringBufferAccess access = atom->bufferAccess();
        // The key already covers the first four and last four units, so only the middle is
        // compared: of `parameterNames`, with 14 units, the key holds `para` and `ames` and the 6
        // units `meterN` are checked. The 8-bit test must come first, as latin1() is meaningful
        // only then.
        bool equal = access.has8BitContent && !memcmp(access.latin1() + 4, units + 4, length - 8);
        access.release();
        if (equal)
            return entry.atom;
    }
    return internName(entry, units, length, textKey);
}

AtomicString Parser::internName(ParserNameCacheEntry& entry, const LChar* units, size_t length, uint64_t textKey)
{
    SourceStringView view(true, units, length);
    // Overwrites whatever name held the slot. Atom and key must change together: a new key beside
    // an old atom could make a later hit return the wrong name.
    entry.atom = AtomicString(*context->staticStrings().atomicStringSet, &view);
    entry.textKey = textKey;
    return entry.atom;
}

// Parameters --------------------------------------------------------------------------

void Parser::validateParameter(ParameterOptions& options, const KestroneLexer::Token& token, AtomicString name)
{
    // Called once for each bound name, in source order. In strict code an offending name goes into
    // `stricted`; in sloppy code it goes into `firstRestricted`, because a "use strict" directive
    // in the body can still make the function strict after its parameters were read.
    StaticStrings& strings = context->staticStrings();
    if ((parserContext->allowYield && name == strings.yield) || (parserContext->await && name == strings.await))
        throwUnexpectedToken(token);
    bool isDuplicate;
    constexpr size_t linearSearchLimit = 16;
    // The first 16 names are searched linearly. The 17th finds the set empty, fills it with the 16
    // before it and then adds itself; later names only add themselves. A failed insert means the
    // name was there already.
    if (options.parameterNames.size() < linearSearchLimit) {
        isDuplicate = contains(options.parameterNames, name);
    } else {
        if (options.nameSet.empty()) {
            for (AtomicString previous : options.parameterNames)
                options.nameSet.insert(previous.string());
        }
        isDuplicate = !options.nameSet.insert(name.string()).second;
    }
    options.hasDuplicateName |= isDuplicate;
    if (parserContext->strict) {
        // InvalidToken marks the slot as empty, so only the first offence is kept and reported.
        // For one name, eval or arguments takes precedence over a duplicate.
        if (options.stricted.type == KestroneLexer::InvalidToken) {
            if (isEvalOrArguments(context, name)) {
                options.stricted = token;
                options.strictedMessage = strictParameterNameMessage;
            } else if (isDuplicate) {
                options.stricted = token;
                options.strictedMessage = strictDuplicateParameterMessage;
            }
        }
    } else if (options.firstRestricted.type == KestroneLexer::InvalidToken) {
        if (isEvalOrArguments(context, name)) {
            options.firstRestricted = token;
            options.firstRestrictedMessage = strictParameterNameMessage;
        } else if (isStrictModeReservedWord(context, name)) {
            options.firstRestricted = token;
            options.firstRestrictedMessage = strictReservedWordMessage;
        } else if (isDuplicate) {
            options.firstRestricted = token;
            options.firstRestrictedMessage = strictDuplicateParameterMessage;
        }
    }
    // Duplicates are added as well, so the list has one entry for each bound name.
    options.parameterNames.push_back(name);
}

void Parser::recordParameters(const ParameterShape* shapes, size_t count, const ParameterOptions& options,
    bool isArrowFunction)
{
    ScopeRecord* scope = currentScope;
    // The function's length counts parameters up to the first default value or rest parameter. For
    // `(a, {b}, c = 1, d)` the length is 2 and the parameter count 4, and the list is not simple.
    bool counting = true;
    bool isSimple = true;
    uint16_t length = 0;
    for (size_t i = 0; i < count; i++) {
        switch (shapes[i]) {
        case ParameterShape::Identifier:
            if (counting)
                length++;
            break;
        case ParameterShape::Pattern:
            if (counting)
                length++;
            isSimple = false;
            break;
        case ParameterShape::DefaultValue:
        case ParameterShape::Rest:
            counting = false;
            isSimple = false;
            break;
        }
    }
    scope->functionLength = length;
    scope->parameterCount = static_cast<uint16_t>(count);
    scope->hasNonSimpleParameterList = !isSimple;

    // Repeated names are tolerated only in the simple list of a function that is no arrow. This
    // comes before the reparse exit, so the check holds in both kinds of parse.
    if ((!isSimple || isArrowFunction) && options.hasDuplicateName)
        throwError(duplicateArgumentMessage);
    if (isReparsing)
        return;
    constexpr uint8_t parameterFlags = DeclaredName::IsParameter | DeclaredName::IsExplicitVar | DeclaredName::IsVarDeclaration;
    scope->parameterNames.reserve(scope->parameterNames.size() + options.parameterNames.size());
    for (AtomicString name : options.parameterNames) {
        // parameterNames keeps repeats while the declared names do not: the sloppy `(a, a)` gives
        // two entries here and one declared name, whose flags are simply set again.
        scope->parameterNames.append(name);
        // A name declared before (the function's own name) becomes a
        // parameter as well: later declarations must see it as one.
        size_t existing = scope->findDeclaredName(name);
        if (existing == SIZE_MAX)
            scope->addDeclaredName(name, parameterFlags, scope->parameterBlockIndex);
        else
            scope->declaredName(existing).flags |= parameterFlags;
    }
}

// Scopes and blocks -------------------------------------------------------------------

ScopeRecord* Parser::openScope(AtomicString functionName)
{
    // The previous scope is returned so that the caller can hand it to closeScope.
    ScopeRecord* previous = currentScope;
    if (isReparsing) {
        // Parsing one function again keeps the records of the first parse:
        // one record, reset for each use, carries the flags the grammar consults.
        if (!m_reparseScope)
            m_reparseScope = static_cast<ScopeRecord*>(allocator.allocate(sizeof(ScopeRecord)));
        currentScope = new (m_reparseScope) ScopeRecord(parserContext->strict, parserContext->inWith, functionName);
        return previous;
    }
    ScopeRecord* scope = allocate<ScopeRecord>(parserContext->strict, parserContext->inWith, functionName);
    // Children are appended in source order, and closeBlock relies on that to find the functions
    // inside a block. The outermost scope has no parent to join.
    if (previous)
        previous->appendChild(scope);
    currentScope = scope;
    return previous;
}

uint16_t Parser::openBlock(BlockSave& save)
{
    // Checked before any state changes, and before the 16-bit counter is raised.
    if (lexicalBlockCount == maximumLexicalBlockIndex)
        throwError(lexicalBlockLimitMessage, nullptr, nullptr, ErrorCode::RangeError);
    // A number is not given back when closeBlock drops its block, so the numbering may have gaps,
    // and a block opened inside another always has the higher number.
    lexicalBlockCount = static_cast<uint16_t>(lexicalBlockCount + 1);
    save.previousBlockIndex = currentBlockIndex;
    save.previousBlock = currentBlock;
    save.lastChildBeforeBlock = currentScope->lastChild;
    LexicalBlockRecord* block = nullptr;
    // When a function is parsed again the numbers still count up but no record is made.
    // currentBlock is then null, which is why closeBlock and addUsedName test for it.
    if (!isReparsing) {
        block = allocate<LexicalBlockRecord>(LexicalBlockKind::Block, lexicalBlockCount, currentBlockIndex);
        currentScope->appendBlock(block);
    }
    currentBlockIndex = lexicalBlockCount;
    currentBlock = block;
    return lexicalBlockCount;
}

// Closes whichever block is current, so blocks must be closed in the reverse order of opening,
// each with the save that openBlock filled for it.
void Parser::closeBlock(BlockSave& save)
{
    LexicalBlockRecord* block = currentBlock;
    // No longer open once left: the names it holds move to its parent below.
    if (block)
        block->isOpen = false;
    // A block also stays when it holds names a var may not cross, or when it is the parameter
    // block or one numbered before it; recordParameters and the var checks refer to that block by
    // its index.
    if (!isReparsing && block && block->lexicallyDeclaredNames.empty() && block->namesVarMayNotCross.empty()
        && block->blockIndex > currentScope->parameterBlockIndex) {
        // A block that declares nothing needs no scope of its own: its
        // children and its used names move to its parent.
        uint16_t index = block->blockIndex;
        uint16_t parentIndex = block->parentBlockIndex;
        // Only blocks opened inside it, which come after it, can name it.
        size_t position = currentScope->findBlockPosition(index);
        // With block 3 inside 2 inside 1, dropping 2 makes 1 the parent of 3. Deeper blocks name a
        // parent that still exists and need no change.
        for (size_t i = position + 1; i < currentScope->blockCount(); i++) {
            LexicalBlockRecord* other = currentScope->blockAt(i);
            if (other->parentBlockIndex == index)
                other->parentBlockIndex = parentIndex;
        }
        // Functions that were there before the block opened cannot lie inside it, so the walk
        // starts at the first one after them, or at the first child when there were none.
        ScopeRecord* firstInside = save.lastChildBeforeBlock ? save.lastChildBeforeBlock->nextSibling : currentScope->firstChild;
        for (ScopeRecord* child = firstInside; child; child = child->nextSibling) {
            if (child->parentBlockIndex == index)
                child->parentBlockIndex = parentIndex;
        }
        // The block must already be marked as closed here. Otherwise the used-name cache would
        // take its record as covering these names, skip adding them to the parent, and they would
        // be lost with the block.
        if (LexicalBlockRecord* parent = save.previousBlock) {
            for (AtomicString name : block->usedNames)
                addUsedNameTo(parent, name);
        }
        // Comes last, as the position found above is valid only while the list is unchanged.
        currentScope->removeBlockAt(position);
    }
    currentBlockIndex = save.previousBlockIndex;
    currentBlock = save.previousBlock;
}

void Parser::noteAssignmentTarget(NodeType target, AtomicString name)
{
    if (isReparsing || !currentScope)
        return;
    if (target == NodeType::Identifier)
        currentScope->addAssignedName(name);
    else if (target != NodeType::MemberExpression && target != NodeType::CallExpression)
        currentScope->assignsThroughPattern = true;
}

void Parser::exposeArgumentsReadsFrom(size_t start)
{
    // Comparing the latest read is enough, because reads are met in source order: if that one lies
    // before `start`, so do all earlier ones. For a target starting at 20, a read at 24 exposes
    // the object and one at 12 does not.
    if (!isReparsing && currentScope && currentScope->argumentsPlainReads
        && currentScope->lastArgumentsReadStart >= start)
        currentScope->argumentsReadExposed = true;
}

void Parser::addDeclaredNameIntoContext(AtomicString name, uint16_t blockIndex, KestroneLexer::KeywordKind kind,
    bool isExplicitVar)
{
    // The first parse has already checked and recorded the declarations, so neither the conflict
    // checks nor the callback run again.
    if (isReparsing)
        return;
    ScopeRecord* scope = currentScope;
    const uint8_t varFlags = DeclaredName::IsVarDeclaration | (isExplicitVar ? DeclaredName::IsExplicitVar : 0);

    if (kind == KestroneLexer::VarKeyword) {
        // var may name a simple catch parameter of an enclosing catch clause;
        // a let or const of the name in a block in between still conflicts.
        bool isCatchParameter = isExplicitVar && contains(parserContext->catchClauseSimplyDeclaredVariableNames, name);
        // An explicit var belongs to the whole function and passes through every enclosing block,
        // so each one is checked: `{ let a; { var a; } }` throws once the climb reaches the outer
        // block. A declaration that is not an explicit var is checked against its own block only.
        for (LexicalBlockRecord* block = scope->findBlock(blockIndex); block;
             block = block->parentBlockIndex == noLexicalBlockIndex ? nullptr : scope->findBlock(block->parentBlockIndex)) {
            // `catch (e) { var e; }` passes through this exception, while a `let e` in a block
            // between the two still throws.
            bool isCatchClauseOfName = isCatchParameter && block->kind == LexicalBlockKind::CatchClause;
            if (block->hasLexicallyDeclaredName(name) && !isCatchClauseOfName)
                throwError(alreadyDeclaredMessage, String::fromASCII("Identifier", 10), name.string());
            // Some names block a var on its way out without being lexically declared there. The
            // parameter block is exempt from this check.
            if (isExplicitVar && block->blockIndex != scope->parameterBlockIndex) {
                for (AtomicString barrier : block->namesVarMayNotCross) {
                    if (barrier == name)
                        throwError(alreadyDeclaredMessage, String::fromASCII("Identifier", 10), name.string());
                }
            }
            if (!isExplicitVar)
                break;
        }
        size_t index = scope->findDeclaredName(name);
        if (index == SIZE_MAX) {
            scope->addDeclaredName(name, varFlags, blockIndex);
        } else {
            // The name is known already. In `function f(a) { var a; }` the parameter is marked as
            // redeclared instead of getting a second entry.
            DeclaredName& declared = scope->declaredName(index);
            if (declared.flags & DeclaredName::IsParameter)
                declared.flags |= DeclaredName::IsRedeclaredParameter;
            declared.flags |= varFlags;
            // The highest block number is kept, for the conflict check of let and const below: a
            // var in block 5 followed by one in block 3 leaves 5.
            if (isExplicitVar)
                declared.highestVarBlockIndex = std::max(declared.highestVarBlockIndex, blockIndex);
        }
    } else {
        // Any kind other than var is lexical and goes into exactly one block, which must exist in
        // the current scope.
        LexicalBlockRecord* block = scope->findBlock(blockIndex);
        KESTRONE_RELEASE_ASSERT(block);
        if (block->hasLexicallyDeclaredName(name))
            throwError(alreadyDeclaredMessage, String::fromASCII("Identifier", 10), name.string());
        // The body of a catch clause may not redeclare the clause's parameters.
        LexicalBlockRecord* parent = block->parentBlockIndex == noLexicalBlockIndex ? nullptr : scope->findBlock(block->parentBlockIndex);
        if (parent && parent->kind == LexicalBlockKind::CatchClause && parent->hasLexicallyDeclaredName(name))
            throwError(alreadyDeclaredMessage, String::fromASCII("Identifier", 10), name.string());
        size_t index = scope->findDeclaredName(name);
        if (index != SIZE_MAX) {
            const DeclaredName& declared = scope->declaredName(index);
            // A var declared in this block or in one opened inside it (a
            // higher index, as this block is still open) crosses this one.
            if ((declared.flags & DeclaredName::IsExplicitVar) && declared.highestVarBlockIndex >= blockIndex)
                throwError(alreadyDeclaredMessage, String::fromASCII("Identifier", 10), name.string());
        }
        block->addLexicallyDeclaredName(name, kind == KestroneLexer::ConstKeyword);
    }

    // Reached only when no conflict was found, so the listener never hears of a refused name.
    if (declaredNameCallback)
        declaredNameCallback(name, blockIndex, kind, isExplicitVar);
}

void Parser::markPrivateNameScopes(PrivateNameContext* privateNames, GCVector<AtomicString>* names)
{
    // Goes from the class outward, as code inside it can also use the private names of the classes
    // around it.
    for (PrivateNameContext* context = privateNames; context; context = context->outer) {
        for (ScopeRecord* scope = context->firstScope; scope; scope = scope->nextSibling) {
            scope->needsRareData = true;
            // The first list set stays. validatePrivateNames handles a class before the classes
            // nested in it, so a later call that climbs to an outer class does not replace that
            // class's own list.
            if (!scope->classPrivateNames)
                scope->classPrivateNames = names;
            // The class's scopes are the run of siblings from firstScope to lastScope, both
            // included; functions after it are left alone.
            if (scope == context->lastScope)
                break;
        }
    }
}

void Parser::validatePrivateNames(PrivateNameContext* privateNames)
{
    // The declared names of this class and of those around it must be complete by now, because a
    // use may come before its declaration, as in `m() { return this.#x; } #x = 1;`.
    for (const UsedPrivateName& used : privateNames->usedNames) {
        bool isDeclared = false;
        for (PrivateNameContext* context = privateNames; context && !isDeclared; context = context->outer)
            isDeclared = context->declares(used.name);
        if (!isDeclared) {
            // throwError reports at lastMarker, so it is moved back to where the name was used.
            lastMarker = Marker { used.index, used.lineNumber, used.lineStart };
            throwError(undeclaredPrivateNameMessage, used.name.string());
        }
    }
    for (AtomicString name : privateNames->declaredNames) {
        for (PrivateNameContext* outer = privateNames->outer; outer; outer = outer->outer) {
            if (outer->declares(name))
                privateNames->shadowsOuterName = true;
        }
    }
    // One shared copy of the class's declared names for its scope records.
    GCVector<AtomicString>* names = static_cast<GCVector<AtomicString>*>(GC_MALLOC(sizeof(GCVector<AtomicString>)));
    if (!names)
        throw std::bad_alloc();
    new (names) GCVector<AtomicString>();
    for (AtomicString name : privateNames->declaredNames)
        names->append(name);
    markPrivateNameScopes(privateNames, names);
    // Nested classes come last, once the scopes of this class have their list; see
    // markPrivateNameScopes.
    for (PrivateNameContext* child = privateNames->firstChild; child; child = child->nextSibling)
        validatePrivateNames(child);
}

// Module entries ----------------------------------------------------------------------

void Parser::addModuleRequest(String* specifier, ImportAssertionType assertionType)
{
    // A request is the pair of specifier and assertion type, so one specifier with two types gives
    // two requests. The order of first appearance is kept.
    for (const ModuleRequest& request : moduleData->requestedModules) {
        if (request.assertionType == assertionType && request.specifier->equals(specifier))
            return;
    }
    moduleData->requestedModules.append(ModuleRequest { specifier, assertionType });
}

void Parser::addExportEntry(const ExportEntry& entry)
{
    if (entry.hasModuleRequest) {
        if (entry.isNamespace)
            moduleData->starExportEntries.append(entry);
        else
            moduleData->indirectExportEntries.append(entry);
        return;
    }
    // Re-exporting a binding imported by name exports the import itself.
    for (const ImportEntry& import : moduleData->importEntries) {
        if (import.localName == entry.localName && !import.isNamespace) {
            // For `import {a as b} from "m"; export {b as c}` the entry with local name `b`
            // becomes an indirect export of `a` from "m". The other fields are copied unchanged,
            // and the local name is cleared because no local binding is involved any more.
            ExportEntry indirect = entry;
            indirect.hasModuleRequest = true;
            indirect.moduleRequest = import.moduleRequest;
            indirect.assertionType = import.assertionType;
            indirect.importName = import.importName;
            indirect.localName = AtomicString();
            moduleData->indirectExportEntries.append(indirect);
            return;
        }
    }
    moduleData->localExportEntries.append(entry);
}

// The parameter hides the member of the same name, so the list checked and extended is the one the
// caller passes.
void Parser::checkDuplicateExportName(GCVector<AtomicString>& exportedNames, AtomicString name)
{
    for (AtomicString exported : exportedNames) {
        if (exported == name)
            throwError("duplicate export name '%s'", name.string());
    }
    exportedNames.append(name);
}

// Literal values ----------------------------------------------------------------------

Value Parser::bigIntLiteralValue(const KestroneLexer::Token& token)
{
    std::string text = token.bigIntText(scanner);
    // A null result becomes a RangeError, not a SyntaxError, since the literal is well formed and
    // only too large.
    BigInt* value = BigInt::parseString(text.data(), text.size(), 10);
    // The lexer checked the digits: only a literal past the size cap fails.
    if (!value)
        throwError("out of memory", nullptr, nullptr, ErrorCode::RangeError);
    return Value(value);
}

} // namespace esprima
} // namespace Kestrone
