// A node's document as the tree moves it: chains deeper than any page
// builds, adoption and insertion between documents, template contents, and
// nodes in every state of their wrapper word (a wrapper, rare members, both,
// neither). An element's name stays the same and is the new document's
// shared record of it.
#include "DOMTestSupport.h"

#include "core/dom/Comment.h"
#include "core/dom/DOMImplementation.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/NodeList.h"
#include "core/dom/ProcessingInstruction.h"

using namespace DOMTest;

namespace {

class NodeDocumentTest : public DOMFixture {
protected:
    Document* otherDocument() { return document()->implementation()->createHTMLDocument(nullptr); }

    // Every node from root down is in document; every element's name record
    // is the one document shares for that name.
    static void expectSubtreeIn(Node* root, Document* document)
    {
        unsigned wrong = 0;
        unsigned unshared = 0;
        for (Node* node = root; node; node = node->traverseNext(root)) {
            if (node->document() != document || node->ownerDocument() != document)
                ++wrong;
            if (node->isElement()) {
                const QualifiedName& name = static_cast<Element*>(node)->tagQName();
                if (&name != document->elementNames().find(name))
                    ++unshared;
            }
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(unshared, 0u);
    }
};

// A chain of 200,000 elements (built from the bottom up: an insertion tells
// every ancestor, so building downwards is quadratic whatever the document
// costs), moved into another document by insertion, back by adoption, and
// taken out: each node answers its document at every step, and a node
// inserted at the bottom takes the chain's.
TEST_F(NodeDocumentTest, DeepChainsMoveBetweenDocuments)
{
    const int depth = 200000;
    Document* other = otherDocument();
    Element* bottom = element("b");
    Element* top = bottom;
    for (int i = 0; i < depth; ++i) {
        Element* next = element(i % 2 ? "b" : "i");
        next->appendChild(top);
        top = next;
    }

    other->documentElement()->appendChild(top);
    EXPECT_EQ(bottom->ownerDocument(), other);
    expectSubtreeIn(top, other);
    Node* leaf = text("end");
    bottom->appendChild(leaf);
    EXPECT_EQ(leaf->ownerDocument(), other);

    document()->adoptNode(top);
    EXPECT_EQ(top->parentNode(), nullptr);
    EXPECT_EQ(leaf->ownerDocument(), document());
    expectSubtreeIn(top, document());
    EXPECT_EQ(utf8(bottom->localName()), "b");
    EXPECT_EQ(utf8(top->localName()), depth % 2 ? "i" : "b");

    document()->appendChild(top);
    top->remove();
    EXPECT_EQ(leaf->ownerDocument(), document());
    EXPECT_EQ(bottom->ownerDocument(), document());
}

// Nodes in each state of the wrapper word, adopted into another document
// and back: the document follows, the wrapper and the rare members stay,
// and the name reads as before.
TEST_F(NodeDocumentTest, AdoptionKeepsWrappersRareMembersAndNames)
{
    enum Step { Wrap, Rare };
    const std::vector<std::vector<Step>> cases = { {}, { Wrap }, { Rare }, { Wrap, Rare }, { Rare, Wrap } };
    Document* other = otherDocument();
    for (size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(index);
        Element* custom = document()->createElementNS(
            str("http://example.com/ns"), str(("p:unique-name-" + std::to_string(index)).c_str()));
        Node* nodes[] = { element("span"), text("words"), custom };
        for (Node* node : nodes) {
            Kestrone::ObjectRef* wrapper = nullptr;
            NodeList* list = nullptr;
            for (Step step : cases[index]) {
                if (step == Wrap)
                    wrapper = node->scriptObject();
                else
                    list = node->childNodes();
            }
            std::string name = utf8(node->nodeName());
            for (Document* target : { other, document() }) {
                target->adoptNode(node);
                EXPECT_EQ(node->ownerDocument(), target);
                EXPECT_EQ(utf8(node->nodeName()), name);
                EXPECT_EQ(node->hasScriptObject(), wrapper != nullptr);
                if (wrapper) {
                    EXPECT_EQ(node->scriptObject(), wrapper);
                }
                if (list) {
                    EXPECT_EQ(node->childNodes(), list);
                }
                expectSubtreeIn(node, target);
            }
            // A wrapper or rare members made after the moves keep the
            // document too.
            node->scriptObject();
            node->childNodes();
            EXPECT_EQ(node->ownerDocument(), document());
        }
        EXPECT_EQ(utf8(custom->prefix()), "p");
        EXPECT_EQ(utf8(custom->namespaceURI()), "http://example.com/ns");
    }
}

// A template's content moves to the template's new document with it, and
// back; an element the content holds reads its name in either.
TEST_F(NodeDocumentTest, TemplateContentFollowsItsTemplate)
{
    Element* holder = element("template");
    Node* content = holder->templateContent();
    ASSERT_NE(content, nullptr);
    Element* inner = element("section");
    inner->appendChild(text("inside"));
    content->appendChild(inner);
    Document* other = otherDocument();

    other->adoptNode(holder);
    EXPECT_EQ(content->ownerDocument(), other);
    expectSubtreeIn(content, other);
    EXPECT_EQ(utf8(inner->localName()), "section");

    // Insertion into the first document's tree takes it back.
    document()->appendChild(holder);
    EXPECT_EQ(holder->ownerDocument(), document());
    expectSubtreeIn(content, document());
}

// A subtree inserted into another document's tree without adoption moves
// there (under a parent in its tree or not); removed, it stays; inserted
// under a node of the first document, it comes back.
TEST_F(NodeDocumentTest, InsertionAndRemovalAcrossDocuments)
{
    Element* div = element("div");
    Element* paragraph = element("p");
    Element* link = element("a");
    link->setAttribute(str("href"), str("/x"));
    link->appendChild(text("link"));
    paragraph->appendChild(text("Item "));
    paragraph->appendChild(link);
    div->appendChild(paragraph);
    Document* other = otherDocument();
    other->documentElement()->appendChild(div);
    expectSubtreeIn(div, other);
    EXPECT_EQ(utf8(link->getAttribute(str("href"))), "/x");

    div->remove();
    expectSubtreeIn(div, other);

    // A parent outside the other document's tree takes a subtree too.
    Element* detached = other->createElement(str("section"));
    Element* moved = element("span");
    moved->appendChild(text("moved"));
    moved->appendChild(element("b"));
    detached->appendChild(moved);
    expectSubtreeIn(detached, other);

    Element* home = element("main");
    document()->appendChild(home);
    home->appendChild(paragraph);
    expectSubtreeIn(paragraph, document());
    EXPECT_EQ(div->ownerDocument(), other);
    EXPECT_EQ(utf8(paragraph->textContent()), "Item link");
}

// Character data of every kind, in every state of its wrapper word: its
// data and document read right while it has no parent, as the only, last,
// middle and first child of a parent in another document (taken there by
// the insertion), after a change of its data, after its removal and after
// its adoption back; it never reports a sibling it does not have, and the
// parent's children stay linked around it.
TEST_F(NodeDocumentTest, CharacterDataKeepsDataAndDocumentThroughMoves)
{
    enum Step { Wrap, Rare };
    const std::vector<std::vector<Step>> cases = { {}, { Wrap }, { Rare }, { Wrap, Rare }, { Rare, Wrap } };
    Document* other = otherDocument();
    for (size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(index);
        CharacterData* nodes[] = { text("text data"), document()->createComment(str("comment data")),
            document()->createProcessingInstruction(str("target"), str("instruction data")),
            new CDATASection(document(), str("section data")) };
        for (CharacterData* node : nodes) {
            SCOPED_TRACE(utf8(node->nodeName()));
            std::string data = utf8(node->data());
            auto expectState = [&](Document* in, Node* previous, Node* next) {
                EXPECT_EQ(node->document(), in);
                EXPECT_EQ(node->ownerDocument(), in);
                EXPECT_EQ(utf8(node->data()), data);
                EXPECT_EQ(node->previousSibling(), previous);
                EXPECT_EQ(node->nextSibling(), next);
            };
            auto applySteps = [&] {
                for (Step step : cases[index]) {
                    if (step == Wrap)
                        node->scriptObject();
                    else
                        node->childNodes();
                }
            };
            applySteps();
            expectState(document(), nullptr, nullptr);

            Element* parent = other->createElement(str("div"));
            parent->appendChild(node);
            expectState(other, nullptr, nullptr);
            EXPECT_EQ(parent->firstChild(), node);
            EXPECT_EQ(parent->lastChild(), node);
            Element* before = other->createElement(str("b"));
            Element* after = other->createElement(str("i"));
            parent->insertBefore(before, node);
            expectState(other, before, nullptr);
            parent->appendChild(after);
            expectState(other, before, after);
            node->setData(str("changed"));
            data = "changed";
            expectState(other, before, after);
            before->remove();
            expectState(other, nullptr, after);

            node->remove();
            expectState(other, nullptr, nullptr);
            EXPECT_EQ(parent->firstChild(), after);
            EXPECT_EQ(parent->lastChild(), after);
            EXPECT_EQ(after->previousSibling(), nullptr);

            document()->adoptNode(node);
            expectState(document(), nullptr, nullptr);
            // A wrapper or rare members made after the moves keep both.
            node->appendData(str("!"));
            data = "changed!";
            node->scriptObject();
            node->childNodes();
            expectState(document(), nullptr, nullptr);
            other->documentElement()->appendChild(node);
            EXPECT_EQ(node->parentNode(), other->documentElement());
            EXPECT_EQ(node->ownerDocument(), other);
            EXPECT_EQ(utf8(node->data()), data);
        }
    }
}

} // namespace
