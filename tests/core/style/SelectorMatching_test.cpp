/*
 * Runs selectors against small element trees and checks both the yes or no answer and what the
 * matcher records on the way: pseudo-elements, state dependencies, call counts and log lines. The
 * fixture builds one list that most tests share, and a test adds or replaces elements where it
 * needs another shape. matches() takes selector text, while the tests that watch the matcher
 * itself go to the resolver directly. The last two tests leave the fixture aside and exercise the
 * ancestor hash counters, which must not deny a name that an element on the stack carries.
 */
#include "StyleResolverTestSupport.h"

#include "core/style/AncestorHashStack.h"
#include "support/LogCapture.h"

#include <climits>
#include <string>
#include <vector>

using namespace StyleTest;

namespace {

// The tree is html > body > ul#list.menu.wide with five li children and no text nodes between
// them. Tests depend on the ul being the body's only child at the start, so an element added here
// would change their results.
class SelectorMatchingTest : public ResolverFixture {
protected:
    void SetUp() override
    {
        ResolverFixture::SetUp();
        html = add(document(), "html");
        body = add(html, "body");
        list = add(body, "ul", { { "id", "list" }, { "class", "menu wide" } });
        for (int i = 0; i < 5; ++i)
            items.push_back(add(list, "li"));
    }

    Element* html { nullptr };
    Element* body { nullptr };
    Element* list { nullptr };
    // Indexed from 0, while selector positions count from 1: items[0] is the li at position 1.
    std::vector<Element*> items;
};

TEST_F(SelectorMatchingTest, RootAndChildPositions)
{
    EXPECT_FALSE(matches(":first-child", html)); // no parent element
    EXPECT_TRUE(matches(":root", html));
    EXPECT_FALSE(matches(":root", body));
    EXPECT_TRUE(matches(":first-child", body));
    EXPECT_TRUE(matches("li:first-child", items[0]));
    EXPECT_TRUE(matches("li:last-child", items[4]));
    EXPECT_FALSE(matches("li:only-child", items[0]));
    EXPECT_TRUE(matches("ul:only-child", list));
}

TEST_F(SelectorMatchingTest, NthChild)
{
    // The expected string lists the matching positions in order. For -n+3, n = 0, 1, 2 gives 3, 2,
    // 1, hence "123"; 0n+0 gives only position 0, which no element has. Counting from the end,
    // nth-last-child(2) among five items is position 4.
    struct Case {
        const char* selector;
        std::string positions; // the li positions (1-5) that match
    } cases[] = {
        { ":nth-child(-n+3)", "123" },
        { ":nth-child(0n+0)", "" },
        { ":nth-child(2n+1)", "135" },
        { ":nth-child(odd)", "135" },
        { ":nth-child(even)", "24" },
        { ":nth-child(3)", "3" },
        { ":nth-last-child(2)", "4" },
        { ":nth-of-type(2n)", "24" },
        { ":nth-last-of-type(1)", "5" },
    };
    for (const Case& c : cases) {
        std::string matched;
        for (size_t i = 0; i < items.size(); ++i) {
            if (matches(std::string("li") + c.selector, items[i]))
                matched += std::to_string(i + 1);
        }
        EXPECT_EQ(matched, c.positions) << c.selector;
    }
}

// The arguments are a, b and the position p; p matches when (p - b) / a is a whole number that is
// not negative. For a = 2, b = -2^31 + 1 and p = 1 the difference is 2^31, which is even, so it
// matches; p = 2 makes it odd.
TEST_F(SelectorMatchingTest, AnPlusBNearTheIntegerLimits)
{
    // (p - b) in 32 bits overflows for b near -2^31.
    EXPECT_TRUE(StyleResolver::matchesNth(2, INT32_MIN + 1, 1));
    EXPECT_FALSE(StyleResolver::matchesNth(2, INT32_MIN + 1, 2));
    EXPECT_TRUE(StyleResolver::matchesNth(1, INT32_MIN, 7));
    // Here p - b is 2^31 + 1, and dividing by -1 gives a negative n, so there is no match.
    EXPECT_FALSE(StyleResolver::matchesNth(-1, INT32_MIN, 1));
    // 1 - (2^31 - 1) is -2147483646, and divided by -2 that is n = 1073741823, a match. Position 2
    // gives an odd difference and fails.
    EXPECT_TRUE(StyleResolver::matchesNth(-2, INT32_MAX, 1));
    EXPECT_FALSE(StyleResolver::matchesNth(-2, INT32_MAX, 2));
}

// An empty operand matches nothing with ~=, ^=, $= and *=, even where the attribute value is empty
// too, whereas [a=""] does match an empty value.
TEST_F(SelectorMatchingTest, AttributeOperators)
{
    struct Case {
        const char* value;
        const char* selector;
        bool matches;
    } cases[] = {
        { "en", "[lang|=en]", true },
        { "en-US", "[lang|=en]", true },
        { "english", "[lang|=en]", false },
        { "a b", "[class~=\"\"]", false },
        { "", "[class~=\"\"]", false },
        { "a b", "[class~=b]", true },
        { "a\tb", "[class~=b]", true },
        { "ab", "[class~=b]", false },
        { "abc", "[a^=\"\"]", false },
        { "abc", "[a^=ab]", true },
        { "abc", "[a$=\"\"]", false },
        { "abc", "[a$=bc]", true },
        { "abc", "[a*=\"\"]", false },
        { "abc", "[a*=b]", true },
        { "abc", "[a=abc]", true },
        { "abc", "[a=ABC]", false },
        { "abc", "[a=ABC i]", true },
        { "", "[a]", true },
        { "", "[a=\"\"]", true },
    };
    for (const Case& c : cases) {
        std::string selector = c.selector;
        // The attribute to set is worked out from the selector text, with "a" as the fallback. A
        // new row that uses another attribute name needs a branch here, or its value lands on "a".
        const char* name = selector.find("lang") != std::string::npos ? "lang"
            : selector.find("class") != std::string::npos              ? "class"
                                                                       : "a";
        Element* target = add(body, "div", { { name, c.value } });
        EXPECT_EQ(matches(c.selector, target), c.matches) << c.selector << " on \"" << c.value << "\"";
        body->removeChild(target);
    }
    // An absent attribute differs from an empty one: [a] matched the value "" in the table, but
    // fails on an element that has no such attribute.
    Element* bare = add(body, "div");
    EXPECT_FALSE(matches("[a]", bare));
}

TEST_F(SelectorMatchingTest, LangAndNot)
{
    // The li elements have no lang of their own, so the language comes from the html ancestor.
    // "en" matches "en-GB" as a whole subtag, "e" does not, and items[1] stops inheriting once it
    // has its own value.
    html->setAttribute("lang", str("en-GB"));
    EXPECT_TRUE(matches("li:lang(en)", items[0]));
    EXPECT_FALSE(matches("li:lang(e)", items[0]));
    items[1]->setAttribute("lang", str("fr"));
    EXPECT_FALSE(matches("li:lang(en)", items[1]));
    // :not() tests only the first simple selector of its argument.
    EXPECT_FALSE(matches("ul:not(.menu)", list));
    EXPECT_TRUE(matches("li:not(.menu)", items[0]));
    EXPECT_TRUE(matches("li:not(#list)", items[0]));
}

// The same selector matches when the caller passes a MatchResult, which then tells which
// pseudo-element was meant, and fails when the last argument marks a query, since a query can only
// return real elements.
TEST_F(SelectorMatchingTest, PseudoElementsInQueriesNeverMatch)
{
    StyleResolver::MatchResult cascade;
    EXPECT_TRUE(matches("li::before", items[0], cascade));
    EXPECT_EQ(cascade.pseudoElement, 3u);
    EXPECT_FALSE(matches("li::before", items[0], true));
}

TEST_F(SelectorMatchingTest, HoverIsOwnStateOnTheKeyAndOtherStateThroughAChild)
{
    StyleResolver::MatchResult own;
    // The return value is ignored on purpose: the item is not hovered, yet the state the selector
    // depends on must be recorded even when the match fails.
    matches("li:hover", items[0], own);
    EXPECT_EQ(own.ownStates, 0x4u);
    EXPECT_EQ(own.otherStates, 0u);
    EXPECT_TRUE(own.dependencies & 0x8);

    StyleResolver::MatchResult other;
    // The hover now sits on the parent compound, so the same 0x4 bit moves from ownStates to
    // otherStates, and a different dependency bit is set.
    matches("ul:hover > li", items[0], other);
    EXPECT_EQ(other.ownStates, 0u);
    EXPECT_EQ(other.otherStates, 0x4u);
    EXPECT_TRUE(other.dependencies & 0x20);

    // Hovering the ul satisfies the parent compound only; the state does not pass down to the li.
    list->setPseudoClassState(0x4, true);
    EXPECT_TRUE(matches("ul:hover > li", items[0]));
    EXPECT_FALSE(matches("li:hover", items[0]));
}

TEST_F(SelectorMatchingTest, LinkMatchesAnchorsAndAreasWhileTheyHaveAnHref)
{
    struct Case {
        const char* tag;
        bool withHref;
        bool link;
    } cases[] = {
        { "a", true, true },
        { "area", true, true },
        { "a", false, false },
        { "div", true, false },
        { "link", true, false },
    };
    for (const Case& c : cases) {
        Element* element = c.withHref ? add(body, c.tag, { { "href", "page.html" } }) : add(body, c.tag);
        EXPECT_EQ(matches(":link", element), c.link) << c.tag << (c.withHref ? " with href" : "");
    }

    // The state follows the attribute, and comes back with the element
    // after a removal (which clears every state).
    Element* anchor = add(body, "a");
    // An empty href still makes a link, because the presence of the attribute counts and not its
    // value.
    anchor->setAttribute("href", str(""));
    EXPECT_TRUE(matches("a:link", anchor));
    anchor->removeAttribute(str("href"));
    EXPECT_FALSE(matches("a:link", anchor));
    anchor->setAttribute("href", str("#top"));
    body->removeChild(anchor);
    items[0]->appendChild(anchor);
    EXPECT_TRUE(matches("li > a:link", anchor));

    // A parsed anchor comes into the document with the state its href gave
    // it, and has it again after a removal.
    list->setInnerHTML(str("<li><a href=\"#x\">x</a><a>y</a></li>"));
    auto* item = static_cast<Element*>(list->firstChild());
    auto* parsed = static_cast<Element*>(item->firstChild());
    EXPECT_TRUE(matches("li > a:link", parsed));
    // The second anchor has to be read before the removal below: appending the first one again
    // puts it last, where it has no next sibling.
    EXPECT_FALSE(matches("a:link", static_cast<Element*>(parsed->nextSibling())));
    item->removeChild(parsed);
    item->appendChild(parsed);
    EXPECT_TRUE(matches("a:link", parsed));
}

// U+3000 and the tab split a class value, U+00A0 does not. The literals are broken after the
// escapes because the following b and f are hex digits and would otherwise be read as part of the
// escape.
TEST_F(SelectorMatchingTest, ParsedClassesSplitAtEverySeparator)
{
    // The parser's class values go through the one-name shortcut unless a
    // separator (ASCII or other Unicode white space) splits them.
    list->setInnerHTML(str("<li class=one></li><li class=\"a\xE3\x80\x80"
                           "b\"></li><li class=\"e\xC2\xA0"
                           "f\"></li><li class=\"c\td\"></li>"));
    struct Case {
        size_t item;
        const char* selector;
        bool matches;
    } cases[] = {
        { 0, ".one", true },
        { 1, ".a", true },
        { 1, ".b", true },
        { 2, ".e", false }, // U+00A0 does not separate
        { 3, ".c.d", true },
    };
    Node* item = list->firstChild();
    // item moves in step with i, so c.item is the zero-based position of the li in the markup
    // above.
    for (size_t i = 0; i < 4; ++i, item = item->nextSibling()) {
        for (const Case& c : cases) {
            if (c.item == i) {
                EXPECT_EQ(matches(c.selector, static_cast<Element*>(item)), c.matches) << c.selector;
            }
        }
    }

    // A one-name value is the class list as parsed: later changes replace
    // it, and a formatting element the parser makes again has it too.
    list->setInnerHTML(str("<li class=one><p><b class=x>1<p>2</li>"));
    auto* first = static_cast<Element*>(list->firstChild());
    EXPECT_TRUE(matches(".one", first));
    first->setAttribute("class", str("two three"));
    EXPECT_FALSE(matches(".one", first));
    EXPECT_TRUE(matches(".two.three", first));
    first->setAttribute("class", str("one"));
    EXPECT_TRUE(matches(".one", first));
    EXPECT_FALSE(matches(".two", first));
    // The second <p> closes the first while <b> is still open, so the parser makes a new b inside
    // the second paragraph. The inequality below proves that it is a separate element, not the
    // first one moved.
    auto* again = static_cast<Element*>(first->lastChild()->firstChild());
    ASSERT_TRUE(again && again->localName()->equals("b"));
    EXPECT_NE(again, first->firstChild()->firstChild());
    EXPECT_TRUE(matches("p > b.x", again));
    EXPECT_TRUE(again->className()->equals("x"));
}

TEST_F(SelectorMatchingTest, Combinators)
{
    // item is a zero-based index, though the failure message prints the position from 1.
    // "li:first-child + li" fails on item 2 because its direct neighbour is item 1, whereas ~
    // keeps walking back from item 4 until it reaches item 0.
    struct Case {
        const char* selector;
        size_t item;
        bool matches;
    } cases[] = {
        { "ul > li", 0, true },
        { "body > li", 0, false },
        { "body li", 0, true },
        { "li + li", 0, false },
        { "li + li", 1, true },
        { "li ~ li", 4, true },
        { "li:first-child + li", 1, true },
        { "li:first-child + li", 2, false },
        { "li:first-child ~ li", 4, true },
        { "#list > li + li", 3, true },
        { ".menu.wide li", 2, true },
        { ".menu.narrow li", 2, false },
        // A sibling walk that fails does not end the descendant walk above
        // it: the li's own siblings fail, but an outer element matches.
        { "body > ul li", 0, true },
        { "html > body li", 0, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches(c.selector, items[c.item]), c.matches) << c.selector << " on li " << c.item + 1;
}

TEST_F(SelectorMatchingTest, ChildFailureLetsTheDescendantWalkGoOn)
{
    // a > b c: the nearest b is not a child of a, a higher one is.
    Element* a = add(body, "section");
    Element* outerB = add(a, "div");
    Element* middle = add(outerB, "p");
    Element* innerB = add(middle, "div");
    Element* c = add(innerB, "span");
    // The nearest div is innerB, whose parent is the p, so the child step fails there. The walk
    // then goes up to outerB, whose parent is the section, and matches.
    EXPECT_TRUE(matches("section > div span", c));
    // And a sibling failure the same: the nearest div has no previous
    // sibling, the outer one has.
    Element* sibling = add(body, "h1");
    // This div must be added straight after the h1, because the + combinator looks only at the
    // element directly before it.
    Element* outer = add(body, "div");
    Element* inner = add(outer, "div");
    Element* leaf = add(inner, "em");
    (void)sibling;
    EXPECT_TRUE(matches("h1 + div em", leaf));
}

TEST_F(SelectorMatchingTest, DescendantWalkOutOfAncestorsEndsEveryWalk)
{
    // Ten compounds over a span below 100 nested divs and no p: every walk
    // must end when the leftmost compound runs out of ancestors, not try
    // each combination of divs.
    Node* parent = body;
    for (int i = 0; i < 100; ++i)
        parent = add(parent, "div");
    Element* span = add(parent, "span");
    // The counter runs on over the resolver's life, so only the difference around the one match is
    // meaningful.
    uint64_t before = resolver()->matchSelectorCalls();
    EXPECT_FALSE(matches("p div div div div div div div div span", span));
    uint64_t calls = resolver()->matchSelectorCalls() - before;
    // The limit is 100 divs times ten compounds, growth in line with depth. Trying each choice of
    // eight divs out of 100 would take about 186 billion attempts.
    EXPECT_LT(calls, 100u * 10u);
    // With the p at the top, the same selector matches.
    Element* p = add(body, "p");
    Node* inside = p;
    for (int i = 0; i < 100; ++i)
        inside = add(inside, "div");
    EXPECT_TRUE(matches("p div div div div div div div div span", add(inside, "span")));
}

TEST_F(SelectorMatchingTest, UnsupportedPseudoClassIsLoggedOncePerSelector)
{
    VexaTest::LogCapture log;
    // The rule is parsed once and its selector reused for the five items, since the message is
    // limited per selector; parsing again for each item would not test that.
    StyleRule* parsed = rule("li:visited");
    ASSERT_TRUE(parsed);
    for (Element* item : items) {
        StyleResolver::MatchResult result;
        EXPECT_NE(resolver()->matchSelector(item, parsed->selector(), 0, result, false), StyleResolver::Matches);
    }
    EXPECT_EQ(log.linesContaining("Unsupported css pseudo-class: :visited").size(), 1u);
}

TEST(AncestorHashStackTest, SeventeenClassesAreAddedAndRemoved)
{
    // No fixture runs for a plain TEST, so the collector has to be set up before the first
    // document or element is allocated.
    VexaTest::initializeCollectorForTests();
    auto* document = new HTMLDocument(nullptr, nullptr);
    Element* element = createHTMLElement(document, "div");
    std::string classes;
    for (int i = 0; i < 17; ++i)
        classes += "c" + std::to_string(i) + " ";
    element->setAttribute("class", String::fromASCII(classes.c_str()));
    element->setAttribute("id", String::fromASCII("x"));
    AncestorHashStack stack;
    stack.push(element);
    for (int i = 0; i < 17; ++i) {
        String* name = AtomicString::createAtomicString(AtomicStringTable::current(), ("c" + std::to_string(i)).c_str());
        // The counters may report a name that is not there, when hashes collide, but must not miss
        // one that is. Only presence is therefore checked here.
        EXPECT_TRUE(stack.mayContain(StyleRule::identifierHash(CSSSimpleSelector::kClass, name))) << i;
    }
    stack.pop();
    // Popping must take back exactly what push added, for the classes, the id and anything else
    // counted. A counter left above zero would go on reporting a name after its element has gone.
    for (size_t i = 0; i < AncestorHashStack::counterCount; ++i)
        ASSERT_EQ(stack.counter(i), 0u) << i;
}

TEST(AncestorHashStackTest, SaturatedCountersStayPossiblyPresent)
{
    VexaTest::initializeCollectorForTests();
    auto* document = new HTMLDocument(nullptr, nullptr);
    std::vector<Element*> chain;
    AncestorHashStack stack;
    for (int i = 0; i < 300; ++i) {
        Element* element = createHTMLElement(document, "div");
        element->setAttribute("id", String::fromASCII("same"));
        chain.push_back(element);
        stack.push(element);
    }
    String* id = AtomicString::createAtomicString(AtomicStringTable::current(), "same");
    uint32_t hash = StyleRule::identifierHash(CSSSimpleSelector::kId, id);
    // The low twelve bits of the hash choose the counter, which stops at 255 although 300 elements
    // share the id.
    EXPECT_EQ(stack.counter(hash & 0xfff), 255u);
    // One element with the id is still on the stack after 299 pops. A counter that went down from
    // 255 would reach zero long before that and wrongly rule the id out, so a full counter has to
    // stay full.
    for (int i = 0; i < 299; ++i)
        stack.pop();
    EXPECT_TRUE(stack.mayContain(hash));
}

} // namespace
