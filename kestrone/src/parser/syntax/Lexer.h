// KestroneLexer: turns JavaScript source text into tokens, one at a time, on
// request of the parser. It keeps no token stream: the parser hands it a
// token record to fill and, for any look-ahead beyond one token, saves and
// restores the three position fields {index, lineNumber, lineStart}.
// Scanning works on code units (8-bit or 16-bit, as the source is stored);
// surrogate pairs are combined only where a code point is needed.
#pragma once

#include "parser/syntax/EsprimaError.h"
#include "runtime/AtomicString.h"
#include "runtime/SourceStringView.h"
#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestrone {

class Context;
class String;
class StringView;

namespace esprima {
struct ParserContext;
}

class KestroneLexer {
public:
    enum TokenType : uint8_t {
        EndOfSource = 0,
        Identifier = 1,
        BooleanLiteral = 2,
        Keyword = 3,
        NullLiteral = 4,
        NumericLiteral = 5,
        Punctuator = 6,
        StringLiteral = 7,
        RegularExpressionLiteral = 8,
        Template = 9,
        InvalidToken = 10,
    };

    enum PunctuatorKind : uint8_t {
        Arrow = 0,
        BitwiseAnd = 1,
        BitwiseOr = 2,
        BitwiseXor = 3,
        Colon = 4,
        Comma = 5,
        Divide = 6,
        Equal = 7,
        LogicalNot = 8,
        Exponentiation = 9,
        OptionalChaining = 10,
        QuestionMark = 11,
        Hash = 12,
        HashBang = 13,
        LeftBrace = 16,
        LessThan = 17,
        LeftParenthesis = 18,
        LeftShift = 19,
        LeftSquareBracket = 20,
        LogicalAnd = 21,
        LogicalOr = 22,
        Minus = 23,
        Decrement = 24,
        Modulo = 25,
        Multiply = 26,
        NotEqual = 27,
        StrictNotEqual = 28,
        NullishCoalescing = 29,
        Period = 30,
        Ellipsis = 31,
        Plus = 32,
        Increment = 33,
        RightBrace = 34,
        GreaterThan = 35,
        RightParenthesis = 36,
        SignedRightShift = 37,
        RightSquareBracket = 38,
        Semicolon = 39,
        StrictEqual = 40,
        UnsignedRightShift = 41,
        BitwiseNot = 42,
        Assign = 43,
        BitwiseAndAssign = 44,
        BitwiseOrAssign = 45,
        BitwiseXorAssign = 46,
        DivideAssign = 47,
        ExponentiationAssign = 48,
        LessThanOrEqual = 49,
        LeftShiftAssign = 50,
        LogicalAndAssign = 51,
        NullishCoalescingAssign = 52,
        LogicalOrAssign = 53,
        MinusAssign = 54,
        ModuloAssign = 55,
        MultiplyAssign = 56,
        PlusAssign = 57,
        GreaterThanOrEqual = 58,
        SignedRightShiftAssign = 59,
        UnsignedRightShiftAssign = 60,
        PunctuatorKindEnd = 61,
    };

    enum KeywordKind : uint8_t {
        NotKeyword = 0,
        IfKeyword,
        InKeyword,
        DoKeyword,
        VarKeyword,
        ForKeyword,
        NewKeyword,
        TryKeyword,
        ThisKeyword,
        ElseKeyword,
        CaseKeyword,
        VoidKeyword,
        WithKeyword,
        EnumKeyword,
        WhileKeyword,
        BreakKeyword,
        CatchKeyword,
        ThrowKeyword,
        ConstKeyword,
        ClassKeyword,
        SuperKeyword,
        ReturnKeyword,
        TypeofKeyword,
        DeleteKeyword,
        SwitchKeyword,
        ExportKeyword,
        ImportKeyword,
        DefaultKeyword,
        FinallyKeyword,
        ExtendsKeyword,
        FunctionKeyword,
        ContinueKeyword,
        DebuggerKeyword,
        InstanceofKeyword, // 33
        StrictModeReservedWordsStart, // 34
        ImplementsKeyword, // 35
        InterfaceKeyword,
        PackageKeyword,
        PrivateKeyword,
        ProtectedKeyword,
        PublicKeyword,
        StaticKeyword, // 41
        YieldKeyword, // 42
        LetKeyword, // 43
        StrictModeReservedWordsEnd, // 44
        NullKeyword, // 45
        TrueKeyword,
        FalseKeyword,
        GetKeyword, // 48
        SetKeyword,
        EvalKeyword,
        ArgumentsKeyword,
        OfKeyword,
        AsyncKeyword,
        AwaitKeyword,
        AsKeyword,
        FromKeyword, // 56
        KeywordKindEnd,
    };

    // Token flag bits.
    enum : uint8_t {
        LeadingZeroDecimal = 1 << 0,
        LegacyOctal = 1 << 1,
        HasAllocatedValue = 1 << 2,
        NeedsConversion = 1 << 3,
        HasSeparators = 1 << 4,
    };

    // One chunk of a template literal: the text after the opening backquote
    // or after a substitution's closing brace, up to the next "${" or the
    // closing backquote. A collected record.
    struct TemplatePart {
        bool cookedValid;
        const char16_t* cooked;
        size_t cookedLength;
        const char16_t* raw;
        size_t rawLength;
        bool head;
        bool tail;
        // The error of the first invalid escape (a collected copy, so that a
        // chunk whose error is never thrown leaves nothing behind); null when
        // every escape was valid.
        esprima::Error* error;
    };

    struct NumberValueResult {
        Value value;
        bool isBigInt;
    };

    struct Token {
        uint8_t type = InvalidToken;
        uint8_t secondaryKeywordKind = NotKeyword;
        uint8_t flags = 0;
        // Line terminators inside the token (string line continuations,
        // template chunks): lineNumber - lineSpan is the line it starts on.
        uint32_t lineSpan = 0;
        size_t lineNumber = 0;
        size_t lineStart = 0;
        size_t start = 0;
        size_t end = 0;
        union {
            size_t valueStart;
            uint8_t kind;
            double number;
            String* string;
            TemplatePart* templatePart;
        };
        union {
            size_t valueEnd;
            String* regExpFlags;
        };

        Token()
            : valueStart(0)
            , valueEnd(0)
        {
        }

        bool hasFlag(uint8_t flag) const { return flags & flag; }
        bool isPunctuator(PunctuatorKind punctuator) const { return type == Punctuator && kind == punctuator; }
        bool isKeyword(KeywordKind keyword) const { return type == Keyword && kind == keyword; }
        PunctuatorKind punctuatorKind() const { return static_cast<PunctuatorKind>(kind); }
        KeywordKind keywordKind() const { return static_cast<KeywordKind>(secondaryKeywordKind); }
        // A reserved word (or true, false, null) written with escapes: an
        // IdentifierName, usable as a property name, but never a keyword and
        // never an identifier reference or binding.
        bool isEscapedReservedWord() const
        {
            return type == Identifier && (flags & HasAllocatedValue)
                && ((secondaryKeywordKind >= IfKeyword && secondaryKeywordKind <= InstanceofKeyword)
                    || (secondaryKeywordKind >= NullKeyword && secondaryKeywordKind <= FalseKeyword));
        }

        // The text of an Identifier, BooleanLiteral, NullLiteral or Keyword.
        SourceStringView nameView(KestroneLexer& lexer) const;
        // The source text [start, end) of any token.
        SourceStringView sourceText(KestroneLexer& lexer) const;
        NumberValueResult numberValue(KestroneLexer& lexer);
        // The value of a StringLiteral; escapes are decoded on first request.
        String* stringValue(KestroneLexer& lexer);
        void computeStringValue(KestroneLexer& lexer);
        // computeStringValue over 8-bit source text whose escapes all stay
        // below U+0100; false (nothing set) when one does not.
        bool computeLatin1StringValue(KestroneLexer& lexer);
        // For a BigInt literal: its digits without the n and without
        // separators, prefix included (what the BigInt text parser takes).
        std::string bigIntText(KestroneLexer& lexer) const;
    };

    KestroneLexer(Context* context, esprima::ParserContext* parserContext, String* source, bool isModule,
        size_t startLine = 1, size_t startLineStart = 0);
    ~KestroneLexer();
    KestroneLexer(const KestroneLexer&) = delete;
    KestroneLexer& operator=(const KestroneLexer&) = delete;

    // Scans one token at `index`, which must not be at white space.
    void readToken(Token& token);
    void skipSpaceAndComments()
    {
        // Most tokens of compact code follow the previous one at once: a
        // unit that can start neither white space, a line end nor a comment
        // ('/', "-->", "<!--") ends the skip before it starts.
        if (index < m_length) {
            char16_t c = unitAt(index);
            if (c >= 64 ? c < 128 : !((spaceOrCommentStarts >> c) & 1))
                return;
        }
        skipSpaceAndCommentsFrom();
    }
    void skipLineComment();
    void skipBlockComment();
    // Continues a template after a substitution's closing brace (head false),
    // or reads the first chunk after the opening backquote (head true).
    void readTemplatePart(Token& token, bool head);
    // At a '/' that begins a regular-expression literal.
    void readRegularExpression(Token& token);

    [[noreturn]] void throwErrorAt(size_t index, size_t lineNumber, size_t column, const char* description,
        ErrorCode code = ErrorCode::SyntaxError);
    [[noreturn]] void throwErrorAt(size_t index, size_t lineNumber, size_t column, String* description,
        ErrorCode code = ErrorCode::SyntaxError);

    Context* context() const { return m_context; }
    const SourceStringView& sourceView() const { return m_sourceView; }
    // A collected StringView of the source's underlying string over [start, end).
    StringView* makeSourceView(size_t start, size_t end) const;
    bool isModule() const { return m_isModule; }
    size_t length() const { return m_length; }
    bool is8Bit() const { return m_is8Bit; }
    char16_t unitAt(size_t position) const { return m_is8Bit ? m_latin1[position] : m_utf16[position]; }
    void setParserContext(esprima::ParserContext* parserContext) { m_parserContext = parserContext; }

    // Non-ASCII identifier characters (Unicode ID_Start; ID_Continue with
    // U+200C and U+200D), by bisection over the generated range tables.
    static bool isIdentifierStartBMP(char32_t codePoint);
    static bool isIdentifierStartSupplementary(char32_t codePoint);
    static bool isIdentifierPartBMP(char32_t codePoint);
    static bool isIdentifierPartSupplementary(char32_t codePoint);
    static bool isIdentifierStart(char32_t codePoint);
    static bool isIdentifierPart(char32_t codePoint);
    // Non-ASCII white space.
    static bool isWhiteSpace(char32_t codePoint);
    static bool isLineTerminator(char32_t codePoint)
    {
        return codePoint == 0x0A || codePoint == 0x0D || codePoint == 0x2028 || codePoint == 0x2029;
    }

    // The keyword kind of a name, NotKeyword for other names.
    static KeywordKind keywordKindOf(const LChar* characters, size_t length);
    static KeywordKind keywordKindOf(const char16_t* units, size_t length);

    // Position, saved and restored by the parser's look-ahead.
    size_t index = 0;
    size_t lineNumber = 1;
    size_t lineStart = 0;

private:
    // The ASCII units below 64 that may start white space, a line end or a
    // comment: tab to carriage return, space, '-', '/' and '<'.
    static constexpr uint64_t spaceOrCommentStarts = (uint64_t(0x1F) << 0x09) | (uint64_t(1) << ' ')
        | (uint64_t(1) << '-') | (uint64_t(1) << '/') | (uint64_t(1) << '<');

    void skipSpaceAndCommentsFrom();
    // readToken's way for every token its short ways leave.
    void readOtherToken(Token& token);

    struct ScannedName {
        String* string;
        bool is8Bit;
        size_t length;
        const void* units;
    };

    char32_t codePointAt(size_t position) const;
    ScannedName readPlainIdentifier();
    ScannedName readEscapedIdentifier();
    char32_t readIdentifierEscape(bool isStart);
    void finishIdentifierToken(Token& token, const ScannedName& name, size_t start);
    // A name read without escapes: a keyword, null, true, false or an identifier.
    void finishPlainIdentifierToken(Token& token, KeywordKind kind, size_t start);
    void setNameTokenSpan(Token& token, KeywordKind kind, size_t start);
    void readPunctuator(Token& token, char16_t first);
    // Fills `token` with the punctuator of `length` units at `index`, and moves past it.
    void finishPunctuator(Token& token, uint8_t kind, size_t length);

    void readNumber(Token& token);
    // readNumber for 8-bit text at a digit, with a short way of its own for
    // a decimal integer of up to 15 digits (no leading zero but a lone 0)
    // that no digit, '.', name character or non-ASCII unit follows.
    void readDecimalNumber(Token& token);
    void readHexNumber(Token& token, size_t start);
    void readBinaryNumber(Token& token, size_t start);
    void readOctalNumber(Token& token, size_t start, bool isLegacy);
    void readRadixNumber(Token& token, size_t start, unsigned bitsPerDigit, bool isLegacy);
    // Whether the character at `position` would start an identifier, an escaped
    // one (a backslash) included: a number may not run into one (3in, 3\u0061).
    bool startsIdentifierAt(size_t position) const;
    bool isLegacyOctalLiteral() const;
    void checkNumericSeparators(size_t start, bool isBigInt, char16_t prefixLower);
    void finishRadixNumber(Token& token, size_t start, double value, bool isBigInt, bool hasSeparators,
        bool isLegacyOctal);

    void readStringLiteral(Token& token);
    int32_t readHexEscape(char16_t prefix);
    char32_t readCodePointEscape();
    uint32_t readLegacyOctalEscape(char16_t first, bool decodeMode);
    // The value of a string literal's escape whose unit after the backslash,
    // `d`, was read (the scan checked it), moving past the rest of it; -1 for
    // a line continuation.
    int32_t readStringEscapeValue(char16_t d);

    void readTemplatePartRecovering(std::u16string& raw, bool& tail);

    [[noreturn]] void throwIllegalAt(size_t position);

    friend struct Token;

    Context* m_context;
    esprima::ParserContext* m_parserContext;
    SourceStringView m_sourceView;
    String* m_sourceString;
    size_t m_sourceOffset;
    StringBufferAccess m_access;
    bool m_is8Bit;
    const LChar* m_latin1;
    const char16_t* m_utf16;
    bool m_isModule;
    size_t m_length;
};

// A collected StringView of the source's underlying string over the token's
// [start, end), for token text that has to live on as a string.
StringView* makeTokenSourceView(const KestroneLexer::Token& token, String* source);

// The VM's static atom of a keyword kind; "error" for anything else.
AtomicString keywordToAtomicString(Context* context, KestroneLexer::KeywordKind kind);
bool isStrictModeReservedWord(Context* context, AtomicString name);
bool isEvalOrArguments(Context* context, AtomicString name);
// One code point as UTF-16: returns the unit count (1 or 2).
unsigned UTF16CodeUnits(char32_t codePoint, char16_t* output);
// The punctuator's text ("=>", "&", ...).
const char* punctuatorText(KestroneLexer::PunctuatorKind kind);

} // namespace Kestrone
