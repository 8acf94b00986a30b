/*
 * Checks how the text of a declaration list becomes stored properties, and how these print again.
 * Most of the tests parse through the parsed helper and compare cssText or one property's text;
 * two others start the tokenizer themselves to see where the parser stands after a rule block. A
 * recurring rule is that a bad declaration costs only itself: the parser has to find its end and
 * carry on with the next one. The last tests force garbage collections during and after parsing,
 * since stored values depend on pointers that the declaration registers.
 */
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/om/CustomPropertyMap.h"
#include "core/css/parser/CSSParser.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CalcData.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quendril;

namespace {

using KeyKind = CSSStyleValuePair::KeyKind;

class CSSDeclarationParsingTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// Each call uses a new parser and a new declaration, so no state passes from one case to the next.
// The text is decoded as UTF-8, which names such as colör need.
CSSStyleDeclaration* parsed(const std::string& text)
{
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    CSSParser parser(nullptr);
    parser.parseDeclarationList(String::fromUTF8(text), declaration);
    return declaration;
}

std::string cssTextOf(const std::string& text)
{
    return parsed(text)->cssText()->toUTF8String();
}

// Despite its name this reads any property, and the last test also asks it for width.
std::string custom(CSSStyleDeclaration* declaration, const char* name)
{
    return declaration->getPropertyValue(String::fromUTF8(name))->toUTF8String();
}

} // namespace

TEST_F(CSSDeclarationParsingTest, StyleAttributeExample)
{
    // The capture has to exist before the parse, because that is when the message is written.
    VexaTest::LogCapture log;
    EXPECT_EQ(cssTextOf("COLOR: red !important; width: calc( 1px + 2px ); z-index: 1.5; colör: x"),
        "color: red !important; width: calc(1px + 2px);");
    auto lines = log.linesContaining("CSSParser: Unsupported property: ");
    // One line is expected although two declarations are dropped: z-index is a known property with
    // a bad value and must not be reported as unsupported.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, 6);
    const std::string expected = "CSSParser: Unsupported property: colör";
    // This guards the subtraction below. With a shorter message the unsigned difference would wrap
    // and substr would throw.
    ASSERT_GE(lines[0].message.size(), expected.size());
    // Only the tail is compared, because the message begins with a prefix that names the reporting
    // function.
    EXPECT_EQ(lines[0].message.substr(lines[0].message.size() - expected.size()), expected);
    EXPECT_NE(lines[0].message.find("parseDeclaration("), std::string::npos);
}

TEST_F(CSSDeclarationParsingTest, Grammar)
{
    struct Case {
        // A semicolon ends a declaration only outside brackets, so foo(a; b) is skipped as one
        // value and height survives. For the same reason the unclosed calc( 1px swallows the
        // following width. The important mark must come last in the value: anything after it, or
        // another word behind the exclamation mark, drops the declaration.
        const char* input;
        // Only valid values take part in overriding. A later color wins over an earlier one unless
        // the earlier one is important, and border-top-width: bogus leaves the 1px before it in
        // place.
        const char* cssText;
    } cases[] = {
        { "color: red", "color: red;" },
        { "color: red !important", "color: red !important;" },
        { "color: red ! IMPORTANT ;", "color: red !important;" },
        { "color: red !important x; width: 1px", "width: 1px;" },
        { "color: red !foo; width: 1px", "width: 1px;" },
        { "color:; width: 1px", "width: 1px;" },
        { "color: ; width: 1px", "width: 1px;" },
        { "color red; width: 1px", "width: 1px;" },
        { ": red; width: 1px", "width: 1px;" },
        { "b:c;;width:2px", "width: 2px;" },
        { "color: red; color: blue", "color: blue;" },
        { "color: red !important; color: blue", "color: red !important;" },
        { "/* c */ color: /* d */ red /* e */", "color: red;" },
        // The end of the input closes what is open.
        { "width: calc( 1px + 2px", "width: calc(1px + 2px);" },
        { "--a: calc( 1px; width: 1px", "" },
        // A ")" that closes nothing ends the value; a "]" spoils it.
        { "width: 1px) ; color: red", "width: 1px; color: red;" },
        { "color: red ] ; width: 1px", "width: 1px;" },
        { "color: red ] x [; y ] ; width: 1px", "width: 1px;" },
        { "src: url(x); color: red", "color: red;" },
        { "unknown-thing: 1; color: red", "color: red;" },
        { "border-top-width: 1px; border-top-width: bogus", "border-top-width: 1px;" },
        { "color: red; width: foo(a; b); height: 2px", "color: red; height: 2px;" },
        { "width: [1px; 2px]; height: 3px", "height: 3px;" },
        { "width: {1px; 2px}; height: 3px", "height: 3px;" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(cssTextOf(c.input), c.cssText) << c.input;
}

TEST_F(CSSDeclarationParsingTest, ValueTextIsRebuiltFromTokens)
{
    // Custom properties keep the reassembled text, which shows it directly.
    struct Case {
        const char* input;
        const char* value;
    } cases[] = {
        { "--a: calc( 1px + 2px )", "calc( 1px + 2px )" },
        { "--a: b /* c */ d", "b  d" },
        { "--a: 1/**/0px", "1 0px" },
        { "--a: /**/x/**/", "x" },
        { "--a: 'A'", "'A'" },
        { "--a: url( a.png )", "url(a.png)" },
        { "--a: RGB(1,2,3)", "rgb(1,2,3)" },
        { "--a: x ;", "x " },
        { "--a: \\41 b", "Ab" },
        // Escaped code points that cannot stand in a name as they are stay
        // escaped, so the text reads back as one name.
        { "--a: \\0020red", "\\20red" },
        { "--a: red\\9", "red\\9" },
        { "--a: \\31 x \\31 0", "\\31x \\31 0" },
        { "--a: f\\(x(1)", "f\\28x(1)" },
        // The end of the input closes an open string and open brackets.
        { "--a: rgb(1, 2", "rgb(1, 2)" },
        { "--a: f([x", "f([x])" },
        { "--a: 'abc", "'abc'" },
        { "--a: \"abc\\", "\"abc\"" },
        // A string holding its own quote is written between the other kind.
        { "--a: '\\'a\\''", "\"'a'\"" },
        { "--a: \"\\\"\"", "'\"'" },
        { "--a: 0123456789012345678901234567890123456789", "0123456789012345678901234567890123456789" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(custom(parsed(c.input), "--a"), c.value) << c.input;
    // Custom property names keep their case, so these are two properties and neither overrides the
    // other.
    CSSStyleDeclaration* declaration = parsed("--Main: 1; --main: 2");
    EXPECT_EQ(custom(declaration, "--Main"), "1");
    EXPECT_EQ(custom(declaration, "--main"), "2");
}

TEST_F(CSSDeclarationParsingTest, BadUrlsSkipOnlyTheirDeclaration)
{
    // A quoted url( in a bad declaration and an unquoted address with a
    // blank in it: the declaration goes, the rest stays.
    EXPECT_EQ(cssTextOf("background url('x.png'); color: blue"), "color: blue;");
    // The stray brace ends the broken declaration just as a semicolon would, so the color after it
    // is read normally.
    EXPECT_EQ(cssTextOf("background url(\"x.png\") } color: blue"), "color: blue;");
    EXPECT_EQ(cssTextOf("padding-top: url(my image.png); color: blue; width: 1px"), "color: blue; width: 1px;");
    // A custom property accepts nearly free text, yet a broken address still drops it, and the
    // important mark behind it does not change that.
    EXPECT_EQ(cssTextOf("--a: url(my image.png) !important; color: blue"), "color: blue;");
    EXPECT_EQ(custom(parsed("--a: url(a.png); color: blue"), "--a"), "url(a.png)");
}

TEST_F(CSSDeclarationParsingTest, RuleBlockEndsAtItsBraceDespiteABadUrl)
{
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    CSSParser parser(nullptr);
    CSSTokenRef first(parser.startTokenizer(String::fromUTF8("{ background url('x.png') ; color: red } b { color: blue }")));
    // The block parser is started on the opening brace, so the test has to make sure that the
    // first token is one.
    ASSERT_TRUE(first->isDelimiter('{'));
    bool blockSeen = false;
    bool stopAll = false;
    // The block must end at its own brace. If the skip over the broken background ran past it,
    // color: blue of the next rule would end up in this declaration.
    EXPECT_EQ(parser.parseDeclarationBlock(declaration, blockSeen, stopAll, true, true, false), 0);
    EXPECT_TRUE(blockSeen);
    EXPECT_FALSE(stopAll);
    EXPECT_EQ(declaration->cssText()->toUTF8String(), "color: red;");
    // The next rule is still there to be read.
    CSSTokenRef next(parser.nextToken(true));
    ASSERT_EQ(next->type(), CSSToken::IdentToken);
    EXPECT_EQ(next->text().toString()->toUTF8String(), "b");
}

TEST_F(CSSDeclarationParsingTest, ValuesOfTokensWithoutTextDropOnlyTheirDeclaration)
{
    struct Case {
        // The bad value comes first in each row, so the declarations printed after it show that
        // parsing recovered at the right place.
        const char* input;
        const char* cssText;
    } cases[] = {
        { "width: -->; height: 5px; color: red", "height: 5px; color: red;" },
        { "color: ~=; width: 10px; height: 5px", "width: 10px; height: 5px;" },
        { "color: <!-- ~= |=; width: 10px", "width: 10px;" },
        { "color: ~= !important; width: 10px", "width: 10px;" },
        { "color: ~=} width: 10px", "width: 10px;" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(cssTextOf(c.input), c.cssText) << c.input;

    // In a rule block the "}" after such a value still ends the block, and
    // a mark set around the block is neither used nor lost.
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    CSSParser parser(nullptr);
    CSSTokenRef first(parser.startTokenizer(String::fromUTF8("{ width: 1px; color: ~=} b { color: blue }")));
    // The mark is set on the opening brace, before the block is parsed, so that any rewind inside
    // the block which used it by mistake would show up below.
    parser.markPosition();
    bool blockSeen = false;
    bool stopAll = false;
    EXPECT_EQ(parser.parseDeclarationBlock(declaration, blockSeen, stopAll, true, true, false), 0);
    EXPECT_TRUE(blockSeen);
    EXPECT_EQ(declaration->cssText()->toUTF8String(), "width: 1px;");
    // The parser stops on the closing brace itself and does not step past it; the caller asks for
    // the next token.
    EXPECT_TRUE(parser.currentToken()->isDelimiter('}'));
    CSSTokenRef next(parser.nextToken(true));
    ASSERT_EQ(next->type(), CSSToken::IdentToken);
    EXPECT_EQ(next->text().toString()->toUTF8String(), "b");
    ASSERT_TRUE(parser.hasMark());
    // Rewinding proves that the mark still points to the opening brace, and the count of 0
    // afterwards shows that no saved position was left over from the block.
    parser.rewindToMark();
    EXPECT_TRUE(parser.currentToken()->isDelimiter('{'));
    EXPECT_EQ(parser.tokenizer()->savedPositionCount(), 0u);
}

TEST_F(CSSDeclarationParsingTest, ClosingBraceInAStyleAttributeEndsNothingForever)
{
    // A style attribute has no block to close, so a brace only ends the current declaration.
    // Several in a row must be stepped over, or the loop would stay on the same token.
    EXPECT_EQ(cssTextOf("color: red}"), "color: red;");
    EXPECT_EQ(cssTextOf("color: red !important}"), "color: red !important;");
    EXPECT_EQ(cssTextOf("}}} color: red; } width: 1px"), "color: red; width: 1px;");
    EXPECT_EQ(cssTextOf("color: }"), "");
}

TEST_F(CSSDeclarationParsingTest, DescriptorsOnlyInFontFaceBodies)
{
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    CSSParser parser(nullptr);
    CSSTokenRef first(parser.startTokenizer(String::fromUTF8("src: url(x)")));
    // "src" is a sticky property whose setter is not built yet, so the
    // accepted descriptor still stores nothing; the name is let through.
    EXPECT_EQ(parser.parseDeclaration(first.get(), declaration, true), 0);
}

TEST_F(CSSDeclarationParsingTest, PrintedTextParsesBackToTheSameText)
{
    // No expected text is given for these inputs. The first printing may differ from the input,
    // but parsing that text again must print it unchanged.
    const char* inputs[] = {
        "COLOR: red !important; width: calc( 1px + 2px ); z-index: 1.5",
        "margin-left: calc(100% - 10px); margin-top: -5%; padding-left: 0",
        "border-top-left-radius: 10px 20%; border-top-style: dashed; outline-style: auto",
        "opacity: .5; z-index: -7; order: 3; flex-grow: 1e1",
        "width: min(10px, 5%); height: clamp(1px, 50%, 3em); max-width: max(1px, calc(2px * 3))",
        "color: #abc; background-color: hsl(120, 100%, 50%); caret-color: auto; border-top-color: transparent",
        "color: rgba(1, 2, 3, 0.5); stop-color: currentColor",
        "width: var(--w); height: calc(var(--h) + 1px) !important",
        "color: red; all: inherit",
        "all: unset !important; color: red; width: 1px !important",
        "text-indent: 2.5em; letter-spacing: normal; vertical-align: text-top; stroke-width: 3",
        "display: inline-block; position: absolute; white-space: pre-line; text-align: -moz-center",
    };
    for (const char* input : inputs) {
        std::string once = cssTextOf(input);
        // An input that stored nothing would print as empty text and pass the next check without
        // testing anything.
        EXPECT_FALSE(once.empty()) << input;
        EXPECT_EQ(cssTextOf(once), once) << input;
    }
}

TEST_F(CSSDeclarationParsingTest, ValuesSurviveFrequentCollections)
{
    // The pairs live in memory the collector does not scan: only the
    // registered heap pointers keep their strings, lists and calc
    // expressions alive.
    std::vector<CSSStyleDeclaration*, gc_allocator<CSSStyleDeclaration*>> declarations;
    // The declarations sit in a vector with gc_allocator, because the collector does not scan
    // ordinary heap memory and would free them. These texts are plain copies and need no such
    // care.
    std::vector<std::string> expected;
    for (int i = 0; i < 60; ++i) {
        std::string n = std::to_string(i);
        // Each declaration mixes different kinds of stored value: calc expressions, a pair of
        // radii, a var() text and a custom property, so each kind has to live through the
        // collections.
        std::string text = "width: calc(" + n + "px + " + n + "%); border-top-left-radius: calc(" + n
            + "px * 2) " + n + "px; height: var(--h" + n + "); --c" + n + ": v" + n + "; margin-left: min(" + n
            + "px, calc(100% - " + n + "px))";
        CSSStyleDeclaration* declaration = parsed(text);
        declarations.push_back(declaration);
        expected.push_back(declaration->cssText()->toUTF8String());
        GC_gcollect();
        // Churn: replace values so that old objects become garbage.
        declaration->setProperty(String::fromUTF8("margin-left"), String::fromUTF8(("calc(" + n + "px + 1px)").c_str()));
        // The second call restores the first value, so the expected text still holds although the
        // objects behind margin-left have been replaced twice.
        declaration->setProperty(String::fromUTF8("margin-left"), String::fromUTF8(("min(" + n + "px, calc(100% - " + n + "px))").c_str()));
        // The allocations can reuse memory that has been freed, so a string or list released too
        // early is likely to be overwritten and noticed.
        for (int j = 0; j < 50; ++j)
            GC_MALLOC(64);
        if (i % 10 == 0)
            GC_gcollect();
    }
    GC_gcollect();
    GC_gcollect();
    for (size_t i = 0; i < declarations.size(); ++i) {
        CSSStyleDeclaration* declaration = declarations[i];
        EXPECT_EQ(declaration->cssText()->toUTF8String(), expected[i]);
        std::string name = "--c" + std::to_string(i);
        EXPECT_EQ(custom(declaration, name.c_str()), "v" + std::to_string(i));
        CSSStyleValuePair width = declaration->getCSSValuePair(KeyKind::Width);
        // Any percentage is taken of this base of 100 px, which makes i% equal to i px.
        LayoutUnit base = LayoutUnit::fromInt(100);
        // i px + i% of 100 px; the percentage goes through float arithmetic.
        EXPECT_NEAR(reinterpret_cast<CalcSum*>(static_cast<uintptr_t>(width.value))->evaluate(&base).raw(), int32_t(i) * 2 * 64, 1);
    }
}

TEST_F(CSSDeclarationParsingTest, LongValueSurvivesCollectionsWhileItIsRead)
{
    // Far more tokens than the parser keeps inline, each with text long
    // enough to allocate: collections run while the value's tokens wait to
    // be joined.
    std::string value;
    // Blanks go between the words only, without one at either end, so the stored text can be
    // compared with the input exactly.
    for (int i = 0; i < 3000; ++i) {
        if (i)
            value += ' ';
        value += "token" + std::to_string(i) + "-abcdefghijklmnopqrstuvwxyz";
    }
    // The setting is global to the process, so the old value is kept for restoring.
    GC_word divisor = GC_get_free_space_divisor();
    // A large divisor makes the collector run after far fewer allocations, so that collections
    // fall into the middle of the parse.
    GC_set_free_space_divisor(1000);
    for (int round = 0; round < 3; ++round) {
        CSSStyleDeclaration* declaration = parsed("--long: " + value + "; width: calc(1px + 2px)");
        EXPECT_EQ(custom(declaration, "--long"), value);
        // The declaration after the long value shows that the parser found its end and went on.
        EXPECT_EQ(custom(declaration, "width"), "calc(1px + 2px)");
    }
    // Only non-fatal checks come before this, so a failed comparison still reaches the restore.
    GC_set_free_space_divisor(divisor);
}
