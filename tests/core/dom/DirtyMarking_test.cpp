/*
 * Checks which dirty marks a DOM change leaves on the nodes and on the browsing context. The
 * fixture builds a small tree in a window's document and wipes the marks that building it left; a
 * test then changes the tree and compares the remaining marks as short strings. Node marks and
 * context marks are read apart, because a change can mark the context and no node, as a repaint
 * does. Ordinary marks are collected only while the document counts as rendered in a view, so
 * setup turns that on first.
 */
#include "DOMTestSupport.h"

#include "core/dom/ShadowRoot.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"

#include <string>
#include <utility>
#include <vector>

using namespace DOMTest;

namespace {

// The mask clean() and the tests clear. StyleRecalcForced is part of it although bits() has no
// letter for it, so a leftover forced bit cannot leak into a later check.
constexpr uint32_t dirtyBits = Node::NeedsStyleRecalc | Node::StyleRecalcForced
    | Node::ChildNeedsStyleRecalc | Node::NeedsFrameRebuild | Node::DescendantNeedsFrameRebuild;

// Records its pseudo-class state changes.
class StateElement final : public HTMLElement {
public:
    // The vector is borrowed: it has to outlive the last state change the element reports.
    StateElement(Document* document, std::vector<std::pair<uint32_t, uint32_t>>* changes)
        : HTMLElement(document, String::fromASCII("input"))
        , m_changes(changes)
    {
    }
    // The base class version is not called, so a change has no effect here beyond the recorded
    // pair.
    void pseudoClassStateChanged(uint32_t oldState, uint32_t newState) override
    {
        m_changes->push_back({ oldState, newState });
    }

private:
    std::vector<std::pair<uint32_t, uint32_t>>* m_changes;
};

// A window's document in a browsing context (without a view), with
// html > body > div; every dirty bit cleared as after a rendering.
class DirtyMarkingTest : public DOMFixture {
public:
    void SetUp() override
    {
        DOMFixture::SetUp();
        context = BrowsingContext::create(nullptr);
        window = new Window(context, ResourceURL::create(str("http://example.com/")));
        // document() reads this slot, so from here on the fixture's helpers work on the window's
        // document.
        roots->document = window->document();
        // There is no view to set this; with it off, the ordinary marking calls would leave no
        // marks and the expected strings would not appear.
        document()->setRenderedInView(true);
        html = document()->appendChild(element("html"));
        body = html->appendChild(element("body"));
        div = body->appendChild(element("div"));
        // The three appends above left marks of their own, which would otherwise mix with those of
        // the mutation under test.
        clean();
    }
    void clean()
    {
        // The walk follows child, sibling and parent links from the document, so nodes inside a
        // shadow tree must be cleared by the test itself.
        for (Node* node = document(); node; node = next(node))
            node->clearFlag(dirtyBits);
        context->clearFlags(BrowsingContext::StyleDirty | BrowsingContext::LayoutDirty
            | BrowsingContext::PaintingDirty);
    }
    // Preorder step: the first child, else the next sibling of the nearest node on the way up that
    // has one. From div it climbs past body, html and the document and returns null, which ends
    // the loop in clean().
    static Node* next(Node* node)
    {
        if (node->firstChild())
            return node->firstChild();
        while (node && !node->nextSibling())
            node = node->parentNode();
        return node ? node->nextSibling() : nullptr;
    }
    // "S" own style, "C" a descendant's style, "F" frame, "D" a
    // descendant's frame; "-" when clean.
    static std::string bits(const Node* node)
    {
        std::string text;
        if (node->hasFlag(Node::NeedsStyleRecalc))
            text += "S";
        if (node->hasFlag(Node::ChildNeedsStyleRecalc))
            text += "C";
        if (node->hasFlag(Node::NeedsFrameRebuild))
            text += "F";
        if (node->hasFlag(Node::DescendantNeedsFrameRebuild))
            text += "D";
        return text.empty() ? "-" : text;
    }
    // Uses the fixture's saved pointers and not the live tree, so div is still reported after a
    // mutation has removed it.
    std::string treeBits() const
    {
        std::string text;
        // The cast gives the braced list one element type; a Document* beside Node* would not
        // compile.
        for (Node* node : { static_cast<Node*>(document()), html, body, div })
            text += (text.empty() ? "" : " ") + bits(node);
        return text;
    }
    // Each word brings its own trailing space, so expected strings end in one, and a clean context
    // reads as "".
    std::string contextBits() const
    {
        std::string text;
        if (context->flags() & BrowsingContext::StyleDirty)
            text += "style ";
        if (context->flags() & BrowsingContext::LayoutDirty)
            text += "layout ";
        if (context->flags() & BrowsingContext::PaintingDirty)
            text += "painting ";
        return text;
    }
    Document* document() const { return roots->document; }

    BrowsingContext* context { nullptr };
    Window* window { nullptr };
    Node* html { nullptr };
    Node* body { nullptr };
    Node* div { nullptr };
};

TEST_F(DirtyMarkingTest, EachMutationMarksTheTree)
{
    struct {
        const char* what;
        std::function<void(DirtyMarkingTest&)> mutation;
        const char* tree; // document html body div
        const char* context;
    } cases[] = {
        // The parent's own style is redone only when its style depends on its
        // children (level 16); without styles yet, the new nodes are marked.
        { "append under div", [](DirtyMarkingTest& t) { t.div->appendChild(t.element("p")); },
            "C C C C", "style " },
        { "remove div", [](DirtyMarkingTest& t) { t.body->removeChild(t.div); }, "- - - -",
            "style " },
        { "insert before div",
            [](DirtyMarkingTest& t) { t.body->insertBefore(t.text("x"), t.div); }, "C C C -",
            "style " },
        { "replace div", [](DirtyMarkingTest& t) { t.body->replaceChild(t.element("p"), t.div); },
            "C C C -", "style " },
        { "text data",
            [](DirtyMarkingTest& t) {
                // Two changes in one row: the append accounts for the tree marks and the style
                // bit, as in the first row, and setData adds layout and painting.
                static_cast<Text*>(t.div->appendChild(t.text("a")))->setData(t.str("b"));
            },
            "C C C C", "style layout painting " },
        { "attribute",
            [](DirtyMarkingTest& t) {
                static_cast<Element*>(t.div)->setAttribute("id", t.str("x"));
            },
            "C C C S", "style " },
        { "frame rebuild", [](DirtyMarkingTest& t) { t.div->setNeedsFrameTreeRebuild(); },
            "D D D F", "layout painting " },
        { "repaint", [](DirtyMarkingTest& t) { t.div->setNeedsRepaint(); }, "- - - -",
            "painting " },
        { "pseudo-class state",
            [](DirtyMarkingTest& t) { t.div->setPseudoClassState(Node::FocusState, true); },
            "- - - -", "style " },
    };
    for (const auto& entry : cases) {
        // Mutations reshape the tree, so each row gets a new one. The first TearDown pairs with
        // the framework's SetUp, and the last SetUp with its TearDown.
        TearDown();
        SetUp();
        entry.mutation(*this);
        EXPECT_EQ(treeBits(), entry.tree) << entry.what;
        EXPECT_EQ(contextBits(), entry.context) << entry.what;
    }
}

TEST_F(DirtyMarkingTest, InsertedSubtreesAreMarkedThroughout)
{
    auto* subtree = element("section");
    Node* inner = subtree->appendChild(element("p"));
    Node* leaf = inner->appendChild(text("t"));
    // Cleared while still detached, so that a mark found later can only come from the insertion
    // into div.
    subtree->clearFlag(dirtyBits);
    inner->clearFlag(dirtyBits);
    leaf->clearFlag(dirtyBits);
    div->appendChild(subtree);
    for (Node* node : { static_cast<Node*>(subtree), inner, leaf })
        EXPECT_TRUE(node->hasFlag(Node::NeedsStyleRecalc)) << node->nodeName()->toUTF8String();
}

TEST_F(DirtyMarkingTest, DocumentsOutsideAViewCollectNoMarks)
{
    document()->setRenderedInView(false);
    div->setNeedsStyleRecalc(0);
    div->setNeedsRepaint();
    div->setNeedsFrameTreeRebuild();
    div->appendChild(element("p"));
    EXPECT_EQ(treeBits(), "- - - -");
    EXPECT_EQ(contextBits(), "");

    // The forced form marks regardless.
    div->setNeedsStyleRecalcForced();
    EXPECT_EQ(treeBits(), "C C C S");
    EXPECT_TRUE(div->hasFlag(Node::StyleRecalcForced));
    EXPECT_EQ(contextBits(), "style ");
    // An ordinary mark clears the forced bit.
    document()->setRenderedInView(true);
    // div already needs a style recalc at this point; the ordinary call must still take the forced
    // bit away.
    div->setNeedsStyleRecalc(0);
    EXPECT_FALSE(div->hasFlag(Node::StyleRecalcForced));
}

TEST_F(DirtyMarkingTest, ShadowTreesPropagateToTheirHost)
{
    ShadowRoot* root = static_cast<Element*>(div)->attachShadowRoot(false);
    Node* inside = root->appendChild(element("span"));
    clean();
    // clean() does not reach into the shadow tree, so this node is cleared by hand.
    inside->clearFlag(dirtyBits);
    inside->setNeedsStyleRecalc(0);
    EXPECT_EQ(bits(inside), "S");
    // The mark climbs out of the shadow tree: the host div gets "C" for a descendant, not "S" for
    // itself.
    EXPECT_EQ(treeBits(), "C C C C");
}

TEST_F(DirtyMarkingTest, PseudoClassStateIsStoredAndClearedOnRemoval)
{
    std::vector<std::pair<uint32_t, uint32_t>> changes;
    auto* input = new StateElement(document(), &changes);
    div->appendChild(input);
    input->setPseudoClassState(Node::FocusState | 1, true);
    EXPECT_EQ(input->pseudoClassState(), 3);
    // This bit is already set, so no change is reported: the five state changes tried here yield
    // four recorded pairs.
    input->setPseudoClassState(1, true);
    input->setPseudoClassState(16, true);
    // The field reads signed: bit 4 makes it negative.
    EXPECT_EQ(input->pseudoClassState(), 3 - 16);
    input->setPseudoClassState(1, false);
    div->removeChild(input);
    EXPECT_EQ(input->pseudoClassState(), 0);
    // Each pair starts where the one before ended: 3 | 16 is 19, 19 without bit 0 is 18, and
    // removal from the tree takes 18 to 0. The callback gets unsigned values, so 19 appears here
    // where the getter reads -13.
    std::vector<std::pair<uint32_t, uint32_t>> expected
        = { { 0, 3 }, { 3, 19 }, { 19, 18 }, { 18, 0 } };
    EXPECT_EQ(changes, expected);
}

} // namespace
