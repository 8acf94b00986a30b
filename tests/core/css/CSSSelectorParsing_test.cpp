/*
 * Checks what the selector parser makes of selector text: whether it is accepted, how it is
 * written back, its specificity and the records it is stored as. Text goes through parse(), which
 * starts the parser's tokenizer and reads one selector list; describe() turns the result into one
 * string to compare, and itemsOf() copies a selector's items out for checks one by one. The later
 * tests look at what text cannot show: shared simple selector records, stack use on deep nesting,
 * and leftover stack words in stored items. The fixture initializes the collector before any
 * parsing starts.
 */
#include "core/css/parser/CSSParser.h"
#include "core/css/selectors/CSSSelector.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

using Kind = CSSSimpleSelector::Kind;
using Relation = CSSSelectorListItem::RelationType;

class CSSSelectorParsingTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// The selectors of text, parsed from its first token; empty when invalid.
CSSSelectorVector parse(CSSParser& parser, const std::string& text, bool* ok = nullptr)
{
    // parseSelectorList is handed no text, so it depends on startTokenizer having made the first
    // token current. The returned reference is held until the function ends.
    CSSTokenRef first(parser.startTokenizer(String::fromUTF8(text)));
    CSSSelectorVector selectors;
    bool valid;
    parser.parseSelectorList(selectors, valid);
    if (ok)
        *ok = valid;
    return selectors;
}

// "text@specificity" for each complex selector, joined by " | "; "invalid"
// for a list that fails.
std::string describe(const std::string& text)
{
    CSSParser parser(nullptr);
    bool ok;
    CSSSelectorVector selectors = parse(parser, text, &ok);
    if (!ok)
        return "invalid";
    std::string out;
    for (CSSSelectorList* selector : selectors) {
        if (!out.empty())
            out += " | ";
        // Two hex digits for each of the three counts, so div.a#b prints as @010101. A 32-bit
        // unsigned int has at most eight hex digits, which with the @ and the terminator needs ten
        // of the sixteen bytes.
        char specificity[16];
        std::snprintf(specificity, sizeof(specificity), "@%06x", selector->specificity());
        out += selector->selectorText()->toUTF8String() + specificity;
    }
    return out;
}

struct Item {
    Kind kind;
    std::string name; // the stored name or attribute name
    Relation relation;
};

std::vector<Item> itemsOf(const CSSSelectorList& list)
{
    std::vector<Item> items;
    for (const CSSSelectorListItem& item : list.items()) {
        const CSSSimpleSelector* selector = item.selector;
        // An attribute selector is named by its attribute's local name, so [href] gives href; the
        // other kinds are read through name().
        String* name = selector->isAttribute() ? asAttribute(*selector).attribute().localName() : selector->name().string();
        items.push_back({ selector->kind(), name->toUTF8String(), item.relation() });
    }
    return items;
}

} // namespace

// The three bytes count ids, then classes, attributes and pseudo-classes, then types and
// pseudo-elements. So a:hover::after is 000102: one pseudo-class in the middle byte, one type and
// one pseudo-element in the low one. :not() counts only as its argument, which makes p:not(div)
// 000002 and :not(#a) 010000, and a bare :host adds nothing.
TEST_F(CSSSelectorParsingTest, TextAndSpecificity)
{
    // Expected texts are the normalized form, not the input: odd becomes 2n+1, -n+3 becomes -1n+3,
    // p:before becomes p::before, and attribute values gain double quotes. White space can decide
    // validity in An+B: n + -1 is read as 1n-1, while n+-1 is refused.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        { "div.a#b", "div.a#b@010101" },
        // The universal selector is dropped beside other selectors, except
        // beside :host.
        { "*.a", ".a@000100" },
        { "*", "*@000000" },
        { "*:host", "*:host@000000" },
        { "a b > c + d ~ e", "a b > c + d ~ e@000005" },
        { "A", "a@000001" },
        { "#a .b p", "#a .b p@010101" },
        { "p::before", "p::before@000002" },
        { "p:before", "p::before@000002" },
        { "p:FIRST-LINE", "p::first-line@000002" },
        { "li:nth-child(2n+1)", "li:nth-child(2n+1)@000101" },
        { "li:nth-child( 2n + 1 )", "li:nth-child(2n+1)@000101" },
        { "li:nth-child(odd)", "li:nth-child(2n+1)@000101" },
        { "li:nth-child(EVEN)", "li:nth-child(2n)@000101" },
        { ":nth-child(-n+3)", ":nth-child(-1n+3)@000100" },
        { ":nth-child(5)", ":nth-child(5)@000100" },
        { ":nth-child(n)", ":nth-child(1n)@000100" },
        { ":nth-child(2n-1)", ":nth-child(2n-1)@000100" },
        { ":nth-of-type(n- 2)", ":nth-of-type(1n-2)@000100" },
        { ":nth-last-child(3n - 4)", ":nth-last-child(3n-4)@000100" },
        { ":nth-child(+n+1)", ":nth-child(1n+1)@000100" },
        { ":nth-child(0)", ":nth-child(0)@000100" },
        { ":not(.a)", ":not(.a)@000100" },
        { ":not(#a)", ":not(#a)@010000" },
        { "p:not(div)", "p:not(div)@000002" },
        { ":host(.x)", ":host(.x)@000100" },
        { ":lang(en)", ":lang(en)@000100" },
        { ":dir(rtl)", ":dir(rtl)@000100" },
        { "[lang|=en]", "[lang|=\"en\"]@000100" },
        { "[type=text i]", "[type=\"text\" i]@000100" },
        { "[type=\"text\" I]", "[type=\"text\" i]@000100" },
        { "[href]", "[href]@000100" },
        { "[Title='x']", "[title=\"x\"]@000100" },
        { "[title='a b']", "[title=\"a b\"]@000100" },
        { "[a~=b][c^=d][e$=f][g*=h]", "[a~=\"b\"][c^=\"d\"][e$=\"f\"][g*=\"h\"]@000400" },
        { "a , b", "a@000001 | b@000001" },
        { "a:hover::after", "a:hover::after@000102" },
        { ".A", ".A@000100" },
        // Names and values are written so that they read back the same.
        { "#\\31 23", "#\\31 23@010000" },
        { ".a\\:b.-\\31 x.\\-", ".a\\:b.-\\31 x.\\-@000300" },
        { "\\31 a", "\\31 a@000001" },
        { "[\\31 a=b]", "[\\31 a=\"b\"]@000100" },
        { "[a=\"x\\a y\"]", "[a=\"x\\a y\"]@000100" },
        { "[a=\"x\\\\y\"]", "[a=\"x\\\\y\"]@000100" },
        // A quote inside the string, escaped or of the other kind, and a
        // backslash before the closing quote.
        { "[a=\"x\\\"y\"]", "[a=\"x\\\"y\"]@000100" },
        { "[a='x\"y'] b", "[a=\"x\\\"y\"] b@000101" },
        { "[a=\"x\\\\\"]", "[a=\"x\\\\\"]@000100" },
        { ":lang(\\31 )", ":lang(\\31 )@000100" },
        { ":not(.\\31 )", ":not(.\\31 )@000100" },
        { ".a\\8b.\\a0 b.\xc3\xa9", ".a\\8b .\\a0 b.\xc3\xa9@000300" },
        // Failures: unknown or misplaced pseudo names, anything after a
        // pseudo-element, bad An+B, bad arguments and empty complex
        // selectors.
        { "p:selection", "invalid" },
        { "p::hover", "invalid" },
        { "p:unknown", "invalid" },
        { "a::before span", "invalid" },
        { "a::before:hover", "invalid" },
        { "a::before::after", "invalid" },
        { ":nth-child(2.5n)", "invalid" },
        { ":nth-child(2N)", "invalid" },
        { ":nth-child(1.5)", "invalid" },
        { ":nth-child(n+-1)", "invalid" },
        { ":nth-child(n + -1)", ":nth-child(1n-1)@000100" },
        { ":not(.a.b)", "invalid" },
        { ":not(::before)", "invalid" },
        { ":not(:not(.a))", "invalid" },
        { ":lang(1)", "invalid" },
        { ":foo(a)", "invalid" },
        { "[type=text x]", "invalid" },
        { "[a=]", "invalid" },
        { "[a=b", "invalid" },
        { "# a", "invalid" },
        { "#1", "invalid" },
        { ".5", "invalid" },
        { "a,", "invalid" },
        { ",a", "invalid" },
        { "a,,b", "invalid" },
        { "", "invalid" },
    };
    for (const Case& test : cases) {
        std::string described = describe(test.text);
        EXPECT_EQ(described, test.expected) << test.text;
        // A single selector's text reads back as itself.
        if (described != "invalid" && described.find(" | ") == std::string::npos) {
            // rfind finds the @ that describe() appended, so div.a#b@010101 is cut to div.a#b.
            // Lists are left out because the " | " between their selectors is this test's own
            // separator, not selector syntax.
            std::string text = described.substr(0, described.rfind('@'));
            EXPECT_EQ(describe(text), described) << text;
        }
    }
}

// Compounds are stored from right to left, but the simple selectors inside one keep their written
// order. The relation tells how an item connects to the next one stored: for div > .a#b the items
// are .a with kSubSelector, #b with kChild, since it is the last of its compound, and div with
// kEnd.
TEST_F(CSSSelectorParsingTest, ItemsRunRightToLeftWithTheirRelations)
{
    CSSParser parser(nullptr);
    struct Case {
        const char* text;
        std::vector<Item> items;
    } cases[] = {
        { "div.a#b", { { Kind::kTag, "div", Relation::kSubSelector }, { Kind::kClass, "a", Relation::kSubSelector }, { Kind::kId, "b", Relation::kEnd } } },
        { "div > .a#b", { { Kind::kClass, "a", Relation::kSubSelector }, { Kind::kId, "b", Relation::kChild }, { Kind::kTag, "div", Relation::kEnd } } },
        { "a b > c + d ~ e",
            { { Kind::kTag, "e", Relation::kIndirectAdjacent }, { Kind::kTag, "d", Relation::kDirectAdjacent },
                { Kind::kTag, "c", Relation::kChild }, { Kind::kTag, "b", Relation::kDescendant }, { Kind::kTag, "a", Relation::kEnd } } },
        { "*.a", { { Kind::kClass, "a", Relation::kEnd } } },
        { "*", { { Kind::kUniversal, "*", Relation::kEnd } } },
        { "*:host", { { Kind::kUniversal, "*", Relation::kSubSelector }, { Kind::kPseudoClass, "host", Relation::kEnd } } },
        { "[href]", { { Kind::kAttributeSet, "href", Relation::kEnd } } },
        { "p:before", { { Kind::kTag, "p", Relation::kSubSelector }, { Kind::kPseudoElement, "before", Relation::kEnd } } },
    };
    for (const Case& test : cases) {
        CSSSelectorVector selectors = parse(parser, test.text);
        ASSERT_EQ(selectors.size(), 1u) << test.text;
        std::vector<Item> items = itemsOf(*selectors[0]);
        ASSERT_EQ(items.size(), test.items.size()) << test.text;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].kind, test.items[i].kind) << test.text << " item " << i;
            EXPECT_EQ(items[i].name, test.items[i].name) << test.text << " item " << i;
            EXPECT_EQ(items[i].relation, test.items[i].relation) << test.text << " item " << i;
        }
    }
}

TEST_F(CSSSelectorParsingTest, RecordsOfPseudoAndAttributeSelectors)
{
    CSSParser parser(nullptr);
    // One compound of six simple selectors, so the positions follow the text: li is 0, :nth-child
    // 1, :lang 2, [type] 3, [href] 4 and ::after 5.
    CSSSelectorVector selectors = parse(parser, "li:nth-child(-n+3):lang(en)[type=Text i][href]::after");
    ASSERT_EQ(selectors.size(), 1u);
    const CSSSelectorList& list = *selectors[0];
    ASSERT_EQ(list.size(), 6u);
    const CSSPseudoSelector& nth = asPseudo(*list.at(1).selector);
    EXPECT_EQ(nth.pseudoType(), 35u);
    // The stored name of a functional pseudo-class keeps its opening parenthesis.
    EXPECT_EQ(nth.name()->toUTF8String(), "nth-child(");
    // -n+3 splits into a step and an offset; a minus with no digits before n stands for -1.
    EXPECT_EQ(nth.a(), -1);
    EXPECT_EQ(nth.b(), 3);
    EXPECT_EQ(asPseudo(*list.at(2).selector).argumentText()->toUTF8String(), "en");
    const CSSAttributeSelector& exact = asAttribute(*list.at(3).selector);
    EXPECT_EQ(exact.kind(), Kind::kAttributeExact);
    // The i flag clears caseSensitive but leaves the value as written, so Text keeps its capital.
    EXPECT_FALSE(exact.caseSensitive());
    EXPECT_EQ(exact.value()->toUTF8String(), "Text");
    // An attribute without a prefix has an empty namespace but a null prefix, so the two need
    // different checks.
    EXPECT_TRUE(exact.attribute().namespaceURI()->isEmpty());
    EXPECT_EQ(exact.attribute().prefix(), nullptr);
    const CSSAttributeSelector& set = asAttribute(*list.at(4).selector);
    EXPECT_TRUE(set.caseSensitive());
    EXPECT_TRUE(set.value()->isEmpty());
    const CSSSimpleSelector& after = *list.at(5).selector;
    EXPECT_EQ(after.kind(), Kind::kPseudoElement);
    EXPECT_EQ(after.pseudoType(), 2u);
}

TEST_F(CSSSelectorParsingTest, SimpleSelectorsAreInternedPerParser)
{
    CSSParser parser(nullptr);
    CSSSelectorVector first = parse(parser, "A.a.A#x");
    CSSSelectorVector second = parse(parser, "a.a.A#x");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // Pointers are compared, not contents. A and a give the same tag record because type names are
    // lowercased, while .a, .A and #x each match the record made by the first parse.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(first[0]->at(i).selector, second[0]->at(i).selector) << i;
    // Class names keep their case: .a and .A are two records.
    EXPECT_NE(first[0]->at(1).selector, first[0]->at(2).selector);

    CSSParser other(nullptr);
    CSSSelectorVector third = parse(other, "a");
    EXPECT_NE(third[0]->at(0).selector, first[0]->at(0).selector);
}

TEST_F(CSSSelectorParsingTest, SpecificityBytesSaturate)
{
    std::string classes;
    // 300 is past the 255 that a byte can hold. Added without a limit, 300 classes would be 0x12c
    // and carry into the id byte, giving 022c00 with the one id; the count stops at ff instead.
    for (int i = 0; i < 300; ++i)
        classes += ".c";
    EXPECT_EQ(describe(classes + "#a").substr(describe(classes + "#a").size() - 6), "01ff00");
    std::string types = "a";
    for (int i = 0; i < 300; ++i)
        types += " a";
    EXPECT_EQ(describe(types + " .x").substr(describe(types + " .x").size() - 6), "0001ff");
}

TEST_F(CSSSelectorParsingTest, ListEndsBeforeTheBlockAndDropsADanglingCombinator)
{
    CSSParser parser(nullptr);
    CSSSelectorVector selectors = parse(parser, "a > {");
    ASSERT_EQ(selectors.size(), 1u);
    EXPECT_EQ(selectors[0]->selectorText()->toUTF8String(), "a");
    // The brace must still be the current token, so that a caller reading the block can go on from
    // it.
    EXPECT_TRUE(parser.currentToken()->isDelimiter('{'));
}

TEST_F(CSSSelectorParsingTest, DeeplyNestedArgumentsFailWithoutDescending)
{
    std::string text;
    // The text opens 200000 parentheses. A parser that recursed once for each would run out of
    // stack; since a :not() inside another is refused anyway, the list can fail near its start.
    for (int i = 0; i < 200000; ++i)
        text += ":not(";
    EXPECT_EQ(describe(text + ".a"), "invalid");
}

// Fills the stack below the caller with a word that looks like a pointer, as
// the work of an earlier page leaves its pointers there.
__attribute__((noinline)) void fillStackBelow(uintptr_t word)
{
    // volatile keeps the compiler from dropping writes that nothing reads, and noinline gives the
    // array a frame of its own, in stack that later calls reuse. With 64-bit words it covers 64
    // KiB.
    volatile uintptr_t words[8192];
    for (volatile uintptr_t& slot : words)
        slot = word;
}

// Each word of the item's storage, the relation word included, holds the
// item's own values only: the vector is scanned by the collector, and a stale
// stack word copied in with an item built on the stack kept whatever it named
// alive (one page's documents through the next page's style rules).
void expectNoStaleWords(const CSSSelectorList& list, const std::string& text)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const CSSSelectorListItem& item = list.at(i);
        uintptr_t words[sizeof(CSSSelectorListItem) / sizeof(uintptr_t)];
        std::memcpy(words, &item, sizeof(words));
        for (uintptr_t word : words) {
            // Only two values may appear, the bits word and the selector pointer; anything else
            // was left over from the stack.
            EXPECT_TRUE(word == item.bits || word == reinterpret_cast<uintptr_t>(item.selector))
                << text << ": item " << i << " holds 0x" << std::hex << word;
        }
        // A pseudo-class such as :not(.x) has a selector list as its argument, whose items are
        // stored the same way and need the same check.
        if (item.selector && item.selector->isPseudo())
            expectNoStaleWords(static_cast<const CSSPseudoSelector*>(item.selector)->argument(), text);
    }
}

TEST_F(CSSSelectorParsingTest, ItemsHoldNoStaleStackWords)
{
    const char* cases[] = { "div > p.a", "a + b ~ c d", "ul li:not(.x) > a[href]", "*:not(#a) + c:nth-child(2n+1)" };
    for (const char* text : cases) {
        CSSParser parser(nullptr);
        // The order matters: filling just before parse() leaves the word in the stack that the
        // parser's own calls then use, so an item built there with unset bytes would carry it into
        // the list. The parser is new for each text, so no selector record is reused.
        fillStackBelow(0x00007f5a5a5a5a50u);
        CSSSelectorVector selectors = parse(parser, text);
        ASSERT_FALSE(selectors.empty()) << text;
        for (CSSSelectorList* selector : selectors)
            expectNoStaleWords(*selector, text);
    }
}
