/*
 * Feeds short CSS texts to the style sheet parser and checks the rule tree that results, mostly by
 * writing the tree back to text and comparing it with a literal. Many tests go through parsedSheet
 * or dump. The rest drive a CSSParser directly where they need its error text, its condition
 * evaluator or its single-rule entry points. The fixture sets up the garbage collector before each
 * test body, which has to happen before a sheet or string is allocated. Nothing allocated here is
 * deleted by hand. Expected literals fix spacing and escaping as well as content, so a change to
 * the writer shows up here just as a parser change does.
 */
#include "core/css/media/MediaQuery.h"
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/css/om/StyleRule.h"
#include "core/css/parser/CSSParser.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

class CSSStyleSheetParsingTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test and calls this before its body, so the
    // initialization has to tolerate being called repeatedly in one process.
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// Returns a sheet whose rules can be read at once. Construction alone leaves the sheet unparsed,
// with a rule count of 0, hence the explicit parse call. The url matters to tests that compare
// import addresses; the others leave it null.
CSSStyleSheet* parsedSheet(const std::string& text, String* url = nullptr)
{
    CSSStyleSheet* sheet = new CSSStyleSheet(nullptr, String::fromUTF8(text), url);
    sheet->parseIfNeeded();
    return sheet;
}

// Runs text through the parser and back through the writer, so a dropped rule shows up as missing
// output rather than as an error.
std::string dump(const std::string& text)
{
    return parsedSheet(text)->rulesText()->toUTF8String();
}

// Reserves the full size first because the nesting tests append up to 100000 pieces. A count of 0
// gives an empty string.
std::string repeat(const std::string& piece, size_t count)
{
    std::string out;
    out.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

} // namespace

// Covers both what is kept and how far the parser skips when it drops something. For "} h1 {} h2
// {}" the stray brace takes the h1 rule down with it and reading resumes at h2, while "h1; h2 {}"
// loses just the part up to the semicolon.
TEST_F(CSSStyleSheetParsingTest, RuleTreeDumps)
{
    // Expected text is in normalized form: a selector list becomes one rule per selector, "from"
    // and "to" become 0% and 100%, and .5 becomes 0.5. An invalid media query turns into "not all"
    // while its neighbours stay, whereas an invalid keyframe such as 101% or a bare 50 is removed
    // alone and the 25% beside it is kept.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        { "h1, h2 { color: red }", "h1 { color: red; }\nh2 { color: red; }\n" },
        { "h1 { color: red", "h1 { color: red; }\n" },
        { "a > { color: red }", "a { color: red; }\n" },
        { "h1 {} @import 'a.css'; h2 {}", "h1 {  }\nh2 {  }\n" },
        { "@namespace x url(u); @import 'a.css';", "@namespace x url(\"u\");\n" },
        { "@import 'a.css'; @import url(b.css); p {}", "@import url(\"a.css\");\n@import url(\"b.css\");\np {  }\n" },
        { "@import url( 'a.css' ) screen;", "@import url(\"a.css\") screen;\n" },
        { "@import url(a b.css);", "@import url(\"ab.css\");\n" },
        // The end of the input ends the statement and closes its string
        // or url(.
        { "@import 'a.css'", "@import url(\"a.css\");\n" },
        { "@import 'a.css", "@import url(\"a.css\");\n" },
        { "@import url(a.css", "@import url(\"a.css\");\n" },
        { "@import 'a.css' {} h1 {}", "h1 {  }\n" },
        { "@import foo(a;b); p {}", "p {  }\n" },
        // The rule after an @import is read from its first token, also
        // without whitespace between them.
        { "@import 'a.css';h1{color:red}", "@import url(\"a.css\");\nh1 { color: red; }\n" },
        { "@media screen, (bad), print { p { color: blue } }",
            "@media screen, not all, print { \n  p { color: blue; }\n }\n" },
        { "@media screen { h1 {} } p {}", "@media screen { \n  h1 {  }\n }\np {  }\n" },
        { "@media { h1 {} }", "@media { \n  h1 {  }\n }\n" },
        { "@media screen; p {}", "p {  }\n" },
        { "@media screen { @import 'a.css'; h1 {} }", "@media screen { \n  h1 {  }\n }\n" },
        // An unknown statement inside a block ends at the block's "}".
        { "@media screen { h1 {} @foo x } h2 {}", "@media screen { \n  h1 {  }\n }\nh2 {  }\n" },
        { "@media screen { @import 'a.css' } h2 {}", "@media screen { \n }\nh2 {  }\n" },
        { "@media screen { @foo { } } h2 {}", "@media screen { \n }\nh2 {  }\n" },
        { "@namespace svg url(u);", "@namespace svg url(\"u\");\n" },
        // Names and addresses are escaped in the dump.
        { "@namespace \\31 x url(a\\\"b\\\\c\\a d);",
            "@namespace \\31 x url(\"a\\\"b\\\\c\\a d\");\n" },
        { "@import url(a\\\"b);", "@import url(\"a\\\"b\");\n" },
        { "h1 { font-family: \"a;}b\" } h2 { font-family: \"a b\" }",
            "h1 { font-family: \"a;}b\"; }\nh2 { font-family: a b; }\n" },
        { "@keyframes \\31 x { to { opacity: 1 } }", "@keyframes \\31 x { \n  100% { opacity: 1; }\n }\n" },
        { "@namespace 'u';", "@namespace url(\"u\");\n" },
        { "@namespace svg; p {}", "p {  }\n" },
        { "@font-face { font-kerning: none; color: red }", "@font-face {  }\n" },
        { "@font-face { color: red } h1 {}", "h1 {  }\n" },
        { "@font-face {} h1 {}", "h1 {  }\n" },
        { "@page { margin: 0 } h1 {}", "h1 {  }\n" },
        { "@counter-style x { system: cyclic } h1 {}", "h1 {  }\n" },
        { "@foo; h1 {}", "h1 {  }\n" },
        { "@-webkit-keyframes x { from {} } h1 {}", "h1 {  }\n" },
        { "} h1 {} h2 {}", "h2 {  }\n" },
        { "{ } h1 {}", "" },
        // Valid selectors without a block: the statement ends at ";".
        { "h1; h2 {} h3 {}", "h2 {  }\nh3 {  }\n" },
        { "h1 {} p:unknown { color: red } h2 {}", "h1 {  }\nh2 {  }\n" },
        { "@supports (display: block) and (color: red) { a { color: red } }",
            "@supports (display: block) and (color: red) {\n  a { color: red; }\n }\n" },
        { "@supports   (display:block)   {}", "@supports (display:block) {\n }\n" },
        // Strings in the condition text are written back escaped.
        { "@supports (content: 'a\\\"b\\\\') { a {} } h1 {}",
            "@supports (content: \"a\\\"b\\\\\") {\n  a {  }\n }\nh1 {  }\n" },
        { "@supports (display: block) or { a {} } h1 {}", "h1 {  }\n" },
        { "@keyframes spin { from { opacity: 0 } 50% { opacity: .5 } to { opacity: 1 } }",
            "@keyframes spin { \n  0% { opacity: 0; }\n  50% { opacity: 0.5; }\n  100% { opacity: 1; }\n }\n" },
        { "@keyframes k { 0%, 100% { opacity: 1 } 0% 100% { opacity: 0 } }",
            "@keyframes k { \n  0%, 100% { opacity: 1; }\n  0%, 100% { opacity: 0; }\n }\n" },
        { "@keyframes k { 101% { opacity: 1 } 50 { opacity: 1 } -1% { opacity: 1 } 25% { opacity: 1 } } h1 {}",
            "@keyframes k { \n  25% { opacity: 1; }\n }\nh1 {  }\n" },
        { "@keyframes k { FROM { opacity: 1 } foo, 50% { opacity: 0 } }",
            "@keyframes k { \n   { opacity: 1; }\n  50% { opacity: 0; }\n }\n" },
        { "@keyframes 'x' { from {} } @keyframes { from {} } h1 {}", "h1 {  }\n" },
        { "@keyframes x; h1 {}", "h1 {  }\n" },
        // Only keyframes stay in a keyframes rule.
        { "@keyframes k { @media screen { a {} } to { opacity: 1 } }", "@keyframes k { \n  100% { opacity: 1; }\n }\n" },
    };
    // Uses a non-fatal check and prints the input, so one run reports each failing row.
    for (const Case& test : cases)
        EXPECT_EQ(dump(test.text), test.expected) << test.text;
}

TEST_F(CSSStyleSheetParsingTest, SelectorListRulesShareOneDeclaration)
{
    // The list yields two rule objects, one per selector, and both point at the same declaration
    // block.
    CSSStyleSheet* sheet = parsedSheet("a, b.c { color: red }");
    ASSERT_EQ(sheet->ruleCount(), 2u);
    auto* first = static_cast<StyleRule*>(sheet->ruleAt(0));
    auto* second = static_cast<StyleRule*>(sheet->ruleAt(1));
    // The casts above are unchecked at run time, so the type is asserted before the rule is used
    // as a style rule.
    ASSERT_EQ(first->type(), StyleRuleBase::kStyleRule);
    EXPECT_EQ(first->declaration(), second->declaration());
    // Writes through the first rule and reads through the second below. If each rule had its own
    // copy, the second would still say red. The 4 matches the length of "blue".
    first->declaration()->setPropertyInternal(CSSStyleValuePair::KeyKind::Color, "blue", 4, false);
    EXPECT_EQ(second->cssText()->toUTF8String(), "b.c { color: blue; }");
}

TEST_F(CSSStyleSheetParsingTest, ImportsAreKeptApartAndKnowTheirSheet)
{
    CSSStyleSheet* sheet = parsedSheet("@import 'a.css' screen; @import 'b.css'; p {}");
    // Imports live in their own list, so the p rule is the sole entry of rules() even though it
    // comes third in the text.
    ASSERT_EQ(sheet->importRules().size(), 2u);
    ASSERT_EQ(sheet->rules().size(), 1u);
    StyleRuleImport* import = sheet->importRules()[0];
    EXPECT_EQ(import->href()->toUTF8String(), "a.css");
    EXPECT_EQ(import->parentStyleSheet(), sheet);
    // Parsing does not attach a loaded sheet. The pointer stays null until setStyleSheet is
    // called, as the import chain test does.
    EXPECT_EQ(import->styleSheet(), nullptr);
    // Fatal on purpose, since the next line dereferences the pointer.
    ASSERT_NE(import->mediaQueries(), nullptr);
    EXPECT_EQ(import->mediaQueries()->toString()->toUTF8String(), "screen");
    // ruleAt numbers the imports first and then the other rules: with two imports, index 2 is
    // rules()[0], and index 3 is past the end and gives null.
    EXPECT_EQ(sheet->ruleAt(2), sheet->rules()[0]);
    EXPECT_EQ(sheet->ruleAt(3), nullptr);
}

TEST_F(CSSStyleSheetParsingTest, TextIsParsedOnce)
{
    // Built without parsedSheet so that the state before parsing can be seen.
    CSSStyleSheet* sheet = new CSSStyleSheet(nullptr, String::fromUTF8("p {}"));
    EXPECT_FALSE(sheet->isParsed());
    EXPECT_EQ(sheet->ruleCount(), 0u);
    sheet->parseIfNeeded();
    // A second call has to do nothing. If it parsed the text again, the p rule could be appended
    // twice and the count would be 2.
    sheet->parseIfNeeded();
    EXPECT_TRUE(sheet->isParsed());
    EXPECT_EQ(sheet->ruleCount(), 1u);
}

// A malformed @charset records an error but does not stop the sheet: the p rule survives in each
// row. The upper-case form and the one after a leading space record no error and leave no rule
// behind.
TEST_F(CSSStyleSheetParsingTest, Charset)
{
    struct Case {
        const char* text;
        const char* error;
        const char* rules;
    } cases[] = {
        { "@charset \"utf-8\"; p {}", "", "p {  }\n" },
        { "@charset 'x' ; p {}", "Missing semicolon at the end of @charset rule", "p {  }\n" },
        { "@charset'x'; p {}", "Missing mandatory whitespace after @charset", "p {  }\n" },
        { "@charset x; p {}", "The charset in the @charset rule should be a string", "p {  }\n" },
        { "@CHARSET 'x'; p {}", "", "p {  }\n" },
        { " @charset 'x'; p {}", "", "p {  }\n" },
    };
    for (const Case& test : cases) {
        CSSStyleSheet* sheet = new CSSStyleSheet(nullptr, String::fromUTF8(test.text));
        // The parser is driven directly because parseIfNeeded gives the test no access to
        // lastError. The sheet serves here as the target that receives the rules.
        CSSParser parser(nullptr);
        parser.parseStyleSheet(String::fromUTF8(test.text), sheet);
        // The result is dereferenced without a check, so lastError has to return an empty string
        // rather than null when nothing went wrong.
        EXPECT_EQ(parser.lastError()->toUTF8String(), test.error) << test.text;
        EXPECT_EQ(sheet->rulesText()->toUTF8String(), test.rules) << test.text;
    }
}

// Value text reads back as the value it was written from: through the sheet
// reader (a rule) and the declaration reader (a style attribute), and again
// from the text written.
TEST_F(CSSStyleSheetParsingTest, ValueTextReadsBack)
{
    // Reads text the way a style attribute is read, with no selector or braces around it. Each
    // call starts from a fresh declaration and parser, so values from one case cannot show up in
    // the next.
    auto declarationText = [](const std::string& text) {
        CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
        CSSParser parser(nullptr);
        parser.parseDeclarationList(String::fromUTF8(text), declaration);
        return declaration->cssText()->toUTF8String();
    };
    // The first field is the input and the second is the exact text written for it, including the
    // closing semicolon. For example 1e6px has to come out as 1000000px.
    struct Case {
        const char* declaration;
        const char* written;
    } cases[] = {
        // Quoted addresses keep escaped quotes and ")".
        { "background-image: url(\"x\\\"y\")", "background-image: url(\"x\\\"y\");" },
        { "background-image: url(\"a)b\")", "background-image: url(\"a)b\");" },
        { "background-image: url('a)b\\'c')", "background-image: url(\"a)b'c\");" },
        { "filter: url(\"x\\\"y\")", "filter: url(\"x\\\"y\");" },
        { "filter: url(\"f)g\")", "filter: url(\"f)g\");" },
        // Numbers are written as short as they read back, never rounded
        // to one decimal or in exponent form.
        { "grid-template-columns: 1.25fr 10.55px", "grid-template-columns: 1.25fr 10.55px;" },
        { "width: 1234567.5px", "width: 1234567.5px;" },
        { "width: 0.1px", "width: 0.1px;" },
        { "width: 33.33%", "width: 33.33%;" },
        { "width: 1e6px", "width: 1000000px;" },
        { "width: 0.000001px", "width: 0.000001px;" },
        { "color: rgba(1,2,3,0.25)", "color: rgba(1, 2, 3, 0.25);" },
        { "color: rgba(1,2,3,0.01)", "color: rgba(1, 2, 3, 0.01);" },
        { "color: rgba(1,2,3,0.5)", "color: rgba(1, 2, 3, 0.5);" },
    };
    // Each case makes four checks: the input and the written form, each through both readers.
    // Feeding the written form back in proves that it is a fixed point, so repeated writing cannot
    // drift.
    for (const Case& c : cases) {
        // Mirrors the writer's layout for a style rule, so the string can serve as input and as
        // expected output. "width: 0.1px;" becomes "a { width: 0.1px; }" and a newline.
        std::string rule = "a { " + std::string(c.written) + " }\n";
        EXPECT_EQ(dump(std::string("a{") + c.declaration + "}"), rule) << c.declaration;
        EXPECT_EQ(dump(rule), rule) << c.declaration;
        EXPECT_EQ(declarationText(c.declaration), c.written) << c.declaration;
        EXPECT_EQ(declarationText(c.written), c.written) << c.declaration;
    }

    // Media query numbers too: an exponent would not read back.
    for (const char* query : { "(min-width: 1000000px)", "(min-width: 0.5px)", "(max-width: 1234567.5px)" }) {
        // This is how an empty media block is written, with a space and a newline after the
        // opening brace. Any change to that layout has to be made here too.
        std::string rule = std::string("@media ") + query + " { \n }\n";
        EXPECT_EQ(dump(std::string("@media ") + query + " {}"), rule) << query;
        EXPECT_EQ(dump(rule), rule) << query;
    }
}

TEST_F(CSSStyleSheetParsingTest, URLFunctionText)
{
    // The text has to be one complete lower-case url(...) and nothing else: a trailing space, a
    // missing parenthesis or an unclosed quote is refused. This is stricter than the sheet reader,
    // where the end of the input closes an open url( in an @import.
    struct Case {
        const char* text;
        const char* url; // null: refused
    } cases[] = {
        { "url(a.css)", "a.css" },
        { "url('a.css')", "a.css" },
        { "url(  \"a b.css\"  )", "a b.css" },
        { "url('')", "" },
        { "url('a\\')", "a" },
        { "url(a.css", nullptr },
        { "url('a.css)", nullptr },
        { "url('a' x)", nullptr },
        { "url(a) ", nullptr },
        { "uri(a)", nullptr },
        { "URL(a)", nullptr },
    };
    for (const Case& test : cases) {
        String* url = parseURLFunctionText(test.text, std::strlen(test.text));
        // An empty address is a valid result and differs from a refusal, so null is mapped to a
        // marker on both sides before comparing. Without it, url('') and a refused text could not
        // be told apart, and a null would be dereferenced.
        EXPECT_EQ(url ? url->toUTF8String() : "(refused)", test.url ? test.url : "(refused)") << test.text;
    }
}

// A test is true when the property is known and accepts the value. Mixing "and" with "or" at one
// level is false even if the tests before the "or" hold; parentheses are needed, as in the
// "((display: block) and (foo: bar)) or (color: red)" row. A "not" needs whitespace before its
// parenthesis, and keywords ignore case.
TEST_F(CSSStyleSheetParsingTest, SupportsConditions)
{
    struct Case {
        const char* text;
        bool value;
    } cases[] = {
        { "(display: block)", true },
        { "(displya: block)", false },
        { "(display: nonsense)", false },
        { "(display: block) and (color: red)", true },
        { "(display: block) AND (color: red)", true },
        { "(display: block) and (color: red) and (x: y)", false },
        { "(x: y) or (color: red)", true },
        { "(display: block) and (color: red) or (x: y)", false },
        { "not (display: block)", false },
        { "not (x: y)", true },
        { "NOT (display: block)", false },
        { "not(display: block)", false },
        { "((display: block) and (foo: bar)) or (color: red)", true },
        { "(display: block) and (not (color: red))", false },
        { "(color: red !important)", false },
        { "(display: block) x", true },
        { "display: block", false },
        { "", false },
        { "((((color: red))))", true },
        { "(color: red", false },
    };
    // Both entry points are held to the same answer, the parser's own and the static one on the
    // rule class, so a change to one has to be matched in the other. A new parser per row keeps
    // state from carrying over.
    for (const Case& test : cases) {
        CSSParser parser(nullptr);
        EXPECT_EQ(parser.evaluateSupportsCondition(String::fromUTF8(test.text)), test.value) << test.text;
        EXPECT_EQ(StyleRuleSupports::evaluateConditionText(nullptr, String::fromUTF8(test.text)), test.value)
            << test.text;
    }
}

TEST_F(CSSStyleSheetParsingTest, SupportsRuleKeepsItsChildrenAndResult)
{
    // The misspelled property makes the first condition false, yet its rule and both children stay
    // in the tree. Failing is recorded as a result on the rule, unlike a malformed condition,
    // which removes the rule altogether.
    CSSStyleSheet* sheet = parsedSheet("@supports (displya: grid) { a {} b {} } @supports (color: red) { c {} }");
    ASSERT_EQ(sheet->ruleCount(), 2u);
    auto* failing = static_cast<StyleRuleSupports*>(sheet->ruleAt(0));
    ASSERT_EQ(failing->type(), StyleRuleBase::kSupportsRule);
    EXPECT_FALSE(failing->conditionResult());
    EXPECT_EQ(failing->childRules().size(), 2u);
    EXPECT_EQ(failing->conditionText()->toUTF8String(), "(displya: grid)");
    EXPECT_TRUE(static_cast<StyleRuleSupports*>(sheet->ruleAt(1))->conditionResult());
}

TEST_F(CSSStyleSheetParsingTest, Keyframes)
{
    // Keyframes keep their source order. They are neither sorted by percentage nor merged, so the
    // two 50% entries stay at indexes 0 and 2.
    CSSStyleSheet* sheet = parsedSheet("@keyframes k { 50% { opacity: 0 } 25%, to { opacity: 1 } 50% { opacity: 1 } }");
    ASSERT_EQ(sheet->ruleCount(), 1u);
    auto* keyframes = static_cast<StyleRuleKeyframes*>(sheet->ruleAt(0));
    ASSERT_EQ(keyframes->type(), StyleRuleBase::kKeyframesRule);
    EXPECT_EQ(keyframes->name()->toUTF8String(), "k");
    ASSERT_EQ(keyframes->keyframes().size(), 3u);
    EXPECT_EQ(keyframes->keyframes()[1]->keyText()->toUTF8String(), "25%, 100%");

    // The last keyframe with equal keys wins.
    EXPECT_EQ(keyframes->findKeyframeIndex(nullptr, String::fromUTF8("50%")), 2);
    // The whole key list has to match. The query is in normalized form, while the source said
    // "25%, to".
    EXPECT_EQ(keyframes->findKeyframeIndex(nullptr, String::fromUTF8("25%, 100%")), 1);
    // A valid key that no keyframe has and a text that is not a key at all both give -1, so
    // callers cannot tell the two apart from the result.
    EXPECT_EQ(keyframes->findKeyframeIndex(nullptr, String::fromUTF8("75%")), -1);
    EXPECT_EQ(keyframes->findKeyframeIndex(nullptr, String::fromUTF8("bad")), -1);

    StyleRuleKeyframe* keyframe = keyframes->keyframes()[0];
    // A refused key text leaves the old keys in place; 110% is above the range, so the keyframe
    // still reads 50%.
    EXPECT_FALSE(keyframe->setKeyText(nullptr, String::fromUTF8("110%")));
    EXPECT_EQ(keyframe->keyText()->toUTF8String(), "50%");
    EXPECT_TRUE(keyframe->setKeyText(nullptr, String::fromUTF8("from, 12.5%")));
    EXPECT_EQ(keyframe->keyText()->toUTF8String(), "0%, 12.5%");

    // The version counts changes to the list of keyframes. The successful setKeyText above did not
    // raise it, so it is still 0 here.
    EXPECT_EQ(keyframes->version(), 0u);
    // Deleting returns the new version, not the number of keyframes left.
    EXPECT_EQ(keyframes->deleteKeyframe(0), 1u);
    // The pointer was taken before the deletion, so the same object goes back in, now at the end
    // of the list. Its index changes from 0 to 2.
    keyframes->appendKeyframe(keyframe);
    EXPECT_EQ(keyframes->version(), 2u);
    ASSERT_EQ(keyframes->keyframes().size(), 3u);
    EXPECT_EQ(keyframes->keyframes()[2], keyframe);
    // These two deletions take the list from three keyframes to one and the version from 2 to 4.
    // The last one then brings it to 5.
    keyframes->deleteKeyframe(0);
    keyframes->deleteKeyframe(0);
    // With one keyframe left, any index removes it.
    keyframes->deleteKeyframe(7);
    EXPECT_TRUE(keyframes->keyframes().empty());
    EXPECT_EQ(keyframes->version(), 5u);
}

// An "only" flag requires the whole selector to be one simple selector of that kind, so p.x gets
// none and neither does the universal selector. A lone :host sets two flags, while "p :host" sets
// just the one saying that :host occurs somewhere.
TEST_F(CSSStyleSheetParsingTest, SelectorFlags)
{
    struct Case {
        const char* selector;
        uint8_t flags;
    } cases[] = {
        { "#x", StyleRule::kOnlyIdSelector },
        { ".x", StyleRule::kOnlyClassSelector },
        { "p", StyleRule::kOnlyTypeSelector },
        { ":host", StyleRule::kOnlyHostSelector | StyleRule::kHasHostSelector },
        { ":host(.a)", StyleRule::kOnlyHostSelector | StyleRule::kHasHostSelector },
        { "p :host", StyleRule::kHasHostSelector },
        { "p.x", 0 },
        { "*", 0 },
    };
    for (const Case& test : cases) {
        CSSStyleSheet* sheet = parsedSheet(std::string(test.selector) + " {}");
        // Stops the test if the selector was rejected, because ruleAt(0) would then have no rule
        // to cast and read.
        ASSERT_EQ(sheet->ruleCount(), 1u) << test.selector;
        EXPECT_EQ(static_cast<StyleRule*>(sheet->ruleAt(0))->selectorFlags(), test.flags) << test.selector;
    }
}

TEST_F(CSSStyleSheetParsingTest, AncestorHashesCoverAncestorCompoundsOnly)
{
    // Mixes child, sibling and descendant combinators so that a walk which takes the wrong
    // compound is caught: hashing .b, p or .c would add an entry to the result.
    CSSStyleSheet* sheet = parsedSheet("#a > .b + div p.c {}");
    auto* rule = static_cast<StyleRule*>(sheet->ruleAt(0));
    String* a = AtomicString::createAtomicString("a");
    String* div = AtomicString::createAtomicString("div");
    // div is an ancestor; .b is its sibling; #a the parent of both. p.c is
    // the subject.
    std::vector<uint32_t> expected { StyleRule::identifierHash(CSSSimpleSelector::kTag, div),
        StyleRule::identifierHash(CSSSimpleSelector::kId, a) };
    std::vector<uint32_t> hashes;
    // The array has a fixed size and a zero marks the end when it is not full. The bound is tested
    // first so that a full array is not read past its end.
    for (size_t i = 0; i < StyleRule::identifierHashCount && rule->identifierHashes()[i]; ++i)
        hashes.push_back(rule->identifierHashes()[i]);
    // Order counts too: the walk goes from the subject outwards, so the nearer ancestor div comes
    // before #a.
    EXPECT_EQ(hashes, expected);
}

TEST_F(CSSStyleSheetParsingTest, SetSelectorCopiesAndRecomputesFlags)
{
    // The first rule starts out with the type-only flag, so the 0 expected below shows that the
    // flags were computed again and not left over from p.
    CSSStyleSheet* sheet = parsedSheet("p {} #x .y {}");
    auto* rule = static_cast<StyleRule*>(sheet->ruleAt(0));
    auto* other = static_cast<StyleRule*>(sheet->ruleAt(1));
    rule->setSelector(other->selector());
    EXPECT_EQ(rule->selector().selectorText()->toUTF8String(), "#x .y");
    EXPECT_EQ(rule->selectorFlags(), 0);
    // Each level takes one byte: #x adds 0x010000 and .y adds 0x000100, and the lowest byte for
    // type selectors stays 0.
    EXPECT_EQ(rule->selector().specificity(), 0x010100u);
    // The source rule still has both of its simple selectors, so the assignment copied them and
    // did not move them out.
    EXPECT_EQ(other->selector().size(), 2u);
}

TEST_F(CSSStyleSheetParsingTest, GroupChildEditing)
{
    CSSStyleSheet* sheet = parsedSheet("@media print { a {} b {} }");
    auto* media = static_cast<StyleRuleMedia*>(sheet->ruleAt(0));
    // Index 2 equals the current size, so this appends. The rule inserted is the media rule
    // itself, which makes it its own child until it is removed below; cssText is called after that
    // removal because writing the rule out descends into its children.
    media->insertChildRule(2, sheet->ruleAt(0));
    // Inserts the first child again at the front. The list is now a, a, b and the media rule, with
    // the same object in the first two places.
    media->insertChildRule(0, media->childRules()[0]);
    ASSERT_EQ(media->childRules().size(), 4u);
    // Removes the media rule from its own list, leaving a, a, b. Removing index 0 next leaves a,
    // b, and the second reference to a is not affected by dropping the first.
    media->removeChildRule(3);
    media->removeChildRule(0);
    EXPECT_EQ(media->cssText()->toUTF8String(), "@media print { \n  a {  }\n  b {  }\n }");
}

// Blocks nested beyond the parser's limit are skipped like an unknown
// statement: the outer levels are kept, the over-deep block and what it
// holds are dropped, what follows is read normally, and nothing exhausts
// the stack.
TEST_F(CSSStyleSheetParsingTest, DeepNestingIsRefused)
{
    const size_t limit = CSSParser::kMaxNestingDepth;
    // Follows the first child downwards and counts nested groups, using a loop rather than
    // recursion. It stops at an empty group or at a rule of another kind, and reports how many
    // children the last group had.
    auto groupLevels = [](CSSStyleSheet* sheet, size_t& innermostChildren) {
        const StyleRuleBase* rule = sheet->ruleAt(0);
        size_t levels = 0;
        innermostChildren = 0;
        while (rule && (rule->type() == StyleRuleBase::kMediaRule || rule->type() == StyleRuleBase::kSupportsRule)) {
            ++levels;
            // The loop condition has already checked for the two group types, which is what makes
            // this unchecked cast valid.
            const auto& children = static_cast<const StyleRuleGroup*>(rule)->childRules();
            innermostChildren = children.size();
            rule = children.empty() ? nullptr : children[0];
        }
        return levels;
    };
    // At exactly the limit the innermost group still holds "a {}", so it has 1 child. One level
    // more is refused as a whole, so the group at the limit ends up with 0 children, as it does at
    // depth 100000.
    struct Case {
        std::string open;
        std::string close;
        size_t depth;
        size_t levels;
        size_t innermostChildren;
    } cases[] = {
        { "@media screen { ", " }", limit, limit, 1 },
        { "@media screen { ", " }", limit + 1, limit, 0 },
        { "@media screen { ", " }", 100000, limit, 0 },
        { "@supports (color: red) { ", "}", 100000, limit, 0 },
    };
    for (const Case& test : cases) {
        CSSStyleSheet* sheet = parsedSheet(repeat(test.open, test.depth) + "a {}" + repeat(test.close, test.depth) + " h1 {}");
        // Two rules mean that skipping the deep block consumed exactly its own closing braces: the
        // outer group ended where it should and h1 was read as a sibling.
        ASSERT_EQ(sheet->ruleCount(), 2u) << test.open << test.depth;
        // Left unset because groupLevels stores 0 before its loop. It has to be called before the
        // value is compared.
        size_t innermostChildren;
        EXPECT_EQ(groupLevels(sheet, innermostChildren), test.levels) << test.open << test.depth;
        EXPECT_EQ(innermostChildren, test.innermostChildren) << test.open << test.depth;
        EXPECT_EQ(sheet->ruleAt(1)->cssText()->toUTF8String(), "h1 {  }");
    }

    const size_t deep = 100000;
    // Keyframes rules cannot nest, so the very first inner one is skipped. The outer rule stays,
    // empty.
    EXPECT_EQ(dump(repeat("@keyframes k { ", deep) + repeat("}", deep) + " h1 {}"), "@keyframes k { \n }\nh1 {  }\n");
    // The condition is refused for its depth, so the whole rule goes, with its block, and h1
    // follows normally.
    std::string parentheses = "@supports " + repeat("(", deep) + "color: red" + repeat(")", deep) + " { a {} } h1 {}";
    EXPECT_EQ(dump(parentheses), "h1 {  }\n");
    CSSParser parser(nullptr);
    EXPECT_FALSE(parser.evaluateSupportsCondition(String::fromUTF8(repeat("(", deep) + "color: red" + repeat(")", deep))));
    // Reuses the parser that has just refused a condition, so nothing left over from that call may
    // count against the next. One level below the limit the condition is still evaluated, and it
    // is true.
    EXPECT_TRUE(parser.evaluateSupportsCondition(String::fromUTF8(repeat("(", limit - 1) + "color: red" + repeat(")", limit - 1))));
    // With no rule in front of it, the block swallows what follows as well, just as "{ } h1 {}"
    // does at depth one.
    EXPECT_EQ(dump(repeat("{", deep) + repeat("}", deep) + "h1 {}"), "");
}

TEST_F(CSSStyleSheetParsingTest, ImportChainRefusesCyclesAndDepth)
{
    String* a = String::fromUTF8("https://x.test/a.css");
    String* b = String::fromUTF8("https://x.test/b.css");
    // The sheet's own address is passed in because cycles are found by comparing addresses along
    // the chain of importing sheets.
    CSSStyleSheet* top = parsedSheet("@import 'b.css';", a);
    StyleRuleImport* import = top->importRules()[0];
    ASSERT_TRUE(top->mayImport(b));
    CSSStyleSheet* imported = parsedSheet("@import 'a.css';", b);
    // Stands in for the loader by linking both ways: the imported sheet learns which rule imported
    // it, and the rule learns its sheet. The depth and cycle checks below depend on the first
    // link.
    imported->setImportedBy(import);
    import->setStyleSheet(imported);
    EXPECT_EQ(imported->importDepth(), 1u);
    // b.css importing a.css again closes a cycle, also under another query
    // or fragment; a.css in another folder is a new address.
    EXPECT_FALSE(imported->mayImport(a));
    // A sheet may not import itself either.
    EXPECT_FALSE(imported->mayImport(b));
    EXPECT_FALSE(imported->mayImport(String::fromUTF8("https://x.test/a.css?x")));
    EXPECT_FALSE(imported->mayImport(String::fromUTF8("https://x.test/b.css#f")));
    EXPECT_TRUE(imported->mayImport(String::fromUTF8("https://x.test/sub/a.css")));

    // A chain of distinct addresses stops at the depth limit.
    CSSStyleSheet* sheet = imported;
    // Tracks the depth of the current sheet, which is 1 for b.css. It also names the next file, so
    // the addresses 1.css, 2.css and so on do not repeat and depth is the one reason left for a
    // refusal.
    unsigned loaded = 1;
    while (true) {
        String* next = String::fromUTF8("https://x.test/" + std::to_string(loaded) + ".css");
        if (!sheet->mayImport(next))
            break;
        // The href in the text is not resolved here. The rule is needed to give the next sheet
        // something to be imported by; its address is the one passed in.
        CSSStyleSheet* child = parsedSheet("@import 'next.css';", next);
        child->setImportedBy(sheet->importRules()[0]);
        sheet = child;
        ++loaded;
        // Ends the loop with a failure if the limit is not enforced; otherwise it would run
        // without end.
        ASSERT_LE(loaded, CSSStyleSheet::kMaxImportDepth + 1);
    }
    // The last sheet accepted sits exactly at the maximum depth, so the limit itself is still
    // allowed.
    EXPECT_EQ(sheet->importDepth(), CSSStyleSheet::kMaxImportDepth);
}

TEST_F(CSSStyleSheetParsingTest, SelectorOnlyMode)
{
    // The selectors are joined with "|" for comparison. The text has to hold a selector list and
    // nothing more: a block after it gives kNoRule, and a rejected text leaves no selectors
    // behind.
    struct Case {
        const char* text;
        int result;
        const char* selectors;
    } cases[] = {
        { "a, .b", CSSParser::kRuleMade, "a|.b" },
        { "a {} b", CSSParser::kNoRule, "" },
        { "a:unknown", CSSParser::kNoRule, "" },
        { "a b ", CSSParser::kRuleMade, "a b" },
    };
    for (const Case& test : cases) {
        CSSParser parser(nullptr);
        // The tokenizer has to be started before parseStyleRule is called. The first token is held
        // in a local for the rest of the iteration.
        CSSTokenRef first(parser.startTokenizer(String::fromUTF8(test.text)));
        StyleRuleVector rules;
        CSSSelectorVector selectors;
        EXPECT_EQ(parser.parseStyleRule(rules, 3, &selectors, true), test.result) << test.text;
        // Even on success no rule is made in this mode; the result is handed back through the
        // selector vector.
        EXPECT_TRUE(rules.empty());
        std::string texts;
        for (CSSSelectorList* selector : selectors)
            texts += (texts.empty() ? "" : "|") + selector->selectorText()->toUTF8String();
        EXPECT_EQ(texts, test.selectors) << test.text;
        // No tokenizer mark may be left set, whether the parse succeeded or was rejected.
        EXPECT_FALSE(parser.hasMark()) << test.text;
    }
}

TEST_F(CSSStyleSheetParsingTest, SingleRuleMode)
{
    // The mode does not cut the text off after one rule: "a {} b {}" gives both, so the count
    // shows that there was more than one. An unfinished "@media" gives none.
    struct Case {
        const char* text;
        size_t count;
    } cases[] = {
        { "a {}", 1 },
        { "@import 'x.css';", 1 },
        { "a {} b {}", 2 },
        { "@media", 0 },
        { "@media print { a {} }", 1 },
    };
    for (const Case& test : cases) {
        CSSParser parser(nullptr);
        // As in the selector-only test, the first token has to be read before the parser is asked
        // for a rule.
        CSSTokenRef first(parser.startTokenizer(String::fromUTF8(test.text)));
        StyleRuleVector rules;
        parser.parseRule(rules, CSSParser::kTopLevelContext, true);
        EXPECT_EQ(rules.size(), test.count) << test.text;
    }
}

// Rules, selectors and declarations made while collections run stay intact:
// everything the tree holds is reachable through collected memory.
TEST_F(CSSStyleSheetParsingTest, RuleTreeSurvivesCollections)
{
    std::string text;
    std::string expected;
    // Each rule uses its own number in three names, so an object that was reclaimed and reused
    // shows up as wrong text and not as an identical neighbour.
    for (int i = 0; i < 3000; ++i) {
        std::string n = std::to_string(i);
        text += "@media print { .c" + n + " > #i" + n + ":not(.x" + n + ") { color: red } } ";
        expected += "@media print { \n  .c" + n + " > #i" + n + ":not(.x" + n + ") { color: red; }\n }\n";
    }
    // The collector's running count of collections, taken before parsing so that the two values
    // can be compared.
    GC_word collectionsBefore = GC_get_gc_no();
    CSSStyleSheet* sheet = parsedSheet(text);
    // Without a collection during the parse the test would prove nothing about objects still under
    // construction. If this fails because parsing allocates less, the number of rules has to go
    // up.
    EXPECT_GT(GC_get_gc_no(), collectionsBefore);
    // Forces one more collection now that the tree is complete and reached through the local sheet
    // pointer, then compares the whole text.
    GC_gcollect();
    EXPECT_EQ(sheet->rulesText()->toUTF8String(), expected);
}
