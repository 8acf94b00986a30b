/*
 * Feeds short markup to HTMLTokenizer and compares its tokens, written out as strings, with
 * expected lists. A shared table pairs each input with a Setup and its tokens; one test reads the
 * inputs whole, another cuts them at each inner position. Later tests drive nextToken by hand on a
 * SegmentedTextInput to look at state kept between calls: a half-built tag, the appropriate end
 * tag name, line counts, reused buffers. The rule behind much of it is that the way input is cut
 * into segments may move the ends of character runs but must not change the tokens once joinRuns
 * has merged those runs.
 */
#include "TokenizerTestSupport.h"

#include "core/html/parser/HTMLAttributeName.h"

#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quendril;
using namespace TokenizerTest;
using namespace std::string_literals;

namespace {

class HTMLTokenizerTest : public ::testing::Test {
protected:
    // Runs ahead of each test body, so the call is repeated within one process and has to stand
    // repetition.
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// The UTF-8 bytes of U+FFFD, which takes the place of U+0000 where that is not dropped, and of
// numeric references that name no valid code point.
const std::string replacement = "\xEF\xBF\xBD";

struct Case {
    const char* name;
    // A std::string rather than a C string, because some inputs hold U+0000: "a\0b"s keeps its
    // three bytes, where a plain literal would end after the first.
    std::string input;
    Setup setup;
    std::vector<std::string> expected; // character runs joined
};

// Default state with the input closed, so the expected list ends in "EOF" and unfinished
// constructs are settled instead of waiting for more input: "a<" gives "a<" here, but only "a" on
// an open input.
Setup closed()
{
    Setup setup;
    setup.closed = true;
    return setup;
}

// Starts the tokenizer in the middle of things, as if a start tag had just switched its state.
// Without an appropriate name no end tag can leave the text: "</title>" in RCDATA then stays text.
Setup inState(uint32_t state, const char* appropriate = nullptr, bool forceNull = false)
{
    Setup setup;
    setup.state = state;
    setup.appropriateEndTag = appropriate;
    setup.forceNullCharacterReplacement = forceNull;
    return setup;
}

// For text states whose input ends before the matching end tag: "a<b</x" in RAWTEXT comes out as
// one run followed by "EOF".
Setup closedIn(uint32_t state, const char* appropriate)
{
    Setup setup = inState(state, appropriate);
    setup.closed = true;
    return setup;
}

// The settings for content inside svg or math: "<![CDATA[x]]>" gives the text x instead of a bogus
// comment, and U+0000 in text is replaced instead of dropped.
Setup foreign()
{
    Setup setup;
    setup.allowCDATA = true;
    setup.forceNullCharacterReplacement = true;
    return setup;
}

// Expected tokens are written with character runs in double quotes, attribute values in double
// quotes whatever the source used, " />" for self-closing tags and "quirks" for a doctype that
// forces it. A doctype without a name shows two spaces, since the empty name is still printed. On
// an open input a named reference at the very end produces nothing yet ("a&amp;" gives only "a"),
// which is why inputs such as "&amp;." carry a character after it.
const std::vector<Case>& cases()
{
    // Built on the first call, which comes from a test body, so the namespace-scope string
    // replacement is already constructed when the rows use it.
    static const std::vector<Case> table = {
        // Newlines and NUL.
        { "crlf", "a\r\nb", {}, { "\"a\nb\"" } },
        { "lone cr", "a\rb", {}, { "\"a\nb\"" } },
        { "cr cr lf", "\r\r\n", {}, { "\"\n\n\"" } },
        { "cr at the end", "a\r", {}, { "\"a\n\"" } },
        { "nul dropped in data", "a\0b"s, {}, { "\"ab\"" } },
        { "nul dropped in rcdata", "a\0b"s, inState(HTMLTokenizer::RCDATAState), { "\"ab\"" } },
        { "nul dropped in rawtext", "a\0b"s, inState(HTMLTokenizer::RAWTEXTState), { "\"ab\"" } },
        { "nul forced in data", "a\0b"s, inState(HTMLTokenizer::DataState, nullptr, true), { "\"a" + replacement + "b\"" } },
        { "nul forced in rcdata", "a\0b"s, inState(HTMLTokenizer::RCDATAState, nullptr, true), { "\"a" + replacement + "b\"" } },
        { "nul in script data", "a\0b"s, inState(HTMLTokenizer::ScriptDataState), { "\"a" + replacement + "b\"" } },
        { "nul in plaintext", "a\0b"s, inState(HTMLTokenizer::PLAINTEXTState), { "\"a" + replacement + "b\"" } },
        { "nul in tag name", "<a\0b>"s, {}, { "<a" + replacement + "b>" } },
        { "nul in attribute value", "<a x='\0'>"s, {}, { "<a x=\"" + replacement + "\">" } },
        { "nul in comment", "<!--\0-->"s, {}, { "<!--" + replacement + "-->" } },
        { "nul in cdata", "<![CDATA[\0]]>"s, foreign(), { "\"" + replacement + "\"" } },

        // Tags and attributes.
        { "attributes in order", "<DIV Class=a ID=\"B\" x='y' Y>", {},
            { "<div class=\"a\" id=\"B\" x=\"y\" y=\"\">" } },
        { "duplicate attributes kept", "<a x=1 x=2>", {}, { "<a x=\"1\" x=\"2\">" } },
        // The token's attribute and text buffers are reused from tag to tag
        // and run to run: nothing of an earlier token shows in a later one.
        { "attributes do not carry over", "<a href=\"long-value\" title=t><b x><i>", {},
            { "<a href=\"long-value\" title=\"t\">", "<b x=\"\">", "<i>" } },
        { "long runs do not carry over", std::string(300, 'a') + "<p>" + std::string(260, 'b'), {},
            { "\"" + std::string(300, 'a') + "\"", "<p>", "\"" + std::string(260, 'b') + "\"" } },
        { "odd attribute names", "<a \"=1 '=2 <=3 ==4>", {}, { "<a \"=\"1\" '=\"2\" <=\"3\" ==\"4\">" } },
        { "empty unquoted value at >", "<a x=>", {}, { "<a x=\"\">" } },
        { "self-closing start tag", "<br/>", {}, { "<br />" } },
        { "self-closing end tag", "</br/>", {}, { "</br />" } },
        { "slash not before >", "<a/b>", {}, { "<a b=\"\">" } },
        { "quoted value then name", "<a x=\"1\"y=2>", {}, { "<a x=\"1\" y=\"2\">" } },
        { "empty end tag", "</>", {}, {} },
        { "end tag with space", "</ x>", {}, { "<!-- x-->" } },
        { "processing instruction", "<?php x ?>", {}, { "<!--?php x ?-->" } },
        { "lone less-than", "a < b", {}, { "\"a < b\"" } },
        { "less-than before digit", "<1>", {}, { "\"<1>\"" } },
        { "non-ascii tag name kept", "<\xC3\x89>", {}, { "\"<\xC3\x89>\"" } },
        { "upper non-letter kept", "<aB\xC3\x89>", {}, { "<ab\xC3\x89>" } },

        // Comments.
        { "bang only", "<!>", {}, { "<!---->" } },
        { "short comment", "<!-->", {}, { "<!---->" } },
        { "comment start dash", "<!--->", {}, { "<!---->" } },
        { "bang end", "<!--a--!>", {}, { "<!--a-->" } },
        { "double dash inside", "<!--a--b-->", {}, { "<!--a--b-->" } },
        { "dash run before end", "<!--a--->", {}, { "<!--a--->" } },
        { "bang then dash", "<!--a--!-b-->", {}, { "<!--a--!-b-->" } },
        { "single dash then text", "<!--a-b-->", {}, { "<!--a-b-->" } },
        { "comment start dash text", "<!---a-->", {}, { "<!---a-->" } },
        { "bogus comment", "<!x>", {}, { "<!--x-->" } },
        { "cdata outside foreign content", "<![CDATA[x]]>", {}, { "<!--[CDATA[x]]-->" } },

        // DOCTYPE.
        { "doctype html", "<!DOCTYPE html>", {}, { "<!DOCTYPE html>" } },
        { "doctype lower-cased name", "<!doctype HTML>", {}, { "<!DOCTYPE html>" } },
        { "doctype without name", "<!doctype>", {}, { "<!DOCTYPE  quirks>" } },
        { "doctype public", "<!DOCTYPE html PUBLIC \"-//W3C//DTD\">", {},
            { "<!DOCTYPE html public=\"-//W3C//DTD\">" } },
        { "doctype public and system", "<!DOCTYPE html public 'p' \"s\">", {},
            { "<!DOCTYPE html public=\"p\" system=\"s\">" } },
        { "doctype system without identifier", "<!DOCTYPE html SYSTEM>", {}, { "<!DOCTYPE html quirks>" } },
        { "doctype system", "<!DOCTYPE html SyStEm 's'>", {}, { "<!DOCTYPE html system=\"s\">" } },
        { "doctype bogus keyword", "<!DOCTYPE html foo>", {}, { "<!DOCTYPE html quirks>" } },
        { "doctype junk after system", "<!DOCTYPE html SYSTEM 's' x>", {}, { "<!DOCTYPE html system=\"s\">" } },
        { "doctype identifier cut by >", "<!DOCTYPE html PUBLIC \"a>", {}, { "<!DOCTYPE html public=\"a\" quirks>" } },
        { "doctype no space before public id", "<!DOCTYPE html PUBLIC\"a\">", {}, { "<!DOCTYPE html public=\"a\">" } },

        // RCDATA, RAWTEXT and script data with an appropriate end tag.
        { "rcdata end tag", "a</b>c</TEXTAREA>", inState(HTMLTokenizer::RCDATAState, "textarea"),
            { "\"a</b>c\"", "</textarea>" } },
        { "rcdata end tag with attribute", "a</textarea x>", inState(HTMLTokenizer::RCDATAState, "textarea"),
            { "\"a\"", "</textarea x=\"\">" } },
        { "rcdata end tag self-closing", "</textarea/>", inState(HTMLTokenizer::RCDATAState, "textarea"),
            { "</textarea />" } },
        { "rcdata reference", "&amp;&lt.", inState(HTMLTokenizer::RCDATAState, "title"), { "\"&<.\"" } },
        { "rcdata no appropriate name", "</title>", inState(HTMLTokenizer::RCDATAState), { "\"</title>\"" } },
        { "rcdata longer name", "</titles>x", inState(HTMLTokenizer::RCDATAState, "title"), { "\"</titles>x\"" } },
        { "rawtext no references", "&amp;</style>", inState(HTMLTokenizer::RAWTEXTState, "style"),
            { "\"&amp;\"", "</style>" } },
        { "rawtext bare less-than", "a<b</x", closedIn(HTMLTokenizer::RAWTEXTState, "style"), { "\"a<b</x\"", "EOF" } },
        { "script double escape", "<!--<script>x</script>-->", inState(HTMLTokenizer::ScriptDataState, "script"),
            { "\"<!--<script>x</script>-->\"" } },
        { "script escape with short name", "<!--<scr>x</script>", inState(HTMLTokenizer::ScriptDataState, "script"),
            { "\"<!--<scr>x\"", "</script>" } },
        { "script escaped end tag", "<!--x</script>", inState(HTMLTokenizer::ScriptDataState, "script"),
            { "\"<!--x\"", "</script>" } },
        { "script double escape ended", "<!--<script></script>x</script>", inState(HTMLTokenizer::ScriptDataState, "script"),
            { "\"<!--<script></script>x\"", "</script>" } },
        { "script escape closed by -->", "<!-- x -->a</script>", inState(HTMLTokenizer::ScriptDataState, "script"),
            { "\"<!-- x -->a\"", "</script>" } },
        { "script escape start not dashes", "<!x</script>", inState(HTMLTokenizer::ScriptDataState, "script"),
            { "\"<!x\"", "</script>" } },
        { "plaintext keeps tags", "<b>&amp;", inState(HTMLTokenizer::PLAINTEXTState), { "\"<b>&amp;\"" } },

        // CDATA in foreign content.
        { "cdata section", "<![CDATA[x]]>", foreign(), { "\"x\"" } },
        { "cdata three brackets", "<![CDATA[a]]]>b", foreign(), { "\"a]]]>b\"" } },
        { "cdata single bracket", "<![CDATA[a]b]]>c", foreign(), { "\"a]bc\"" } },

        // Character references in text and attribute values.
        { "named with semicolon", "&amp;.", {}, { "\"&.\"" } },
        { "legacy name without semicolon", "&amp x", {}, { "\"& x\"" } },
        { "legacy name before letter in text", "&ampx", {}, { "\"&x\"" } },
        { "legacy name before letter in value", "<a x='&ampx' y='&amp=' z='&amp;x'>", {},
            { "<a x=\"&ampx\" y=\"&amp=\" z=\"&x\">" } },
        { "decimal", "&#65;&#x41;&#X41;&#65 ", {}, { "\"AAAA \"" } },
        { "hex stops at non-digit", "&#x41g", {}, { "\"Ag\"" } },
        { "zero and out of range", "&#0;&#xD800;&#x110000;&#1234567890123456789012345;", {},
            { "\"" + replacement + replacement + replacement + replacement + "\"" } },
        { "highest code point", "&#1114111;", {}, { "\"\xF4\x8F\xBF\xBF\"" } },
        { "c1 range kept", "&#x80;&#150;", {}, { "\"\xC2\x80\xC2\x96\"" } },
        { "not numeric", "&#;&#a&#xg&#X;", {}, { "\"&#;&#a&#xg&#X;\"" } },
        { "not a reference", "& &< &&amp;.", {}, { "\"& &< &&.\"" } },
        { "two code points", "&NotEqualTilde;&fjlig;.", {}, { "\"\xE2\x89\x82\xCC\xB8" "fj.\"" } },
        { "longest full match", "&notin;&notit;", {}, { "\"\xE2\x88\x89\xC2\xAC" "it;\"" } },
        { "longest match in value", "<a x='&notit;'>", {}, { "<a x=\"&notit;\">" } },
        { "no such name", "&zz;&Xi;.", {}, { "\"&zz;\xCE\x9E.\"" } },
        { "delimiter ends reference", "<a x='&' y=\"&\" z=&>", {}, { "<a x=\"&\" y=\"&\" z=\"&\">" } },
        { "unquoted value reference", "<a x=&lt;>", {}, { "<a x=\"<\">" } },

        // End of file on a closed input.
        { "eof after run", "<p>x", closed(), { "<p>", "\"x\"", "EOF" } },
        { "eof in comment", "<!--x", closed(), { "<!--x-->", "EOF" } },
        { "eof in tag", "<div", closed(), { "EOF" } },
        { "eof in attribute value", "<div a='x", closed(), { "EOF" } },
        { "eof after less-than", "a<", closed(), { "\"a<\"", "EOF" } },
        { "eof after end tag open", "</", closed(), { "\"</\"", "EOF" } },
        { "eof in doctype", "<!DOCTYPE html", closed(), { "<!DOCTYPE html quirks>", "EOF" } },
        { "eof after doctype keyword", "<!DOCTYPE", closed(), { "<!DOCTYPE  quirks>", "EOF" } },
        { "eof in short keyword", "<!DOC", closed(), { "<!--DOC-->", "EOF" } },
        { "eof in reference", "&am", closed(), { "\"&am\"", "EOF" } },
        { "eof ends number", "&#65", closed(), { "\"A\"", "EOF" } },
        { "eof in script escape", "<!--x", closedIn(HTMLTokenizer::ScriptDataState, "script"), { "\"<!--x\"", "EOF" } },
        { "empty closed input", "", closed(), { "EOF" } },

        // An input that is never closed: unfinished constructs produce nothing.
        { "dry in tag", "x<div cla", {}, { "\"x\"" } },
        { "dry in comment", "<!--x", {}, {} },
        { "dry after less-than", "a<", {}, { "\"a\"" } },
        { "dry in reference", "a&amp;", {}, { "\"a\"" } },
    };
    return table;
}

// Runs are joined before comparing because the data state ends one at each '<': "a < b" arrives as
// "a " and "< b", while the table lists it as a single run.
TEST_F(HTMLTokenizerTest, TokenizesEdgeCases)
{
    for (const Case& test : cases())
        EXPECT_EQ(joinRuns(tokenize(test.input, test.setup)), test.expected) << test.name;
}

// Cuts fall inside tag names, references, "\r\n" pairs and keywords, so the tokenizer has to
// resume from what it saved when the first piece ran dry. The expected list is the one for whole
// input; a case that passes there and fails here points to state lost between segments.
TEST_F(HTMLTokenizerTest, SameTokensWithInputSplitAtEveryPosition)
{
    for (const Case& test : cases()) {
        // Positions count code points, not bytes: "<\xC3\x89>" is four bytes but three characters,
        // so it is cut at 1 and 2 and never inside the two-byte letter.
        size_t length = decodeUTF8(test.input).size();
        // Starting at 1 and stopping before length keeps both pieces non-empty. Inputs of no or
        // one character have no such cut and are skipped.
        for (size_t position = 1; position < length; ++position) {
            EXPECT_EQ(joinRuns(tokenizeSplit(test.input, position, test.setup)), test.expected)
                << test.name << " split at " << position;
        }
    }
}

TEST_F(HTMLTokenizerTest, LongNumericReferencesFedInPiecesKeepTheirValue)
{
    // The digits read so far are kept across pieces: the value is the same
    // as in one piece, in every state that reads references.
    std::string digits(4000, '0');
    // The 4000 zeros add nothing to the value, so 65 is still 'A' and hexadecimal 41 is too. In
    // the second row 'y' ends the number without a semicolon and stays in the text. 99999999 lies
    // above the highest code point, 1114111, and becomes U+FFFD.
    const std::pair<std::string, std::string> cases[] = {
        { "&#" + digits + "65;x", "\"Ax\"" },
        { "&#x" + digits + "41y", "\"Ay\"" },
        { "&#" + digits + "99999999;z", "\"\xEF\xBF\xBDz\"" },
        { "<p a='&#" + digits + "66;'>", "<p a=\"B\">" },
    };
    for (const auto& c : cases) {
        // One character per piece makes the tokenizer run dry after each digit. The failure
        // message shows just the last eight characters, which leaves the long row of zeros out of
        // it.
        EXPECT_EQ(joinRuns(tokenizeCharacterByCharacter(c.first)), (std::vector<std::string> { c.second }))
            << c.first.substr(c.first.size() - 8);
        EXPECT_EQ(joinRuns(tokenize(c.first)), (std::vector<std::string> { c.second }));
    }
}

// Pins down where raw runs end, which the tests that go through joinRuns cannot see. Code that
// reads tokens directly must expect one stretch of text to arrive as several character tokens.
TEST_F(HTMLTokenizerTest, CharacterRunsEndAtEveryLessThanInData)
{
    // The '<' turns out not to open a tag, yet the run before it has already ended; the '<' then
    // starts the next run together with the text after it.
    EXPECT_EQ(tokenize("a < b"), (std::vector<std::string> { "\"a \"", "\"< b\"" }));
    EXPECT_EQ(tokenize("a<b>c"), (std::vector<std::string> { "\"a\"", "<b>", "\"c\"" }));
    // Other states keep one run across '<' and references.
    EXPECT_EQ(tokenize("a<b&amp;c", inState(HTMLTokenizer::RCDATAState, "title")),
        (std::vector<std::string> { "\"a<b&c\"" }));
}

// The unfinished tag lives partly in the token, so the caller has to pass the same token again,
// uncleared, once more input has arrived.
TEST_F(HTMLTokenizerTest, ContinuesAHalfBuiltTagAfterMoreInput)
{
    HTMLTokenizer tokenizer;
    SegmentedTextInput input(makeString(U"<div cla"));
    HTMLToken token;
    // False means that no token is complete yet, not that nothing was read: the type is already
    // set and the name and part of an attribute have been taken.
    EXPECT_FALSE(tokenizer.nextToken(input, token));
    EXPECT_EQ(token.type, HTMLToken::StartTag);
    // The cut falls inside the attribute name, so "cla" and "ss" must be put together to give
    // "class".
    input.append(makeString(U"ss=x>"));
    ASSERT_TRUE(tokenizer.nextToken(input, token));
    EXPECT_EQ(describe(token), "<div class=\"x\">");
    // The input is used up but not closed, so there is no end-of-file token, only a request for
    // more.
    EXPECT_FALSE(tokenizer.nextToken(input, token));
}

// The end of the input is marked by a last U+0000 followed by close(). The text before the mark
// comes out first, and the end-of-file token needs a call of its own.
TEST_F(HTMLTokenizerTest, EndOfFileLeavesTheDataStateAndAnEmptyInput)
{
    HTMLTokenizer tokenizer;
    // Starts outside the data state so that the check after the end of file shows a real change
    // back to it.
    tokenizer.state = HTMLTokenizer::RAWTEXTState;
    SegmentedTextInput input(makeString(U"x"));
    // As the last character of a closed input this U+0000 is read as the end-of-file mark and does
    // not become part of the run "x".
    input.append(makeString(std::u32string(1, U'\0')));
    input.close();
    HTMLToken token;
    ASSERT_TRUE(tokenizer.nextToken(input, token));
    EXPECT_EQ(describe(token), "\"x\"");
    ASSERT_TRUE(tokenizer.nextToken(input, token));
    EXPECT_EQ(describe(token), "EOF");
    EXPECT_EQ(tokenizer.state, HTMLTokenizer::DataState);
    // The mark itself has been consumed along with the token, which leaves nothing behind in the
    // input.
    EXPECT_TRUE(input.isEmpty());
    // End of file is reported once; a further call returns false, so a loop on nextToken comes to
    // an end.
    EXPECT_FALSE(tokenizer.nextToken(input, token));
}

// The name is set by each start tag and emptied by the end tag, so an end tag is matched only
// against the start tag last read.
TEST_F(HTMLTokenizerTest, StartTagSetsTheAppropriateEndTagName)
{
    HTMLTokenizer tokenizer;
    SegmentedTextInput input(makeString(U"<title>a</title><b></b>x"));
    HTMLToken token;
    ASSERT_TRUE(tokenizer.nextToken(input, token));
    EXPECT_EQ(describe(token), "<title>");
    // The name is compared by pointer and length, so a name that was too long or cut short would
    // fail as well.
    EXPECT_TRUE(tokenizer.appropriateEndTagName().equals("title", 5));
    tokenizer.state = HTMLTokenizer::RCDATAState; // what the tree builder does
    // The finished token is handed back without clear(), and the call still begins a new one:
    // nothing of the title tag shows up in the run.
    ASSERT_TRUE(tokenizer.nextToken(input, token));
    EXPECT_EQ(describe(token), "\"a\"");
    ASSERT_TRUE(tokenizer.nextToken(input, token));
    EXPECT_EQ(describe(token), "</title>");
    // Leaving the text by "</title>" uses the name up. The state is back to reading tags too,
    // since the next call finds "<b>".
    EXPECT_TRUE(tokenizer.appropriateEndTagName().isEmpty());
    // The same for tags read in the data state, straight from the bytes.
    token.clear();
    ASSERT_TRUE(tokenizer.nextToken(input, token));
    EXPECT_EQ(describe(token), "<b>");
    EXPECT_TRUE(tokenizer.appropriateEndTagName().equals("b", 1));
    token.clear();
    ASSERT_TRUE(tokenizer.nextToken(input, token));
    EXPECT_EQ(describe(token), "</b>");
    EXPECT_TRUE(tokenizer.appropriateEndTagName().isEmpty());
}

// The last start tag's name makes the end tag that leaves RCDATA, whatever
// its length or case, with or without attributes, after a longer or a
// shorter name; a name one letter short of it stays text.
TEST_F(HTMLTokenizerTest, StartTagNamesOfEveryLengthEndRawText)
{
    // The lengths are 1, 2, 5, 8, 9 and 12, which puts names below, at and above eight letters, in
    // lower, upper and mixed case.
    const char32_t* names[] = { U"B", U"Ti", U"tItLe", U"TEXTAREA", U"plaintext", U"abcdefghijkl" };
    // An earlier tag of one letter or of sixteen leaves its own name behind first; a leftover
    // length or letter from it would make the later end tag miss.
    for (const char32_t* before : { U"", U"<i>", U"<abcdefghijklmnop>" }) {
        for (const char32_t* name : names) {
            // Tag names come out of the tokenizer in lower case, so the expected text is built
            // from this copy while the markup keeps the original case.
            std::u32string lower(name);
            for (char32_t& c : lower)
                c = c >= 'A' && c <= 'Z' ? c + 0x20 : c;
            for (const char32_t* attributes : { U"", U" a=\"1\"" }) {
                // For "Ti" after "<i>" and without attributes this is "<i><Ti>x</t></Ti>": the end
                // tag one letter short stays text and the full one ends it. For "B" the short form
                // is "</>", which the data state would drop but RCDATA keeps as text.
                std::u32string markup = std::u32string(before) + U"<" + name + attributes + U">x</"
                    + lower.substr(0, lower.size() - 1) + U"></" + name + U">";
                SegmentedTextInput input(makeString(markup));
                input.close();
                HTMLTokenizer tokenizer;
                HTMLToken token;
                // A non-empty prefix is one start tag, which is read and thrown away so that the
                // tag under test comes next.
                if (*before) {
                    ASSERT_TRUE(tokenizer.nextToken(input, token));
                    token.clear();
                }
                ASSERT_TRUE(tokenizer.nextToken(input, token));
                ASSERT_EQ(token.type, HTMLToken::StartTag);
                token.clear();
                // Set only after the start tag has been read: reading that tag in the data state
                // is what records the name that can end the text.
                tokenizer.state = HTMLTokenizer::RCDATAState;
                std::string tokens;
                while (tokenizer.nextToken(input, token)) {
                    // An end-of-file token is left out, so the collected string holds just the
                    // text run and the end tag, each followed by a space.
                    if (token.type != HTMLToken::EndOfFile)
                        tokens += describe(token) + " ";
                    token.clear();
                }
                // Each code point is narrowed to one char, which loses nothing because the names
                // are ASCII letters.
                std::string name8(lower.begin(), lower.end());
                EXPECT_EQ(tokens, "\"x</" + name8.substr(0, name8.size() - 1) + ">\" </" + name8 + "> ")
                    << name8 << " after " << std::string(std::u32string(before).begin(), std::u32string(before).end());
            }
        }
    }
}

TEST_F(HTMLTokenizerTest, LinesAreCountedAcrossCarriageReturns)
{
    HTMLTokenizer tokenizer;
    // Holds the three line endings: "\r\n", a lone "\r" and a lone "\n". Each becomes one newline
    // in the text, though they are not counted alike.
    SegmentedTextInput input(makeString(U"a\r\nb\rc\nd<x>"));
    HTMLToken token;
    ASSERT_TRUE(tokenizer.nextToken(input, token));
    EXPECT_EQ(describe(token), "\"a\nb\nc\nd\"");
    // A lone carriage return is not a line feed of the input.
    EXPECT_EQ(input.currentLine(), 2);
    // Line and column count from 0. Since the last line feed one character, 'd', has been passed;
    // the '<' that ended the run is not counted yet.
    EXPECT_EQ(input.currentColumn(), 1);
}

// A TokenCharacterBuffer keeps its first 256 characters in itself and the rest in a separate
// overflow buffer. The test covers both sides of that border through the tokenizer first, then
// directly.
TEST_F(HTMLTokenizerTest, LongDataGoesToTheOverflowBuffer)
{
    std::string name(300, 'a');
    std::vector<std::string> tokens = tokenize("<" + name + ">" + std::string(300, 'b'));
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], "<" + name + ">");
    EXPECT_EQ(tokens[1], "\"" + std::string(300, 'b') + "\"");

    TokenCharacterBuffer buffer;
    for (int i = 0; i < 300; ++i)
        buffer.append('a' + i % 26);
    ASSERT_NE(buffer.overflow(), nullptr);
    // Only the excess goes there: 300 characters less the 256 held inside make 44.
    EXPECT_EQ(buffer.overflow()->length(), 44u);
    // Index 256 is the first character of the overflow; 256 % 26 is 22, so it must be 'w'. An
    // index not reduced by 256 would read past the 44 stored there.
    EXPECT_EQ(buffer.at(256), char32_t('a' + 256 % 26));
    TokenCharacterBuffer copy;
    copy.assign(buffer);
    EXPECT_EQ(copy.length(), 300u);
    // The copy has overflow storage of its own, so appending to or clearing one buffer cannot
    // alter the other.
    EXPECT_NE(copy.overflow(), buffer.overflow());
    EXPECT_EQ(copy.at(299), buffer.at(299));

    // A short copy over a long one, and one into a fresh buffer, take the
    // source's length, characters and flags.
    TokenCharacterBuffer shortName;
    shortName.append('x');
    shortName.append(U'\u00E9');
    // Both targets held 300 ASCII characters until now, so the length has to shrink to 2 and the
    // ASCII flag has to turn false; a flag merely kept from the old content would be wrong.
    for (TokenCharacterBuffer* target : { &copy, &buffer }) {
        target->assign(shortName);
        EXPECT_EQ(target->length(), 2u);
        EXPECT_EQ(target->at(1), U'\u00E9');
        EXPECT_FALSE(target->allASCII());
        EXPECT_TRUE(target->toString()->equals(shortName.toString()));
    }
    TokenCharacterBuffer fresh;
    fresh.assign(shortName);
    EXPECT_TRUE(fresh.toString()->equals(shortName.toString()));
    EXPECT_FALSE(fresh.allASCII());
    // copy was cut down to two characters in the loop above after holding 300. Assigning from it
    // must go by its length, not by what its long content left behind.
    fresh.assign(copy);
    EXPECT_EQ(fresh.length(), 2u);
}

// The flags decide the storage of the string made from the buffer, so one wide character anywhere
// must turn them, and clear() must set them back.
TEST_F(HTMLTokenizerTest, CharacterBufferFlagsFollowTheWidestCodePoint)
{
    // The flags are nested: ASCII text is also within the BMP, so a row with allASCII true and
    // allBMP false cannot occur. Empty text counts as both.
    struct {
        std::u32string text;
        bool allASCII;
        bool allBMP;
    } table[] = {
        { U"abc", true, true },
        { U"caf\u00E9", false, true },
        { U"x\U0001F600", false, false },
        { U"", true, true },
    };
    for (const auto& row : table) {
        TokenCharacterBuffer buffer;
        for (char32_t c : row.text)
            buffer.append(c);
        EXPECT_EQ(buffer.allASCII(), row.allASCII);
        EXPECT_EQ(buffer.allBMP(), row.allBMP);
        String* string = buffer.toString();
        // Lengths count code points: "x" and the emoji U+1F600 make 2, with no surrogate pair.
        EXPECT_EQ(string->length(), row.text.size());
        // The narrowest kind that the flags allow. 8-bit storage is for ASCII alone, so U+00E9
        // takes 16 bits even though its value would fit in a byte.
        EXPECT_EQ(string->bufferAccessData().charKind,
            row.allASCII ? CharKind8 : row.allBMP ? CharKind16 : CharKind32);
        buffer.clear();
        // Without the reset, a buffer reused after wide text would go on making wide strings from
        // ASCII.
        EXPECT_TRUE(buffer.allASCII() && buffer.allBMP() && buffer.isEmpty());
    }
}

TEST_F(HTMLTokenizerTest, CharacterRunWithAstralCodePoint)
{
    HTMLTokenizer tokenizer;
    // The closing '<' ends the run, so the token is complete although the input is still open.
    SegmentedTextInput input(makeString(U"x\U0001F600<"));
    HTMLToken token;
    ASSERT_TRUE(tokenizer.nextToken(input, token));
    EXPECT_FALSE(token.text.isASCII());
    EXPECT_EQ(token.text.toCodePoints(), U"x\U0001F600");
}

} // namespace

namespace {

// Names are compared here by pointer: two attributes have the same name exactly when they get the
// same string from the table, whatever case the markup used.
TEST_F(HTMLTokenizerTest, AttributeNamesAreInternedLowerCased)
{
    HTMLTokenizer tokenizer;
    SegmentedTextInput input(makeString(U"<a href=1 HREF=2 d\u00C9=3>"));
    HTMLToken token;
    ASSERT_TRUE(tokenizer.nextToken(input, token));
    // The tokenizer keeps duplicates, so href and HREF are two entries; dropping the later one is
    // left to whoever builds the element.
    ASSERT_EQ(token.attributes.size(), 3u);
    AtomicStringTable& table = AtomicStringTable::current();
    String* first = makeAttributeLocalName(table, token.attributes[0]);
    EXPECT_TRUE(first->equals("href"));
    EXPECT_EQ(first->bufferAccessData().charKind, CharKind8);
    // HREF is lowered before the lookup and so finds the string that href made.
    EXPECT_EQ(makeAttributeLocalName(table, token.attributes[1]), first);
    String* third = makeAttributeLocalName(table, token.attributes[2]);
    EXPECT_EQ(third->length(), 2u);
    EXPECT_EQ(third->charAt(1), U'\u00C9'); // only A-Z are lowered
    // A name with a non-ASCII letter is interned too: asking again gives the same string, not an
    // equal copy.
    EXPECT_EQ(makeAttributeLocalName(table, token.attributes[2]), third);
    QualifiedName name = makeAttributeQualifiedName(table, token.attributes[1]);
    // The qualified name is built around the same interned string, with no prefix and no namespace
    // for an ordinary attribute.
    EXPECT_EQ(name.localName(), first);
    EXPECT_EQ(name.prefix(), nullptr);
    EXPECT_EQ(name.namespaceURI(), nullptr);
}

} // namespace

namespace {

// Random markup-like texts give the same tokens whole and fed one character
// at a time, in every starting state the tree builder uses.
TEST_F(HTMLTokenizerTest, RandomMarkupIsTokenizedTheSameInAnySegmentation)
{
    // Pieces that mean something to the tokenizer, whole and in parts, so that chance puts
    // together tags, comments, references and almost-keywords. The last two are letters of two and
    // four UTF-8 bytes.
    static const char* const fragments[] = { "<", ">", "/", "!", "-", "--", "?", "&", "#", "x", "X", ";", "amp",
        "not", "in", "a", "B", " ", "=", "\"", "'", "\r", "\n", "\r\n", "[CDATA[", "]", "]]", "DOCTYPE",
        "PUBLIC", "SYSTEM", "script", "title", "</", "<!--", "-->", "\xC3\xA9", "\xF0\x9F\x98\x80" };
    static const uint32_t states[] = { HTMLTokenizer::DataState, HTMLTokenizer::RCDATAState,
        HTMLTokenizer::RAWTEXTState, HTMLTokenizer::ScriptDataState, HTMLTokenizer::CDATASectionState };
    // A fixed seed makes the same 600 texts on each run, so the round number in a failure message
    // is enough to repeat it.
    uint32_t seed = 12345;
    auto next = [&seed] {
        // A linear congruential generator on wrapping 32-bit arithmetic. The result is taken from
        // bits 16 to 30, because the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) & 0x7FFF;
    };
    // The settings below depend on the round modulo 5, 2, 3 and 4, so their mix repeats after 60
    // rounds and each mix is tried on ten different texts.
    for (int round = 0; round < 600; ++round) {
        std::string text;
        size_t count = 1 + next() % 24;
        // A piece is U+0000 when next() % 16 is 0, about one time in sixteen, and otherwise one of
        // the fragments.
        for (size_t i = 0; i < count; ++i)
            text += next() % 16 ? std::string(fragments[next() % (sizeof fragments / sizeof *fragments)]) : std::string(1, '\0');
        TokenizerTest::Setup setup;
        setup.state = states[round % 5];
        // Both names are among the fragments, so an end tag that really leaves the text state can
        // turn up, as "</", "title", ">".
        setup.appropriateEndTag = setup.state == HTMLTokenizer::ScriptDataState ? "script" : "title";
        setup.allowCDATA = round % 2;
        setup.forceNullCharacterReplacement = round % 3 == 0;
        // Rounds 0, 4, 8 and so on leave the input open, so texts that break off in the middle of
        // a construct are compared as well.
        setup.closed = round % 4 != 0;
        // The reading of the whole text serves as the reference: the test asks for agreement, not
        // for a particular list of tokens.
        std::vector<std::string> whole = joinRuns(tokenize(text, setup));
        EXPECT_EQ(joinRuns(tokenizeCharacterByCharacter(text, setup)), whole) << "round " << round;
        size_t length = decodeUTF8(text).size();
        // A text of a single code point gives length / 2 = 0, a cut before its first character.
        EXPECT_EQ(joinRuns(tokenizeSplit(text, length / 2, setup)), whole) << "round " << round;
    }
}

} // namespace

namespace {

// The tokens of text (8-bit, closed with the end-of-file mark), read whole
// or one character per segment (a segment of one character is never read a
// run at a time): character runs joined, every other token with the input's
// line and column after it.
std::vector<std::string> tokensWithPlaces(const std::string& text, bool characterByCharacter)
{
    HTMLTokenizer tokenizer;
    SegmentedTextInput input;
    HTMLToken token;
    std::vector<std::string> out;
    // Takes tokens until the tokenizer runs dry or reports the end of file. The one token is
    // reused across calls, so a tag begun in one drain is finished in a later one.
    auto drain = [&] {
        while (tokenizer.nextToken(input, token)) {
            bool end = token.type == HTMLToken::EndOfFile;
            bool run = token.type == HTMLToken::Character;
            // Read after nextToken has returned, so it is the place just behind the token, the
            // point from which the next one is read.
            std::string place = " @" + std::to_string(input.currentLine()) + ":" + std::to_string(input.currentColumn());
            // Runs carry no place because their ends depend on how the input was cut; a place
            // between two of them would also keep joinRuns from making them one.
            out.push_back(describe(token) + (run ? "" : place));
            if (end)
                return;
        }
    };
    if (characterByCharacter) {
        // Draining after each character makes the tokenizer stop and resume at every place in the
        // text.
        for (char32_t c : decodeUTF8(text)) {
            input.append(makeString(std::u32string(1, c)));
            drain();
        }
    } else {
        input.append(makeString(decodeUTF8(text)));
    }
    // The end-of-file mark goes in as a segment of its own before close(). When the text is read
    // whole nothing has been drained yet, so the drain below reads both.
    input.append(makeString(std::u32string(1, U'\0')));
    input.close();
    drain();
    return joinRuns(out);
}

} // namespace

// A tag of plain 8-bit text is read in one pass through its name and quoted
// attributes; it must give the tokens, states and line counts of the
// character-by-character states, wherever the pass stops.
TEST_F(HTMLTokenizerTest, TagsReadInOnePassMatchTheStateByStateReading)
{
    // Besides plain tags the texts hold what can break off a single pass: newlines inside a tag,
    // unquoted values, references, missing spaces, stray quotes and equals signs, a non-ASCII
    // value, and input that ends within a tag. Nothing here switches the tokenizer's state, so
    // title and script are read as ordinary tags.
    const char* const texts[] = {
        "<tr><td>1</td><td>cell</td></tr>\n<tr>",
        "<DIV Class=\"A b\" ID='x'>t</Div >",
        "<a href=\"/x/1\"\nrel=\"n\">l</a\n>",
        "<p title=\"a\nb\n\">x</p>",
        "<p a=b c = \"d\" e>",
        "<br/><img src=\"x\"/><hr / >",
        "<p a=\"&amp;b\" c='&lt;'>",
        "<p a=\"x\"b=\"y\">",
        "<p =x><p a==\"b\"><p\"a'<=\"1\">",
        "<p a=\r\n\"b\"\rc>",
        "<p\fa\tb >",
        "</p foo=\"bar\"><p a=\"\xC3\xA9\">",
        "<p a=\"b",
        "<p a",
        "<title>a</title><script>b</script>",
        "<p class=\"item\" id=\"a1\">Item 1 <a href=\"/x/1\">link</a></p>\n",
        "<p>a long run of text without a break</p>\na second long line of text\nand a third\n<b>x</b>",
        "a &amp; b &lt;c&gt; &nbsp;x&quot;&apos;\n<i title=\"&amp;&gt;\">&ampx &amp</i>",
    };
    // The reading by single characters is the reference. Places are part of the strings, so a pass
    // that miscounts a newline inside a value fails even when its tokens are right.
    for (const char* text : texts)
        EXPECT_EQ(tokensWithPlaces(text, false), tokensWithPlaces(text, true)) << text;
}
