#include "DOMTestSupport.h"

#include "core/dom/Comment.h"
#include "core/dom/DOMException.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/DocumentType.h"
#include "core/dom/ProcessingInstruction.h"
#include "core/dom/ShadowRoot.h"

#include <functional>
#include <string>

using namespace DOMTest;

namespace {

class NodeTreeTest : public DOMFixture {
public:
    DocumentType* doctype() { return new DocumentType(document(), str("html"), nullptr, nullptr); }
    DocumentFragment* fragment() { return new DocumentFragment(document()); }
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

// Every validity failure with its code and message; nothing changes.
TEST_F(NodeTreeTest, ValidityFailuresCarryTheirCodeAndMessage)
{
    struct Case {
        const char* what;
        std::function<void(NodeTreeTest&)> operation;
        const char* expected;
    };
    const Case cases[] = {
        { "append to a text node",
            [](NodeTreeTest& t) { t.text("a")->appendChild(t.element("b")); },
            "3: This node type does not support this method." },
        { "insert under a comment",
            [](NodeTreeTest& t) {
                (new Comment(t.document(), t.str("c")))->insertBefore(t.element("b"), nullptr);
            },
            "3: Parent is not a Document, DocumentFragment, or Element node." },
        { "insert a null node",
            [](NodeTreeTest& t) { t.element("a")->insertBefore(nullptr, nullptr); },
            "3: Node is null." },
        { "append an ancestor",
            [](NodeTreeTest& t) {
                auto* outer = t.element("a");
                auto* inner = outer->appendChild(t.element("b"));
                inner->appendChild(outer);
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
                auto* other = t.element("a");
                auto* child = other->appendChild(t.element("b"));
                t.element("c")->insertBefore(t.element("d"), child);
            },
            "8: Child is not null and its parent is not parent." },
        { "replace another parent's child",
            [](NodeTreeTest& t) {
                auto* other = t.element("a");
                auto* child = other->appendChild(t.element("b"));
                t.element("c")->replaceChild(t.element("d"), child);
            },
            "8: Child is not null and its parent is not parent." },
        { "append a document",
            [](NodeTreeTest& t) { t.element("a")->appendChild(new Document(nullptr, nullptr)); },
            "3: Node is not a DocumentFragment, DocumentType, Element, Text, "
            "ProcessingInstruction, or Comment." },
        { "append text to a document",
            [](NodeTreeTest& t) { t.document()->appendChild(t.text("x")); },
            "3: Either node is a Text node and parent is a document, or node is a doctype and "
            "parent is not a "
            "document." },
        { "append a doctype to an element",
            [](NodeTreeTest& t) { t.element("a")->appendChild(t.doctype()); },
            "3: Either node is a Text node and parent is a document, or node is a doctype and "
            "parent is not a "
            "document." },
        { "second element under a document",
            [](NodeTreeTest& t) { t.documentWithDoctypeAndRoot()->appendChild(t.element("b")); },
            "3: parent has an element child, child is a doctype, or child is not null and a "
            "doctype is following "
            "child." },
        { "element before the doctype",
            [](NodeTreeTest& t) {
                auto* fresh = new Document(nullptr, nullptr);
                Node* type = fresh->appendChild(t.doctype());
                fresh->insertBefore(t.element("html"), type);
            },
            "3: parent has an element child, child is a doctype, or child is not null and a "
            "doctype is following "
            "child." },
        { "second doctype",
            [](NodeTreeTest& t) {
                t.documentWithDoctypeAndRoot()->insertBefore(t.doctype(), nullptr);
            },
            "3: parent has a doctype child, child is non-null and an element is preceding child, "
            "or child is null "
            "and parent has an element child." },
        { "doctype after the element",
            [](NodeTreeTest& t) {
                auto* fresh = new Document(nullptr, nullptr);
                fresh->appendChild(t.element("html"));
                Node* comment = fresh->appendChild(new Comment(fresh, t.str("c")));
                fresh->insertBefore(t.doctype(), comment);
            },
            "3: parent has a doctype child, child is non-null and an element is preceding child, "
            "or child is null "
            "and parent has an element child." },
        { "fragment with text into a document",
            [](NodeTreeTest& t) {
                auto* f = t.fragment();
                f->appendChild(t.text("x"));
                (new Document(nullptr, nullptr))->appendChild(f);
            },
            "3: If node has more than one element child or has a Text node child. Otherwise, if "
            "node has one "
            "element child and either parent has an element child, child is a doctype, or child is "
            "not null and a "
            "doctype is following child." },
        { "fragment with two elements into a document",
            [](NodeTreeTest& t) {
                auto* f = t.fragment();
                f->appendChild(t.element("a"));
                f->appendChild(t.element("b"));
                (new Document(nullptr, nullptr))->appendChild(f);
            },
            "3: If node has more than one element child or has a Text node child. Otherwise, if "
            "node has one "
            "element child and either parent has an element child, child is a doctype, or child is "
            "not null and a "
            "doctype is following child." },
        { "replace with a fragment holding text",
            [](NodeTreeTest& t) {
                Document* fresh = t.documentWithDoctypeAndRoot();
                auto* f = t.fragment();
                f->appendChild(t.text("x"));
                fresh->replaceChild(f, fresh->lastChild());
            },
            "3: node has a Text node child." },
        { "replace with a fragment of two elements",
            [](NodeTreeTest& t) {
                Document* fresh = t.documentWithDoctypeAndRoot();
                auto* f = t.fragment();
                f->appendChild(t.element("a"));
                f->appendChild(t.element("b"));
                fresh->replaceChild(f, fresh->lastChild());
            },
            "3: node has more than one element child." },
        { "replace the doctype with a one-element fragment",
            [](NodeTreeTest& t) {
                Document* fresh = t.documentWithDoctypeAndRoot();
                auto* f = t.fragment();
                f->appendChild(t.element("a"));
                fresh->replaceChild(f, fresh->firstChild());
            },
            "3: node has one element child and parent hasan element child that is not child." },
        { "replace the doctype with an element",
            [](NodeTreeTest& t) {
                Document* fresh = t.documentWithDoctypeAndRoot();
                fresh->replaceChild(t.element("a"), fresh->firstChild());
            },
            "3: parent has an element child that is not child or a doctype is following child." },
        { "replace a comment before the doctype with an element",
            [](NodeTreeTest& t) {
                auto* fresh = new Document(nullptr, nullptr);
                Node* comment = fresh->appendChild(new Comment(fresh, t.str("c")));
                fresh->appendChild(t.doctype());
                fresh->replaceChild(t.element("a"), comment);
            },
            "3: doctype is following child." },
        { "replace the element with a second doctype",
            [](NodeTreeTest& t) {
                Document* fresh = t.documentWithDoctypeAndRoot();
                fresh->replaceChild(t.doctype(), fresh->lastChild());
            },
            "3: parent has a doctype child, child is non-null and an element is preceding child, "
            "or child is null "
            "and parent has an element child." },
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
    auto* f = fragment();
    f->appendChild(element("a"));
    f->appendChild(element("b"));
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

} // namespace
