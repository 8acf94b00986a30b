/*
 * Resolves the style of one div, under html and body, and reads back the cascade record: which
 * declaration won, in what order the matches were applied, and where a value came from. Most tests
 * add a sheet, resolve the target and compare the outcome as text. The resolver lives as long as
 * the test, so loops over cases remove their sheet before adding the next. The later tests check
 * that shortcuts in rule matching, the ancestor filter and the id, class and tag maps, keep to the
 * same rules.
 */
#include "StyleResolverTestSupport.h"

#include "core/css/om/CustomPropertyMap.h"

#include <string>
#include <vector>

using namespace StyleTest;

namespace {

using Key = CSSStyleValuePair::KeyKind;

class StyleCascadeTest : public ResolverFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the calls below already use document().
        ResolverFixture::SetUp();
        html = add(document(), "html");
        body = add(html, "body");
        target = add(body, "div", { { "id", "a" }, { "class", "c" } });
    }
    // A pseudoKind of 0 resolves the element itself; the pseudo-element test passes 3 to get the
    // record of ::before.
    CascadeRecord* cascade(Element* element, uint32_t pseudoKind = 0)
    {
        return resolver()->resolveElementStyle(element, pseudoKind);
    }
    // Gives an empty string when the record holds no color, which the pseudo-element test relies
    // on.
    std::string color(Element* element) { return cascaded(cascade(element), Key::Color); }

    Element* html { nullptr };
    Element* body { nullptr };
    Element* target { nullptr };
};

TEST_F(StyleCascadeTest, AuthorRulesBeatUserAgentRulesOfHigherSpecificity)
{
    // A second sheet whose rules carry the user-agent flag.
    auto* agent = new CSSStyleSheet(document(), str("div#a.c { color: red }"));
    // Parsing comes before marking so that the sheet already has rules to carry the flag.
    agent->parseIfNeeded();
    agent->markRulesFromUserAgentSheet();
    resolver()->addSheet(agent);
    addSheet("div { color: blue }");
    // The user-agent selector has an id, a class and a type against a single type in the author
    // sheet, so blue can only win if origin is weighed before specificity.
    EXPECT_EQ(color(target), "blue");
}

TEST_F(StyleCascadeTest, SpecificityThenSourceOrder)
{
    // One id outranks three classes in the third case, and in the fourth a type with a class
    // outranks two types. Only the second case is a tie, where the later rule wins.
    struct Case {
        const char* sheet;
        const char* color;
    } cases[] = {
        { ".c { color: red } div { color: blue }", "red" },
        { "div { color: red } div { color: blue }", "blue" },
        { "#a { color: red } .c.c.c { color: blue }", "red" },
        { "body div { color: red } div.c { color: blue }", "blue" },
    };
    for (const Case& c : cases) {
        CSSStyleSheet* sheet = addSheet(c.sheet);
        EXPECT_EQ(color(target), c.color) << c.sheet;
        // Without this the rules of one case would still match in the next and could decide its
        // color.
        resolver()->removeSheet(sheet);
    }
}

TEST_F(StyleCascadeTest, ImportanceAndTheStyleAttribute)
{
    CSSStyleSheet* sheet = addSheet("#a { color: red !important } div { color: green }");
    target->setAttribute("style", str("color: blue"));
    // An important sheet declaration beats a plain style attribute; once both are important, as
    // below, the attribute wins again.
    EXPECT_EQ(color(target), "red");
    target->setAttribute("style", str("color: blue !important"));
    EXPECT_EQ(color(target), "blue");
    // The important rule has to go, or it would still beat the plain attribute in the last part.
    resolver()->removeSheet(sheet);
    addSheet("div { color: green }");
    target->setAttribute("style", str("color: blue"));
    EXPECT_EQ(color(target), "blue");
    const CascadeRecord::AppliedProperty* applied = cascade(target)->find(Key::Color);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->origin, CascadeRecord::Origin::Inline);
    EXPECT_FALSE(applied->important);
}

TEST_F(StyleCascadeTest, ThirtyThreeMatchesOrderAsFewer)
{
    // Alternating specificities: the cascade order is specificity, then
    // source order, whether the matches fit the inline slots or not.
    for (size_t count : { 32u, 33u, 40u }) {
        // With a count of 33, the even numbers 0 to 32 go to 17 div rules and the odd numbers 1 to
        // 31 to 16 class rules, so the expected order is 0 2 ... 32 1 3 ... 31.
        std::string text;
        std::vector<std::string> expected;
        for (size_t i = 0; i < count; ++i) {
            bool byClass = i % 2;
            text += std::string(byClass ? ".c" : "div") + " { z-index: " + std::to_string(i) + " } ";
        }
        for (size_t i = 0; i < count; i += 2)
            expected.push_back(std::to_string(i));
        for (size_t i = 1; i < count; i += 2)
            expected.push_back(std::to_string(i));
        CSSStyleSheet* sheet = addSheet(text.c_str());
        CascadeRecord* record = cascade(target);
        std::vector<std::string> order;
        // The record keeps overridden declarations too, weakest first, so the full order can be
        // checked and not just the winner.
        for (const auto& applied : record->applied) {
            if (applied.property == Key::ZIndex)
                order.push_back(DOMTest::utf8(CSSStyleValuePair::toString(applied.value)));
        }
        EXPECT_EQ(order, expected) << count;
        resolver()->removeSheet(sheet);
    }
}

TEST_F(StyleCascadeTest, PseudoElementRulesMarkTheElement)
{
    struct Case {
        const char* sheet;
        // A ::before rule without content sets no bit, while ::first-line and ::first-letter need
        // no content to set theirs.
        uint8_t bits;
    } cases[] = {
        { "div::before { color: red }", 0 },
        { "div::before { content: \"x\" }", CascadeRecord::BeforeRules },
        { "div::after { content: \"x\" }", CascadeRecord::AfterRules },
        { "div::first-line { color: red }", CascadeRecord::FirstLineRules },
        { "div::first-letter { color: red }", CascadeRecord::FirstLetterRules },
    };
    for (const Case& c : cases) {
        CSSStyleSheet* sheet = addSheet(c.sheet);
        CascadeRecord* record = cascade(target);
        EXPECT_EQ(record->pseudoStyleRules, c.bits) << c.sheet;
        // The pseudo-element's color must not leak into the record of the element itself.
        EXPECT_EQ(cascaded(record, Key::Color), "") << c.sheet;
        resolver()->removeSheet(sheet);
    }
    addSheet("div::before { content: \"x\"; color: red }");
    CascadeRecord* before = cascade(target, 3);
    EXPECT_EQ(before->pseudoKind, 3u);
    EXPECT_EQ(cascaded(before, Key::Color), "red");
}

TEST_F(StyleCascadeTest, VariableSubstitution)
{
    struct Case {
        const char* declarations;
        const char* color;
    } cases[] = {
        { "--x: red; color: var(--x)", "red" },
        { "--a: var(--b); --b: green; color: var(--a)", "green" },
        // A property in a reference cycle is invalid where it is computed:
        // the declaration naming it is applied as "unset".
        { "color: blue; --a: var(--a); color: var(--a)", "unset" },
        { "--a: var(--b); --b: var(--a); color: var(--a)", "unset" },
        { "--a: var(--b); --b: var(--a); color: var(--b, green)", "green" },
    };
    // In the third case the earlier blue is not brought back: the later declaration has already
    // won when its variable proves invalid. In the last case --b is invalid through the cycle, so
    // the fallback green is used.
    for (const Case& c : cases) {
        CSSStyleSheet* sheet = addSheet((std::string("div { ") + c.declarations + " }").c_str());
        EXPECT_EQ(color(target), c.color) << c.declarations;
        resolver()->removeSheet(sheet);
    }
    // The style attribute's custom properties come last.
    addSheet("div { --x: red; color: var(--x) }");
    // The attribute sets only the variable, yet the sheet's color turns blue, so substitution has
    // to wait until all custom properties are gathered.
    target->setAttribute("style", str("--x: blue"));
    EXPECT_EQ(color(target), "blue");
}

TEST_F(StyleCascadeTest, AncestorFilterChangesNoResult)
{
    // Names the filter hashes: 17 classes on an ancestor, 300 ancestors
    // sharing an id, and rules naming more than ten ancestors.
    Element* classy = add(body, "section");
    std::string classes;
    for (int i = 0; i < 17; ++i)
        classes += "k" + std::to_string(i) + " ";
    classy->setAttribute("class", str(classes.c_str()));
    Node* parent = classy;
    for (int i = 0; i < 300; ++i)
        parent = add(parent, "div", { { "id", "same" } });
    Element* leaf = add(parent, "span", { { "class", "leaf" } });
    // The leaf matches three of these rules. k16 is the last of the 17 classes and k17 does not
    // exist; there is no article or p above the leaf, and the leaf has no sibling before it.
    addSheet(".k16 span { color: red }"
             ".k17 span { z-index: 1 }"
             "#same > #same span.leaf { order: 2 }"
             "section div div div div div div div div div div div span { opacity: 0.5 }"
             "article div div div div div div div div div div div span { width: 3px }"
             "p span { height: 1px }"
             "#same + span { top: 1px }");
    // Resolves the leaf with the filter on or off and lists the author declarations in applied
    // order, leaving out those of other origins such as the user-agent sheet.
    auto applied = [&](bool filter) {
        resolver()->setAncestorFilterEnabled(filter);
        CascadeRecord* record = cascade(leaf);
        std::string text;
        for (const auto& entry : record->applied) {
            if (entry.origin != CascadeRecord::Origin::Author)
                continue;
            text += std::string(CSSStyleValuePair::keyKindName(entry.property)) + ":"
                + DOMTest::utf8(CSSStyleValuePair::toString(entry.value)) + ";";
        }
        return text;
    };
    uint64_t rejectedBefore = resolver()->filterRejections();
    std::string filtered = applied(true);
    // The counter has to rise, otherwise the filter turned nothing away and the equal results
    // below would prove little.
    EXPECT_GT(resolver()->filterRejections(), rejectedBefore);
    EXPECT_EQ(filtered, applied(false));
    // Weakest first: the opacity rule has only type selectors, the color rule adds a class, and
    // the order rule has two ids, although opacity comes last of the three in the sheet.
    EXPECT_EQ(filtered, "opacity:0.5;color:red;order:2;");
}

TEST_F(StyleCascadeTest, IdClassAndTagStoreUnderTheId)
{
    addSheet("div#a.c { color: red } div.c { color: blue } div { color: green } * { color: black }");
    // The sheets are collected before the rule set is read, so that the maps include the sheet
    // just added.
    resolver()->collectSheetsAndFonts();
    RuleSet* rules = resolver()->ruleSet();
    String* id = AtomicString::createAtomicString(AtomicStringTable::current(), "a");
    String* className = AtomicString::createAtomicString(AtomicStringTable::current(), "c");
    String* tag = AtomicString::createAtomicString(AtomicStringTable::current(), "div");
    ASSERT_TRUE(rules->find(rules->idRules(), id));
    EXPECT_EQ(rules->find(rules->idRules(), id)->size(), 1u);
    ASSERT_TRUE(rules->find(rules->classRules(), className));
    // A size of 1 shows that div#a.c is filed under its id alone; filed under its class as well,
    // it would make this 2.
    EXPECT_EQ(rules->find(rules->classRules(), className)->size(), 1u);
    // The tag map also holds the user-agent sheet's div rules.
    const RuleEntryVector* tagRules = rules->find(rules->tagRules(), tag);
    ASSERT_TRUE(tagRules);
    // Author rules are stored after the user-agent ones, so the last div entry must be the
    // author's.
    EXPECT_FALSE(tagRules->back().rule->isFromUserAgentSheet());
    EXPECT_FALSE(rules->universalRules().empty());
}

} // namespace
