/*
 * Checks that DOM collections stay correct while the tree changes under them, and that asking
 * again returns the same object. The usual path is to fetch a collection, read it so that its
 * items are cached, change the tree or an attribute, and read it again. Reading brings a stale
 * collection up to date, so validity has to be checked between the change and the next read. Table
 * rows, the attribute map and static lists have their own rules for order, ownership and lifetime,
 * tested at the end.
 */
#include "DOMTestSupport.h"

#include "core/dom/Attr.h"
#include "core/dom/DOMException.h"
#include "core/dom/HTMLCollection.h"
#include "core/dom/NamedNodeMap.h"
#include "core/dom/NodeList.h"
#include "core/html/HTMLTableElement.h"
#include "core/dom/Namespaces.h"
#include "core/svg/SVGElement.h"

#include <functional>
#include <string>

using namespace DOMTest;

namespace {

class CollectionsTest : public DOMFixture {
public:
    // Local names of a collection's items, joined with spaces.
    template <typename Collection> static std::string names(Collection* collection)
    {
        std::string text;
        // Calling length() refreshes a stale collection, so the collection is valid again once
        // this returns. Check isValid() before calling it.
        for (unsigned i = 0; i < collection->length(); ++i)
            text += (text.empty() ? "" : " ") + collection->item(i)->localName()->toUTF8String();
        return text;
    }
    Element* withAttribute(const char* name, const char* attribute, const char* value)
    {
        Element* result = element(name);
        result->setAttribute(attribute, str(value));
        return result;
    }
};

TEST_F(CollectionsTest, ChildCollectionsAreLiveAndInvalidatedNotRebuilt)
{
    auto* parent = element("p");
    NodeList* childNodes = parent->childNodes();
    HTMLCollection* children = parent->children();
    EXPECT_EQ(parent->childNodes(), childNodes);
    EXPECT_EQ(parent->children(), children);
    // This read caches the empty result, so the insertions below have something to invalidate.
    EXPECT_EQ(childNodes->length(), 0u);

    parent->appendChild(element("a"));
    parent->appendChild(text("t"));
    EXPECT_FALSE(childNodes->isValid());
    EXPECT_EQ(childNodes->length(), 2u);
    EXPECT_TRUE(childNodes->isValid());
    EXPECT_EQ(childNodes->item(2), nullptr);
    // The text node counts in childNodes but not in children.
    EXPECT_EQ(names(children), "a");

    // A change deeper down invalidates every ancestor's cached collections;
    // the objects stay the same.
    HTMLCollection* all = document()->getElementsByTagName(str("*"));
    // The collection was fetched before the parent joined the document, and still finds it.
    document()->appendChild(parent);
    EXPECT_EQ(names(all), "p a");
    parent->firstChild()->appendChild(element("b"));
    EXPECT_FALSE(all->isValid());
    EXPECT_EQ(names(all), "p a b");
    EXPECT_EQ(document()->getElementsByTagName(str("*")), all);
}

// Tag-name collections are not kept by their roots: their items hold until
// a child list changes, wherever the root is and wherever it moves.
TEST_F(CollectionsTest, TagNameCollectionsFollowChangesWithoutTheRootKeepingThem)
{
    auto* body = element("body");
    document()->appendChild(body);
    auto divWithParagraph = [&]() -> Element* {
        auto* root = element("div");
        root->appendChild(element("p"));
        return root;
    };
    // Each case is built, read, changed and read again. Cases share the one body, and roots left
    // connected stay there for the count after the loop.
    struct Case {
        const char* name;
        // Builds the root's subtree, returns the root to query.
        std::function<Element*()> build;
        // Changes the tree after the first read.
        std::function<void(Element* root)> change;
        const char* before;
        const char* after;
        // Whether the items collected first are still valid after the
        // change.
        bool keepsItems = false;
    };
    const Case cases[] = {
        { "detached root, insertion below a descendant",
            divWithParagraph,
            [&](Element* root) { root->firstChild()->appendChild(element("b")); }, "p", "p b" },
        { "connected root, removal below it",
            [&] {
                Element* root = divWithParagraph();
                root->firstChild()->appendChild(element("b"));
                body->appendChild(root);
                return root;
            },
            [&](Element* root) { root->firstChild()->removeChild(root->firstChild()->firstChild()); }, "p b",
            "p" },
        { "root disconnected, then changed",
            [&] {
                Element* root = divWithParagraph();
                body->appendChild(root);
                return root;
            },
            [&](Element* root) {
                // The root leaves the document before its child list changes, so the collection
                // must notice a change made in a detached tree.
                body->removeChild(root);
                root->appendChild(element("i"));
            },
            "p", "p i" },
        { "root connected, then changed",
            divWithParagraph,
            [&](Element* root) {
                // The reverse move: first read while detached, then changed while connected.
                body->appendChild(root);
                root->firstChild()->appendChild(element("i"));
            },
            "p", "p i" },
        { "connected root, a change in a tree outside the document",
            [&] {
                Element* root = divWithParagraph();
                body->appendChild(root);
                return root;
            },
            [&](Element*) { element("div")->appendChild(element("i")); }, "p", "p", true },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Element* root = test.build();
        HTMLCollection* all = root->getElementsByTagName(str("*"));
        EXPECT_EQ(names(all), test.before);
        EXPECT_TRUE(all->isValid());
        test.change(root);
        // Must come before names(), which would make the collection valid again and hide a missed
        // change.
        EXPECT_EQ(all->isValid(), test.keepsItems);
        EXPECT_EQ(names(all), test.after);
        // The same name gives the same object and another name a different one, yet the root gains
        // no rare members for it.
        EXPECT_EQ(root->getElementsByTagName(str("*")), all);
        EXPECT_NE(root->getElementsByTagName(str("p")), all);
        EXPECT_FALSE(root->hasFlag(Node::HasRareMembers));
    }
    // The document's collection is the same object on every call too.
    HTMLCollection* paragraphs = document()->getElementsByTagName(str("p"));
    EXPECT_EQ(document()->getElementsByTagName(str("p")), paragraphs);
    // Three cases leave their root in the body: the removal, the root connected later, and the
    // change outside the document. Each holds one paragraph; the first root was never attached and
    // the third was removed.
    EXPECT_EQ(names(paragraphs), "p p p");
}

TEST_F(CollectionsTest, NameAndClassQueries)
{
    auto* root = document()->appendChild(element("html"));
    auto* body = root->appendChild(element("body"));
    body->appendChild(withAttribute("div", "class", "one two"));
    body->appendChild(withAttribute("span", "class", " two\t"));
    body->appendChild(withAttribute("b", "id", "x"));
    body->appendChild(withAttribute("input", "name", "x"));
    body->appendChild(withAttribute("i", "name", "x"));
    // An SVG element keeps its upper-case local name, so a query for "DIV" matches it as written,
    // while HTML elements are matched against "div".
    body->appendChild(document()->createSVGElement(QualifiedName(nullptr, svgNamespaceURI(), str("DIV"))));

    struct {
        const char* what;
        // Filled while the table is initialized, so these results predate the attribute changes
        // further down.
        std::string found;
        const char* expected;
    } cases[] = {
        { "tag *, document", names(document()->getElementsByTagName(str("*"))),
            "html body div span b input i DIV" },
        { "tag *, element", names(body->getElementsByTagName(str("*"))), "div span b input i DIV" },
        { "tag DIV: lower-cased for HTML only", names(document()->getElementsByTagName(str("DIV"))),
            "div DIV" },
        { "tag NS",
            names(document()->getElementsByTagNameNS(str("http://www.w3.org/2000/svg"), str("*"))),
            "DIV" },
        { "class two", names(document()->getElementsByClassName(str("two"))), "div span" },
        { "class two one", names(document()->getElementsByClassName(str(" two  one "))), "div" },
        { "class empty: every element with a class",
            names(document()->getElementsByClassName(str(""))), "div span" },
        { "name x: id everywhere, name on form kinds",
            names(document()->getElementsByName(str("x"))), "b input" },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(entry.found, entry.expected) << entry.what;

    // Class changes invalidate the class caches of ancestors.
    HTMLCollection* ones = document()->getElementsByClassName(str("one"));
    // Caches a single match, so the class set on the SVG element next must invalidate it.
    EXPECT_EQ(ones->length(), 1u);
    static_cast<Element*>(body->lastChild())->setAttribute("class", str("one"));
    EXPECT_EQ(names(ones), "div DIV");

    // The name list is the same object and follows id and name changes and
    // insertions anywhere below the document after it was read.
    NodeList* named = document()->getElementsByName(str("x"));
    EXPECT_EQ(named, document()->getElementsByName(str("x")));
    EXPECT_EQ(named->length(), 2u);
    static_cast<Element*>(body->firstChild())->setAttribute("id", str("x"));
    EXPECT_EQ(names(named), "div b input");
    // The third child is the b element, which matched by its id alone and so drops out.
    static_cast<Element*>(body->firstChild()->nextSibling()->nextSibling())->removeAttribute(str("id"));
    EXPECT_EQ(names(named), "div input");
    // The image is nested in the div and listed between div and input, so the list follows
    // document order, not insertion order.
    body->firstChild()->appendChild(withAttribute("img", "name", "x"));
    EXPECT_EQ(names(named), "div img input");
}

// Look-alike rows are different rows: the last row is found by identity.
TEST_F(CollectionsTest, TableRowsGroupHeadBodyAndFoot)
{
    // Sections are appended out of order, foot first, so the expected grouping can't come from
    // plain tree order.
    auto* table = new HTMLTableElement(document());
    auto section
        = [&](const char* name) { return new HTMLTableSectionElement(document(), str(name)); };
    auto row = [&](const char* id) {
        auto* tr = new HTMLTableRowElement(document());
        tr->setAttribute("id", str(id));
        return tr;
    };
    Node* foot = table->appendChild(section("tfoot"));
    foot->appendChild(row("f"));
    table->appendChild(row("d1"));
    Node* head = table->appendChild(section("thead"));
    head->appendChild(row("h"));
    Node* body = table->appendChild(section("tbody"));
    body->appendChild(row("b1"));
    body->appendChild(new HTMLTableRowElement(document()));
    body->appendChild(new HTMLTableRowElement(document()));

    HTMLCollection* rows = table->rows();
    auto ids = [&] {
        std::string text;
        for (unsigned i = 0; i < rows->length(); ++i) {
            // Rows without an id return null here and show as "-".
            String* id = rows->item(i)->idAttribute();
            text += (text.empty() ? "" : " ") + (id ? id->toUTF8String() : std::string("-"));
        }
        return text;
    };
    // Head rows, body rows, then the table's own rows with the last row,
    // then foot rows; both unnamed rows are kept.
    EXPECT_EQ(ids(), "h b1 - d1 - f");
    // The last body row is listed after the table's own row d1. Once b2 takes that place, the
    // second unnamed row moves back among the body rows.
    body->appendChild(row("b2"));
    EXPECT_EQ(ids(), "h b1 - - d1 b2 f");
}

TEST_F(CollectionsTest, NamedNodeMapReadsAndRemovesAttributes)
{
    Element* target = withAttribute("div", "id", "a");
    target->setAttribute("title", str("t"));
    NamedNodeMap* map = target->attributes();
    EXPECT_EQ(target->attributes(), map);
    EXPECT_EQ(map->length(), 2u);
    EXPECT_EQ(map->item(2), nullptr);
    Attr* title = map->getNamedItem(str("title"));
    ASSERT_NE(title, nullptr);
    // Lookup by index and by name yield the same Attr object, not two copies.
    EXPECT_EQ(map->item(1), title);
    EXPECT_EQ(title->ownerElement(), target);

    // Removal hands back that same Attr, now without an owner but still holding its value "t".
    EXPECT_EQ(map->removeNamedItem(str("title")), title);
    EXPECT_EQ(map->length(), 1u);
    EXPECT_EQ(title->ownerElement(), nullptr);
    EXPECT_EQ(title->value()->toUTF8String(), "t");
    // The name is already gone, so a second removal must throw the not-found error, code 8. The
    // exception is thrown as a pointer and caught as one.
    try {
        map->removeNamedItem(str("title"));
        ADD_FAILURE() << "no exception";
    } catch (DOMException* exception) {
        EXPECT_EQ(exception->code(), 8);
        EXPECT_EQ(exception->message()->toUTF8String(), "The object can not be found here.");
    }
}

// The list is filled by hand and its items have no parent, so they could not be collected again
// from a tree. Neither a document change nor an explicit invalidate() may drop them.
TEST_F(CollectionsTest, StaticListsKeepTheirItems)
{
    auto* list = new NodeList(document(), true);
    Node* items[] = { element("a"), element("b") };
    list->appendItems(items, 2);
    document()->appendChild(element("c"));
    list->invalidate();
    EXPECT_EQ(names(list), "a b");
}

} // namespace
