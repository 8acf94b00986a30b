/*
 * Cuts source text, 8-bit or UTF-16, into tokens one at a time. White space and comments are
 * skipped by a separate call, which has to come before readToken; that reads ASCII names and
 * common punctuators of 8-bit text directly and passes the rest to readOtherToken, which picks a
 * reader by the first character. The readers share `index`, `lineNumber` and `lineStart`: a reader
 * moves `index` past its token and copies the line state into it. Names are kept as slices of the
 * source unless they had to be decoded. Malformed text ends in a thrown esprima::Error. The last
 * functions turn keyword and punctuator kinds back into text.
 */
#include "parser/syntax/Lexer.h"

#include "parser/syntax/ParserContext.h"
#include "runtime/Context.h"
#include "runtime/KestroneAssert.h"
#include "runtime/StaticStrings.h"
#include "runtime/StringConversions.h"
#include "runtime/StringKinds.h"
#include "runtime/StringView.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Kestrone {

namespace {

// One bit each, since a unit can be in several classes at once: a letter has all four name bits, a
// digit only the two that continue a name.
enum : uint8_t {
    IdentifierStartClass = 1,
    IdentifierPartClass = 2,
    WhiteSpaceClass = 4,
    LineTerminatorClass = 8,
    // A unit that continues an identifier as itself (not the backslash of
    // an escape).
    PlainIdentifierPartClass = 16,
    // A unit that starts an identifier as itself.
    PlainIdentifierStartClass = 32,
};

// Indexed by any 8-bit unit: the units from 128 up have no class here (the
// non-ASCII ones that belong to names are found by the range tables).
struct ASCIIClassTable {
    uint8_t classes[256];
    constexpr ASCIIClassTable()
        : classes()
    {
        constexpr uint8_t nameClasses = IdentifierStartClass | IdentifierPartClass | PlainIdentifierPartClass
            | PlainIdentifierStartClass;
        for (int c = 'a'; c <= 'z'; c++)
            classes[c] = nameClasses;
        for (int c = 'A'; c <= 'Z'; c++)
            classes[c] = nameClasses;
        // Digits continue a name but do not start one, so "a1" is one name while "1a" goes to the
        // number reader.
        for (int c = '0'; c <= '9'; c++)
            classes[c] = IdentifierPartClass | PlainIdentifierPartClass;
        classes[int('$')] = nameClasses;
        classes[int('_')] = nameClasses;
        // The backslash lacks both plain classes, so the loops that test those stop at it and
        // leave the name to readEscapedIdentifier.
        classes[int('\\')] = IdentifierStartClass | IdentifierPartClass;
        // Tab, vertical tab, form feed and space. The non-ASCII spaces are tested by isWhiteSpace.
        classes[0x09] = WhiteSpaceClass;
        classes[0x0B] = WhiteSpaceClass;
        classes[0x0C] = WhiteSpaceClass;
        classes[0x20] = WhiteSpaceClass;
        classes[0x0A] = LineTerminatorClass;
        classes[0x0D] = LineTerminatorClass;
    }
};

constexpr ASCIIClassTable asciiClasses;

// The punctuators spelt with one character that starts no longer one, by
// that character; noSinglePunctuator for the others.
constexpr uint8_t noSinglePunctuator = 0xFF;

// Indexed by any 8-bit unit.
struct SinglePunctuatorTable {
    uint8_t kinds[256];
    constexpr SinglePunctuatorTable()
        : kinds()
    {
        // Zero is a valid kind (punctuatorText has "=>" at index 0), so a zero-filled table would
        // not do: each entry first gets the mark for "none".
        for (uint8_t& kind : kinds)
            kind = noSinglePunctuator;
        kinds[int('(')] = KestroneLexer::LeftParenthesis;
        kinds[int(')')] = KestroneLexer::RightParenthesis;
        kinds[int('[')] = KestroneLexer::LeftSquareBracket;
        kinds[int(']')] = KestroneLexer::RightSquareBracket;
        kinds[int('{')] = KestroneLexer::LeftBrace;
        kinds[int('}')] = KestroneLexer::RightBrace;
        kinds[int(',')] = KestroneLexer::Comma;
        kinds[int(':')] = KestroneLexer::Colon;
        kinds[int(';')] = KestroneLexer::Semicolon;
        kinds[int('~')] = KestroneLexer::BitwiseNot;
    }
};

constexpr SinglePunctuatorTable singlePunctuators;

// The index is not checked: `c` must be below 256. Callers that may hold a wider unit compare it
// with 128 first.
inline uint8_t asciiClass(char32_t c)
{
    return asciiClasses.classes[c];
}

// The operators most code is made of, told apart by at most the two units
// after `first` (`at(1)`, `at(2)`, 0 past the end): answers the length and
// sets `kind`, or answers 0 for any other spelling (">>", "**", "...", "/"),
// which the full list of candidates reads.
template<typename At>
__attribute__((always_inline)) inline size_t readCommonOperator(char16_t first, const At& at, uint8_t& kind)
{
    using L = KestroneLexer;
    char16_t second = at(1);
    switch (first) {
    case '.':
        // ".." may be the start of "...", and a digit makes it a number such as ".5"; neither is a
        // lone period.
        if (second == '.' || (second >= '0' && second <= '9'))
            return 0;
        kind = L::Period;
        return 1;
    case '=':
    case '!': {
        // The two share their shapes: "==" and "!=" take two units, "===" and "!==" three. Only
        // '=' has an arrow form, so "!>" is read as "!" and then ">".
        bool assign = first == '=';
        if (second == '=') {
            bool strict = at(2) == '=';
            kind = assign ? (strict ? L::StrictEqual : L::Equal) : (strict ? L::StrictNotEqual : L::NotEqual);
            return strict ? 3 : 2;
        }
        if (assign && second == '>') {
            kind = L::Arrow;
            return 2;
        }
        kind = assign ? L::Assign : L::LogicalNot;
        return 1;
    }
    case '+':
    case '-': {
        bool plus = first == '+';
        // The doubled sign is taken first, so "a+++b" is read as "a", "++", "+", "b".
        if (second == first) {
            kind = plus ? L::Increment : L::Decrement;
            return 2;
        }
        if (second == '=') {
            kind = plus ? L::PlusAssign : L::MinusAssign;
            return 2;
        }
        kind = plus ? L::Plus : L::Minus;
        return 1;
    }
    case '&':
    case '|': {
        bool isAnd = first == '&';
        // For "&&=" the third unit gives LogicalAndAssign and length 3; for "&&" followed by
        // anything else the length is 2. "&=" is tried only when the sign is not doubled.
        if (second == first) {
            bool assign = at(2) == '=';
            kind = isAnd ? (assign ? L::LogicalAndAssign : L::LogicalAnd) : (assign ? L::LogicalOrAssign : L::LogicalOr);
            return assign ? 3 : 2;
        }
        if (second == '=') {
            kind = isAnd ? L::BitwiseAndAssign : L::BitwiseOrAssign;
            return 2;
        }
        kind = isAnd ? L::BitwiseAnd : L::BitwiseOr;
        return 1;
    }
    case '<':
        if (second == '<') {
            bool assign = at(2) == '=';
            kind = assign ? L::LeftShiftAssign : L::LeftShift;
            return assign ? 3 : 2;
        }
        if (second == '=') {
            kind = L::LessThanOrEqual;
            return 2;
        }
        kind = L::LessThan;
        return 1;
    case '>':
        // This family goes up to ">>>=", one unit further than this function looks, so the
        // candidate list decides.
        if (second == '>')
            return 0;
        if (second == '=') {
            kind = L::GreaterThanOrEqual;
            return 2;
        }
        kind = L::GreaterThan;
        return 1;
    case '?':
        // "?." followed by a digit is "?" and a number (a?.5:1).
        if (second == '?' || (second == '.' && !(at(2) >= '0' && at(2) <= '9')))
            return 0;
        kind = L::QuestionMark;
        return 1;
    // Also reached for "*", "%", "^" and "#", and for characters that start no operator at all;
    // readPunctuator tells these apart.
    default:
        return 0;
    }
}

inline bool isDecimalDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

struct KeywordEntry {
    const char* word;
    uint8_t length;
    KestroneLexer::KeywordKind kind;
};

// sizeof a string literal counts the closing zero, hence the minus one: "if" has size 3 and length
// 2.
#define KEYWORD(word, kind) { word, sizeof(word) - 1, KestroneLexer::kind }
// The order is free, because KeywordBuckets files each word by its own first letter and length.
// Indexes plus one are stored in a uint8_t, so the list can hold at most 255 words, each starting
// with a lowercase letter.
constexpr KeywordEntry keywordEntries[] = {
    // a
    KEYWORD("as", AsKeyword), KEYWORD("async", AsyncKeyword), KEYWORD("await", AwaitKeyword),
    KEYWORD("arguments", ArgumentsKeyword),
    // b
    KEYWORD("break", BreakKeyword),
    // c
    KEYWORD("case", CaseKeyword), KEYWORD("catch", CatchKeyword), KEYWORD("const", ConstKeyword),
    KEYWORD("class", ClassKeyword), KEYWORD("continue", ContinueKeyword),
    // d
    KEYWORD("do", DoKeyword), KEYWORD("delete", DeleteKeyword), KEYWORD("default", DefaultKeyword),
    KEYWORD("debugger", DebuggerKeyword),
    // e
    KEYWORD("else", ElseKeyword), KEYWORD("enum", EnumKeyword), KEYWORD("eval", EvalKeyword),
    KEYWORD("export", ExportKeyword), KEYWORD("extends", ExtendsKeyword),
    // f
    KEYWORD("for", ForKeyword), KEYWORD("from", FromKeyword), KEYWORD("false", FalseKeyword),
    KEYWORD("finally", FinallyKeyword), KEYWORD("function", FunctionKeyword),
    // g
    KEYWORD("get", GetKeyword),
    // i
    KEYWORD("if", IfKeyword), KEYWORD("in", InKeyword), KEYWORD("import", ImportKeyword),
    KEYWORD("interface", InterfaceKeyword), KEYWORD("instanceof", InstanceofKeyword),
    KEYWORD("implements", ImplementsKeyword),
    // l
    KEYWORD("let", LetKeyword),
    // n
    KEYWORD("new", NewKeyword), KEYWORD("null", NullKeyword),
    // o
    KEYWORD("of", OfKeyword),
    // p
    KEYWORD("public", PublicKeyword), KEYWORD("package", PackageKeyword), KEYWORD("private", PrivateKeyword),
    KEYWORD("protected", ProtectedKeyword),
    // r
    KEYWORD("return", ReturnKeyword),
    // s
    KEYWORD("set", SetKeyword), KEYWORD("super", SuperKeyword), KEYWORD("switch", SwitchKeyword),
    KEYWORD("static", StaticKeyword),
    // t
    KEYWORD("try", TryKeyword), KEYWORD("this", ThisKeyword), KEYWORD("true", TrueKeyword),
    KEYWORD("throw", ThrowKeyword), KEYWORD("typeof", TypeofKeyword),
    // v
    KEYWORD("var", VarKeyword), KEYWORD("void", VoidKeyword),
    // w
    KEYWORD("with", WithKeyword), KEYWORD("while", WhileKeyword),
    // y
    KEYWORD("yield", YieldKeyword),
};
#undef KEYWORD

// The keywords of each first letter and length, as indexes into
// keywordEntries plus one (0: none); no letter has more than three of one
// length.
constexpr size_t keywordsPerBucket = 3;
// The length of "instanceof" and "implements". It sizes the buckets and bounds the lookup, so a
// longer keyword needs a larger value here.
constexpr size_t longestKeyword = 10;

struct KeywordBuckets {
    uint8_t entries[26][longestKeyword + 1][keywordsPerBucket];
    constexpr KeywordBuckets()
        : entries()
    {
        constexpr size_t count = sizeof(keywordEntries) / sizeof(keywordEntries[0]);
        for (size_t i = 0; i < count; i++) {
            uint8_t* bucket = entries[keywordEntries[i].word[0] - 'a'][keywordEntries[i].length];
            size_t slot = 0;
            // Finds the first free slot. A fourth word of one letter and length would index past
            // its bucket, which a constant expression may not do, so the build would stop instead
            // of losing the word.
            while (bucket[slot])
                slot++;
            bucket[slot] = static_cast<uint8_t>(i + 1);
        }
    }
};

// Filled at compile time, so lookups need no set-up at run time.
constexpr KeywordBuckets keywordBuckets;

// Picks the bucket by first letter and length, then compares the remaining characters with at most
// three words. For "then" the bucket of 't' and 4 holds "this" and "true"; the first differs at
// its third letter, the second at its second, and the answer is NotKeyword.
template<typename CharType>
__attribute__((always_inline)) inline KestroneLexer::KeywordKind findKeyword(const CharType* characters, size_t length)
{
    if (length < 2 || length > longestKeyword)
        return KestroneLexer::NotKeyword;
    CharType first = characters[0];
    // No keyword starts after 'y' ("yield"). The test also keeps the row index within the table
    // for capitals and non-ASCII units.
    if (first < 'a' || first > 'y')
        return KestroneLexer::NotKeyword;
    const uint8_t* bucket = keywordBuckets.entries[first - 'a'][length];
    // Slots are filled from the front, so the first zero ends the bucket.
    for (size_t slot = 0; slot < keywordsPerBucket && bucket[slot]; slot++) {
        const char* word = keywordEntries[bucket[slot] - 1].word;
        // The first letter is known to match from the choice of bucket, and so is the length, so
        // reaching `length` means the whole word is equal.
        size_t j = 1;
        while (j < length && characters[j] == static_cast<unsigned char>(word[j]))
            j++;
        if (j == length)
            return keywordEntries[bucket[slot] - 1].kind;
    }
    return KestroneLexer::NotKeyword;
}

} // namespace

// Identifier characters -------------------------------------------------------

KestroneLexer::KeywordKind KestroneLexer::keywordKindOf(const LChar* characters, size_t length)
{
    return findKeyword(characters, length);
}

KestroneLexer::KeywordKind KestroneLexer::keywordKindOf(const char16_t* units, size_t length)
{
    return findKeyword(units, length);
}

bool KestroneLexer::isIdentifierStart(char32_t codePoint)
{
    if (codePoint < 128)
        return (asciiClass(codePoint) & IdentifierStartClass) && codePoint != '\\';
    return codePoint <= 0xFFFF ? isIdentifierStartBMP(codePoint) : isIdentifierStartSupplementary(codePoint);
}

bool KestroneLexer::isIdentifierPart(char32_t codePoint)
{
    // Refuses the backslash for the same reason as isIdentifierStart: it may introduce a character
    // of a name but is not one.
    if (codePoint < 128)
        return (asciiClass(codePoint) & IdentifierPartClass) && codePoint != '\\';
    return codePoint <= 0xFFFF ? isIdentifierPartBMP(codePoint) : isIdentifierPartSupplementary(codePoint);
}

bool KestroneLexer::startsIdentifierAt(size_t position) const
{
    // Asks whether a name token begins here, so unlike isIdentifierStart it accepts a backslash.
    // It does not check that a valid escape follows.
    char16_t unit = unitAt(position);
    if (unit < 128)
        return asciiClass(unit) & IdentifierStartClass;
    return isIdentifierStart(codePointAt(position));
}

bool KestroneLexer::isWhiteSpace(char32_t c)
{
    // Covers the non-ASCII spaces only: for an ordinary space it answers false. Callers use the
    // class table below 128.
    return c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000
        || c == 0xFEFF;
}

// Writes one or two units and answers how many, so `output` needs room for two. 0x1F600 becomes
// 0xF600 after the subtraction, which gives 0xD83D (0xD800 + 0x3D) and 0xDE00 (0xDC00 + 0x200).
unsigned UTF16CodeUnits(char32_t codePoint, char16_t* output)
{
    if (codePoint <= 0xFFFF) {
        output[0] = static_cast<char16_t>(codePoint);
        return 1;
    }
    codePoint -= 0x10000;
    output[0] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
    output[1] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    return 2;
}

// Construction -----------------------------------------------------------------

KestroneLexer::KestroneLexer(Context* context, esprima::ParserContext* parserContext, String* source, bool isModule,
    size_t startLine, size_t startLineStart)
    : lineNumber(startLine)
    , lineStart(startLineStart)
    , m_context(context)
    , m_parserContext(parserContext)
    , m_sourceString(source)
    , m_sourceOffset(0)
    , m_isModule(isModule)
{
    // For a view, keep the string beneath it and the view's start, so that slices made later refer
    // to that string directly. The text is still read through the view itself, so position 0 is
    // the view's first unit.
    if (source->isStringView()) {
        StringView* view = static_cast<StringView*>(source);
        m_sourceString = view->source();
        m_sourceOffset = view->start();
    }
    // Held until the destructor, because the unit pointers and m_sourceView below point into this
    // buffer.
    m_access = source->bufferAccess();
    m_is8Bit = m_access.has8BitContent;
    m_length = m_access.length;
    // Exactly one of the two pointers is meant for use, chosen by m_is8Bit; code that reads one
    // directly must have tested the flag.
    m_latin1 = m_is8Bit ? m_access.latin1() : nullptr;
    m_utf16 = m_is8Bit ? nullptr : m_access.utf16();
    m_sourceView = SourceStringView(m_is8Bit, m_access.buffer, m_length);
}

KestroneLexer::~KestroneLexer()
{
    m_access.release();
}

StringView* KestroneLexer::makeSourceView(size_t start, size_t end) const
{
    // Positions in the lexer count from the start of its own text, so the offset is added: with an
    // offset of 100, positions 5 to 8 become 105 to 108 of the underlying string.
    return StringView::create(m_sourceString, m_sourceOffset + start, m_sourceOffset + end);
}

StringView* makeTokenSourceView(const KestroneLexer::Token& token, String* source)
{
    // No offset is added here, unlike makeSourceView, so `source` must be the very string the
    // token's positions count from.
    return StringView::create(source, token.start, token.end);
}

// Joins a surrogate pair into one code point: 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
// 0x1F600. A half without its partner, also one at the end of the text, comes back as the unit
// itself, so callers that must refuse it test for it.
char32_t KestroneLexer::codePointAt(size_t position) const
{
    char16_t unit = unitAt(position);
    if (!m_is8Bit && isHighSurrogate(unit) && position + 1 < m_length && isLowSurrogate(m_utf16[position + 1]))
        return 0x10000 + ((unit - 0xD800) << 10) + (m_utf16[position + 1] - 0xDC00);
    return unit;
}

// Errors -----------------------------------------------------------------------

void KestroneLexer::throwErrorAt(size_t index, size_t lineNumber, size_t column, const char* description, ErrorCode code)
{
    // The length comes from strlen, so the description has to be zero-terminated ASCII.
    throwErrorAt(index, lineNumber, column, String::fromASCII(description, strlen(description)), code);
}

void KestroneLexer::throwErrorAt(size_t index, size_t lineNumber, size_t column, String* description, ErrorCode code)
{
    std::u16string text = u"Line ";
    for (char c : std::to_string(lineNumber))
        text.push_back(c);
    text += u": ";
    StringBufferAccess access = description->bufferAccess();
    for (size_t i = 0; i < access.length; i++)
        text.push_back(access.charAt(i));
    // Released by hand, because the function leaves by a throw and nothing after this point would
    // do it.
    access.release();
    String* message = UTF16String::create(text.data(), text.size());
    // Throws a pointer to an uncollectable block, so the catcher has to call Error::release.
    throw esprima::Error::create(message, static_cast<int64_t>(index), static_cast<int64_t>(lineNumber),
        static_cast<int64_t>(column), description, code);
}

void KestroneLexer::throwIllegalAt(size_t position)
{
    // Columns count from 1: with lineStart 20, position 24 is column 5. The line is the current
    // one, so `position` has to lie on it.
    throwErrorAt(position, lineNumber, position - lineStart + 1, "Unexpected token ILLEGAL");
}

// White space and comments -----------------------------------------------------

void KestroneLexer::skipLineComment()
{
    // Starts after the comment's opener and also takes the line terminator, leaving `index` on the
    // first unit of the next line. The end of the source ends the comment without an error.
    while (index < m_length) {
        char16_t c = unitAt(index);
        index++;
        if (isLineTerminator(c)) {
            // A carriage return followed by a line feed is one terminator; without this step the
            // line feed would be met next and count a second line.
            if (c == 0x0D && index < m_length && unitAt(index) == 0x0A)
                index++;
            lineNumber++;
            lineStart = index;
            return;
        }
    }
}

void KestroneLexer::skipBlockComment()
{
    while (index < m_length) {
        char16_t c = unitAt(index);
        if (c == '*' && index + 1 < m_length && unitAt(index + 1) == '/') {
            index += 2;
            return;
        }
        index++;
        if (isLineTerminator(c)) {
            if (c == 0x0D && index < m_length && unitAt(index) == 0x0A)
                index++;
            lineNumber++;
            lineStart = index;
        }
    }
    // The source ended inside the comment. Lines were counted on the way, so the error names the
    // last line of the source, not the one where the comment began.
    throwErrorAt(m_length, lineNumber, m_length - lineStart + 1, "Unexpected token ILLEGAL");
}

void KestroneLexer::skipSpaceAndCommentsFrom()
{
    // "-->" opens a comment only where nothing but white space and comments
    // precede it on its line (also right after a skipped hashbang line).
    bool atLineStart = index == 0 || index == lineStart;
    // Stops at the first unit that belongs to a token, or at the end of the source, with the line
    // state up to date for that token.
    while (index < m_length) {
        char16_t c = unitAt(index);
        if (c < 128 ? (asciiClass(c) & WhiteSpaceClass) : isWhiteSpace(c)) {
            index++;
        } else if (isLineTerminator(c)) {
            index++;
            if (c == 0x0D && index < m_length && unitAt(index) == 0x0A)
                index++;
            lineNumber++;
            lineStart = index;
            atLineStart = true;
        } else if (c == '/') {
            // A slash as the very last unit cannot open a comment; it is left to be read as a
            // punctuator.
            if (index + 1 >= m_length)
                break;
            char16_t next = unitAt(index + 1);
            if (next == '/') {
                index += 2;
                skipLineComment();
                atLineStart = true;
            } else if (next == '*') {
                index += 2;
                // skipBlockComment reports nothing, so a change in the line number is how this
                // loop learns that a line ended inside the comment.
                size_t lineBefore = lineNumber;
                skipBlockComment();
                // A block comment that holds a line terminator counts as one.
                if (lineNumber != lineBefore)
                    atLineStart = true;
            } else {
                // A slash that opens no comment begins a token, so `index` stays on it.
                break;
            }
        } else if (!m_isModule && c == '-' && atLineStart && index + 2 < m_length && unitAt(index + 1) == '-'
            && unitAt(index + 2) == '>') {
            // atLineStart needs no update: it was true to get here, and the line comment runs to
            // the next line or to the end.
            index += 3;
            skipLineComment();
        } else if (!m_isModule && c == '<' && index + 3 < m_length && unitAt(index + 1) == '!'
            && unitAt(index + 2) == '-' && unitAt(index + 3) == '-') {
            // Unlike "-->", this opener is accepted anywhere on a line: in a script "a<!--b" is
            // "a" and a comment. In a module the test fails and the same units are read as
            // operators.
            index += 4;
            skipLineComment();
            atLineStart = true;
        } else {
            break;
        }
    }
}

// Tokens -------------------------------------------------------------------------

inline void KestroneLexer::finishPunctuator(Token& token, uint8_t kind, size_t length)
{
    // `index` must still be on the first character: the token's start is taken from it before it
    // is moved by `length`. secondaryKeywordKind is not written, so callers set it themselves.
    token.type = Punctuator;
    token.valueStart = 0;
    token.kind = kind;
    token.lineNumber = lineNumber;
    token.lineStart = lineStart;
    token.start = index;
    index += length;
    token.end = index;
}

// The position and keyword kind every name token ends with (readToken
// cleared its flags).
__attribute__((always_inline)) inline void KestroneLexer::setNameTokenSpan(Token& token, KeywordKind kind, size_t start)
{
    // Here `index` must already be past the name, since it becomes the token's end.
    token.lineNumber = lineNumber;
    token.lineStart = lineStart;
    token.start = start;
    token.end = index;
    token.secondaryKeywordKind = kind;
}

// Inlined into readToken, whose short way for ASCII names ends here.
__attribute__((always_inline)) inline void KestroneLexer::finishPlainIdentifierToken(Token& token, KeywordKind kind, size_t start)
{
    setNameTokenSpan(token, kind, start);
    // The range test relies on the order of the KeywordKind enumerators: a kind placed between
    // IfKeyword and InstanceofKeyword becomes a Keyword token. Apart from null, true and false, a
    // kind outside the test gives an Identifier, which still carries it in secondaryKeywordKind.
    if ((kind >= IfKeyword && kind <= InstanceofKeyword) || kind == YieldKeyword || kind == LetKeyword) {
        token.type = Keyword;
        token.valueStart = 0;
        token.kind = kind;
        return;
    }
    if (kind == NullKeyword)
        token.type = NullLiteral;
    else if (kind == TrueKeyword || kind == FalseKeyword)
        token.type = BooleanLiteral;
    else
        token.type = Identifier;
    // The name is kept as a slice of the source, so nothing is allocated; nameView cuts it out
    // when asked.
    token.valueStart = start;
    token.valueEnd = index;
}

// The short way for small whole numbers. It reads m_latin1, so the text must be 8-bit, with a
// digit at `index`.
void KestroneLexer::readDecimalNumber(Token& token)
{
    // Such a number is exact as a double, and neither an exponent, a
    // separator, a BigInt suffix nor a legacy octal: the value readNumber
    // gives, with the same flags.
    constexpr size_t maximumDigits = 15;
    const LChar* units = m_latin1;
    size_t start = index;
    // The largest value of fifteen digits, 999999999999999, is below 2^53 (9007199254740992), so
    // the sum in `value` converts to a double without rounding.
    size_t end = std::min(m_length, start + maximumDigits);
    size_t position = start;
    uint64_t value = 0;
    while (position < end && units[position] >= '0' && units[position] <= '9') {
        value = value * 10 + static_cast<unsigned>(units[position] - '0');
        position++;
    }
    // A zero followed by more digits, as in "017", has rules of its own, so readNumber decides. A
    // single "0" passes.
    if (units[start] == '0' && position - start > 1) {
        readNumber(token);
        return;
    }
    // What follows may still belong to the number: a point, a sixteenth digit, or a letter or
    // underscore as in "1e3", "10n", "0x1F" and "1_000". A backslash or non-ASCII unit also goes
    // to readNumber.
    if (position < m_length) {
        LChar next = units[position];
        if (next >= 128 || next == '.' || isDecimalDigit(next) || (asciiClass(next) & IdentifierStartClass)) {
            readNumber(token);
            return;
        }
    }
    // `index` moves only now, so each hand-over to readNumber above still starts at the first
    // digit.
    index = position;
    token.type = NumericLiteral;
    token.number = static_cast<double>(value);
    token.valueEnd = 0;
    // HasSeparators is not among the flags readToken clears, so a token object used before could
    // still carry it.
    token.flags &= ~(HasSeparators | NeedsConversion);
    token.lineNumber = lineNumber;
    token.lineStart = lineStart;
    token.start = start;
    token.end = position;
}

// Expects `index` on the first unit of a token: a space here would fall through to readPunctuator
// and be reported as illegal. The token object may be reused, which is why old state is reset
// first.
void KestroneLexer::readToken(Token& token)
{
    // Every token starts on one line with none of these flags; the type and
    // keyword kind are set where the token is told apart (before the
    // general way, to invalid and none).
    constexpr uint8_t clearedFlags = LeadingZeroDecimal | LegacyOctal | HasAllocatedValue | NeedsConversion;
    token.lineSpan = 0;
    token.flags &= ~clearedFlags;

    // 8-bit text: a name of ASCII letters, digits, '$' and '_', the
    // punctuators of one character and the common operators (most tokens of
    // compact code) are read here, with no call and no frame. A name that
    // runs into a non-ASCII unit or a backslash, and every other token, is
    // read the general way.
    size_t start = index;
    if (m_is8Bit && start < m_length) {
        const LChar* units = m_latin1;
        LChar first = units[start];
        if (asciiClasses.classes[first] & PlainIdentifierStartClass) {
            size_t position = start + 1;
            while (position < m_length && (asciiClasses.classes[units[position]] & PlainIdentifierPartClass))
                position++;
            // The loop also stops at units of 128 and above, which may continue the name: "caf"
            // before 0xE9 is not yet the whole word. `index` has not moved, so the general way
            // starts again from the first letter.
            if (position == m_length || (units[position] < 128 && units[position] != '\\')) {
                index = position;
                size_t length = position - start;
                // Names starting with a capital, '$', '_' or 'z' cannot be keywords, so the lookup
                // is skipped for them.
                KeywordKind kind = first >= 'a' && first <= 'y' ? findKeyword(units + start, length) : NotKeyword;
                finishPlainIdentifierToken(token, kind, start);
                return;
            }
        } else {
            uint8_t single = singlePunctuators.kinds[first];
            if (single != noSinglePunctuator) {
                // finishPunctuator leaves this field alone, and a name read earlier into the same
                // token may have set it.
                token.secondaryKeywordKind = NotKeyword;
                finishPunctuator(token, single, 1);
                return;
            }
            size_t length = m_length;
            // Past the end it answers 0, which matches no operator character, so a "=" that ends
            // the source is read as a plain Assign.
            auto at = [units, start, length](size_t offset) -> char16_t {
                return start + offset < length ? units[start + offset] : 0;
            };
            uint8_t kind;
            // Length 0 means the spelling was not recognised; `kind` is then unset and must not be
            // read.
            if (size_t operatorLength = readCommonOperator(first, at, kind)) {
                token.secondaryKeywordKind = NotKeyword;
                finishPunctuator(token, kind, operatorLength);
                return;
            }
        }
    }
    // Set before the general readers run, so a token whose reader throws before giving it a type
    // is left marked invalid.
    token.type = InvalidToken;
    token.secondaryKeywordKind = NotKeyword;
    readOtherToken(token);
}

void KestroneLexer::readOtherToken(Token& token)
{
    // The end is a token of no width. `index` stays put, so reading again gives the same answer.
    if (index >= m_length) {
        token.type = EndOfSource;
        token.start = token.end = index;
        token.valueStart = 0;
        token.lineNumber = lineNumber;
        token.lineStart = lineStart;
        return;
    }

    char32_t c = unitAt(index);
    // A full pair is joined, so that the identifier test below sees the real character; a lone
    // half is an error. 8-bit text holds no surrogates and skips this.
    if (!m_is8Bit && c >= 0xD800 && c <= 0xDFFF) {
        if (isHighSurrogate(c) && index + 1 < m_length && isLowSurrogate(m_utf16[index + 1]))
            c = codePointAt(index);
        else
            throwErrorAt(index + 1, lineNumber, index + 1 - lineStart + 1, "Unexpected token ILLEGAL");
    }

    if (c < 128) {
        // Reached for names in UTF-16 text, for 8-bit names that run into a backslash or a
        // non-ASCII unit, and for names that open with an escape.
        if (asciiClass(c) & IdentifierStartClass) {
            size_t start = index;
            ScannedName name = c == '\\' ? readEscapedIdentifier() : readPlainIdentifier();
            finishIdentifierToken(token, name, start);
            return;
        }
        // Matters for UTF-16 text; in 8-bit text readToken has already taken these.
        uint8_t single = singlePunctuators.kinds[c];
        if (single != noSinglePunctuator) {
            finishPunctuator(token, single, 1);
            return;
        }
        switch (c) {
        case '\'':
        case '"':
            readStringLiteral(token);
            return;
        case '.':
            // ".5" is a number, while "." and "..." are punctuators.
            if (index + 1 < m_length && isDecimalDigit(unitAt(index + 1)))
                readNumber(token);
            else
                readPunctuator(token, '.');
            return;
        case '`':
            // Steps over the backtick, so the template reader begins at the text itself.
            index++;
            readTemplatePart(token, true);
            return;
        default:
            if (isDecimalDigit(c)) {
                // The short decimal reader works on 8-bit units only.
                if (m_is8Bit)
                    readDecimalNumber(token);
                else
                    readNumber(token);
                return;
            }
            readPunctuator(token, static_cast<char16_t>(c));
            return;
        }
    }

    // The identifier test comes after the surrogates were joined, so a name may start with a
    // character above 0xFFFF.
    if (isIdentifierStart(c)) {
        size_t start = index;
        finishIdentifierToken(token, readPlainIdentifier(), start);
        return;
    }
    // No punctuator is spelt with a non-ASCII character.
    throwIllegalAt(index + (c > 0xFFFF ? 2 : 1));
}

// Takes the first unit without a test, so the caller must have checked that a name starts at
// `index`. The result is a slice of the source with no string of its own, unless the name has to
// be decoded; then readEscapedIdentifier reads it again from the start.
KestroneLexer::ScannedName KestroneLexer::readPlainIdentifier()
{
    size_t start = index;
    if (m_is8Bit) {
        // 8-bit text holds no surrogates: only a backslash leaves the plain way.
        const LChar* units = m_latin1;
        size_t position = start + 1;
        while (position < m_length) {
            LChar c = units[position];
            if (c < 128 ? !(asciiClass(c) & PlainIdentifierPartClass) : !isIdentifierPartBMP(c))
                break;
            position++;
        }
        // Only `position` has moved, so `index` still marks the start of the name, as
        // readEscapedIdentifier needs.
        if (position < m_length && units[position] == '\\')
            return readEscapedIdentifier();
        index = position;
        return { nullptr, true, position - start, units + start };
    }
    // If the first character is a surrogate pair, this steps over its first half only; the second
    // half is then met in the loop and sends the whole name to readEscapedIdentifier.
    index++;
    while (index < m_length) {
        char16_t c = m_utf16[index];
        if (c < 128) {
            if (!(asciiClass(c) & IdentifierPartClass))
                break;
            // `index` itself was moved in this loop, so it is put back before the name is read
            // again.
            if (c == '\\') {
                index = start;
                return readEscapedIdentifier();
            }
            index++;
            continue;
        }
        // Units are tested one by one here, which cannot judge a pair. The other reader works by
        // code points; it gives the name a string of its own even if no escape was written.
        if (c >= 0xD800 && c <= 0xDFFF) {
            index = start;
            return readEscapedIdentifier();
        }
        if (!isIdentifierPartBMP(c))
            break;
        index++;
    }
    return { nullptr, false, index - start, m_utf16 + start };
}

char32_t KestroneLexer::readIdentifierEscape(bool isStart)
{
    // `index` is after the backslash.
    if (index >= m_length || unitAt(index) != 'u')
        throwIllegalAt(index);
    index++;
    char32_t codePoint;
    if (index < m_length && unitAt(index) == '{') {
        index++;
        codePoint = readCodePointEscape();
    } else {
        int32_t value = readHexEscape('u');
        // A negative answer marks a malformed escape; it has to be caught before the cast, which
        // would turn it into a huge code point.
        if (value < 0)
            throwIllegalAt(index);
        codePoint = static_cast<char32_t>(value);
    }
    if (isStart ? !isIdentifierStart(codePoint) : !isIdentifierPart(codePoint))
        throwIllegalAt(index);
    return codePoint;
}

// Decodes the name from its first character into a new string, mixing plain characters, pairs and
// escapes. `index` must be on the start of the name and ends after it.
KestroneLexer::ScannedName KestroneLexer::readEscapedIdentifier()
{
    std::u16string name;
    char16_t units[2];

    char32_t codePoint = codePointAt(index);
    if (codePoint == '\\') {
        index++;
        codePoint = readIdentifierEscape(true);
    } else {
        // A character above 0xFFFF was read from two units, so both are passed.
        index += codePoint > 0xFFFF ? 2 : 1;
    }
    // UTF16CodeUnits fills `units` and answers the count while the arguments are evaluated, before
    // append reads the buffer.
    name.append(units, UTF16CodeUnits(codePoint, units));

    while (index < m_length) {
        codePoint = codePointAt(index);
        if (codePoint == '\\') {
            index++;
            codePoint = readIdentifierEscape(false);
        } else if (isIdentifierPart(codePoint)) {
            index += codePoint > 0xFFFF ? 2 : 1;
        } else {
            // A character that cannot continue a name ends it and is left for the next token.
            break;
        }
        name.append(units, UTF16CodeUnits(codePoint, units));
    }

    // A name made only of these ASCII letters reaches this reader only if an escape was in it, so
    // the text comparison is enough to tell an escaped "await" from a plain one. The parser
    // context may be absent, hence the first test.
    if (m_parserContext && m_parserContext->await && name == u"await")
        throwErrorAt(index, lineNumber, index - lineStart + 1, "Keyword must not contain escaped characters");

    // `name` ends with this call, so the units returned must point into the new string, which
    // travels with them in the result.
    UTF16String* string = UTF16String::create(name.data(), name.size());
    return { string, false, name.size(), string->bufferWord() };
}

void KestroneLexer::finishIdentifierToken(Token& token, const ScannedName& name, size_t start)
{
    // `units` is untyped; is8Bit tells which width it has, and a wrong cast would compare garbage.
    KeywordKind kind = name.is8Bit ? keywordKindOf(static_cast<const LChar*>(name.units), name.length)
                                   : keywordKindOf(static_cast<const char16_t*>(name.units), name.length);
    if (!name.string) {
        finishPlainIdentifierToken(token, kind, start);
        return;
    }
    // A reserved word written with escapes stays an Identifier carrying its
    // kind and its decoded text (see Token::isEscapedReservedWord).
    setNameTokenSpan(token, kind, start);
    token.type = Identifier;
    // The flag makes nameView read `string` instead of cutting the name out of the source, where
    // the escapes are still spelt out.
    token.flags |= HasAllocatedValue;
    token.string = name.string;
    token.valueEnd = 0;
}

namespace {

// The operators that start with one character, longest first, so that the
// first whose spelling matches is the longest one (the lexer takes the longest
// punctuator it can: ">>>=" before ">>>", ">>=", ">>", ">=", ">").
struct PunctuatorCandidates {
    uint8_t count;
    // Six is the size of the largest family, the one starting with '>'.
    KestroneLexer::PunctuatorKind kinds[6];
};

// In each row the last entry is the one-character spelling, which readPunctuator falls back on
// without comparing text. A count of 0 means that no operator starts with this character.
PunctuatorCandidates candidatesFor(char16_t first)
{
    using L = KestroneLexer;
    switch (first) {
    case '(': return { 1, { L::LeftParenthesis } };
    case ')': return { 1, { L::RightParenthesis } };
    case '[': return { 1, { L::LeftSquareBracket } };
    case ']': return { 1, { L::RightSquareBracket } };
    case '{': return { 1, { L::LeftBrace } };
    case '}': return { 1, { L::RightBrace } };
    case ',': return { 1, { L::Comma } };
    case ':': return { 1, { L::Colon } };
    case ';': return { 1, { L::Semicolon } };
    case '~': return { 1, { L::BitwiseNot } };
    case '.': return { 2, { L::Ellipsis, L::Period } };
    case '?': return { 4, { L::NullishCoalescingAssign, L::NullishCoalescing, L::OptionalChaining, L::QuestionMark } };
    case '>':
        return { 6, { L::UnsignedRightShiftAssign, L::UnsignedRightShift, L::SignedRightShiftAssign, L::SignedRightShift,
                        L::GreaterThanOrEqual, L::GreaterThan } };
    case '<': return { 4, { L::LeftShiftAssign, L::LeftShift, L::LessThanOrEqual, L::LessThan } };
    case '=': return { 4, { L::StrictEqual, L::Equal, L::Arrow, L::Assign } };
    case '!': return { 3, { L::StrictNotEqual, L::NotEqual, L::LogicalNot } };
    case '&': return { 4, { L::LogicalAndAssign, L::LogicalAnd, L::BitwiseAndAssign, L::BitwiseAnd } };
    case '|': return { 4, { L::LogicalOrAssign, L::LogicalOr, L::BitwiseOrAssign, L::BitwiseOr } };
    case '*': return { 4, { L::ExponentiationAssign, L::Exponentiation, L::MultiplyAssign, L::Multiply } };
    case '+': return { 3, { L::Increment, L::PlusAssign, L::Plus } };
    case '-': return { 3, { L::Decrement, L::MinusAssign, L::Minus } };
    case '%': return { 2, { L::ModuloAssign, L::Modulo } };
    case '/': return { 2, { L::DivideAssign, L::Divide } };
    case '^': return { 2, { L::BitwiseXorAssign, L::BitwiseXor } };
    case '#': return { 2, { L::HashBang, L::Hash } };
    default: return { 0, {} };
    }
}

} // namespace

// `c` must be the unit at `index`. For ">>=" the common operators answer 0; then ">>>=" and ">>>"
// both fail at the third unit, and ">>=" matches in full with length 3.
void KestroneLexer::readPunctuator(Token& token, char16_t c)
{
    size_t start = index;
    auto at = [this](size_t offset) -> char16_t { return index + offset < m_length ? unitAt(index + offset) : 0; };
    // (The one-character punctuators that start no longer one are read by
    // readToken.) The most frequent ones are told apart directly; the others
    // try their spellings longest first.
    uint8_t commonKind;
    if (size_t commonLength = readCommonOperator(c, at, commonKind)) {
        finishPunctuator(token, commonKind, commonLength);
        return;
    }
    PunctuatorCandidates candidates = candidatesFor(c);
    // A character that starts no operator, such as '@', ends here with an error.
    if (!candidates.count)
        throwIllegalAt(index + 1);
    // The fallback if no longer spelling matches; the loop below therefore leaves out the last
    // candidate.
    PunctuatorKind kind = candidates.kinds[candidates.count - 1];
    size_t length = 1;
    for (uint8_t i = 0; i + 1 < candidates.count; i++) {
        const char* text = punctuatorText(candidates.kinds[i]);
        // The first character is known to match from the choice of the row. At the end of the
        // source `at` answers 0, which ends the comparison.
        size_t offset = 1;
        while (text[offset] && at(offset) == static_cast<unsigned char>(text[offset]))
            offset++;
        // Text left over means the spelling matched only in part.
        if (text[offset])
            continue;
        // "?." followed by a digit is "?" and a number (a?.5:1); "#!" is a
        // hashbang only at the very start of the source.
        if (candidates.kinds[i] == OptionalChaining && isDecimalDigit(at(2)))
            continue;
        // Elsewhere in the source "#!" is passed over, so the result is the single "#".
        if (candidates.kinds[i] == HashBang && start)
            continue;
        kind = candidates.kinds[i];
        length = offset;
        break;
    }
    finishPunctuator(token, kind, length);
}


// Token text ---------------------------------------------------------------------

SourceStringView KestroneLexer::Token::nameView(KestroneLexer& lexer) const
{
    // A string literal's value word is not a name (it is decoded lazily and
    // may be 8-bit); its text comes from stringValue.
    KESTRONE_RELEASE_ASSERT(type == Identifier || type == Keyword || type == BooleanLiteral || type == NullLiteral);
    // Keyword tokens keep no slice of the source, so the text comes from the context's static
    // strings. The view is built after the access is released and so relies on the word's buffer
    // staying in place.
    if (type == Keyword) {
        String* word = keywordToAtomicString(lexer.context(), static_cast<KeywordKind>(kind)).string();
        StringBufferAccess access = word->bufferAccess();
        access.release();
        return SourceStringView(access.has8BitContent, access.buffer, access.length);
    }
    // This view points into the token's own string and is usable only as long as that string is.
    if (flags & HasAllocatedValue)
        return SourceStringView(false, string->bufferWord(), string->length());
    return lexer.sourceView().subView(valueStart, valueEnd);
}

SourceStringView KestroneLexer::Token::sourceText(KestroneLexer& lexer) const
{
    return lexer.sourceView().subView(start, end);
}

// Static words -------------------------------------------------------------------

AtomicString keywordToAtomicString(Context* context, KestroneLexer::KeywordKind kind)
{
    // Maps a kind to the shared string of the context, so no new string is made for a keyword.
    StaticStrings& strings = context->staticStrings();
    switch (kind) {
    case KestroneLexer::IfKeyword: return strings.stringIf;
    case KestroneLexer::InKeyword: return strings.stringIn;
    case KestroneLexer::DoKeyword: return strings.stringDo;
    case KestroneLexer::VarKeyword: return strings.var;
    case KestroneLexer::ForKeyword: return strings.stringFor;
    case KestroneLexer::NewKeyword: return strings.stringNew;
    case KestroneLexer::TryKeyword: return strings.stringTry;
    case KestroneLexer::ThisKeyword: return strings.stringThis;
    case KestroneLexer::ElseKeyword: return strings.stringElse;
    case KestroneLexer::CaseKeyword: return strings.stringCase;
    case KestroneLexer::VoidKeyword: return strings.stringVoid;
    case KestroneLexer::WithKeyword: return strings.with;
    case KestroneLexer::EnumKeyword: return strings.stringEnum;
    case KestroneLexer::WhileKeyword: return strings.stringWhile;
    case KestroneLexer::BreakKeyword: return strings.stringBreak;
    case KestroneLexer::CatchKeyword: return strings.stringCatch;
    case KestroneLexer::ThrowKeyword: return strings.stringThrow;
    case KestroneLexer::ConstKeyword: return strings.stringConst;
    case KestroneLexer::ClassKeyword: return strings.stringClass;
    case KestroneLexer::SuperKeyword: return strings.super;
    case KestroneLexer::ReturnKeyword: return strings.stringReturn;
    case KestroneLexer::TypeofKeyword: return strings.stringTypeof;
    case KestroneLexer::DeleteKeyword: return strings.stringDelete;
    case KestroneLexer::SwitchKeyword: return strings.stringSwitch;
    case KestroneLexer::ExportKeyword: return strings.stringExport;
    case KestroneLexer::ImportKeyword: return strings.stringImport;
    case KestroneLexer::DefaultKeyword: return strings.stringDefault;
    case KestroneLexer::FinallyKeyword: return strings.finally;
    case KestroneLexer::ExtendsKeyword: return strings.extends;
    case KestroneLexer::FunctionKeyword: return strings.function;
    case KestroneLexer::ContinueKeyword: return strings.stringContinue;
    case KestroneLexer::DebuggerKeyword: return strings.debugger;
    case KestroneLexer::InstanceofKeyword: return strings.instanceof;
    case KestroneLexer::ImplementsKeyword: return strings.implements;
    case KestroneLexer::InterfaceKeyword: return strings.interface;
    case KestroneLexer::PackageKeyword: return strings.package;
    case KestroneLexer::PrivateKeyword: return strings.stringPrivate;
    case KestroneLexer::ProtectedKeyword: return strings.stringProtected;
    case KestroneLexer::PublicKeyword: return strings.stringPublic;
    case KestroneLexer::StaticKeyword: return strings.stringStatic;
    case KestroneLexer::YieldKeyword: return strings.yield;
    case KestroneLexer::LetKeyword: return strings.let;
    case KestroneLexer::NullKeyword: return strings.null;
    case KestroneLexer::TrueKeyword: return strings.stringTrue;
    case KestroneLexer::FalseKeyword: return strings.stringFalse;
    case KestroneLexer::GetKeyword: return strings.get;
    case KestroneLexer::SetKeyword: return strings.set;
    case KestroneLexer::EvalKeyword: return strings.eval;
    case KestroneLexer::ArgumentsKeyword: return strings.arguments;
    case KestroneLexer::OfKeyword: return strings.of;
    case KestroneLexer::AsyncKeyword: return strings.async;
    case KestroneLexer::AwaitKeyword: return strings.await;
    case KestroneLexer::AsKeyword: return strings.as;
    case KestroneLexer::FromKeyword: return strings.from;
    // NotKeyword and any kind without a case of its own end up here, so a new keyword needs a case
    // above or its name will read as "error".
    default:
        return strings.error;
    }
}

bool isStrictModeReservedWord(Context* context, AtomicString name)
{
    // The length picks the few words worth comparing, so a name of four letters, for example, is
    // turned down without a comparison. A word added here must go under its own length.
    StaticStrings& strings = context->staticStrings();
    switch (name.string()->length()) {
    case 3:
        return name == strings.let;
    case 5:
        return name == strings.yield;
    case 6:
        return name == strings.stringPublic || name == strings.stringStatic;
    case 7:
        return name == strings.package || name == strings.stringPrivate;
    case 9:
        return name == strings.interface || name == strings.stringProtected;
    case 10:
        return name == strings.implements;
    default:
        return false;
    }
}

bool isEvalOrArguments(Context* context, AtomicString name)
{
    StaticStrings& strings = context->staticStrings();
    // Tests the name only; whether strict mode applies is for the caller to know.
    return name == strings.eval || name == strings.arguments;
}

const char* punctuatorText(KestroneLexer::PunctuatorKind kind)
{
    // Indexed by PunctuatorKind, so the order must follow that enum exactly. readPunctuator
    // compares source text with these spellings, and an entry missing at the end would be a null
    // pointer there. The backslash in "?\?=" keeps the three characters from being read as a
    // trigraph.
    static const char* const texts[KestroneLexer::PunctuatorKindEnd] = {
        "=>", "&", "|", "^", ":", ",", "/", "==", "!", "**", "?.", "?", "#", "#!", "", "", "{", "<", "(", "<<", "[",
        "&&", "||", "-", "--", "%", "*", "!=", "!==", "??", ".", "...", "+", "++", "}", ">", ")", ">>", "]", ";",
        "===", ">>>", "~", "=", "&=", "|=", "^=", "/=", "**=", "<=", "<<=", "&&=", "?\?=", "||=", "-=", "%=", "*=",
        "+=", ">=", ">>=", ">>>=",
    };
    return kind < KestroneLexer::PunctuatorKindEnd ? texts[kind] : "";
}

} // namespace Kestrone
