#include "DOMTestSupport.h"

#include "core/dom/Comment.h"
#include "core/dom/DOMException.h"
#include "core/dom/DOMImplementation.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/DocumentType.h"
#include "core/dom/HTMLCollection.h"
#include "core/dom/ProcessingInstruction.h"
#include "core/dom/ShadowRoot.h"
#include "core/html/HTMLTableElement.h"
#include "core/dom/Namespaces.h"
#include "core/svg/SVGElement.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace DOMTest;

namespace {

class NodeTreeTest : public DOMFixture {
public:
    DocumentType* doctype() { return new DocumentType(document(), str("html"), nullptr, nullptr); }
    DocumentFragment* fragment() { return new DocumentFragment(document()); }
    Comment* comment() { return new Comment(document(), str("c")); }
    DocumentFragment* fragmentOf(std::initializer_list<Node*> children)
    {
        DocumentFragment* result = fragment();
        for (Node* child : children)
            result->appendChild(child);
        return result;
    }
    // A node whose parent is some other element.
    Node* childOfAnother() { return element("a")->appendChild(element("b")); }
    // A fresh document with a doctype and an html element.
    Document* documentWithDoctypeAndRoot()
    {
        auto* fresh = new Document(nullptr, nullptr, &instance());
        fresh->appendChild(new DocumentType(fresh, str("html"), nullptr, nullptr));
        fresh->appendChild(new HTMLElement(fresh, str("html")));
        return fresh;
    }

    // The children's node names joined with spaces.
    static std::string childNames(Node* parent)
    {
        std::string names;
        for (Node* child = parent->firstChild(); child; child = child->nextSibling())
            names += (names.empty() ? "" : " ") + child->nodeName()->toUTF8String();
        return names;
    }

    // Runs an operation expected to throw; returns "code: message".
    static std::string failure(const std::function<void()>& operation)
    {
        try {
            operation();
        } catch (DOMException* exception) {
            return std::to_string(exception->code()) + ": " + exception->message()->toUTF8String();
        }
        return "no exception";
    }
};

// The longer messages, each shared by several cases.
const std::string notInsertable = "3: Node is not a DocumentFragment, DocumentType, Element, Text, "
                                  "ProcessingInstruction, or Comment.";
const std::string textOrDoctype
    = "3: Either node is a Text node and parent is a document, or node is a doctype "
      "and parent is not a document.";
const std::string elementIntoDocument
    = "3: parent has an element child, child is a doctype, or child is not null "
      "and a doctype is following child.";
const std::string doctypeIntoDocument
    = "3: parent has a doctype child, child is non-null and an element is "
      "preceding child, or child is null and parent has an element child.";
const std::string fragmentIntoDocument
    = "3: If node has more than one element child or has a Text node child. Otherwise, if node has "
      "one element child and either parent has an element child, child is a doctype, or child is "
      "not null and a doctype is following child.";

// Every validity failure with its code and message.
TEST_F(NodeTreeTest, ValidityFailuresCarryTheirCodeAndMessage)
{
    using Operation = std::function<void(NodeTreeTest&)>;
    struct Case {
        const char* what;
        Operation operation;
        std::string expected;
    };
    const Case cases[] = {
        { "append to a text node",
            [](NodeTreeTest& t) { t.text("a")->appendChild(t.element("b")); },
            "3: This node type does not support this method." },
        { "insert under a comment",
            [](NodeTreeTest& t) { t.comment()->insertBefore(t.element("b"), nullptr); },
            "3: Parent is not a Document, DocumentFragment, or Element node." },
        { "insert a null node",
            [](NodeTreeTest& t) { t.element("a")->insertBefore(nullptr, nullptr); },
            "3: Node is null." },
        { "append an ancestor",
            [](NodeTreeTest& t) {
                auto* outer = t.element("a");
                outer->appendChild(t.element("b"))->appendChild(outer);
            },
            "3: Node is a host-including inclusive ancestor of parent." },
        { "append a node to itself",
            [](NodeTreeTest& t) {
                auto* a = t.element("a");
                a->appendChild(a);
            },
            "3: Node is a host-including inclusive ancestor of parent." },
        { "insert before another parent's child",
            [](NodeTreeTest& t) {
                t.element("c")->insertBefore(t.element("d"), t.childOfAnother());
            },
            "8: Child is not null and its parent is not parent." },
        { "replace another parent's child",
            [](NodeTreeTest& t) {
                t.element("c")->replaceChild(t.element("d"), t.childOfAnother());
            },
            "8: Child is not null and its parent is not parent." },
        { "append a document",
            [](NodeTreeTest& t) { t.element("a")->appendChild(new Document(nullptr, nullptr)); },
            notInsertable },
        { "append text to a document",
            [](NodeTreeTest& t) { t.document()->appendChild(t.text("x")); }, textOrDoctype },
        { "append a doctype to an element",
            [](NodeTreeTest& t) { t.element("a")->appendChild(t.doctype()); }, textOrDoctype },
        { "second element under a document",
            [](NodeTreeTest& t) { t.documentWithDoctypeAndRoot()->appendChild(t.element("b")); },
            elementIntoDocument },
        { "element before the doctype",
            [](NodeTreeTest& t) {
                auto* fresh = new Document(nullptr, nullptr);
                fresh->insertBefore(t.element("html"), fresh->appendChild(t.doctype()));
            },
            elementIntoDocument },
        { "second doctype",
            [](NodeTreeTest& t) {
                t.documentWithDoctypeAndRoot()->insertBefore(t.doctype(), nullptr);
            },
            doctypeIntoDocument },
        { "doctype after the element",
            [](NodeTreeTest& t) {
                auto* fresh = new Document(nullptr, nullptr);
                fresh->appendChild(t.element("html"));
                fresh->insertBefore(t.doctype(), fresh->appendChild(t.comment()));
            },
            doctypeIntoDocument },
        { "fragment with text into a document",
            [](NodeTreeTest& t) {
                (new Document(nullptr, nullptr))->appendChild(t.fragmentOf({ t.text("x") }));
            },
            fragmentIntoDocument },
        { "fragment with two elements into a document",
            [](NodeTreeTest& t) {
                (new Document(nullptr, nullptr))
                    ->appendChild(t.fragmentOf({ t.element("a"), t.element("b") }));
            },
            fragmentIntoDocument },
        { "replace with a fragment holding text",
            [](NodeTreeTest& t) {
                Document* fresh = t.documentWithDoctypeAndRoot();
                fresh->replaceChild(t.fragmentOf({ t.text("x") }), fresh->lastChild());
            },
            "3: node has a Text node child." },
        { "replace with a fragment of two elements",
            [](NodeTreeTest& t) {
                Document* fresh = t.documentWithDoctypeAndRoot();
                fresh->replaceChild(
                    t.fragmentOf({ t.element("a"), t.element("b") }), fresh->lastChild());
            },
            "3: node has more than one element child." },
        { "replace the doctype with a one-element fragment",
            [](NodeTreeTest& t) {
                Document* fresh = t.documentWithDoctypeAndRoot();
                fresh->replaceChild(t.fragmentOf({ t.element("a") }), fresh->firstChild());
            },
            "3: node has one element child and parent hasan element child that is not child." },
        { "replace a comment before the doctype with a one-element fragment",
            [](NodeTreeTest& t) {
                auto* fresh = new Document(nullptr, nullptr);
                Node* comment = fresh->appendChild(t.comment());
                fresh->appendChild(t.doctype());
                fresh->replaceChild(t.fragmentOf({ t.element("a") }), comment);
            },
            "3: node has one element child and doctypeis following child." },
        { "replace the doctype with an element",
            [](NodeTreeTest& t) {
                Document* fresh = t.documentWithDoctypeAndRoot();
                fresh->replaceChild(t.element("a"), fresh->firstChild());
            },
            "3: parent has an element child that is not child or a doctype is following child." },
        { "replace a comment before the doctype with an element",
            [](NodeTreeTest& t) {
                auto* fresh = new Document(nullptr, nullptr);
                Node* comment = fresh->appendChild(t.comment());
                fresh->appendChild(t.doctype());
                fresh->replaceChild(t.element("a"), comment);
            },
            "3: doctype is following child." },
        { "replace the element with a second doctype",
            [](NodeTreeTest& t) {
                Document* fresh = t.documentWithDoctypeAndRoot();
                fresh->replaceChild(t.doctype(), fresh->lastChild());
            },
            doctypeIntoDocument },
        { "remove a non-child",
            [](NodeTreeTest& t) { t.element("a")->removeChild(t.element("b")); },
            "8: Child's parent is not parent." },
    };
    for (const Case& entry : cases)
        EXPECT_EQ(failure([&] { entry.operation(*this); }), entry.expected) << entry.what;
}

TEST_F(NodeTreeTest, FailedChecksLeaveTheTreeUnchanged)
{
    Document* fresh = documentWithDoctypeAndRoot();
    DocumentFragment* f = fragmentOf({ element("a"), element("b") });
    EXPECT_NE(failure([&] { fresh->appendChild(f); }), "no exception");
    EXPECT_EQ(childNames(fresh), "html html");
    EXPECT_EQ(childNames(f), "A B");
}

TEST_F(NodeTreeTest, MutationsKeepLinksAndOrder)
{
    auto* parent = element("p");
    auto* a = parent->appendChild(element("a"));
    auto* c = parent->appendChild(element("c"));
    auto* b = parent->insertBefore(element("b"), c);
    EXPECT_EQ(childNames(parent), "A B C");
    EXPECT_EQ(parent->insertBefore(b, b), b);
    EXPECT_EQ(childNames(parent), "A B C");

    // Moving a node removes it from its old place first.
    parent->appendChild(a);
    EXPECT_EQ(childNames(parent), "B C A");
    EXPECT_EQ(parent->replaceChild(element("d"), c), c);
    EXPECT_EQ(childNames(parent), "B D A");
    EXPECT_EQ(c->parentNode(), nullptr);
    EXPECT_EQ(c->nextSibling(), nullptr);
    EXPECT_EQ(c->previousSibling(), nullptr);
    // Replacing a node by itself keeps it in place.
    parent->replaceChild(a, a);
    EXPECT_EQ(childNames(parent), "B D A");

    parent->removeChild(b);
    parent->removeChild(a);
    EXPECT_EQ(parent->firstChild(), parent->lastChild());
    parent->removeChild(parent->firstChild());
    EXPECT_EQ(parent->firstChild(), nullptr);
    EXPECT_EQ(parent->lastChild(), nullptr);
}

TEST_F(NodeTreeTest, FragmentsMoveTheirChildrenAndEndEmpty)
{
    auto* parent = element("p");
    auto* last = parent->appendChild(element("z"));
    auto* f = fragment();
    f->appendChild(element("a"));
    f->appendChild(text("t"));
    EXPECT_EQ(parent->insertBefore(f, last), f);
    EXPECT_EQ(childNames(parent), "A #text Z");
    EXPECT_FALSE(f->hasChildren());
    f->appendChild(element("b"));
    parent->appendChild(f);
    EXPECT_EQ(childNames(parent), "A #text Z B");
}

TEST_F(NodeTreeTest, NodeKindsAnswerTheirTypesAndNames)
{
    struct {
        Node* node;
        unsigned type;
        const char* name;
    } cases[] = {
        { element("div"), 1, "DIV" },
        { text("x"), 3, "#text" },
        { new CDATASection(document(), str("x")), 3, "#cdata-section" },
        { new ProcessingInstruction(document(), str("target"), str("d")), 7, "target" },
        { new Comment(document(), str("x")), 8, "#comment" },
        { document(), 9, "#document" },
        { doctype(), 10, "html" },
        { fragment(), 11, "#document-fragment" },
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(entry.node->nodeType(), entry.type);
        EXPECT_EQ(entry.node->nodeName()->toUTF8String(), entry.name);
    }
    EXPECT_TRUE((new CDATASection(document(), str("x")))->isText());
}

// Connecting copies the flag down and adopts nodes of another document;
// removal from a connected parent disconnects even outside a view.
TEST_F(NodeTreeTest, ConnectionFollowsTheDocumentTree)
{
    ASSERT_FALSE(document()->isRenderedInView());
    auto* html = element("html");
    auto* body = html->appendChild(element("body"));
    auto* leaf = body->appendChild(text("x"));
    EXPECT_FALSE(leaf->isConnected());
    EXPECT_FALSE(leaf->hasFlag(Node::Connected));

    document()->appendChild(html);
    for (Node* node : { static_cast<Node*>(html), body, leaf }) {
        EXPECT_TRUE(node->isConnected());
        EXPECT_TRUE(node->hasFlag(Node::Connected));
    }

    auto* other = new Document(nullptr, nullptr, &instance());
    auto* stranger = new HTMLElement(other, str("span"));
    body->appendChild(stranger);
    EXPECT_EQ(stranger->document(), document());

    html->removeChild(body);
    for (Node* node : { body, leaf, static_cast<Node*>(stranger) }) {
        EXPECT_FALSE(node->isConnected());
        EXPECT_FALSE(node->hasFlag(Node::Connected)) << node->nodeName()->toUTF8String();
    }
}

// Shadow trees follow their host in and out of the document, nested ones
// too, and a root attached to a connected host starts connected; a parser
// move keeps the flag right as well.
TEST_F(NodeTreeTest, ShadowTreesFollowTheirHostsConnection)
{
    auto* host = element("div");
    ShadowRoot* root = host->attachShadowRoot(false);
    auto* innerHost = root->appendChild(element("p"));
    ShadowRoot* innerRoot = static_cast<Element*>(innerHost)->attachShadowRoot(false);
    auto* deep = innerRoot->appendChild(text("x"));
    std::vector<Node*> shadowNodes { root, innerHost, innerRoot, deep };
    for (Node* node : shadowNodes)
        EXPECT_FALSE(node->isConnected());

    document()->appendChild(host);
    for (Node* node : shadowNodes)
        EXPECT_TRUE(node->isConnected()) << node->nodeName()->toUTF8String();
    auto* late = element("b");
    EXPECT_TRUE(late->attachShadowRoot(false)->appendChild(text("y")) != nullptr);
    host->appendChild(late);
    EXPECT_TRUE(late->shadowRoot()->firstChild()->isConnected());
    auto* lateRoot = element("i");
    host->appendChild(lateRoot);
    EXPECT_TRUE(lateRoot->attachShadowRoot(false)->isConnected());

    document()->removeChild(host);
    for (Node* node : shadowNodes)
        EXPECT_FALSE(node->isConnected()) << node->nodeName()->toUTF8String();
    EXPECT_FALSE(late->shadowRoot()->firstChild()->isConnected());
    EXPECT_FALSE(lateRoot->shadowRoot()->isConnected());

    auto* bin = fragment();
    bin->parserAppendChild(host);
    EXPECT_FALSE(deep->isConnected());
    bin->parserRemoveChild(host);
    document()->parserAppendChild(host);
    EXPECT_TRUE(deep->isConnected());
    document()->parserRemoveChild(host);
    EXPECT_FALSE(deep->isConnected());
}

// A shadow host is an ancestor of its shadow tree: putting it inside makes
// a cycle, so the check crosses from the root to its host.
TEST_F(NodeTreeTest, ShadowHostCannotGoIntoItsOwnShadowTree)
{
    auto* host = element("div");
    document()->appendChild(host);
    ShadowRoot* root = host->attachShadowRoot(false);
    auto* inner = root->appendChild(element("span"));
    EXPECT_EQ(failure([&] { root->appendChild(host); }),
        "3: Node is a host-including inclusive ancestor of parent.");
    EXPECT_EQ(failure([&] { inner->appendChild(host); }),
        "3: Node is a host-including inclusive ancestor of parent.");
    EXPECT_EQ(host->parentNode(), document());
    EXPECT_TRUE(inner->isConnected());
    EXPECT_EQ(inner->getRootNode(true), root);
}

// The children keep one back link each (the first child's leads to the last
// child): every sequence of insertions and removals at the front, the middle
// and the end, through the checked and the parser's operations, must read
// back the same in both directions as a plain list does.
TEST_F(NodeTreeTest, SiblingLinksMatchAListThroughMixedMutations)
{
    auto* parent = element("p");
    std::vector<Node*> model;
    std::vector<Node*> pool;
    for (int i = 0; i < 8; ++i)
        pool.push_back(element("i"));
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    for (int step = 0; step < 600; ++step) {
        Node* node = pool[next(pool.size())];
        auto found = std::find(model.begin(), model.end(), node);
        uint32_t operation = next(4);
        if (found != model.end() && operation == 0) {
            if (step % 2)
                parent->removeChild(node);
            else
                parent->parserRemoveChild(node);
            model.erase(found);
            EXPECT_EQ(node->previousSibling(), nullptr);
            EXPECT_EQ(node->nextSibling(), nullptr);
        } else {
            if (found != model.end())
                model.erase(found);
            size_t place = model.empty() ? 0 : next(static_cast<uint32_t>(model.size() + 1));
            Node* before = place < model.size() ? model[place] : nullptr;
            if (step % 3 == 0)
                parent->insertBefore(node, before);
            else if (before)
                parent->parserInsertBefore(node, before);
            else {
                // The parser takes a node out before appending it.
                if (node->parentNode())
                    parent->parserRemoveChild(node);
                parent->parserAppendChild(node);
            }
            model.insert(model.begin() + static_cast<long>(place), node);
        }
        std::vector<Node*> forward, backward;
        for (Node* child = parent->firstChild(); child; child = child->nextSibling())
            forward.push_back(child);
        for (Node* child = parent->lastChild(); child; child = child->previousSibling())
            backward.insert(backward.begin(), child);
        ASSERT_EQ(forward, model) << "step " << step;
        ASSERT_EQ(backward, model) << "step " << step;
        EXPECT_EQ(parent->firstChild(), model.empty() ? nullptr : model.front());
        EXPECT_EQ(parent->lastChild(), model.empty() ? nullptr : model.back());
        for (size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(model[i]->childIndex(), i);
    }
}

TEST_F(NodeTreeTest, ParserOperationsLinkWithoutChecks)
{
    auto* parent = element("p");
    auto* a = parent->parserAppendChild(element("a"));
    auto* c = parent->parserAppendChild(element("c"));
    auto* b = element("b");
    parent->parserInsertBefore(b, c);
    EXPECT_EQ(childNames(parent), "A B C");
    parent->parserInsertBefore(b, c);
    EXPECT_EQ(childNames(parent), "A B C");
    parent->parserRemoveChild(a);
    EXPECT_EQ(a->parentNode(), nullptr);

    auto* other = element("q");
    other->parserTakeAllChildrenOf(parent);
    EXPECT_EQ(childNames(other), "B C");
    EXPECT_FALSE(parent->hasChildren());
    EXPECT_EQ(b->parentNode(), other);
}

// A text node with a script wrapper: its data and document move into a
// side record, where its document is read from then on.
class WrappedText : public Text {
public:
    WrappedText(Document* document, String* data)
        : Text(document, data)
    {
        setScriptObject(reinterpret_cast<Kestrone::ObjectRef*>(GC_MALLOC(16)));
    }
};

// The parser's append connects a new child below a connected parent in one
// step when the child is childless, of the parent's document and without
// rare members; every other child takes the subtree walk, which moves it
// (and its side record) into the parent's document. Either way the child
// ends up connected, in the parent's document, under its own name, and
// told it was connected.
TEST_F(NodeTreeTest, ParserAppendConnectsEveryKindOfChildInTheParentsDocument)
{
    Document* other = document()->implementation()->createHTMLDocument(nullptr);
    struct Case {
        const char* what;
        std::function<Node*(NodeTreeTest&)> make;
        const char* name;
    };
    const Case cases[] = {
        { "element", [](NodeTreeTest& t) { return t.element("td"); }, "TD" },
        { "text", [](NodeTreeTest& t) { return t.text("a"); }, "#text" },
        { "wrapped text", [](NodeTreeTest& t) { return new WrappedText(t.document(), str("a")); }, "#text" },
        { "comment", [](NodeTreeTest& t) { return t.comment(); }, "#comment" },
        { "element of another document",
            [other](NodeTreeTest&) { return createHTMLElement(other, "th"); }, "TH" },
        { "text of another document", [other](NodeTreeTest&) { return new Text(other, str("b")); }, "#text" },
        { "wrapped text of another document",
            [other](NodeTreeTest&) { return new WrappedText(other, str("b")); }, "#text" },
        { "element with a child",
            [](NodeTreeTest& t) {
                Node* cell = t.element("td");
                cell->parserAppendChild(t.text("c"));
                return cell;
            },
            "TD" },
        { "element with rare members",
            [](NodeTreeTest& t) {
                HTMLElement* cell = t.element("td");
                cell->ensureRareMembers();
                return cell;
            },
            "TD" },
    };
    auto* parent = element("tr");
    document()->appendChild(parent);
    for (const Case& c : cases) {
        Node* child = c.make(*this);
        child->setFlag(Node::CreatedByParser);
        EXPECT_EQ(parent->parserAppendChild(child), child) << c.what;
        EXPECT_EQ(child->parentNode(), parent) << c.what;
        EXPECT_EQ(parent->lastChild(), child) << c.what;
        EXPECT_TRUE(child->isConnected()) << c.what;
        EXPECT_FALSE(child->hasFlag(Node::CreatedByParser)) << c.what;
        EXPECT_EQ(child->document(), document()) << c.what;
        EXPECT_EQ(child->nodeName()->toUTF8String(), c.name) << c.what;
        for (Node* inner = child->firstChild(); inner; inner = inner->nextSibling()) {
            EXPECT_TRUE(inner->isConnected()) << c.what;
            EXPECT_EQ(inner->document(), document()) << c.what;
        }
    }
}

} // namespace

// A replacement that is valid in a document goes through: the node that is
// replaced does not count against the one that takes its place.
TEST_F(NodeTreeTest, ReplacingInADocumentSwapsTheNodes)
{
    struct Case {
        const char* what;
        std::function<Node*(NodeTreeTest&, Document*)> replacement;
        std::function<Node*(Document*)> replaced;
        const char* expected;
    };
    const Case cases[] = {
        { "the root element by an element",
            [](NodeTreeTest& t, Document*) { return t.element("body"); },
            [](Document* d) { return d->lastChild(); }, "html body" },
        { "the root element by a fragment of a comment and an element",
            [](NodeTreeTest& t, Document*) { return t.fragmentOf({ t.comment(), t.element("a") }); },
            [](Document* d) { return d->lastChild(); }, "html #comment a" },
        { "the doctype by a doctype",
            [](NodeTreeTest& t, Document*) { return t.doctype(); },
            [](Document* d) { return d->firstChild(); }, "html html" },
        { "the root element by a comment",
            [](NodeTreeTest& t, Document*) { return t.comment(); },
            [](Document* d) { return d->lastChild(); }, "html #comment" },
    };
    for (const Case& entry : cases) {
        Document* fresh = documentWithDoctypeAndRoot();
        Node* node = entry.replacement(*this, fresh);
        Node* old = entry.replaced(fresh);
        EXPECT_EQ(failure([&] { EXPECT_EQ(fresh->replaceChild(node, old), old); }), "no exception")
            << entry.what;
        EXPECT_EQ(childNames(fresh), entry.expected) << entry.what;
        EXPECT_EQ(old->parentNode(), nullptr) << entry.what;
    }
}

// A chain far deeper than the call stack could follow node by node is
// connected, marked for style, read, cloned, imported, compared and
// disconnected.
TEST_F(NodeTreeTest, DeepChainsNeedNoDeepRecursion)
{
    const int depth = 200000;
    // Built from the bottom up: each insertion has no ancestors to tell.
    Element* bottom = element("b");
    bottom->appendChild(text("end"));
    Element* top = bottom;
    for (int i = 0; i < depth; ++i) {
        Element* parent = new HTMLElement(document(), str("b"));
        parent->appendChild(top);
        top = parent;
    }

    // Shown in a view, the insertion also marks the whole chain for style.
    document()->setRenderedInView(true);
    document()->appendChild(top);
    EXPECT_TRUE(bottom->firstChild()->hasFlag(Node::NeedsStyleRecalc));
    EXPECT_TRUE(bottom->firstChild()->isConnected());
    EXPECT_TRUE(bottom->firstChild()->hasFlag(Node::Connected));
    EXPECT_EQ(top->textContent()->toUTF8String(), "end");
    Node* copy = top->cloneNode(true);
    EXPECT_TRUE(copy->isEqualNode(top));
    auto* other = new Document(nullptr, nullptr, &instance());
    Node* imported = other->importNode(top, true);
    EXPECT_TRUE(imported->isEqualNode(top));
    EXPECT_EQ(imported->firstChild()->document(), other);
    static_cast<CharacterData*>(bottom->firstChild())->setData(str("changed"));
    EXPECT_FALSE(copy->isEqualNode(top));
    document()->removeChild(top);
    EXPECT_FALSE(bottom->firstChild()->hasFlag(Node::Connected));
}

namespace {

// A node of no class of the engine's: its table holds the default
// insertion hook.
class PlainNode final : public Node {
public:
    explicit PlainNode(Document* document)
        : Node(document)
    {
    }
    NodeType nodeType() const override { return CommentNode; }
    String* nodeName() const override { return String::emptyString; }
    Node* cloneNodeShallow() const override { return new PlainNode(document()); }
    void initScriptWrappable(ScriptBindingInstance*, ScriptWrappable*) override { }
    ScriptBindingInstance* scriptBindingInstance() override { return nullptr; }
};

// The entry of a node's virtual table that childInserted dispatches to.
// A pointer to a virtual member holds one plus the entry's byte offset in
// the table (the Itanium C++ ABI, which gcc and clang follow here).
const void* insertionHookOf(const Node* node)
{
    auto member = &Node::childInserted;
    struct {
        uintptr_t word;
        ptrdiff_t adjustment;
    } raw;
    static_assert(sizeof(member) == sizeof(raw), "an Itanium member pointer");
    std::memcpy(&raw, &member, sizeof(raw));
    EXPECT_EQ(raw.word & 1, 1u);
    EXPECT_EQ(raw.adjustment, 0);
    const void* const* table = *reinterpret_cast<const void* const* const*>(node);
    return table[(raw.word - 1) / sizeof(void*)];
}

} // namespace

// The insertion walk calls childInserted only on nodes with
// ListensToInsertions (or the state the default hook acts on): every class
// whose table has its own hook must set the bit, and no other class need.
TEST_F(NodeTreeTest, EveryClassWithItsOwnInsertionHookListensForInsertions)
{
    const void* defaultHook = insertionHookOf(new PlainNode(document()));
    std::vector<std::pair<std::string, Node*>> nodes {
        { "html document", document() },
        { "xml document", new Document(nullptr, nullptr, &instance()) },
        { "fragment", fragment() },
        { "text", text("t") },
        { "comment", comment() },
        { "doctype", doctype() },
        { "processing instruction", new ProcessingInstruction(document(), str("x"), str("y")) },
        { "unknown element", element("nosuchtag") },
        { "svg element", document()->createSVGElement(QualifiedName(nullptr, svgNamespaceURI(), str("rect"))) },
        { "other namespace", new NamedElement(document(), QualifiedName(nullptr, str("urn:x"), str("y"))) },
        { "shadow root", element("div")->attachShadowRoot(false) },
    };
    for (size_t i = 0; i < htmlElementFactoryTableSize; ++i) {
        const char* name = htmlElementFactoryTable[i].localName;
        nodes.push_back({ name, element(name) });
    }
    // A table, row group or row has nothing for its hook to drop until it
    // makes its rows (cells) collection: it listens from then on.
    auto makeTableCollection = [](Node* node) {
        if (node->isHTMLTableElement())
            return static_cast<HTMLTableElement*>(node)->rows() != nullptr;
        if (node->isHTMLTableSectionElement())
            return static_cast<HTMLTableSectionElement*>(node)->rows() != nullptr;
        if (node->isHTMLTableRowElement())
            return static_cast<HTMLTableRowElement*>(node)->cells() != nullptr;
        return false;
    };
    size_t listeners = 0;
    for (const auto& [name, node] : nodes) {
        bool ownHook = insertionHookOf(node) != defaultHook;
        listeners += ownHook;
        bool listenedBefore = node->hasFlag(Node::ListensToInsertions);
        if (makeTableCollection(node)) {
            EXPECT_FALSE(listenedBefore) << name;
        }
        EXPECT_EQ(node->hasFlag(Node::ListensToInsertions), ownHook) << name;
    }
    // Tables, lists, option, textarea, script, style and the documents.
    EXPECT_GE(listeners, 9u);
}

// A plain ancestor is skipped, yet what the default hook keeps up still
// follows an insertion below it: its live collections.
TEST_F(NodeTreeTest, InsertionsBelowPlainAncestorsReachTheirCollections)
{
    auto* outer = element("div");
    document()->appendChild(outer);
    auto* middle = outer->appendChild(element("section"));
    HTMLCollection* paragraphs = outer->getElementsByTagName(str("p"));
    EXPECT_EQ(paragraphs->length(), 0u);
    middle->parserAppendChild(element("p"));
    EXPECT_EQ(paragraphs->length(), 1u);
    middle->appendChild(element("p"));
    EXPECT_EQ(paragraphs->length(), 2u);
}

// While no node of a document but the document itself has had a reason to
// hear of insertions, an insertion below a connected node tells the
// document alone. Each case makes the first such node of a fresh document
// after insertions took that shortcut, in one of the ways a node comes to
// listen; the rows inserted below it afterwards, by the parser's path and
// the checked one, must reach what it keeps.
TEST_F(NodeTreeTest, TheFirstListenerOfADocumentHearsTheInsertionsAfterIt)
{
    struct Listener {
        Node* parent; // where the rows go
        std::function<unsigned()> rows; // the rows the listener keeps
    };
    auto rowsOf = [](HTMLCollection* collection) { return [collection] { return collection->length(); }; };
    std::vector<std::pair<const char*, std::function<Listener(Document*, Node*)>>> cases {
        { "a table making its rows collection",
            [&](Document* fresh, Node* body) {
                auto* table = static_cast<HTMLTableElement*>(createHTMLElement(fresh, "table"));
                body->parserAppendChild(table);
                Node* section = table->parserAppendChild(createHTMLElement(fresh, "tbody"));
                section->parserAppendChild(createHTMLElement(fresh, "tr"));
                return Listener { section, rowsOf(table->rows()) };
            } },
        { "a plain ancestor making a collection",
            [&](Document* fresh, Node* body) {
                Node* section = body->parserAppendChild(createHTMLElement(fresh, "table"))
                                    ->parserAppendChild(createHTMLElement(fresh, "tbody"));
                section->parserAppendChild(createHTMLElement(fresh, "tr"));
                return Listener { section, rowsOf(body->getElementsByTagName(str("tr"))) };
            } },
        { "a table with its rows moved in from another document",
            [&](Document*, Node* body) {
                auto* table = static_cast<HTMLTableElement*>(element("table"));
                Node* section = table->appendChild(element("tbody"));
                HTMLCollection* rows = table->rows();
                body->appendChild(table);
                return Listener { section, rowsOf(rows) };
            } },
    };
    for (const auto& [name, makeListener] : cases) {
        auto* fresh = new Document(nullptr, nullptr, &instance());
        Node* body = fresh->appendChild(createHTMLElement(fresh, "html"))
                         ->appendChild(createHTMLElement(fresh, "body"));
        body->parserAppendChild(new Text(fresh, str("before")));
        EXPECT_FALSE(fresh->documentFlags() & Document::HasInsertionListenerNodes) << name;
        Listener listener = makeListener(fresh, body);
        unsigned before = listener.rows();
        listener.parent->parserAppendChild(createHTMLElement(fresh, "tr"));
        EXPECT_EQ(listener.rows(), before + 1) << name;
        listener.parent->appendChild(createHTMLElement(fresh, "tr"));
        EXPECT_EQ(listener.rows(), before + 2) << name;
    }
}
