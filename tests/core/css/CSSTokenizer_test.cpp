/*
 * Checks how CSS text is cut into tokens and what each token carries: its type, text, number, unit
 * and flags. Most sequence tests turn every token into a short string such as "Dim:10px" and
 * compare the whole list, while the finer tests take the first token alone and query it directly.
 * Both paths make a String from the input and pull tokens with nextToken. The fixture sets up the
 * collector first, since these Strings are made before any token is read.
 */
#include "core/css/parser/CSSParser.h"
#include "core/css/tokenizer/CSSTokenizer.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <string>
#include <vector>

using namespace Quendril;

namespace {

// Gives the short names used in the expected lists. A match token is named by its own operator,
// because it carries no text that could show which one it was.
const char* typeName(CSSToken::Type type)
{
    switch (type) {
    case CSSToken::EndOfInputToken:
        return "End";
    case CSSToken::WhitespaceToken:
        return "WS";
    case CSSToken::StringToken:
        return "Str";
    case CSSToken::CommentToken:
        return "Comment";
    case CSSToken::NumberToken:
        return "Num";
    case CSSToken::IdentToken:
        return "Ident";
    case CSSToken::FunctionToken:
        return "Func";
    case CSSToken::AtKeywordToken:
        return "At";
    case CSSToken::IncludeMatchToken:
        return "~=";
    case CSSToken::DashMatchToken:
        return "|=";
    case CSSToken::PrefixMatchToken:
        return "^=";
    case CSSToken::SuffixMatchToken:
        return "$=";
    case CSSToken::SubstringMatchToken:
        return "*=";
    case CSSToken::DelimiterToken:
        return "Delim";
    case CSSToken::DimensionToken:
        return "Dim";
    case CSSToken::PercentageToken:
        return "Pct";
    case CSSToken::CommentDelimiterToken:
        return "CDx";
    }
    return "?";
}

// Adds the text only where the token has one, so "10px" becomes "Dim:10px" while a comment, a
// match operator or the end is just its name.
std::string describe(const CSSToken& token)
{
    std::string out = typeName(token.type());
    if (token.hasText())
        out += ":" + token.text().toString()->toUTF8String();
    return out;
}

// Every token up to and including the end, with url mode off.
std::vector<std::string> tokens(String* text, bool urlMode = false)
{
    CSSTokenizer tokenizer(nullptr, text);
    std::vector<std::string> out;
    while (true) {
        // The mode is passed on every call, not only the first. After the url body, "a.png)" must
        // therefore still give the closing parenthesis as a delimiter and then the end.
        CSSTokenRef token(tokenizer.nextToken(urlMode));
        out.push_back(describe(*token));
        if (token->type() == CSSToken::EndOfInputToken)
            return out;
    }
}

// Passes the byte count along. A plain C string argument is turned into a std::string first and so
// ends at its first zero byte.
std::vector<std::string> tokens(const std::string& utf8, bool urlMode = false)
{
    return tokens(String::fromUTF8(utf8.data(), utf8.size()), urlMode);
}

// The tokenizer is a local that is gone on return, so the token handed back must stay readable
// without it.
CSSTokenRef firstToken(const std::string& utf8)
{
    CSSTokenizer tokenizer(nullptr, String::fromUTF8(utf8.data(), utf8.size()));
    return CSSTokenRef(tokenizer.nextToken(false));
}

using Tokens = std::vector<std::string>;

class CSSTokenizerTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

} // namespace

TEST_F(CSSTokenizerTest, CharacterClasses)
{
    // The whole mask is compared, so an extra class fails as surely as a missing one. The rows sit
    // on the borders: 'G' is just past the hex letters, 0xa1 is a name character but 0xa0 has no
    // class, and form feed is white space while vertical tab (0x0b) is not. A hyphen may continue
    // a name but is not marked as starting one; a backslash is the reverse.
    static const struct {
        unsigned char character;
        unsigned classes;
    } cases[] = {
        { '0', kHexDigit | kNameChar },
        { 'b', kHexDigit | kNameStart | kNameChar },
        { 'G', kNameStart | kNameChar },
        { '_', kNameStart | kNameChar },
        { '-', kNameChar },
        { '\\', kNameStart },
        { 0xa1, kNameStart | kNameChar },
        { 0xa0, 0 },
        { '\f', kWhitespace },
        { 0x0b, 0 },
        { 0, 0 },
    };
    for (const auto& test : cases)
        EXPECT_EQ(cssCharacterClasses[test.character], test.classes) << int(test.character);
}

// Signs and dots decide where numbers end. In "2n+1" the plus cannot continue the unit, so "+1" is
// a number of its own; in "2n-1" the hyphen is a name character and all of it is one dimension.
// "5.5.5" splits at the second dot into 5.5 and .5. There is no exponent form: "1e3" is the number
// 1 with the unit "e3".
TEST_F(CSSTokenizerTest, TokenSequences)
{
    struct Case {
        // A hex escape takes up to six digits and swallows one white space after it: "\41 B" and
        // "\000041B" both read as "AB", the first ended by the space, the second by the digit
        // limit. A bare newline ends an open string and is consumed with it, so no white space
        // token comes before "cd"; a newline after a backslash vanishes and the string goes on.
        const char* text;
        // Texts are kept as written, with a string's quotes, except that function names are
        // lowered ("RGB(" gives "rgb(") and a run of white space becomes one space. Plain
        // identifiers such as "Foo" keep their case.
        Tokens expected;
    } cases[] = {
        { "2n+1 5.5.5 #fff RGB(",
            { "Dim:2n", "Num:+1", "WS: ", "Num:5.5", "Num:.5", "WS: ", "Delim:#", "Ident:fff", "WS: ", "Func:rgb(",
                "End" } },
        { "2n-1", { "Dim:2n-1", "End" } },
        { "10PX 1e3", { "Dim:10PX", "WS: ", "Dim:1e3", "End" } },
        { ".5 -.5 +.5 +.", { "Num:.5", "WS: ", "Num:-.5", "WS: ", "Num:+.5", "WS: ", "Delim:+", "Delim:.", "End" } },
        { "5. 5-3 5-x", { "Num:5.", "WS: ", "Num:5", "Num:-3", "WS: ", "Dim:5-x", "End" } },
        { "50%", { "Pct:50%", "End" } },
        { "--main-color --", { "Ident:--main-color", "WS: ", "Ident:--", "End" } },
        { "- x", { "Delim:-", "WS: ", "Ident:x", "End" } },
        { "-", { "Ident:-", "End" } },
        { "-5 -->", { "Num:-5", "WS: ", "CDx", "End" } },
        { "5-", { "Dim:5-", "End" } },
        { "@-", { "At:@-", "End" } },
        { "@media @ x", { "At:@media", "WS: ", "Delim:@", "WS: ", "Ident:x", "End" } },
        { "<", { "Delim:<", "End" } },
        { "<!--", { "CDx", "End" } },
        { "<!-", { "Delim:<", "Delim:!", "Ident:-", "End" } },
        // The algorithm's reading: "-x" starts a name.
        { "<!-x", { "Delim:<", "Delim:!", "Ident:-x", "End" } },
        { "#123", { "Delim:#", "Num:123", "End" } },
        { "Foo foo(", { "Ident:Foo", "WS: ", "Func:foo(", "End" } },
        { "'it\\'s'", { "Str:'it's'", "End" } },
        { "\"ab\ncd", { "Str:\"ab", "Ident:cd", "End" } },
        { "'a\\\nb'", { "Str:'ab'", "End" } },
        { "'abc", { "Str:'abc", "End" } },
        { "\\41 B", { "Ident:AB", "End" } },
        { "\\000041B", { "Ident:AB", "End" } },
        { "a\\41", { "Ident:aA", "End" } },
        { "ab\\\ncd", { "Ident:", "Ident:cd", "End" } },
        { "\\\nab", { "Ident:ab", "End" } },
        { "a\\", { "Ident:", "End" } },
        { "a\\.b", { "Ident:a.b", "End" } },
        { "/**/", { "Comment", "End" } },
        { "/*/", { "Comment", "End" } },
        { "/* a */b", { "Comment", "Ident:b", "End" } },
        { "a~=b |= ^= $= *= ~", { "Ident:a", "~=", "Ident:b", "WS: ", "|=", "WS: ", "^=", "WS: ", "$=", "WS: ", "*=",
                                      "WS: ", "Delim:~", "End" } },
        { " \t\n\r\f x", { "WS: ", "Ident:x", "End" } },
        { "\xC2\xA0 \xC3\xA9t\xC3\xA9 \xE2\x82\xAC", { "Delim:\xC2\xA0", "WS: ", "Ident:\xC3\xA9t\xC3\xA9", "WS: ",
                                                         "Ident:\xE2\x82\xAC", "End" } },
        { "", { "End" } },
    };
    // Each text is read as UTF-8, so the bytes C2 A0 are the single character U+00A0 and come out
    // as a delimiter, while C3 A9 (U+00E9) is part of a name.
    for (const Case& c : cases)
        EXPECT_EQ(tokens(c.text), c.expected) << c.text;
}

TEST_F(CSSTokenizerTest, NumericValuesUnitsAndFlags)
{
    struct Case {
        const char* text;
        CSSToken::Type type;
        float value;
        // 0 stands for a plain number as well as for a unit that is not recognised; the type tells
        // them apart. Recognition depends on case: "10px" gives Px, "10PX" gives 0.
        uint8_t unit;
        // Follows the way the number is written, not its value: "5." equals 5 but counts as
        // non-integer because of the dot.
        bool nonInteger;
    } cases[] = {
        { "10px", CSSToken::DimensionToken, 10, static_cast<uint8_t>(CSSUnit::Px), false },
        { "10PX", CSSToken::DimensionToken, 10, 0, false },
        { "1e3", CSSToken::DimensionToken, 1, 0, false },
        { "2n", CSSToken::DimensionToken, 2, 0, false },
        { "-2.5khz", CSSToken::DimensionToken, -2.5f, static_cast<uint8_t>(CSSUnit::Khz), true },
        { "3\xC3\xA9m", CSSToken::DimensionToken, 3, 0, false },
        { "50%", CSSToken::PercentageToken, 50, static_cast<uint8_t>(CSSUnit::Percentage), false },
        { "+.5", CSSToken::NumberToken, 0.5f, 0, true },
        { "5.", CSSToken::NumberToken, 5, 0, true },
        { "007", CSSToken::NumberToken, 7, 0, false },
        { "1.25vmax", CSSToken::DimensionToken, 1.25f, static_cast<uint8_t>(CSSUnit::Vmax), true },
    };
    for (const Case& c : cases) {
        CSSTokenRef token = firstToken(c.text);
        EXPECT_EQ(token->type(), c.type) << c.text;
        EXPECT_EQ(token->number(), c.value) << c.text;
        EXPECT_EQ(token->unit(), c.unit) << c.text;
        EXPECT_EQ(token->isNonInteger(), c.nonInteger) << c.text;
        EXPECT_TRUE(token->hasText()) << c.text;
    }
    // Delimiters and white space report a code point; a run of two spaces reports a single space.
    EXPECT_EQ(firstToken("+")->codePoint(), U'+');
    EXPECT_EQ(firstToken("  ")->codePoint(), U' ');
    EXPECT_FALSE(firstToken("/**/")->hasText());
    EXPECT_FALSE(firstToken("~=")->hasText());
}

TEST_F(CSSTokenizerTest, EscapesThatAreNoCharacterBecomeReplacement)
{
    // Zero, the surrogates D800 to DFFF and values above 10FFFF all turn into U+FFFD. 10FFFF
    // itself is the last value kept, and "\110000" is the first one past it.
    struct Case {
        const char* text;
        char32_t expected;
    } cases[] = {
        { "\\0 x", 0xfffd }, { "\\d800", 0xfffd }, { "\\DFFF", 0xfffd }, { "\\110000", 0xfffd },
        { "\\ffffff", 0xfffd }, { "\\10FFFF", 0x10ffff }, { "\\1F600", 0x1f600 }, { "\\7e", U'~' },
    };
    for (const Case& c : cases) {
        CSSTokenRef token = firstToken(c.text);
        ASSERT_EQ(token->type(), CSSToken::IdentToken) << c.text;
        // Stops this test before the index below could reach into an empty text.
        ASSERT_GE(token->text().length(), 1u) << c.text;
        EXPECT_EQ(token->text()[0], c.expected) << c.text;
    }
    // In strings and url bodies too.
    CSSTokenRef string = firstToken("'\\0'");
    // Index 1, because a string's text starts with its opening quote.
    EXPECT_EQ(string->text()[1], 0xfffdu);
    EXPECT_FALSE(firstToken("\\0")->text().isAllASCII());
    // A backslash before a U+0000 character escapes it to U+FFFD too.
    CSSTokenRef escapedNull = firstToken(std::string("\\\0a", 3));
    // The input was built with an explicit length of 3, since a plain literal would end at the
    // zero character.
    ASSERT_EQ(escapedNull->type(), CSSToken::IdentToken);
    EXPECT_EQ(escapedNull->text()[0], 0xfffdu);
    EXPECT_EQ(firstToken(std::string("a\\\0", 3))->text()[1], 0xfffdu);
    // 1F600 lies above FFFF, so the text no longer fits in 16-bit units one for one.
    EXPECT_FALSE(firstToken("\\1F600")->text().isAllBMP());
}

TEST_F(CSSTokenizerTest, UrlMode)
{
    EXPECT_EQ(tokens("a.png)", true), (Tokens { "Str:a.png", "Delim:)", "End" }));
    // Leading white space is a token of its own, and the body is read by the next call.
    EXPECT_EQ(tokens(" a.png)", true), (Tokens { "WS: ", "Str:a.png", "Delim:)", "End" }));
    EXPECT_EQ(tokens("'a.png'", true), (Tokens { "Str:'a.png'", "End" }));
    // "\29 " is an escaped closing parenthesis together with the space that ends the escape. It
    // joins the body as "a)b", and only the bare parenthesis ends it.
    EXPECT_EQ(tokens("a\\29 b)", true), (Tokens { "Str:a)b", "Delim:)", "End" }));
    EXPECT_EQ(tokens("a\\", true), (Tokens { "Str:", "End" }));
    EXPECT_EQ(tokens("(\"x\t", true), (Tokens { "Str:(\"x\t", "End" }));
}

TEST_F(CSSTokenizerTest, LongTextsOverflowTheInlineBuffer)
{
    std::string name = "abcdefghijklmnopqrstuvwxyz-0123456789-\xC3\xA9";
    CSSTokenRef token = firstToken(name);
    ASSERT_EQ(token->type(), CSSToken::IdentToken);
    // 26 letters, a hyphen, 10 digits, another hyphen and U+00E9 make 39 characters, though the
    // UTF-8 input has 40 bytes. The one non-ASCII character comes last, when the ASCII part is
    // already stored.
    EXPECT_EQ(token->text().length(), 39u);
    EXPECT_EQ(token->text()[38], 0xe9u);
    EXPECT_FALSE(token->text().isAllASCII());
    EXPECT_TRUE(token->text().isAllBMP());
    EXPECT_EQ(token->text().toString()->toUTF8String(), name);
    CSSTokenRef ascii = firstToken("abcdefghijklmnopqrstuvwxyz-0123456789");
    EXPECT_TRUE(ascii->text().equals("abcdefghijklmnopqrstuvwxyz-0123456789"));
    // Differs only in the last character, so a comparison that stops early would fail here.
    EXPECT_FALSE(ascii->text().equals("abcdefghijklmnopqrstuvwxyz-012345678X"));
    EXPECT_TRUE(ascii->text().equalsIgnoringASCIICase("abcdefghijklmnopqrstuvwxyz-0123456789"));
    CSSTokenRef upper = firstToken("ABCDEFGHIJKLMNOPQRSTUVWXYZ(");
    EXPECT_TRUE(upper->text().equals("abcdefghijklmnopqrstuvwxyz("));
}

TEST_F(CSSTokenizerTest, ReadsEveryStorageWidth)
{
    const std::u16string utf16 = u"a\u00e9 \u4e2d(";
    EXPECT_EQ(tokens(String::fromUTF16(utf16)), (Tokens { "Ident:a\xC3\xA9", "WS: ", "Func:\xE4\xB8\xAD(", "End" }));
    // U+1F600 needs the 32-bit form. It counts as a name character, both inside "x…" and as the
    // unit after 1.
    const std::u32string utf32 = U"x\U0001F600 1\U0001F600";
    EXPECT_EQ(tokens(String::fromUTF32StdString(utf32)),
        (Tokens { "Ident:x\xF0\x9F\x98\x80", "WS: ", "Dim:1\xF0\x9F\x98\x80", "End" }));
    // A view of part of a string reads only its range.
    String* whole = String::fromASCII("abc def");
    EXPECT_EQ(tokens(whole->substring(4, 3)), (Tokens { "Ident:def", "End" }));
}

TEST_F(CSSTokenizerTest, EndOfInputRepeatsAndReadChar)
{
    CSSTokenizer tokenizer(nullptr, String::fromASCII("ab"));
    EXPECT_EQ(tokenizer.readChar(), 'a');
    EXPECT_EQ(tokenizer.readChar(), 'b');
    EXPECT_EQ(tokenizer.readChar(), -1);
    // The failed read gives -1 and does not move the position, which readChar and nextToken share:
    // the calls below find nothing left.
    EXPECT_EQ(tokenizer.position(), 2u);
    for (int i = 0; i < 3; ++i) {
        CSSTokenRef token(tokenizer.nextToken(false));
        EXPECT_EQ(token->type(), CSSToken::EndOfInputToken);
    }
}

TEST_F(CSSTokenizerTest, BeginsWithIdentifier)
{
    EXPECT_TRUE(CSSParser::beginsWithIdentifier(String::fromASCII("foo bar")));
    // The first token decides: "foo(" is a function, not an identifier, and a leading space is a
    // white space token.
    EXPECT_FALSE(CSSParser::beginsWithIdentifier(String::fromASCII("foo(")));
    EXPECT_FALSE(CSSParser::beginsWithIdentifier(String::fromASCII(" foo")));
    EXPECT_FALSE(CSSParser::beginsWithIdentifier(String::fromASCII("5px")));
    EXPECT_TRUE(CSSParser::beginsWithIdentifier(String::fromASCII("--x")));
}

TEST_F(CSSTokenizerTest, TextConversions)
{
    CSSTokenRef token = firstToken("Caf\xC3\xA9");
    std::string utf8;
    // The callback copies the bytes out, so the check below does not depend on how long they stay
    // valid.
    token->text().withUTF8Bytes(
        [](const char* bytes, size_t length, void* out) { static_cast<std::string*>(out)->assign(bytes, length); },
        &utf8);
    EXPECT_EQ(utf8, "Caf\xC3\xA9");
    String* string = token->text().toString();
    // U+00E9 would fit in 8 bits, but a text that is not all ASCII still becomes a 16-bit string.
    EXPECT_EQ(string->bufferAccessData().charKind, CharKind16);
    CSSTokenRef ascii = firstToken("Plain");
    EXPECT_EQ(ascii->text().toString()->bufferAccessData().charKind, CharKind8);
}

TEST_F(CSSTokenizerTest, NumbersConvertAsStrtodDoes)
{
    // No text here has an exponent, because strtod would read "1e3" as 1000 where the tokenizer
    // sees a dimension. The long ones hold more digits than a double or a 64-bit integer can keep
    // exactly, and the leading zeros must not use up precision.
    for (const char* text : { "0", "-0", "7", "+12.5", "0.1", "3.14159", ".000001", "-.0000000000000000000000000123",
             "123456789012345678", "1234567.891", "16777217", "0.30000000000000004", "99999999999999999999999",
             "000000000000000000012.5", "5." }) {
        CSSTokenRef token = firstToken(text);
        ASSERT_EQ(token->type(), CSSToken::NumberToken) << text;
        // Rounds to double first and then to float, and the tokenizer must land on exactly the
        // same float. 16777217 is 2^24 + 1, which float cannot hold, so 16777216 is expected.
        float expected = static_cast<float>(std::strtod(text, nullptr));
        EXPECT_EQ(token->number(), expected) << text;
        // -0 and 0 compare equal, so the sign needs its own check.
        EXPECT_EQ(std::signbit(token->number()), std::signbit(expected)) << text;
    }
}

TEST_F(CSSTokenizerTest, AtomicTexts)
{
    AtomicStringTable& table = AtomicStringTable::current();
    CSSTokenRef mixed = firstToken("MyName");
    String* asWritten = mixed->text().toAtomicString(table);
    EXPECT_TRUE(asWritten->equals("MyName"));
    // Compares pointers: equal text in the same table must give the same String object.
    EXPECT_EQ(asWritten, AtomicString::createAtomicString(table, "MyName"));
    String* lowered = mixed->text().toLowerCaseAtomicString(table);
    EXPECT_EQ(lowered, AtomicString::createAtomicString(table, "myname"));
    // Longer than the inline buffer.
    CSSTokenRef longName = firstToken("Abcdefghijklmnopqrstuvwxyz0123456789");
    // Lowering must find the same table entry as the lower-case spelling does.
    EXPECT_EQ(longName->text().toLowerCaseAtomicString(table),
        AtomicString::createAtomicString(table, "abcdefghijklmnopqrstuvwxyz0123456789"));
}
