// The attribute store: name queries, set, remove and toggle with their
// change notifications, Attr nodes, the id/class/tabindex bookkeeping and
// shallow clones.
#include "DOMTestSupport.h"

#include "core/dom/Attr.h"
#include "core/dom/HTMLCollection.h"
#include "core/dom/Namespaces.h"
#include "core/dom/RareNodeMembers.h"
#include "core/html/HTMLElementFactory.h"
#include "core/util/AtomicString.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>

namespace {

using namespace DOMTest;

// Records every attributeChanged call as one line.
class RecordingElement final : public HTMLElement {
public:
    RecordingElement(Document* document)
        : HTMLElement(document, String::fromASCII("span"))
    {
    }
    void attributeChanged(const QualifiedName& name, String* oldValue, String* newValue, bool added,
        bool removed) override
    {
        HTMLElement::attributeChanged(name, oldValue, newValue, added, removed);
        std::ostringstream line;
        line << utf8(name.toString()) << " " << utf8(oldValue) << "->" << utf8(newValue)
             << (added ? " added" : "") << (removed ? " removed" : "");
        log->push_back(line.str());
    }
    std::vector<std::string>* log { new std::vector<std::string> };
};

class ElementAttributesTest : public DOMFixture {
public:
    QualifiedName xlinkHref()
    {
        return QualifiedName(AtomicString::createAtomicString("xlink"),
            AtomicString::createAtomicString("http://www.w3.org/1999/xlink"),
            AtomicString::createAtomicString("href"));
    }
};

TEST_F(ElementAttributesTest, NamesAreLowerCasedOnlyForHTMLElementsOfHTMLDocuments)
{
    Element* html = createHTMLElement(document(), "div");
    html->setAttribute(str("ID"), str("a"));
    EXPECT_EQ(utf8(html->getAttribute(str("id"))), "a");
    EXPECT_EQ(utf8(html->idAtom()), "a");

    auto* other = document()->createElementNS(str("urn:x"), str("x:thing"));
    other->setAttribute(str("ID"), str("b"));
    EXPECT_EQ(other->attributeCount(), 1u);
    EXPECT_EQ(utf8(other->attributeAt(0).name().localName()), "ID");
    EXPECT_EQ(other->getAttribute(str("id")), nullptr);
    EXPECT_EQ(utf8(other->idAtom()), "");
    EXPECT_EQ(utf8(other->tagName()), "x:thing");
    EXPECT_EQ(utf8(html->tagName()), "DIV");
}

TEST_F(ElementAttributesTest, PrefixedNamesMatchTheirTextAndReportTheNameAsWritten)
{
    auto* element = new RecordingElement(document());
    element->setAttribute(xlinkHref(), str("#a"));
    EXPECT_EQ(utf8(element->getAttribute(str("xlink:href"))), "#a");
    EXPECT_EQ(
        utf8(element->getAttributeNS(str("http://www.w3.org/1999/xlink"), str("href"))), "#a");
    element->setAttribute(str("xlink:href"), str("#b"));
    ASSERT_EQ(element->attributeCount(), 1u);
    EXPECT_EQ(element->attributeAt(0).name(), xlinkHref());
    element->removeAttribute(str("xlink:href"));
    std::vector<std::string> expected
        = { "xlink:href (null)->#a added", "xlink:href #a->#b", "xlink:href #b-> removed" };
    EXPECT_EQ(*element->log, expected);
    // The second line came through a kind-0 string query: its name has no
    // prefix and the whole text as local name.
}

TEST_F(ElementAttributesTest, SetRemoveAndToggleNotifyInOrder)
{
    auto* element = new RecordingElement(document());
    element->setAttribute(str("title"), str("x"));
    element->setAttribute(str("title"), str("x"));
    EXPECT_TRUE(element->toggleAttribute(str("hidden")));
    EXPECT_FALSE(element->toggleAttribute(str("hidden")));
    EXPECT_TRUE(element->toggleAttribute(str("title"), 2));
    EXPECT_FALSE(element->toggleAttribute(str("lang"), 1));
    element->removeAttribute(str("absent"));
    std::vector<std::string> expected
        = { "title (null)->x added", "title x->x", "hidden (null)-> added", "hidden -> removed" };
    EXPECT_EQ(*element->log, expected);
    EXPECT_EQ(utf8(element->getAttribute(str("title"))), "x");
    EXPECT_FALSE(element->hasAttribute(str("hidden")));

    for (const char* bad : { "", "1x", "a b" }) {
        EXPECT_EQ(thrownBy([&] { element->setAttribute(str(bad), str("v")); }).code, 5) << bad;
        EXPECT_EQ(thrownBy([&] { element->toggleAttribute(str(bad)); }).code, 5) << bad;
    }
    EXPECT_EQ(element->attributeCount(), 1u);
}

TEST_F(ElementAttributesTest, NamespacedSettersCheckTheirNames)
{
    Element* element = createHTMLElement(document(), "div");
    struct {
        const char* namespaceURI;
        const char* name;
        int code;
    } cases[] = {
        { nullptr, "a:b", 14 },
        { "http://www.w3.org/2000/xmlns/", "x", 14 },
        { "http://www.w3.org/2000/xmlns/", "xmlns", -1 },
        { "urn:x", "xml:a", 14 },
        { "urn:x", "p:q", -1 },
        { "urn:x", "1p", 5 },
        { "", "plain", -1 },
    };
    for (const auto& entry : cases) {
        Thrown thrown = thrownBy([&] {
            element->setAttributeNS(
                entry.namespaceURI ? str(entry.namespaceURI) : nullptr, str(entry.name), str("v"));
        });
        EXPECT_EQ(thrown.code, entry.code) << entry.name;
    }
    EXPECT_EQ(utf8(element->getAttributeNS(str("urn:x"), str("q"))), "v");
    EXPECT_EQ(utf8(element->getAttributeNS(nullptr, str("plain"))), "v");
    EXPECT_EQ(utf8(element->getAttributeNS(str(""), str("plain"))), "v");
    element->removeAttributeNS(str("urn:x"), str("q"));
    EXPECT_FALSE(element->hasAttributeNS(str("urn:x"), str("q")));
}

TEST_F(ElementAttributesTest, EqualNamesShareOneRecordAndEveryPartKeepsNamesApart)
{
    // Names that differ only in their prefix, namespace or case, set on two
    // elements: an attribute points at the record of exactly its own name,
    // the same record on both elements, and reads back as it was written.
    // The last two rows, set on a third element, share a namespace and local
    // name with earlier rows under another prefix.
    struct Case {
        const char* namespaceURI;
        const char* qualifiedName;
    } cases[] = {
        { nullptr, "href" },
        { "http://www.w3.org/1999/xlink", "xlink:href" },
        { "http://www.w3.org/1999/xlink", "href2" },
        { "urn:other", "xlink:href" },
        { nullptr, "HREF" },
        { nullptr, "x" },
        { "http://www.w3.org/1999/xlink", "a:href" },
        { "urn:other", "b:href" },
    };
    constexpr size_t count = sizeof cases / sizeof cases[0];
    constexpr size_t firstCount = count - 2;
    Element* first = document()->createElementNS(str("urn:x"), str("x:thing"));
    Element* second = document()->createElementNS(str("urn:x"), str("x:other"));
    Element* third = document()->createElementNS(str("urn:x"), str("x:third"));
    auto set = [&](Element* element, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const Case& c = cases[i];
            element->setAttributeNS(
                c.namespaceURI ? str(c.namespaceURI) : nullptr, str(c.qualifiedName), str("v"));
        }
    };
    set(first, 0, firstCount);
    set(second, 0, firstCount);
    set(third, firstCount, count);
    GC_gcollect();
    ASSERT_EQ(first->attributeCount(), firstCount);
    ASSERT_EQ(second->attributeCount(), firstCount);
    ASSERT_EQ(third->attributeCount(), count - firstCount);
    auto entry = [&](size_t i) -> const QualifiedName& {
        return i < firstCount ? first->attributeAt(i).name()
                              : third->attributeAt(i - firstCount).name();
    };
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].qualifiedName);
        const QualifiedName& name = entry(i);
        EXPECT_EQ(utf8(name.toString()), cases[i].qualifiedName);
        EXPECT_EQ(name.namespaceURI() ? utf8(name.namespaceURI()) : std::string("(none)"),
            cases[i].namespaceURI ? cases[i].namespaceURI : "(none)");
        for (size_t k = 0; k < count; ++k) {
            const QualifiedName& other = k < firstCount ? second->attributeAt(k).name() : entry(k);
            EXPECT_EQ(&name == &other, i == k) << k;
        }
    }
}

TEST_F(ElementAttributesTest, AttrNodesFollowTheirAttribute)
{
    Element* element = createHTMLElement(document(), "div");
    element->setAttribute(str("title"), str("one"));
    Attr* node = element->getAttributeNode(str("title"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(element->getAttributeNode(str("title")), node);
    node->setValue(str("two"));
    EXPECT_EQ(utf8(element->getAttribute(str("title"))), "two");
    element->removeAttribute(str("title"));
    EXPECT_EQ(node->ownerElement(), nullptr);
    EXPECT_EQ(utf8(node->value()), "two");

    // A detached node of a new name: appended, no old node returned.
    auto* added = new RecordingElement(document());
    Attr* fresh = document()->createAttribute(str("lang"));
    fresh->setValue(str("en"));
    EXPECT_EQ(added->setAttributeNode(fresh), nullptr);
    EXPECT_EQ(fresh->ownerElement(), added);
    EXPECT_EQ(utf8(added->getAttribute(str("lang"))), "en");
    EXPECT_EQ(added->setAttributeNode(fresh), fresh);
    // A second node of an attached node's name replaces it.
    Attr* second = document()->createAttribute(str("lang"));
    second->setValue(str("fr"));
    EXPECT_EQ(added->setAttributeNode(second), fresh);
    EXPECT_EQ(fresh->ownerElement(), nullptr);
    EXPECT_EQ(utf8(fresh->value()), "en");
    EXPECT_EQ(utf8(second->value()), "fr");
    std::vector<std::string> expected = { "lang ->en added", "lang en->fr" };
    EXPECT_EQ(*added->log, expected);

    Thrown inUse = thrownBy([&] { element->setAttributeNode(second); });
    EXPECT_EQ(inUse.code, 10);
    EXPECT_EQ(inUse.message,
        "The node provided is an attribute node that is already an attribute of another Element; "
        "attribute nodes must be explicitly cloned.");
    Thrown notOwned = thrownBy([&] { element->removeAttributeNode(second); });
    EXPECT_EQ(notOwned.code, 8);
    EXPECT_EQ(notOwned.message, "The node provided is owned by another element.");
    EXPECT_EQ(added->removeAttributeNode(second), second);
    EXPECT_EQ(utf8(second->value()), "fr");
    EXPECT_EQ(added->attributeCount(), 0u);
}

// A provider serves its attribute's value on every read and stays with it
// when an attribute before it is removed; removing the attribute drops the
// provider, so the attribute set again reads its stored value.
TEST_F(ElementAttributesTest, ProvidersSupplyTheValueOnEveryRead)
{
    Element* element = createHTMLElement(document(), "div");
    element->setAttribute(str("id"), str("first"));
    element->setAttribute(str("style"), str("stored"));
    element->setAttribute(str("title"), str("last"));
    auto* provider = new AttributeValueProvider;
    provider->userData = str("provided");
    provider->callback
        = [](void* data, const ElementAttribute&) { return static_cast<String*>(data); };
    element->setAttributeValueProvider(1, provider);
    EXPECT_EQ(utf8(element->getAttribute(str("style"))), "provided");
    element->setAttribute(str("style"), str("again"));
    EXPECT_EQ(utf8(element->attributeAt(1).value), "again");
    EXPECT_EQ(utf8(element->getAttribute(str("style"))), "provided");
    EXPECT_EQ(utf8(element->getAttribute(str("title"))), "last");

    element->removeAttribute(str("id"));
    EXPECT_EQ(utf8(element->getAttribute(str("style"))), "provided");
    EXPECT_EQ(utf8(element->attributeValueAt(0)), "provided");
    EXPECT_EQ(utf8(element->getAttribute(str("title"))), "last");

    element->removeAttribute(str("style"));
    EXPECT_EQ(utf8(element->getAttribute(str("title"))), "last");
    element->setAttribute(str("style"), str("plain"));
    EXPECT_EQ(utf8(element->getAttribute(str("style"))), "plain");
    EXPECT_EQ(utf8(element->getAttribute(str("title"))), "last");
}

TEST_F(ElementAttributesTest, IdClassAndTabIndexBookkeeping)
{
    Element* element = createHTMLElement(document(), "div");
    element->setAttribute(str("class"), str("a  b a"));
    ASSERT_EQ(element->classCount(), 2u);
    EXPECT_TRUE(element->hasClass(str("b")));
    EXPECT_FALSE(element->hasClass(str("B")));
    document()->setCompatibilityMode(Document::QuirksMode);
    EXPECT_TRUE(element->hasClass(str("B")));
    element->removeAttribute(str("class"));
    EXPECT_EQ(element->classCount(), 0u);

    struct {
        const char* value;
        bool hasTabIndex;
        int32_t tabIndex;
    } tabIndexes[]
        = { { "3", true, 3 }, { "-1", true, -1 }, { "abc", false, -1 }, { "", false, -1 } };
    for (const auto& entry : tabIndexes) {
        element->setAttribute(str("tabindex"), str(entry.value));
        EXPECT_EQ(element->hasTabIndex(), entry.hasTabIndex) << entry.value;
        EXPECT_EQ(element->tabIndex(), entry.tabIndex) << entry.value;
    }

    // The filter counts an id once however often it is set to its value.
    String* id = str("only-here");
    element->setAttribute(str("id"), id);
    element->setAttribute(str("id"), id);
    EXPECT_EQ(element->idAtom(), AtomicString::createAtomicString(id));
    EXPECT_TRUE(document()->namedItemFilterMayContain(id));
    element->removeAttribute(str("id"));
    EXPECT_EQ(utf8(element->idAtom()), "");
    EXPECT_FALSE(document()->namedItemFilterMayContain(id));

    CollectedArray<String*> names;
    element->setAttribute(QualifiedName(str("p"), str("urn:x"), str("q")), str("v"));
    element->getAttributeNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(utf8(names[0]), "tabindex");
    EXPECT_EQ(utf8(names[1]), "p:q");
}

// The id atom comes from the id attribute itself, whichever way it is set:
// a long value (not interned by the parser), an Attr node, a namespaced
// "id" (not an id), removal.
TEST_F(ElementAttributesTest, IdAtomFollowsTheIdAttributeOnEveryPath)
{
    Element* element = createHTMLElement(document(), "div");
    std::string longId(100, 'x');
    element->setAttribute(str("id"), str(longId.c_str()));
    EXPECT_EQ(element->idAtom(), AtomicString::createAtomicString(str(longId.c_str())));
    EXPECT_EQ(utf8(element->getAttribute(str("id"))), longId);

    Attr* node = element->getAttributeNode(str("id"));
    ASSERT_NE(node, nullptr);
    node->setValue(str("by-node"));
    EXPECT_EQ(element->idAtom(), AtomicString::createAtomicString(str("by-node")));

    Element* other = createHTMLElement(document(), "div");
    other->setAttributeNS(str("urn:x"), str("id"), str("not-an-id"));
    EXPECT_EQ(utf8(other->idAtom()), "");
    other->setAttributeNS(nullptr, str("id"), str("plain"));
    EXPECT_EQ(utf8(other->idAtom()), "plain");
    EXPECT_EQ(utf8(other->getAttributeNS(str("urn:x"), str("id"))), "not-an-id");

    // The same past the size where the store keeps a hash index.
    for (int i = 0; i < 40; ++i)
        other->setAttribute(str(("a" + std::to_string(i)).c_str()), str("v"));
    other->setAttributeNS(nullptr, str("id"), str("large"));
    EXPECT_EQ(other->idAtom(), AtomicString::createAtomicString(str("large")));
    other->removeAttributeNS(nullptr, str("id"));
    EXPECT_EQ(utf8(other->idAtom()), "");

    Attr* detached = element->removeAttributeNode(node);
    EXPECT_EQ(detached, node);
    EXPECT_EQ(utf8(element->idAtom()), "");
    EXPECT_EQ(utf8(detached->value()), "by-node");
}

TEST_F(ElementAttributesTest, ShallowClonesGetTheirClassAndAttributesInOrder)
{
    Element* original = createHTMLElement(document(), "td");
    original->setAttribute(str("b"), str("2"));
    original->setAttribute(str("id"), str("c1"));
    original->setAttribute(str("class"), str("x y"));
    auto* copy = static_cast<Element*>(original->cloneNode(false));
    EXPECT_TRUE(copy->isHTMLTableCellElement());
    ASSERT_EQ(copy->attributeCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(copy->attributeAt(i).name(), original->attributeAt(i).name());
    EXPECT_EQ(utf8(copy->idAtom()), "c1");
    EXPECT_EQ(copy->classCount(), 2u);

    // A prefixed attribute beside a plain one of the same local name: the
    // copy and the Attr node keep them apart.
    Element* link = createHTMLElement(document(), "a");
    link->setAttribute(str("href"), str("plain"));
    link->setAttribute(xlinkHref(), str("linked"));
    auto* linkCopy = static_cast<Element*>(link->cloneNode(false));
    ASSERT_EQ(linkCopy->attributeCount(), 2u);
    EXPECT_EQ(utf8(linkCopy->getAttribute(str("href"))), "plain");
    EXPECT_EQ(utf8(linkCopy->getAttribute(str("xlink:href"))), "linked");
    Attr* linked = link->getAttributeNodeNS(str("http://www.w3.org/1999/xlink"), str("href"));
    EXPECT_EQ(utf8(linked->value()), "linked");
    linked->setValue(str("changed"));
    EXPECT_EQ(utf8(link->getAttribute(str("href"))), "plain");
    EXPECT_EQ(utf8(link->getAttribute(str("xlink:href"))), "changed");

    auto* named = document()->createElementNS(str("urn:x"), str("thing"));
    named->setAttribute(str("k"), str("v"));
    auto* namedCopy = static_cast<Element*>(named->cloneNode(false));
    EXPECT_FALSE(namedCopy->isHTMLElement());
    EXPECT_EQ(utf8(namedCopy->getAttribute(str("k"))), "v");
}

// A store past the size where it is hashed answers every kind of query as a
// small one does, in insertion order, through removals that shrink it back.
TEST_F(ElementAttributesTest, LargeStoresAnswerEveryQueryLikeSmallOnes)
{
    Element* element = createHTMLElement(document(), "div");
    const char* xlink = "http://www.w3.org/1999/xlink";
    element->setAttribute(str("href"), str("plain"));
    element->setAttributeNS(str("urn:n"), str("href"), str("namespaced"));
    element->setAttribute(xlinkHref(), str("linked"));
    for (int i = 0; i < 40; ++i)
        element->setAttribute(str(("a" + std::to_string(i)).c_str()), str(std::to_string(i).c_str()));
    element->setAttribute(str("A7"), str("seven"));
    ASSERT_EQ(element->attributeCount(), 43u);

    struct Case {
        const char* namespaceURI; // null: a name query
        const char* name;
        const char* expected; // null: absent
    } cases[] = {
        { nullptr, "href", "plain" }, // the first of the same local name
        { nullptr, "xlink:href", "linked" },
        { nullptr, "a7", "seven" },
        { nullptr, "a39", "39" },
        { nullptr, "a40", nullptr },
        { "urn:n", "href", "namespaced" },
        { "", "href", "plain" },
        { xlink, "href", "linked" },
        { xlink, "a1", nullptr },
    };
    auto check = [&](const char* when) {
        for (const Case& c : cases) {
            String* value = c.namespaceURI
                ? element->getAttributeNS(str(c.namespaceURI), str(c.name))
                : element->getAttribute(str(c.name));
            if (!c.expected)
                EXPECT_EQ(value, nullptr) << when << " " << c.name;
            else
                EXPECT_EQ(utf8(value), c.expected) << when << " " << c.name;
        }
    };
    check("43 attributes");
    for (int i = 38; i > 11; --i)
        element->removeAttribute(str(("a" + std::to_string(i)).c_str()));
    ASSERT_EQ(element->attributeCount(), 16u);
    check("16 attributes");
    element->removeAttribute(str("a0"));
    check("15 attributes");
    std::vector<std::string> order;
    for (size_t i = 0; i < element->attributeCount(); ++i)
        order.push_back(utf8(element->attributeAt(i).name().toString()));
    std::vector<std::string> expected = { "href", "href", "xlink:href", "a1", "a2", "a3", "a4",
        "a5", "a6", "a7", "a8", "a9", "a10", "a11", "a39" };
    EXPECT_EQ(order, expected);
}

} // namespace

TEST_F(ElementAttributesTest, ClassNamesLiveWithTheAttributesThroughGrowthRemovalAndCollections)
{
    // Each row: attributes set before and after the class, then removed in
    // the order given; the class names must follow the class attribute alone
    // whatever happens to the store around them.
    // One class name is kept without a list of its own, more in a list.
    struct Case {
        const char* label;
        int before;
        int after;
        bool removeClassFirst;
        const char* classes;
        size_t count;
    } cases[] = {
        { "class alone", 0, 0, false, "a b", 2 },
        { "class among a few", 2, 3, false, "a b", 2 },
        { "class in a hashed store", 5, 30, false, "a b", 2 },
        { "class removed before the others", 5, 30, true, "a b", 2 },
        { "one class alone", 0, 0, false, "b", 1 },
        { "one class among a few", 2, 3, false, " b ", 1 },
        { "one class in a hashed store", 5, 30, false, "b", 1 },
        { "one class removed before the others", 5, 30, true, "b", 1 },
    };
    Node* body = document()->appendChild(element("body"));
    HTMLCollection* found = body->getElementsByClassName(str("b"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Element* element = createHTMLElement(document(), "div");
        body->appendChild(element);
        auto named = [](const char* prefix, int i) { return str((prefix + std::to_string(i)).c_str()); };
        for (int i = 0; i < c.before; ++i)
            element->setAttribute(named("p", i), str("v"));
        element->setAttribute(str("class"), str(c.classes));
        for (int i = 0; i < c.after; ++i)
            element->setAttribute(named("q", i), str("v"));
        GC_gcollect();
        ASSERT_EQ(element->classCount(), c.count);
        EXPECT_EQ(element->hasClass(str("a")), c.count == 2);
        EXPECT_TRUE(element->hasClass(str("b")));
        if (c.after) {
            EXPECT_EQ(utf8(element->getAttribute(named("q", c.after - 1))), "v");
        }
        EXPECT_EQ(found->length(), 1u);
        if (c.removeClassFirst) {
            element->removeAttribute(str("class"));
            EXPECT_EQ(element->classCount(), 0u);
            EXPECT_EQ(found->length(), 0u);
        }
        for (int i = 0; i < c.after; ++i)
            element->removeAttribute(named("q", i));
        for (int i = 0; i < c.before; ++i)
            element->removeAttribute(named("p", i));
        GC_gcollect();
        if (!c.removeClassFirst) {
            ASSERT_EQ(element->classCount(), c.count);
            EXPECT_EQ(utf8(element->classAt(c.count - 1)), "b");
            element->removeAttribute(str("class"));
        }
        EXPECT_EQ(element->attributeCount(), 0u);
        EXPECT_EQ(element->classCount(), 0u);
        EXPECT_FALSE(element->hasAnyClass());
        EXPECT_EQ(found->length(), 0u);
        // A class set again on the emptied element, then one more and one
        // less.
        element->setAttribute(str("class"), str("b"));
        EXPECT_EQ(found->length(), 1u);
        element->setAttribute(str("class"), str("c b"));
        element->setAttribute(str("class"), str("c"));
        GC_gcollect();
        ASSERT_EQ(element->classCount(), 1u);
        EXPECT_EQ(utf8(element->classAt(0)), "c");
        EXPECT_EQ(found->length(), 0u);
        body->removeChild(element);
    }
}

namespace {

// An element with one attribute and no class names keeps the entry alone:
// every step into and out of that form (a first attribute, a second, a
// class, removals down to one, a store shrinking from hashed size) leaves
// the attributes, their order, the queries and the class names as a plain
// list says, also across collections.
TEST_F(ElementAttributesTest, TheLoneEntryFormReadsLikeAnyStore)
{
    // A step sets name to value, or removes name when value is null.
    struct Step {
        const char* name;
        const char* value;
    };
    // Twenty attributes (a hashed store), then all but the first removed.
    std::vector<std::string> manyNames;
    for (int i = 0; i < 20; ++i)
        manyNames.push_back("n" + std::to_string(i));
    std::vector<Step> many;
    for (const std::string& name : manyNames)
        many.push_back({ name.c_str(), "v" });
    for (size_t i = 1; i < manyNames.size(); ++i)
        many.push_back({ manyNames[i].c_str(), nullptr });
    const struct {
        const char* label;
        std::vector<Step> steps;
    } cases[] = {
        { "one attribute, replaced, removed", { { "href", "/a" }, { "href", "/b" }, { "href", nullptr } } },
        { "a second, then the first removed", { { "href", "/a" }, { "id", "x" }, { "href", nullptr }, { "id", "y" } } },
        { "a class beside a lone entry", { { "src", "s" }, { "class", "k" }, { "class", nullptr }, { "src", nullptr } } },
        { "a class first, then its removal", { { "class", "k m" }, { "title", "t" }, { "class", nullptr } } },
        { "down from a hashed store", many },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Element* element = createHTMLElement(document(), "div");
        std::vector<std::pair<std::string, std::string>> model;
        for (const Step& step : c.steps) {
            auto at = std::find_if(model.begin(), model.end(), [&](const auto& entry) { return entry.first == step.name; });
            if (step.value) {
                element->setAttribute(str(step.name), str(step.value));
                if (at == model.end())
                    model.emplace_back(step.name, step.value);
                else
                    at->second = step.value;
            } else {
                element->removeAttribute(str(step.name));
                model.erase(at);
            }
            GC_gcollect();
            SCOPED_TRACE(step.name);
            ASSERT_EQ(element->attributeCount(), model.size());
            bool hasClass = false;
            for (size_t i = 0; i < model.size(); ++i) {
                EXPECT_EQ(utf8(element->attributeAt(i).name().toString()), model[i].first);
                EXPECT_EQ(utf8(element->attributeAt(i).value), model[i].second);
                EXPECT_EQ(utf8(element->getAttribute(str(model[i].first.c_str()))), model[i].second);
                hasClass = hasClass || model[i].first == "class";
            }
            EXPECT_FALSE(element->hasAttribute(str("absent")));
            EXPECT_EQ(element->hasAnyClass(), hasClass);
            EXPECT_EQ(element->hasClass(str("k")), hasClass);
        }
    }
}

// An element whose one attribute is a class of one name keeps that name in
// the attribute's own entry. Every way of changing the value (the parser,
// setAttribute, an Attr node, a second attribute coming and going) must
// leave the class list as the value's tokens, each the atom of its text,
// also across collections.
TEST_F(ElementAttributesTest, AOneNameClassAloneFollowsItsValue)
{
    // how: "set" (setAttribute), "node" (a new Attr node), "id" (an id
    // beside the class), "noid" (the id removed).
    struct Step {
        const char* how;
        const char* value;
    };
    const struct {
        const char* label;
        const char* markup;
        std::vector<Step> steps;
    } cases[] = {
        { "parsed, then set", "<div class=k></div>",
            { { "set", "j" }, { "set", "j k" }, { "set", "k" }, { "set", "" }, { "set", "k" }, { "set", " j " } } },
        { "parsed, then replaced by Attr nodes", "<div class=k></div>", { { "node", "j" }, { "node", "j k" }, { "node", "k" } } },
        { "set, with an id beside it for a while", nullptr,
            { { "set", "k" }, { "id", "k" }, { "set", "j" }, { "noid", nullptr }, { "set", "k" }, { "set", "j" } } },
        { "parsed beside an id of the same text", "<div id=k class=k></div>",
            { { "noid", nullptr }, { "set", "j" }, { "id", "j" }, { "noid", nullptr }, { "set", "k" } } },
    };
    auto* body = static_cast<Element*>(document()->appendChild(element("body")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Element* element;
        std::string value;
        bool set = c.markup;
        if (c.markup) {
            body->setInnerHTML(str(c.markup));
            element = static_cast<Element*>(body->firstChild());
            value = "k";
        } else {
            element = createHTMLElement(document(), "div");
            body->appendChild(element);
        }
        auto check = [&] {
            GC_gcollect();
            std::vector<std::string> tokens;
            std::istringstream split(value);
            for (std::string token; split >> token;)
                tokens.push_back(token);
            ASSERT_EQ(element->classCount(), tokens.size());
            for (size_t i = 0; i < tokens.size(); ++i)
                EXPECT_EQ(element->classAt(i), AtomicString::createAtomicString(str(tokens[i].c_str())));
            for (const char* name : { "j", "k" }) {
                bool named = std::find(tokens.begin(), tokens.end(), name) != tokens.end();
                EXPECT_EQ(element->hasClass(str(name)), named);
                EXPECT_EQ(body->getElementsByClassName(str(name))->length(), named ? 1u : 0u);
            }
            EXPECT_EQ(element->hasAttribute(str("class")), set);
            if (set) {
                EXPECT_EQ(utf8(element->getAttribute(str("class"))), value);
            }
        };
        check();
        for (const Step& step : c.steps) {
            SCOPED_TRACE(std::string(step.how) + " " + (step.value ? step.value : ""));
            std::string how = step.how;
            if (how == "set") {
                element->setAttribute(str("class"), str(step.value));
                value = step.value;
                set = true;
            } else if (how == "node") {
                Attr* node = document()->createAttribute(str("class"));
                node->setValue(str(step.value));
                element->setAttributeNode(node);
                value = step.value;
            } else if (how == "id") {
                element->setAttribute(str("id"), str(step.value));
            } else {
                element->removeAttribute(str("id"));
            }
            check();
        }
        body->removeChild(element);
    }
}

// Elements whose one attribute is the same one-name class may share that
// attribute's entry. Changing one of them by any path must leave the others
// as they were, also once the change's old storage is collected and its
// room made again by other elements' attributes.
TEST_F(ElementAttributesTest, ElementsOfOneClassKeepItThroughEachOthersChanges)
{
    const struct {
        const char* label;
        std::function<void(Document*, Element*)> change;
        // The changed element's class value, null for none.
        const char* value;
    } cases[] = {
        { "set", [](Document*, Element* e) { e->setAttribute(str("class"), str("j")); }, "j" },
        { "set to two names", [](Document*, Element* e) { e->setAttribute(str("class"), str("j k")); }, "j k" },
        { "set to the same", [](Document*, Element* e) { e->setAttribute(str("class"), str("k")); }, "k" },
        { "an id beside it", [](Document*, Element* e) { e->setAttribute(str("id"), str("k")); }, "k" },
        { "removed", [](Document*, Element* e) { e->removeAttribute(str("class")); }, nullptr },
        { "an Attr node",
            [](Document* document, Element* e) {
                Attr* node = document->createAttribute(str("class"));
                node->setValue(str("j"));
                e->setAttributeNode(node);
            },
            "j" },
    };
    auto* body = static_cast<Element*>(document()->appendChild(element("body")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        body->setInnerHTML(str("<div class=k></div><p class=k></p><div class=k></div>"));
        std::vector<Element*> elements;
        for (Node* child = body->firstChild(); child; child = child->nextSibling())
            elements.push_back(static_cast<Element*>(child));
        ASSERT_EQ(elements.size(), 3u);
        c.change(document(), elements[1]);
        GC_gcollect();
        // In the tree, which keeps them (a vector is no root).
        std::vector<Element*> others;
        for (int i = 0; i < 64; ++i) {
            others.push_back(static_cast<Element*>(body->appendChild(createHTMLElement(document(), "a"))));
            others.back()->setAttribute(str("href"), str(("/" + std::to_string(i)).c_str()));
        }
        GC_gcollect();
        String* k = AtomicString::createAtomicString(str("k"));
        for (size_t i = 0; i < elements.size(); ++i) {
            SCOPED_TRACE(i);
            std::string value = i == 1 ? (c.value ? c.value : "") : "k";
            std::vector<std::string> tokens;
            std::istringstream split(value);
            for (std::string token; split >> token;)
                tokens.push_back(token);
            ASSERT_EQ(elements[i]->classCount(), tokens.size());
            for (size_t t = 0; t < tokens.size(); ++t)
                EXPECT_EQ(elements[i]->classAt(t), AtomicString::createAtomicString(str(tokens[t].c_str())));
            EXPECT_EQ(elements[i]->hasClass(k), value.find('k') != std::string::npos);
            EXPECT_EQ(utf8(elements[i]->getAttribute(str("class"))), i == 1 && !c.value ? "(null)" : value);
        }
        bool changedHasK = c.value && std::string(c.value).find('k') != std::string::npos;
        EXPECT_EQ(body->getElementsByClassName(k)->length(), changedHasK ? 3u : 2u);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(utf8(others[i]->getAttribute(str("href"))), "/" + std::to_string(i));
    }
}

// Parses into body count links whose only attribute is name, each value a
// string of its own that nothing else holds; a disappearing link (in
// pointer-free memory, which the collector does not scan) watches each
// value. Made in a function of its own so that no stale stack word keeps a
// value alive.
__attribute__((noinline)) void makeLinksWatchingTheirValues(Element* body, const char* name, void** links, size_t count)
{
    std::string markup;
    for (size_t i = 0; i < count; ++i)
        markup += std::string("<a ") + name + "=/x/" + std::to_string(i) + "></a>";
    body->setInnerHTML(String::fromUTF8(markup.c_str()));
    size_t i = 0;
    for (Node* child = body->firstChild(); child && i < count; child = child->nextSibling(), ++i) {
        links[i] = static_cast<Element*>(child)->attributeAt(0).value;
        GC_general_register_disappearing_link(&links[i], links[i]);
    }
}

// A lone href keeps only its value, tagged in the element's word: the value
// must stay alive through collections with no other reference, read back
// under the one record of its name (the record an href beside other
// attributes has), and every change must leave a store that reads like a
// plain list. Other names and namespaced hrefs keep their entry.
TEST_F(ElementAttributesTest, ALoneHrefKeepsItsValueAloneAndReadsLikeAnEntry)
{
    Element* body = createHTMLElement(document(), "div");
    document()->appendChild(body);
    for (const char* name : { "href", "src" }) {
        SCOPED_TRACE(name);
        constexpr size_t count = 200;
        auto** links = static_cast<void**>(GC_MALLOC_ATOMIC_UNCOLLECTABLE(count * sizeof(void*)));
        makeLinksWatchingTheirValues(body, name, links, count);
        GC_gcollect();
        // Reuse what a collection freed, so that a lost value would read wrong.
        for (size_t i = 0; i < 4 * count; ++i)
            str("overwrite-overwrite");
        GC_gcollect();
        size_t i = 0;
        for (Node* child = body->firstChild(); child; child = child->nextSibling(), ++i) {
            auto* link = static_cast<Element*>(child);
            EXPECT_NE(links[i], nullptr) << i;
            ASSERT_EQ(link->attributeCount(), 1u);
            EXPECT_EQ(utf8(link->getAttribute(str(name))), "/x/" + std::to_string(i));
            EXPECT_EQ(link->attributeAt(0).value, links[i]);
        }
        EXPECT_EQ(i, count);
        GC_FREE(links);
    }

    // The record: a lone href reads under the record an href among others has.
    Element* lone = createHTMLElement(document(), "a");
    Element* among = createHTMLElement(document(), "a");
    lone->setAttribute(str("href"), str("/a"));
    among->setAttribute(str("id"), str("i"));
    among->setAttribute(str("href"), str("/b"));
    EXPECT_EQ(&lone->attributeAt(0).name(), &among->attributeAt(1).name());

    // Each step's attributes, in order, as name=value; every step is applied
    // to a fresh element, then the store is read every way.
    struct Step {
        const char* label;
        std::function<void(Element*)> change;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    const Step steps[] = {
        { "href set, replaced", [&](Element* e) { e->setAttribute(str("href"), str("/1")); e->setAttribute(str("href"), str("/2")); },
            { { "href", "/2" } } },
        { "href emptied (a static string)", [&](Element* e) { e->setAttribute(str("href"), str("/1")); e->setAttribute(str("href"), String::emptyString); },
            { { "href", "" } } },
        { "a second attribute, then href removed", [&](Element* e) { e->setAttribute(str("href"), str("/1")); e->setAttribute(str("title"), str("t")); e->removeAttribute(str("href")); },
            { { "title", "t" } } },
        { "down to a lone href again", [&](Element* e) { e->setAttribute(str("title"), str("t")); e->setAttribute(str("href"), str("/1")); e->removeAttribute(str("title")); },
            { { "href", "/1" } } },
        { "a class beside it", [&](Element* e) { e->setAttribute(str("href"), str("/1")); e->setAttribute(str("class"), str("k")); },
            { { "href", "/1" }, { "class", "k" } } },
        { "an Attr node replacing it", [&](Element* e) {
             e->setAttribute(str("href"), str("/1"));
             Attr* attr = document()->createAttribute(str("href"));
             attr->setValue(str("/3"));
             e->setAttributeNode(attr);
         },
            { { "href", "/3" } } },
        { "an xlink:href alone", [&](Element* e) { e->setAttributeNS(str("http://www.w3.org/1999/xlink"), str("xlink:href"), str("/4")); },
            { { "xlink:href", "/4" } } },
        { "removed", [&](Element* e) { e->setAttribute(str("href"), str("/1")); e->removeAttribute(str("href")); }, {} },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        Element* element = createHTMLElement(document(), "a");
        step.change(element);
        GC_gcollect();
        Element* clone = static_cast<Element*>(element->cloneNode(false));
        for (Element* e : { element, clone }) {
            ASSERT_EQ(e->attributeCount(), step.expected.size());
            CollectedArray<String*> names;
            e->getAttributeNames(names);
            ASSERT_EQ(names.size(), step.expected.size());
            for (size_t i = 0; i < step.expected.size(); ++i) {
                EXPECT_EQ(utf8(e->attributeAt(i).name().toString()), step.expected[i].first);
                EXPECT_EQ(utf8(names[i]), step.expected[i].first);
                EXPECT_EQ(utf8(e->attributeAt(i).value), step.expected[i].second);
                EXPECT_EQ(utf8(e->getAttribute(str(step.expected[i].first.c_str()))), step.expected[i].second);
            }
            EXPECT_EQ(e->hasAttribute(str("href")), !step.expected.empty() && step.expected[0].first == "href");
            EXPECT_EQ(e->classCount(), step.expected.size() == 2 ? 1u : 0u);
        }
    }
}

// The change hooks pick a known name by its hash: a name with the same hash
// and other text (one unit down, the next up by the multiplier 131) is an
// ordinary attribute.
TEST_F(ElementAttributesTest, NamesSharingAKnownNamesHashAreOrdinaryAttributes)
{
    struct {
        const char* known;
        const char* impostor;
    } cases[] = { { "id", "h\u00e7" }, { "class", "clar\u00f6" }, { "tabindex", "tabindd\u00fb" },
        { "style", "styk\u00e8" }, { "dir", "dh\u00f5" } };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.known);
        ASSERT_EQ(str(entry.impostor)->hash(), str(entry.known)->hash());
        Element* element = createHTMLElement(document(), "div");
        element->setAttribute(str(entry.impostor), str("color: red"));
        EXPECT_EQ(utf8(element->getAttribute(str(entry.impostor))), "color: red");
        EXPECT_EQ(utf8(element->idAtom()), "");
        EXPECT_EQ(element->classCount(), 0u);
        EXPECT_FALSE(element->hasTabIndex());
        EXPECT_EQ(element->inlineStyle(), nullptr);
    }
}

} // namespace
