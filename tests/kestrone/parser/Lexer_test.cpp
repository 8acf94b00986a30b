/*
 * Feeds source texts to KestroneLexer and checks the tokens, positions, decoded values and errors
 * that come out. Most tests walk a table, either through helpers that read a whole text (tokens,
 * summary, lexError) or with a lexer driven by hand. By hand the order is readToken, then
 * skipSpaceAndComments before the next token, and a literal's value is asked of the token
 * afterwards with the lexer passed in. Several tests read the same characters from 8-bit and
 * 16-bit strings, since the two storages take different ways through the lexer but must agree.
 */
#include "ParserTestSupport.h"

#include "parser/syntax/Lexer.h"
#include "parser/syntax/ParserContext.h"
#include "runtime/StaticStrings.h"
#include "runtime/StringKinds.h"
#include "runtime/StringView.h"

#include <cmath>
#include <gc/gc_inline.h>
#include <gc/gc_mark.h>

namespace {

using namespace Kestrone;
using KestroneTest::CaughtError;
using KestroneTest::ParserTest;

// Has no state of its own; what the tests share comes from ParserTest.
class LexerTest : public ParserTest {
};

// One source text and the token list it must give.
struct SequenceCase {
    const char* source;
    // Module code has no HTML-like comments, so the same text can give different tokens with this
    // flag set.
    bool isModule;
    // The tokens as "Type text", joined by " | ". The end of the source is not listed, so a text
    // holding only space and comments expects an empty string.
    const char* expected;
};

// Checks where one token stops and the next begins, above all where the longest match or the place
// in the line decides.
TEST_F(LexerTest, TokenSequences)
{
    const SequenceCase cases[] = {
        { "a?.5:1", false, "Identifier a | Punctuator ? | NumericLiteral .5 | Punctuator : | NumericLiteral 1" },
        { "a?.b", false, "Identifier a | Punctuator ?. | Identifier b" },
        { "a?\?b?\?=c", false, "Identifier a | Punctuator ?\? | Identifier b | Punctuator ?\?= | Identifier c" },
        { "x>>>=y>>=z>>>w>=v", false,
            "Identifier x | Punctuator >>>= | Identifier y | Punctuator >>= | Identifier z | Punctuator >>> | Identifier w "
            "| Punctuator >= | Identifier v" },
        { "a...b..c", false, "Identifier a | Punctuator ... | Identifier b | Punctuator . | Punctuator . | Identifier c" },
        { "a**=b**c&&=d||=e=>f!==g", false,
            "Identifier a | Punctuator **= | Identifier b | Punctuator ** | Identifier c | Punctuator &&= | Identifier d | "
            "Punctuator ||= | Identifier e | Punctuator => | Identifier f | Punctuator !== | Identifier g" },
        // HTML-like comments, scripts only.
        { "x-->y", false, "Identifier x | Punctuator -- | Punctuator > | Identifier y" },
        { "x\n--> note\ny", false, "Identifier x | Identifier y" },
        { "-->at start\ny", false, "Identifier y" },
        { "x /* a */ --> not at line start", false,
            "Identifier x | Punctuator -- | Punctuator > | Identifier not | Identifier at | Identifier line | "
            "Identifier start" },
        { "x /*\n*/ --> after a comment holding a line end\ny", false, "Identifier x | Identifier y" },
        { "x\n--> note\ny", true, "Identifier x | Punctuator -- | Punctuator > | Identifier note | Identifier y" },
        { "x = 1 <!-- comment\ny", false, "Identifier x | Punctuator = | NumericLiteral 1 | Identifier y" },
        { "x = 1 <!-- comment", true,
            "Identifier x | Punctuator = | NumericLiteral 1 | Punctuator < | Punctuator ! | Punctuator -- | "
            "Identifier comment" },
        // Hashbang only at index 0.
        { "#!x y\nz", false, "Punctuator #! | Identifier z" },
        { " #!x", false, "Punctuator # | Punctuator ! | Identifier x" },
        { "#!x\n--> note\ny", false, "Punctuator #! | Identifier y" },
        // Keywords, literals and contextual words.
        { "yield let static true null get Function instanceofx zip", false,
            "Keyword yield | Keyword let | Identifier static | BooleanLiteral true | NullLiteral null | Identifier get | "
            "Identifier Function | Identifier instanceofx | Identifier zip" },
        // A '/' after an operand divides; elsewhere it starts a regular expression.
        { "a / b / c", false, "Identifier a | Punctuator / | Identifier b | Punctuator / | Identifier c" },
        { "x = /a[/]b/g", false, "Identifier x | Punctuator = | RegularExpressionLiteral /a[/]b/g" },
        { "`a${b}c${{d}}e`", false,
            "Template `a${ | Identifier b | Template c${ | Punctuator { | Identifier d | Punctuator } | Template e`" },
        { "", false, "" },
        { " \t\v\f\xC2\xA0\xEF\xBB\xBF// only a comment", false, "" },
    };
    for (const SequenceCase& test : cases)
        EXPECT_EQ(summary(test.source, test.isModule), test.expected) << test.source;
}

// Every operator, between names and at the very end of the source: 8-bit
// text reads the common ones on a short way of its own, 16-bit text always
// the general way, and both must give the same tokens of the same kinds.
TEST_F(LexerTest, EveryPunctuatorReadsAlikeInBothStorages)
{
    // "Type text" of each token, a punctuator followed by the spelling of its kind.
    auto kinds = [&](String* text) {
        // Collects the tokens into one string. Adding the spelling of the kind after the text of
        // the token catches a token that covers the right characters but carries the wrong kind.
        std::string result;
        for (const DumpedToken& token : tokens(text)) {
            // The list ends with an EndOfSource token; stopping here keeps an empty entry out of
            // the result.
            if (token.type == KestroneLexer::EndOfSource)
                break;
            if (!result.empty())
                result += " | ";
            result += std::string(tokenTypeName(token.type)) + " " + token.text;
            // For ">>=" this gives "Punctuator >>= as >>=".
            if (token.type == KestroneLexer::Punctuator)
                result += std::string(" as ") + punctuatorText(static_cast<KestroneLexer::PunctuatorKind>(token.kind));
        }
        return result;
    };
    // Walks the kinds by number, so a punctuator added before PunctuatorKindEnd is tested without
    // a new table row.
    for (uint8_t kind = 0; kind < KestroneLexer::PunctuatorKindEnd; kind++) {
        std::string text = punctuatorText(static_cast<KestroneLexer::PunctuatorKind>(kind));
        // "#" and "#!" start private names and hashbangs, not operators.
        if (text.empty() || text[0] == '#')
            continue;
        // What the operator contributes to the expected list, the same in the three sources below.
        const std::string operand = "Punctuator " + text + " as " + text;
        // The name in front is needed: after an operand "/" is a division, elsewhere it would
        // start a regular expression. The second source ends right after the operator, so the
        // lexer meets the end while looking for a longer one. The space before 1 in the third
        // keeps "." and "?." whole, since ".1" would be read as a number.
        const struct {
            std::string source;
            std::string expected;
        } cases[] = {
            { "a" + text + "b", "Identifier a | " + operand + " | Identifier b" },
            { "a" + text, "Identifier a | " + operand },
            { "a " + text + " 1", "Identifier a | " + operand + " | NumericLiteral 1" },
        };
        for (const auto& test : cases) {
            EXPECT_EQ(kinds(source(test.source)), test.expected) << test.source;
            // Copying byte by byte into 16-bit units is right only because these sources are plain
            // ASCII.
            std::u16string wide(test.source.begin(), test.source.end());
            EXPECT_EQ(kinds(source16(wide)), test.expected) << test.source << " (16-bit)";
        }
    }
}

// At this level "#!" is a token of two characters and nothing more. The rest of the line is not
// skipped by readToken or skipSpaceAndComments, so x follows as a name, whereas the token lists in
// TokenSequences leave that line out.
TEST_F(LexerTest, HashBangThenNameAtTheLexerLevel)
{
    String* text = source("#!x");
    KestroneLexer lexer(&context, nullptr, text, false);
    KestroneLexer::Token token;
    // Read at index 0, the only place where the two characters form a HashBang.
    lexer.readToken(token);
    EXPECT_TRUE(token.isPunctuator(KestroneLexer::HashBang));
    lexer.skipSpaceAndComments();
    lexer.readToken(token);
    EXPECT_EQ(token.type, KestroneLexer::Identifier);
    // Index 2 is the character right after "#!".
    EXPECT_EQ(token.start, 2u);
}

// Checks the line, column and start of each token across the different line ends and inside
// comments.
TEST_F(LexerTest, LinesAndColumns)
{
    // CR LF is one line end; CR, LF, U+2028 and U+2029 each count one; U+2028
    // ends a line comment.
    std::vector<DumpedToken> list = tokens(source("a\r\nbb\rc\nd\xE2\x80\xA8 e // x\xE2\x80\xA9" "f /* \r\n */ g"));
    // One expected token. Lines and columns count from 1, the start from 0. The start is in UTF-16
    // units, not source bytes, so U+2028 takes one place although it is written as three bytes.
    struct Position {
        const char* text;
        size_t line;
        size_t column;
        size_t start;
    };
    const Position expected[] = {
        { "a", 1, 1, 0 }, { "bb", 2, 1, 3 }, { "c", 3, 1, 6 }, { "d", 4, 1, 8 }, { "e", 5, 2, 11 }, { "f", 6, 1, 18 },
        { "g", 7, 5, 29 }, { "", 7, 6, 30 },
    };
    // An assertion rather than an expectation, because the loop below indexes both lists with the
    // same counter.
    ASSERT_EQ(list.size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < list.size(); i++) {
        EXPECT_EQ(list[i].text, expected[i].text) << i;
        EXPECT_EQ(list[i].line, expected[i].line) << expected[i].text;
        EXPECT_EQ(list[i].column, expected[i].column) << expected[i].text;
        EXPECT_EQ(list[i].start, expected[i].start) << expected[i].text;
    }
    EXPECT_EQ(list.back().type, KestroneLexer::EndOfSource);
}

// A source that must fail and where the error must point. Both error tables below use it.
struct ErrorCase {
    const char* source;
    const char* message;
    // Counts from 0 over the whole source.
    int64_t index;
    // Counts from 1 within the line: in the case starting with a line end, index 9 with the line
    // starting at 1 gives column 9.
    int64_t column;
};

// Checks the message and the exact place of errors in comments, names, strings, regular
// expressions and templates.
TEST_F(LexerTest, ErrorMessagesAndPositions)
{
    const ErrorCase cases[] = {
        { "/* unterminated", "Line 1: Unexpected token ILLEGAL", 15, 16 },
        { "a @", "Line 1: Unexpected token ILLEGAL", 3, 4 },
        { "\n  \\u0030a", "Line 2: Unexpected token ILLEGAL", 9, 9 },
        { "a\\u{20}", "Line 1: Unexpected token ILLEGAL", 7, 8 },
        { "a\\x41", "Line 1: Unexpected token ILLEGAL", 2, 3 },
        // The first character of a name must be ID_Start; later ones may be ID_Continue.
        { "\\u200Dx", "Line 1: Unexpected token ILLEGAL", 6, 7 },
        { "\xE2\x80\x8Dx", "Line 1: Unexpected token ILLEGAL", 1, 2 },
        { "\xCC\x81x", "Line 1: Unexpected token ILLEGAL", 1, 2 },
        // Characters above U+FFFF that start no name are refused whole, not
        // read as the punctuator of their low 16 bits (U+E002F is not "/").
        { "a \xF3\xA0\x80\xAF/", "Line 1: Unexpected token ILLEGAL", 4, 5 },
        { "'abc\n'", "Line 1: Unexpected token ILLEGAL", 0, 1 },
        { "x = 'abc", "Line 1: Unexpected token ILLEGAL", 4, 5 },
        { "'\\x4'", "Line 1: Invalid hexadecimal escape sequence", 4, 5 },
        { "'\\u12x'", "Line 1: Invalid hexadecimal escape sequence", 5, 6 },
        { "'\\u{110000}'", "Line 1: Unexpected token ILLEGAL", 9, 10 },
        { "'\\u{000000110000}'", "Line 1: Unexpected token ILLEGAL", 15, 16 },
        { "'\\u{}'", "Line 1: Unexpected token ILLEGAL", 4, 5 },
        { "x = /a", "Line 1: Invalid regular expression: missing /", 6, 7 },
        { "x = /a\n/", "Line 1: Invalid regular expression: missing /", 7, 8 },
        { "x = /a/\\u0067", "Line 1: Unexpected token ILLEGAL", 7, 8 },
        { "x = /a/gg", "Line 1: Invalid regular expression: invalid flags", 9, 10 },
        { "`abc", "Line 1: Unexpected token ILLEGAL", 4, 5 },
    };
    for (const ErrorCase& test : cases) {
        // An error is handed back as a plain value, so the test can go on to the next row.
        CaughtError error = lexError(test.source);
        ASSERT_TRUE(error.thrown) << test.source;
        EXPECT_EQ(error.message, test.message) << test.source;
        EXPECT_EQ(error.index, test.index) << test.source;
        EXPECT_EQ(error.column, test.column) << test.source;
        EXPECT_EQ(error.errorCode, ErrorCode::SyntaxError) << test.source;
        // The full message must be the line number put in front of the description, so these three
        // fields cannot drift apart.
        EXPECT_EQ("Line " + std::to_string(error.line) + ": " + error.description, error.message) << test.source;
    }
}

// Half a surrogate pair is no character, so the lexer must refuse it, whichever half it is.
TEST_F(LexerTest, LoneSurrogatesAreRefused)
{
    // Built with source16 because a lone surrogate has no valid UTF-8 form. It stands at index 2,
    // and the error points just past it.
    CaughtError error = lexError(source16(u"a \xD800 b"));
    ASSERT_TRUE(error.thrown);
    EXPECT_EQ(error.message, "Line 1: Unexpected token ILLEGAL");
    EXPECT_EQ(error.index, 3);
    EXPECT_EQ(error.column, 4);
    EXPECT_TRUE(lexError(source16(u"\xDC00")).thrown);
}

// Covers digits missing or wrong for their radix, names glued to a number, BigInt suffixes where
// none may stand, and misplaced separators.
TEST_F(LexerTest, NumericLiteralErrors)
{
    // A bad digit is reported where it stands: "0b2" at 2, "0o19" at 3. The n suffix is refused
    // after a leading zero, a fraction or an exponent. Several separator errors point at the start
    // of the literal instead, so "x 1__0" gives 2. "08_1" and "07_1" differ because 08 is read as
    // a decimal, which has a message of its own for the separator, while 07 is octal and simply
    // stops at the underscore.
    const ErrorCase cases[] = {
        { "0x", "Line 1: Unexpected token ILLEGAL", 2, 3 },
        { "0b", "Line 1: Unexpected token ILLEGAL", 2, 3 },
        { "0o", "Line 1: Unexpected token ILLEGAL", 2, 3 },
        { "0b2", "Line 1: Unexpected token ILLEGAL", 2, 3 },
        { "0o8", "Line 1: Unexpected token ILLEGAL", 2, 3 },
        { "0o19", "Line 1: Unexpected token ILLEGAL", 3, 4 },
        { "0x1g", "Line 1: Unexpected token ILLEGAL", 3, 4 },
        { "3in", "Line 1: Unexpected token ILLEGAL", 1, 2 },
        { "3\\u0061", "Line 1: Unexpected token ILLEGAL", 1, 2 },
        { "0x1\\u0061", "Line 1: Unexpected token ILLEGAL", 3, 4 },
        { "1e", "Line 1: Unexpected token ILLEGAL", 2, 3 },
        { "1e_5", "Line 1: Unexpected token ILLEGAL", 2, 3 },
        { "1e+_5", "Line 1: Unexpected token ILLEGAL", 3, 4 },
        { "00n", "Line 1: Unexpected token ILLEGAL", 2, 3 },
        { "01n", "Line 1: Unexpected token ILLEGAL", 2, 3 },
        { "08n", "Line 1: Unexpected token ILLEGAL", 2, 3 },
        { "1.5n", "Line 1: Unexpected token ILLEGAL", 3, 4 },
        { "1e3n", "Line 1: Unexpected token ILLEGAL", 3, 4 },
        { "0777n", "Line 1: Unexpected token ILLEGAL", 4, 5 },
        { "x 1__0", "Line 1: Only one underscore is allowed as numeric separator", 2, 3 },
        { "1_", "Line 1: Numeric separators are not allowed at the end of numeric literals", 0, 1 },
        { "1_n", "Line 1: Numeric separators are not allowed at the end of numeric literals", 0, 1 },
        { "0x1_", "Line 1: Numeric separators are not allowed at the end of numeric literals", 0, 1 },
        { "0x_1", "Line 1: Unexpected token ILLEGAL", 4, 5 },
        { "0b_1", "Line 1: Unexpected token ILLEGAL", 4, 5 },
        { "0o_1", "Line 1: Unexpected token ILLEGAL", 4, 5 },
        { "0x1__2", "Line 1: Only one underscore is allowed as numeric separator", 0, 1 },
        { "1._5", "Line 1: Unexpected token ILLEGAL", 4, 5 },
        { "1_.5", "Line 1: Unexpected token ILLEGAL", 4, 5 },
        { "1_e5", "Line 1: Numeric separator may not appear adjacent to ExponentPart", 0, 1 },
        { "0_1", "Line 1: Numeric separator can not be used after leading 0", 0, 1 },
        { "08_1", "Line 1: Numeric separator can not be used after leading 0", 0, 1 },
        { "07_1", "Line 1: Unexpected token ILLEGAL", 2, 3 },
    };
    for (const ErrorCase& test : cases) {
        CaughtError error = lexError(test.source);
        ASSERT_TRUE(error.thrown) << test.source;
        EXPECT_EQ(error.message, test.message) << test.source;
        EXPECT_EQ(error.index, test.index) << test.source;
        EXPECT_EQ(error.column, test.column) << test.source;
    }
}

// A literal, the double it stands for and the flags that record how it was written.
struct NumberCase {
    const char* source;
    double value;
    // Leaves out NeedsConversion, which the test masks off before comparing.
    uint8_t flags;
};

// Checks that each literal converts to the nearest double and that its spelling is kept in the
// flags.
TEST_F(LexerTest, NumericLiteralValuesAndFlags)
{
    const uint8_t leadingZero = KestroneLexer::LeadingZeroDecimal;
    const uint8_t legacyOctal = KestroneLexer::LegacyOctal;
    const uint8_t separators = KestroneLexer::HasSeparators;
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even one, 2^53.
    // 0x10000000000000801 is 2^64 + 2049: doubles there lie 4096 apart, so it is just past the
    // middle and rounds up, but losing its last bit would make it a tie and round it down. 0777 is
    // octal, 7*64 + 7*8 + 7 = 511, whereas 0789 has digits above 7 and is read as a decimal with
    // the leading-zero flag.
    const NumberCase cases[] = {
        { "5.", 5, 0 },
        { ".5", 0.5, 0 },
        { "1_000", 1000, separators },
        { "0.1_2", 0.12, separators },
        { "0e1_0", 0, separators },
        { "1e-2", 0.01, 0 },
        { "0xff", 255, 0 },
        { "0B101", 5, 0 },
        { "0o17", 15, 0 },
        { "0x1_f", 31, separators },
        // Every decimal written with a leading zero carries the flag, so that
        // strict code refuses 09.5 and 08e1 like 09.
        { "08", 8, leadingZero },
        { "0789", 789, leadingZero },
        { "08.5", 8.5, leadingZero },
        { "09.5", 9.5, leadingZero },
        { "08e1", 80, leadingZero },
        { "0.5", 0.5, 0 },
        { "0e1", 0, 0 },
        // Plain decimals of up to fifteen digits take a short exact path;
        // longer ones the full conversion. Both round like the compiler.
        { "0.1", 0.1, 0 },
        { "0.3", 0.3, 0 },
        { "2.675", 2.675, 0 },
        { "4.35", 4.35, 0 },
        { "0", 0, 0 },
        { "123456789012345", 123456789012345.0, 0 },
        { "3.14159265358979", 3.14159265358979, 0 },
        { ".000000000000001", 1e-15, 0 },
        { "12345678.9012345", 12345678.9012345, 0 },
        { "1234567890123456", 1234567890123456.0, 0 },
        { "9007199254740993", 9007199254740992.0, 0 },
        { "0.30000000000000004", 0.30000000000000004, 0 },
        { "1.0000000000000002", 1.0000000000000002, 0 },
        { "00", 0, legacyOctal },
        { "07", 7, legacyOctal },
        { "0777", 511, legacyOctal },
        // Beyond 64 bits: rounded once, correctly (70 ones, 25 sevens).
        { "0b1111111111111111111111111111111111111111111111111111111111111111111111", std::ldexp(1.0, 70), 0 },
        { "0o7777777777777777777777777", std::ldexp(1.0, 75), 0 },
        { "0x10000000000000801", std::ldexp(1.0, 64) + 4096, 0 },
        { "0x20000000000001", std::ldexp(1.0, 53), 0 },
        { "0x1fffffffffffff", 9007199254740991.0, 0 },
        // All 64 bits used, none dropped: the conversion alone rounds up.
        { "0xffffffffffffffff", std::ldexp(1.0, 64), 0 },
        { "0x8000000000000401", std::ldexp(1.0, 63) + 2048, 0 },
    };
    for (const NumberCase& test : cases) {
        std::vector<DumpedToken> list = tokens(source(test.source));
        // The number and the end of the source; a third token would mean that the literal was cut
        // in two.
        ASSERT_EQ(list.size(), 2u) << test.source;
        EXPECT_EQ(list[0].type, KestroneLexer::NumericLiteral) << test.source;
        EXPECT_EQ(list[0].text, test.source);
        // NeedsConversion tells whether the value is still to be worked out, not how the literal
        // is spelled, so it is masked off.
        EXPECT_EQ(list[0].flags & ~KestroneLexer::NeedsConversion, test.flags) << test.source;
        String* text = source(test.source);
        // numberValue works on a live token together with its lexer, which the dumped list does
        // not provide, so the text is read a second time by hand.
        KestroneLexer lexer(&context, nullptr, text, false);
        KestroneLexer::Token token;
        lexer.readToken(token);
        KestroneLexer::NumberValueResult number = token.numberValue(lexer);
        EXPECT_FALSE(number.isBigInt);
        // An exact comparison without tolerance: a result one rounding step away fails.
        EXPECT_EQ(number.value.asNumber(), test.value) << test.source;
        // Asking for the value clears the flag, so a later call need not convert the digits again.
        EXPECT_FALSE(token.hasFlag(KestroneLexer::NeedsConversion)) << "the double is cached";
    }
}

// 8-bit text reads short decimal integers on a way of its own, 16-bit text
// always the general way: both must give the same tokens (type, text, value,
// flags, position) or the same error, whatever follows the digits.
TEST_F(LexerTest, NumbersReadAlikeInBothStorages)
{
    // Turns a text into one string, either of its tokens or of the error it raises. The whole list
    // is read before the loop starts, so a failing text gives only the error part and none of the
    // tokens in front of it.
    auto describe = [&](String* text) {
        std::string result;
        try {
            for (const DumpedToken& token : tokens(text)) {
                // The flags go in unmasked here, so the two storages must agree on NeedsConversion
                // as well.
                result += std::string(tokenTypeName(token.type)) + " " + token.text + " = " + token.value + " {"
                    + std::to_string(token.flags) + "} " + std::to_string(token.line) + ":"
                    + std::to_string(token.column) + " [" + std::to_string(token.start) + ","
                    + std::to_string(token.end) + ") | ";
            }
        } catch (esprima::Error* error) {
            // The lexer throws its errors by pointer; take() turns one into a plain value whose
            // message and index can be printed.
            CaughtError caught = take(error);
            result += "error " + caught.message + " at " + std::to_string(caught.index);
        }
        return result;
    };
    // Latin-1 text, one byte a unit.
    const char* const cases[] = {
        "7", "7)", "0", "0;", "42 ", "x=3,y=40;", "[1,2,3]", "a[0]", "\n\n 12\n3", "123456789012345",
        "1234567890123456", "999999999999999+1", "9007199254740993", "0.5", "5.", "5..toString", "1e3", "1E3",
        "10n", "0n", "0x1f", "0b1", "0o7", "08", "07", "00", "0_1", "1_0", "1_", "3in", "3$", "3_", "3\\u0061",
        "5\xE9", "1\xA0+2", "1\xAA", "4/2", "4.5.6", "12//c", "12/*c*/3", "0.",
    };
    for (const char* test : cases) {
        std::string latin1(test);
        std::u16string wide(latin1.begin(), latin1.end());
        // Where char is signed, the byte E9 was widened to FFE9. Going through unsigned char
        // brings it back to 00E9, the same character as in the Latin-1 string.
        for (char16_t& unit : wide)
            unit = static_cast<unsigned char>(unit);
        // Built from Latin-1 rather than with source(), which takes UTF-8: a single byte such as
        // E9 is not valid there.
        std::string narrow = describe(String::fromLatin1(latin1.data(), latin1.size()));
        EXPECT_EQ(narrow, describe(source16(wide))) << test;
    }
    // The short way's values and ends, and where it leaves off.
    EXPECT_EQ(summary("x=3,y=40;"),
        "Identifier x | Punctuator = | NumericLiteral 3 | Punctuator , | Identifier y | Punctuator = | "
        "NumericLiteral 40 | Punctuator ;");
    // Fifteen digits, a value that a double holds exactly.
    EXPECT_EQ(tokens(source("123456789012345"))[0].value, "123456789012345");
    // Sixteen digits and above 2^53, so the value must be rounded to the even neighbour.
    EXPECT_EQ(tokens(source("9007199254740993"))[0].value, "9007199254740992");
    // The first dot belongs to the number and the second is the member access.
    EXPECT_EQ(tokens(source("5..toString"))[0].text, "5.");
    // E9 is a letter in Latin-1, and a name may not start right after a number, just as in 3in.
    EXPECT_TRUE(lexError(String::fromLatin1("5\xE9", 2)).thrown);
}

// A BigInt cannot be held as a double, so the lexer hands on its digits as text.
TEST_F(LexerTest, BigIntLiteralsKeepTheirText)
{
    // The text drops the n and the separators but keeps the radix prefix and the case of the
    // digits: 0x1Fn gives 0x1F, 0b1_0n gives 0b10.
    const std::pair<const char*, const char*> cases[] = { { "0n", "0" }, { "0x1Fn", "0x1F" }, { "1_000n", "1000" },
        { "0b1_0n", "0b10" } };
    for (const auto& test : cases) {
        String* text = source(test.first);
        KestroneLexer lexer(&context, nullptr, text, false);
        KestroneLexer::Token token;
        lexer.readToken(token);
        ASSERT_EQ(token.type, KestroneLexer::NumericLiteral) << test.first;
        EXPECT_TRUE(token.hasFlag(KestroneLexer::NeedsConversion)) << test.first;
        // For a BigInt numberValue only reports which kind it is; the caller then has to ask for
        // bigIntText.
        EXPECT_TRUE(token.numberValue(lexer).isBigInt) << test.first;
        EXPECT_EQ(token.bigIntText(lexer), test.second);
    }
}

// A string literal with its quotes, its decoded value and whether strict code must refuse it.
struct StringCase {
    const char* source;
    // A counted string of UTF-16 units, so that values holding NUL or surrogate pairs compare in
    // full.
    std::u16string value;
    bool legacyOctal;
};

// Checks the decoding of escapes and line continuations, and which escapes set the LegacyOctal
// flag.
TEST_F(LexerTest, StringLiteralValues)
{
    // An octal escape stops at 377, so \400 is \40, a space, followed by the digit 0. \0 alone is
    // no legacy escape, but \00 and \08 are. A code point above FFFF becomes two units: 1F600
    // gives D83D DE00. NUL values are built with a count because a plain u"\0" literal would be
    // taken as empty. A backslash before a line end adds nothing to the value, whichever line end
    // it is.
    const StringCase cases[] = {
        { "'plain'", u"plain", false },
        { "'\\0'", std::u16string(1, u'\0'), false },
        { "'\\00'", std::u16string(1, u'\0'), true },
        { "'\\1'", u"\x01", true },
        { "'\\377'", u"\xFF", true },
        { "'\\400'", u" 0", true },
        { "'\\8'", u"8", true },
        // \08 is a legacy escape too (NUL then 8), refused by strict code.
        { "'\\08'", std::u16string(1, u'\0') + u"8", true },
        { "'\\b\\f\\n\\r\\t\\v\\q'", u"\b\f\n\r\t\vq", false },
        { "'\\x41\\u0042\\u{43}\\u{0000000044}'", u"ABCD", false },
        { "'\\u{10FFFF}'", u"\xDBFF\xDFFF", false },
        { "'\\u{1F600}'", u"\xD83D\xDE00", false },
        { "'a\\\nb'", u"ab", false },
        { "'a\\\r\nb'", u"ab", false },
        { "'a\\\n\rb'", u"ab", false },
        { "\"it's\"", u"it's", false },
        { "'a\xE2\x80\xA8z'", u"a\x2028z", false },
    };
    for (const StringCase& test : cases) {
        String* text = source(test.source);
        KestroneLexer lexer(&context, nullptr, text, false);
        KestroneLexer::Token token;
        lexer.readToken(token);
        ASSERT_EQ(token.type, KestroneLexer::StringLiteral) << test.source;
        // The flag is set while the token is read, before anyone asks for the value.
        EXPECT_EQ(token.hasFlag(KestroneLexer::LegacyOctal), test.legacyOctal) << test.source;
        String* value = token.stringValue(lexer);
        // The value may be stored in 8 or 16 bits; reading it through charAt makes the comparison
        // independent of that.
        std::u16string units;
        for (size_t i = 0; i < value->length(); i++)
            units.push_back(value->charAt(i));
        EXPECT_EQ(units, test.value) << test.source;
        EXPECT_EQ(lexer.index, text->length()) << "decoding leaves the position alone";
    }
}

// Literals long enough for runs between escapes, over 8-bit and 16-bit text
// of the same characters: the value is the same, and 8-bit unless an escape
// names a unit past U+00FF.
TEST_F(LexerTest, LongStringLiteralValuesOverBothWidths)
{
    // The body is written without its quotes, which the loop adds.
    struct Case {
        std::u16string body;
        std::u16string value;
    };
    // 36 units, several times the eight that the 8-bit way takes at once.
    const std::u16string run = u"abcdefghijklmnopqrstuvwxyz0123456789";
    const Case cases[] = {
        { run, run },
        { run + u"\\\"" + run + u"\\'", run + u"\"" + run + u"'" },
        { run + u"\\\n" + run + u"\\\r\n" + run, run + run + run },
        { u"\\x41" + run + u"\\u00e9" + run + u"\\t", u"A" + run + u"\u00e9" + run + u"\t" },
        { run + u"\u00e9\u00ff" + run, run + u"\u00e9\u00ff" + run },
        // Units past U+00FF after runs, continuations and 8-bit escapes.
        { run + u"\\\n\\x41" + run + u"\\u0100" + run + u"\\101", run + u"A" + run + u"\u0100" + run + u"A" },
        { run + u"\\u{1F600}" + run, run + u"\xD83D\xDE00" + run },
        { u"\\\"\\\\" + run + u"\"", u"\"\\" + run + u"\"" },
    };
    for (const Case& test : cases) {
        std::u16string literal = u"'" + test.body + u"'";
        // The character past U+00FF comes after the literal, so it forces 16-bit storage on the
        // whole source without changing the literal itself.
        std::u16string wide = literal + u" \u0100";
        String* narrowText = String::fromUTF16(literal.data(), literal.size());
        String* wideText = source16(wide);
        // Without this check both rounds of the loop could run over 16-bit text and the comparison
        // would prove nothing.
        ASSERT_TRUE(narrowText->has8BitContent());
        for (String* text : { narrowText, wideText }) {
            KestroneLexer lexer(&context, nullptr, text, false);
            KestroneLexer::Token token;
            lexer.readToken(token);
            ASSERT_EQ(token.type, KestroneLexer::StringLiteral);
            // The end is the same in both texts, so the scan must not run on into the appended
            // characters.
            ASSERT_EQ(token.end, literal.size());
            String* value = token.stringValue(lexer);
            std::u16string units;
            for (size_t i = 0; i < value->length(); i++)
                units.push_back(value->charAt(i));
            EXPECT_EQ(units, test.value) << value->toUTF8StdString();
            // A literal without escapes is a view of its source.
            bool narrow = text->has8BitContent();
            if (token.hasFlag(KestroneLexer::HasAllocatedValue)) {
                narrow = true;
                for (char16_t unit : test.value)
                    narrow = narrow && unit < 256;
            }
            EXPECT_EQ(value->has8BitContent(), narrow) << value->toUTF8StdString();
            EXPECT_EQ(lexer.index, literal.size()) << "decoding leaves the position alone";
        }
    }
}

// The scan and the decoding of 8-bit literals look at eight units at a
// time: an escape, a quote or a line end at every position of those words.
TEST_F(LexerTest, StringLiteralStopsAtEveryPositionOfALongRun)
{
    // Something the scan has to stop and look at, as written in the source and as decoded.
    struct Stop {
        const char* text;
        const char* value;
    };
    // The double quote stands unescaped: it looks like a closing quote but must not end a literal
    // opened with a single one. The continuation decodes to nothing.
    const Stop stops[] = { { "\\n", "\n" }, { "\\'", "'" }, { "\\\\", "\\" }, { "\"", "\"" }, { "\\\n", "" },
        { "\\x41", "A" } };
    // Eighteen offsets move the stop through more than two words of eight units, so it meets each
    // position within a word.
    for (size_t offset = 0; offset <= 17; offset++) {
        const std::string before(offset, 'x');
        // 21 units, so that after the stop the scan passes through whole words again and ends on
        // an incomplete one.
        const std::string after(21, 'y');
        for (const Stop& stop : stops) {
            std::string literal = "'" + before + stop.text + after + "'";
            // The extra name keeps the literal away from the end of the source, so its end has to
            // come from finding the closing quote.
            String* text = source(literal + " z");
            KestroneLexer lexer(&context, nullptr, text, false);
            KestroneLexer::Token token;
            lexer.readToken(token);
            ASSERT_EQ(token.type, KestroneLexer::StringLiteral) << literal;
            ASSERT_EQ(token.end, literal.size()) << literal;
            EXPECT_EQ(token.stringValue(lexer)->toUTF8StdString(), before + stop.value + after) << literal;
        }
        // The same positions for the texts that must fail: a bare line end, a missing closing
        // quote, and a backslash with nothing after it.
        for (const char* lineEnd : { "\n", "\r" })
            EXPECT_TRUE(lexError("'" + before + lineEnd + after + "'").thrown) << "a line end in a literal";
        EXPECT_TRUE(lexError("'" + before + after).thrown) << "no closing quote";
        EXPECT_TRUE(lexError("'" + before + "\\").thrown) << "a backslash at the end";
    }
}

// A line end inside a string literal must move the line count on for the tokens that follow.
TEST_F(LexerTest, StringContinuationsCountLines)
{
    std::vector<DumpedToken> list = tokens(source("'a\\\r\nb\\\n\rc\\\nd' x"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].text, "x");
    EXPECT_EQ(list[1].line, 4u);
}

// For the three words listed here the value must be the VM's own static string, not just an equal
// one.
TEST_F(LexerTest, TypeofWordsAreStaticStrings)
{
    StaticStrings& strings = vm->staticStrings();
    const std::pair<const char*, String*> cases[] = { { "'object'", strings.object.string() },
        { "'function'", strings.function.string() }, { "'undefined'", strings.undefined.string() } };
    for (const auto& test : cases) {
        String* text = source(test.first);
        KestroneLexer lexer(&context, nullptr, text, false);
        KestroneLexer::Token token;
        lexer.readToken(token);
        // Compares pointers, not text.
        EXPECT_EQ(token.stringValue(lexer), test.second) << test.first;
    }
    // Same length as 'object' and different only in its last letter, so a check of the length and
    // the first letters would take it for the static word.
    String* text = source("'objecT'");
    KestroneLexer lexer(&context, nullptr, text, false);
    KestroneLexer::Token token;
    lexer.readToken(token);
    EXPECT_TRUE(token.stringValue(lexer)->isStringView()) << "other texts are views of the source";
}

// Checks which string the positions and views refer to when the lexer reads a part of a larger
// source.
TEST_F(LexerTest, TokenTextOfASourceView)
{
    // The lexer may read a view into a larger source: positions are the
    // view's, token strings are views of the whole source.
    String* whole = source("xxxx foo 'bar' yy");
    // Units 5 to 14 of the whole, which are the nine characters foo 'bar'.
    String* part = StringView::create(whole, 5, 14);
    KestroneLexer lexer(&context, nullptr, part, false);
    KestroneLexer::Token name;
    lexer.readToken(name);
    // Counted from the start of the part, although foo stands at 5 in the whole source.
    EXPECT_EQ(name.start, 0u);
    EXPECT_EQ(name.end, 3u);
    lexer.skipSpaceAndComments();
    KestroneLexer::Token string;
    lexer.readToken(string);
    String* value = string.stringValue(lexer);
    EXPECT_EQ(value->toUTF8StdString(), "bar");
    // The view points at the whole source and not at the part, so a view of a view does not build
    // up a chain.
    EXPECT_EQ(static_cast<StringView*>(value)->source(), whole);
    // The token's positions belong to the part, so the part has to be passed, not the whole.
    EXPECT_EQ(makeTokenSourceView(name, part)->toUTF8StdString(), "foo");
    // The source view keeps the quotes that stringValue leaves out.
    EXPECT_EQ(lexer.makeSourceView(string.start, string.end)->toUTF8StdString(), "'bar'");
}

// A name or word with the way it must be classified.
struct IdentifierCase {
    const char* source;
    KestroneLexer::TokenType type;
    // The keyword that the decoded name spells, set even when the token's type stays Identifier.
    KestroneLexer::KeywordKind kind;
    // Whether the token has a name built for it instead of reading it from the source. That holds
    // for names with escapes and also for the one here with a character above U+FFFF, which has no
    // escape at all.
    bool escaped;
    const char* name;
};

// Type and kind are separate answers: the type says how the token may be used, the kind which word
// it spells.
TEST_F(LexerTest, IdentifiersAndKeywords)
{
    // An escaped "if" keeps IfKeyword as its kind but is an Identifier, so code that tests only
    // the kind would wrongly take it for the keyword. "implements", "arguments" and "get" are
    // Identifiers as well, told from plain names by their kind alone.
    const IdentifierCase cases[] = {
        { "\\u0061b", KestroneLexer::Identifier, KestroneLexer::NotKeyword, true, "ab" },
        { "\\u{62}c", KestroneLexer::Identifier, KestroneLexer::NotKeyword, true, "bc" },
        { "g\\u0065t", KestroneLexer::Identifier, KestroneLexer::GetKeyword, true, "get" },
        { "aw\\u0061it", KestroneLexer::Identifier, KestroneLexer::AwaitKeyword, true, "await" },
        { "if", KestroneLexer::Keyword, KestroneLexer::IfKeyword, false, "if" },
        { "implements", KestroneLexer::Identifier, KestroneLexer::ImplementsKeyword, false, "implements" },
        { "false", KestroneLexer::BooleanLiteral, KestroneLexer::FalseKeyword, false, "false" },
        { "arguments", KestroneLexer::Identifier, KestroneLexer::ArgumentsKeyword, false, "arguments" },
        { "x\xE2\x80\x8Dy", KestroneLexer::Identifier, KestroneLexer::NotKeyword, false, "x\xE2\x80\x8Dy" },
        { "\xF0\x90\x80\x80z", KestroneLexer::Identifier, KestroneLexer::NotKeyword, true, "\xF0\x90\x80\x80z" },
        { "$_a1", KestroneLexer::Identifier, KestroneLexer::NotKeyword, false, "$_a1" },
        // Escaped reserved words are IdentifierNames only: never keywords.
        { "\\u0069f", KestroneLexer::Identifier, KestroneLexer::IfKeyword, true, "if" },
        { "tru\\u0065", KestroneLexer::Identifier, KestroneLexer::TrueKeyword, true, "true" },
    };
    for (const IdentifierCase& test : cases) {
        std::vector<DumpedToken> list = tokens(source(test.source));
        ASSERT_EQ(list.size(), 2u) << test.source;
        EXPECT_EQ(list[0].type, test.type) << test.source;
        EXPECT_EQ(list[0].kind, test.kind) << test.source;
        EXPECT_EQ(bool(list[0].flags & KestroneLexer::HasAllocatedValue), test.escaped) << test.source;
        EXPECT_EQ(list[0].value, test.name) << test.source;
    }

    // Three words in one text: an escaped reserved word, the same word in plain letters, and an
    // escaped word that is only contextual. Just the first must be reported as an escaped reserved
    // word.
    String* text = source("\\u0069f if g\\u0065t");
    KestroneLexer lexer(&context, nullptr, text, false);
    KestroneLexer::Token token;
    lexer.readToken(token);
    EXPECT_TRUE(token.isEscapedReservedWord());
    lexer.skipSpaceAndComments();
    lexer.readToken(token);
    EXPECT_FALSE(token.isEscapedReservedWord());
    lexer.skipSpaceAndComments();
    lexer.readToken(token);
    EXPECT_FALSE(token.isEscapedReservedWord()) << "contextual words are checked by the grammar";
}

// Letters from the upper half of Latin-1 may start and continue names, and such names need no
// built copy.
TEST_F(LexerTest, Latin1SourcesNameWithoutCopies)
{
    // Two names separated by a space. The dump gives them in UTF-8, so AA appears as C2 AA.
    const LChar text[] = { 0xAA, 'b', ' ', 0xB5, 0xC0, 0xFF };
    std::vector<DumpedToken> list = tokens(String::fromLatin1(text, sizeof(text)));
    ASSERT_EQ(list.size(), 3u);
    // The literal is split before b because b would otherwise be read as a further hex digit of
    // the escape.
    EXPECT_EQ(list[0].value, "\xC2\xAA" "b");
    EXPECT_EQ(list[1].value, "\xC2\xB5\xC3\x80\xC3\xBF");
    EXPECT_FALSE(list[0].flags & KestroneLexer::HasAllocatedValue);
}

TEST_F(LexerTest, Latin1NamesThatStartInASCIIRunOn)
{
    // ASCII names are read on a short way that hands a name running into a
    // non-ASCII letter or an escape back to the general one.
    const LChar text[] = { 'a', 'b', 0xB5, 'c', ' ', 'i', 'f', 0xC0, ' ', 'i', 'f', '\\', 'u', '0', '0', '6', '1', ' ',
        'n', 'u', 'l', 'l', ' ', 'x' };
    // Five names or words and the end of the source.
    std::vector<DumpedToken> list = tokens(String::fromLatin1(text, sizeof(text)));
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].value, "ab\xC2\xB5" "c");
    // The first two letters spell a keyword, but the name runs on, so the keyword lookup must wait
    // for the whole name.
    EXPECT_EQ(list[1].value, "if\xC3\x80");
    EXPECT_EQ(list[1].type, KestroneLexer::Identifier);
    EXPECT_EQ(list[1].kind, KestroneLexer::NotKeyword);
    // The escape 0061 is the letter a. A name with an escape needs a built value, unlike the two
    // before it.
    EXPECT_EQ(list[2].value, "ifa");
    EXPECT_TRUE(list[2].flags & KestroneLexer::HasAllocatedValue);
    // A plain word after the harder ones is still recognised as null.
    EXPECT_EQ(list[3].type, KestroneLexer::NullLiteral);
    EXPECT_EQ(list[4].value, "x");
}

// The parser's context changes what the lexer accepts: without one, as in IdentifiersAndKeywords,
// the same text is an ordinary Identifier.
TEST_F(LexerTest, EscapedAwaitWhereAwaitIsAKeyword)
{
    esprima::ParserContext parserContext;
    // Set before reading, since the error must come out of readToken itself.
    parserContext.await = true;
    String* text = source("aw\\u0061it");
    KestroneLexer lexer(&context, &parserContext, text, false);
    KestroneLexer::Token token;
    try {
        lexer.readToken(token);
        // Reached only if readToken returns, which would mean that the escaped word was accepted.
        FAIL() << "no error";
    } catch (esprima::Error* error) {
        CaughtError caught = take(error);
        EXPECT_EQ(caught.message, "Line 1: Keyword must not contain escaped characters");
        // The text has ten units, so the error points past the whole word, not at the escape.
        EXPECT_EQ(caught.index, 10);
        EXPECT_EQ(caught.column, 11);
    }
}

// Keyword kinds and the VM's static strings must map onto each other in both directions.
TEST_F(LexerTest, KeywordNamesComeFromStaticStrings)
{
    EXPECT_EQ(keywordToAtomicString(&context, KestroneLexer::InstanceofKeyword), vm->staticStrings().instanceof);
    // This kind marks the start of a range and spells no word; it gives the static string "error".
    EXPECT_EQ(keywordToAtomicString(&context, KestroneLexer::StrictModeReservedWordsStart), vm->staticStrings().error);
    EXPECT_TRUE(isStrictModeReservedWord(&context, vm->staticStrings().implements));
    EXPECT_TRUE(isStrictModeReservedWord(&context, vm->staticStrings().let));
    // eval is not a reserved word; it is covered by isEvalOrArguments, the check used for
    // arguments on the next line.
    EXPECT_FALSE(isStrictModeReservedWord(&context, vm->staticStrings().eval));
    EXPECT_TRUE(isEvalOrArguments(&context, vm->staticStrings().arguments));
    // Goes from kind to word and back to the kind. The two range markers are left out because no
    // word maps to them. A keyword added without its entry in either direction fails here.
    for (unsigned kind = KestroneLexer::IfKeyword; kind < KestroneLexer::KeywordKindEnd; kind++) {
        if (kind == KestroneLexer::StrictModeReservedWordsStart || kind == KestroneLexer::StrictModeReservedWordsEnd)
            continue;
        String* word = keywordToAtomicString(&context, static_cast<KestroneLexer::KeywordKind>(kind)).string();
        EXPECT_EQ(KestroneLexer::keywordKindOf(word->latin1Data(), word->length()), kind) << word->toUTF8StdString();
    }
}

// A template is read in chunks. The lexer reads the first by itself, but the chunk after a
// substitution has to be asked for by the caller, who knows which "}" closes it.
TEST_F(LexerTest, TemplateChunks)
{
    String* text = source("`a\\u{1F600}b${x}\r\nc\\\r\nd\\``");
    KestroneLexer lexer(&context, nullptr, text, false);
    KestroneLexer::Token token;
    lexer.readToken(token);
    ASSERT_EQ(token.type, KestroneLexer::Template);
    // Points at the chunk of the token just read; it is fetched again after the second chunk.
    KestroneLexer::TemplatePart* part = token.templatePart;
    EXPECT_TRUE(part->head);
    EXPECT_FALSE(part->tail);
    EXPECT_TRUE(part->cookedValid);
    // cooked is the decoded text and raw the text as written. Both are built here from a pointer
    // and a length.
    EXPECT_EQ(std::u16string(part->cooked, part->cookedLength), u"a\xD83D\xDE00" u"b");
    EXPECT_EQ(std::u16string(part->raw, part->rawLength), u"a\\u{1F600}b");

    // Reads x and then "}", with nothing to skip between them. For readToken the brace is an
    // ordinary punctuator.
    lexer.readToken(token);
    lexer.readToken(token);
    ASSERT_TRUE(token.isPunctuator(KestroneLexer::RightBrace));
    // Reading must go on right behind the brace, where the second chunk begins.
    lexer.index = token.end;
    lexer.readTemplatePart(token, false);
    part = token.templatePart;
    EXPECT_FALSE(part->head);
    EXPECT_TRUE(part->tail);
    // CR LF becomes a single LF, the continuation vanishes, and the escaped backquote loses its
    // backslash.
    EXPECT_EQ(std::u16string(part->cooked, part->cookedLength), u"\ncd`");
    // The raw text keeps the backslashes, but its line ends are turned into LF too.
    EXPECT_EQ(std::u16string(part->raw, part->rawLength), u"\nc\\\nd\\`");
    // The chunk passes two line ends, each a CR LF counted once, so the token carries the line
    // where the chunk ends.
    EXPECT_EQ(token.lineNumber, 3u);
    EXPECT_EQ(lexer.index, text->length());
}

// A tagged template may hold invalid escapes, so the lexer stores the error in the chunk instead
// of throwing, and the parser can decide whether to raise it.
TEST_F(LexerTest, InvalidTemplateEscapesAreKeptForTheParser)
{
    // Taken before any reading, to be compared at the end.
    size_t unreleased = esprima::Error::unreleasedCount();
    const std::pair<const char*, const char*> cases[] = {
        { "`\\1`", "Line 1: Octal literals are not allowed in template strings." },
        { "`a\\01`", "Line 1: Octal literals are not allowed in template strings." },
        { "`\\8`", "Line 1: \\8 and \\9 are not allowed in template strings." },
        { "`\\xZ`", "Line 1: Invalid hexadecimal escape sequence" },
        { "`\\u{110000}`", "Line 1: Unexpected token ILLEGAL" },
    };
    for (const auto& test : cases) {
        String* text = source(test.first);
        KestroneLexer lexer(&context, nullptr, text, false);
        KestroneLexer::Token token;
        lexer.readToken(token);
        ASSERT_EQ(token.type, KestroneLexer::Template) << test.first;
        KestroneLexer::TemplatePart* part = token.templatePart;
        // An invalid chunk has no cooked text, so cookedValid has to be checked before cooked is
        // used.
        EXPECT_FALSE(part->cookedValid) << test.first;
        EXPECT_EQ(part->cookedLength, 0u);
        ASSERT_NE(part->error, nullptr);
        EXPECT_EQ(part->error->message->toUTF8StdString(), test.second);
        // The scan went on past the bad escape and found the closing backquote.
        EXPECT_TRUE(part->tail);
        // The kept error is collected memory: a chunk whose error is never
        // thrown leaves nothing behind.
        size_t size = 0;
        EXPECT_EQ(GC_get_kind_and_size(part->error, &size), GC_I_NORMAL) << test.first;
        std::string raw(part->raw, part->raw + part->rawLength);
        // With its backquotes put back, the raw text must be the source again, bad escape
        // included.
        EXPECT_EQ("`" + raw + "`", test.first);
    }

    // Reading on after an invalid escape: an escaped backquote does not end
    // the chunk, an unescaped "${" does.
    String* text = source("`\\xZ\\`q${y}`");
    KestroneLexer lexer(&context, nullptr, text, false);
    KestroneLexer::Token token;
    lexer.readToken(token);
    EXPECT_FALSE(token.templatePart->tail);
    // The raw text holds the bad escape and the escaped backquote but not the "${" that ended the
    // chunk.
    EXPECT_EQ(std::u16string(token.templatePart->raw, token.templatePart->rawLength), u"\\xZ\\`q");
    // The chunk ends behind "${", whose two characters are at 7 and 8.
    EXPECT_EQ(lexer.index, 9u);
    EXPECT_EQ(esprima::Error::unreleasedCount(), unreleased) << "no thrown error is left behind";
}

// Checks where a regular expression ends: a slash inside a class or after a backslash does not
// close it.
TEST_F(LexerTest, RegularExpressionBodiesAndFlags)
{
    // In the last case the escaped "]" does not close the class, so the slash after it is still
    // inside and the next "]" ends the class.
    const std::pair<const char*, const char*> cases[] = {
        { "/a[/]b/", "/a[/]b/" },
        { "/a\\/b/g", "/a\\/b/g" },
        { "/[\\]/]/dy", "/[\\]/]/dy" },
    };
    for (const auto& test : cases) {
        std::vector<DumpedToken> list = tokens(source(test.first));
        ASSERT_EQ(list.size(), 2u) << test.first;
        EXPECT_EQ(list[0].type, KestroneLexer::RegularExpressionLiteral);
        EXPECT_EQ(list[0].value, test.second);
    }
}

// A body is an atom: lexing the same text again (a script evaluated once
// more, a function parsed again) gives the same string, which the VM's
// pattern cache takes as the same key.
TEST_F(LexerTest, RegularExpressionBodiesAreInterned)
{
    // Calls readRegularExpression directly, so the caller's decision between division and regular
    // expression is not involved.
    auto bodyOf = [&](String* text) {
        KestroneLexer lexer(&context, nullptr, text, false);
        KestroneLexer::Token token;
        lexer.readRegularExpression(token);
        return token.string;
    };
    // One ASCII body and one with an accented letter, so both kinds of content are interned.
    for (const char* text : { "/a+b/g", "/caf\xC3\xA9/" }) {
        String* first = bodyOf(source(text));
        // Two separate readings of equal text must return the same pointer.
        EXPECT_EQ(bodyOf(source(text)), first) << text;
        // Making an atom of the string gives the string itself back, which shows that it was one
        // already.
        EXPECT_EQ(AtomicString(&context, first).string(), first) << text;
    }
}

// Checks single code points against the tables for the first and the later characters of a name.
TEST_F(LexerTest, IdentifierCharacterTables)
{
    // In these rows whatever may start a name may also continue it, but not the other way round.
    struct Case {
        char32_t codePoint;
        bool start;
        bool part;
    };
    // Several rows sit at the edge of a range, where a table goes wrong first: E01EF is the last
    // that may continue a name and E01F0 is already outside. The joiners 200C and 200D may follow
    // but not start, and a lone surrogate such as D800 may do neither.
    const Case cases[] = {
        { 0x00AA, true, true }, { 0x00AB, false, false }, { 0x00B7, false, true }, { 0x0300, false, true },
        { 0x0301, false, true }, { 0x200C, false, true }, { 0x200D, false, true }, { 0x2118, true, true },
        { 0x2E2F, false, false }, { 0x4E00, true, true }, { 0x9FFF, true, true }, { 0xFFDA, true, true },
        { 0xFFDD, false, false }, { 0x10000, true, true }, { 0x1D7CE, false, true }, { 0xE0100, false, true },
        { 0xE01EF, false, true }, { 0xE01F0, false, false }, { 0x2FFFF, false, false }, { 0xD800, false, false },
        // Characters of Unicode 15.0 to 17.0.
        { 0x10EFD, false, true }, { 0x2EBF0, true, true }, { 0x105C0, true, true }, { 0x10D40, false, true },
        { 0x10940, true, true }, { 0x11B60, false, true },
    };
    for (const Case& test : cases) {
        EXPECT_EQ(KestroneLexer::isIdentifierStart(test.codePoint), test.start) << std::hex << test.codePoint;
        EXPECT_EQ(KestroneLexer::isIdentifierPart(test.codePoint), test.part) << std::hex << test.codePoint;
    }
    // Each of the two lookups answers only for its own range. Both code points may continue a
    // name, as the table above shows, yet the lookup for the other range must say no.
    EXPECT_FALSE(KestroneLexer::isIdentifierPartBMP(0x10000));
    EXPECT_FALSE(KestroneLexer::isIdentifierPartSupplementary(0x4E00));
}

} // namespace
