/*
 * Runs querySelector, querySelectorAll, matches and closest over small trees parsed from markup
 * and compares what they find, mostly by id. The fixture puts html and body under the document
 * before each test, and a test then fills body and looks its elements up. Two of the tests repeat
 * their queries with SelectorQuery's fast cases on and then off and expect the same answers. That
 * switch is static, so it outlives the test that sets it. Failures are compared by exception code
 * and full message.
 */
#include "DOMTestSupport.h"

#include "core/dom/NodeList.h"
#include "core/dom/SelectorQuery.h"
#include "core/dom/ShadowRoot.h"

#include <string>

using namespace DOMTest;

namespace {

class SelectorQueriesTest : public DOMFixture {
public:
    void SetUp() override
    {
        DOMFixture::SetUp();
        Node* html = document()->appendChild(element("html"));
        body = static_cast<Element*>(html->appendChild(element("body")));
    }
    void TearDown() override
    {
        // The loops over true and false end with the switch off; without this line, tests that run
        // later in the same process would go without the fast cases.
        SelectorQuery::setFastCasesEnabled(true);
        DOMFixture::TearDown();
    }

    // The ids (else local names) of a list, space-separated.
    static std::string names(NodeList* list)
    {
        std::string out;
        for (unsigned i = 0; i < list->length(); ++i)
            out += (i ? " " : "") + label(list->item(i));
        return out;
    }
    static std::string label(Node* node)
    {
        // A query without a match gives null, which becomes text here so that it can be compared
        // like a found element.
        if (!node)
            return "(null)";
        auto* element = static_cast<Element*>(node);
        // The id wins over the local name: a b with the id last reads "last", a div without an id
        // reads "div".
        return element->idAtom()->length() ? element->idAtom()->toUTF8String() : element->localName()->toUTF8String();
    }

    Element* body { nullptr };
};

TEST_F(SelectorQueriesTest, QueriesFindTheSameElementsWithAndWithoutFastCases)
{
    // The id x is used twice and one div has no id, so "#x" gives "x x" and "div" lists a plain
    // "div" among the ids.
    body->setInnerHTML(str("<div id=x class=a></div><div id=x class=b><p id=p1>1</p></div>"
                           "<section id=inner><p id=p2>2</p><div><p id=p3 class=article>3</p></div></section>"
                           "<p id=p4 class=article>4</p><b id=last></b>"));
    // A div of another namespace counts for the tag name.
    Element* svgDiv = document()->createElementNS(str("http://www.w3.org/2000/svg"), str("div"));
    svgDiv->setAttribute("id", str("svgdiv"));
    body->insertBefore(svgDiv, document()->getElementById(str("last")));
    Node* inner = document()->getElementById(str("inner"));
    // With inner as the root, ancestors above the root still count for a match, so "body p" finds
    // p2 and p3, while ":scope > p" leaves out p3, whose parent is the nested div. In "div + p, #x
    // ~ section" the first half finds nothing: p4 follows the section, and p2 comes before its
    // div.
    struct {
        Node* root;
        const char* selectors;
        const char* all; // querySelectorAll, in tree order
    } cases[] = {
        { document(), "#x.b", "x" },
        { document(), "#x", "x x" },
        { document(), "#nothing", "" },
        { document(), "div", "x x div svgdiv" },
        { document(), ".article", "p3 p4" },
        { document(), "section .article", "p3" },
        { document(), "#inner p", "p2 p3" },
        { document(), "b, p", "p1 p2 p3 p4 last" },
        { document(), "p::before", "" },
        { document(), "div + p, #x ~ section", "inner" },
        { inner, "body p", "p2 p3" },
        { inner, ":scope > p", "p2" },
        { inner, "section p", "p2 p3" },
        { inner, "#p3", "p3" },
        { body, "p", "p1 p2 p3 p4" },
    };
    for (bool fast : { true, false }) {
        SelectorQuery::setFastCasesEnabled(fast);
        for (const auto& row : cases) {
            SCOPED_TRACE(std::string(row.selectors) + (fast ? " (fast cases)" : " (general walk)"));
            NodeList* all = row.root->querySelectorAll(str(row.selectors));
            EXPECT_EQ(names(all), row.all);
            // querySelector gives querySelectorAll's first.
            std::string first = all->length() ? label(all->item(0)) : "(null)";
            EXPECT_EQ(label(row.root->querySelector(str(row.selectors))), first);
        }
    }
}

TEST_F(SelectorQueriesTest, ResultsAreStaticAndTheRootIsNotTested)
{
    // The second p tag closes the first, so a and b are siblings and a has no p below it.
    body->setInnerHTML(str("<p id=a><p id=b>"));
    auto* a = static_cast<Element*>(document()->getElementById(str("a")));
    NodeList* list = document()->querySelectorAll(str("p"));
    // Added after the query: a live list would now have three items.
    body->appendChild(element("p"));
    EXPECT_EQ(list->length(), 2u);
    EXPECT_EQ(a->querySelector(str("p")), nullptr);
    EXPECT_TRUE(a->matches(str("p")));
    EXPECT_TRUE(a->matches(str(":scope")));
}

TEST_F(SelectorQueriesTest, AShadowRootQueriesItsOwnTree)
{
    body->setInnerHTML(str("<div id=host></div><p id=light></p>"));
    auto* host = static_cast<Element*>(document()->getElementById(str("host")));
    ShadowRoot* root = host->attachShadowRoot(false);
    Element* inside = element("p");
    inside->setAttribute("id", str("shadowed"));
    root->appendChild(inside);
    for (bool fast : { true, false }) {
        SelectorQuery::setFastCasesEnabled(fast);
        // Both trees hold one p, and each root finds just its own; neither query crosses from the
        // document into the shadow tree or back.
        EXPECT_EQ(names(root->querySelectorAll(str("p"))), "shadowed");
        EXPECT_EQ(names(document()->querySelectorAll(str("p"))), "light");
        EXPECT_EQ(inside->closest(str("p")), inside);
    }
}

TEST_F(SelectorQueriesTest, BadSelectorsThrowSyntaxError)
{
    body->setInnerHTML(str("<div><p></p></div>"));
    Element* p = static_cast<Element*>(body->firstChild()->firstChild());
    // Both messages name querySelector on Document, also when the call was querySelectorAll,
    // matches or closest on an element.
    const std::string empty = "Failed to execute 'querySelector' on 'Document': The provided selector is empty.";
    const std::string invalid = "Failed to execute 'querySelector' on 'Document': The provided selector is invalid.";
    // "#1" is invalid as an identifier can't begin with a digit, and "p," lacks the selector after
    // its comma.
    struct {
        const char* selectors;
        const std::string& message;
    } cases[] = {
        { "", empty },
        { "div {", invalid },
        { "div {}", invalid },
        { "p )", invalid },
        { "p;", invalid },
        { "p }", invalid },
        { ":foo", invalid },
        { "#1", invalid },
        { "p,", invalid },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.selectors);
        // The lambdas hold row by reference, so the array is built anew for each row.
        std::function<void()> operations[] = {
            [&] { document()->querySelector(str(row.selectors)); },
            [&] { body->querySelectorAll(str(row.selectors)); },
            [&] { p->matches(str(row.selectors)); },
            [&] { p->closest(str(row.selectors)); },
        };
        for (auto& operation : operations) {
            Thrown thrown = thrownBy(operation);
            EXPECT_EQ(thrown.code, 12);
            EXPECT_EQ(thrown.message, row.message);
        }
    }
    // Trailing white space and comments are fine.
    EXPECT_EQ(document()->querySelector(str(" p /* x */ ")), p);
}

TEST_F(SelectorQueriesTest, ClosestWalksUpFromTheElementItself)
{
    body->setInnerHTML(str("<div id=outer class=c><div id=mid><span id=leaf></span></div></div>"));
    auto* leaf = static_cast<Element*>(document()->getElementById(str("leaf")));
    EXPECT_EQ(label(leaf->closest(str("span"))), "leaf");
    EXPECT_EQ(label(leaf->closest(str("div"))), "mid");
    EXPECT_EQ(label(leaf->closest(str(".c"))), "outer");
    // The selector is matched against the whole tree, not just below the leaf: mid is a div too,
    // but its parent is outer, so the walk goes on to outer.
    EXPECT_EQ(label(leaf->closest(str("body > div"))), "outer");
    EXPECT_EQ(leaf->closest(str("p")), nullptr);
}

} // namespace
