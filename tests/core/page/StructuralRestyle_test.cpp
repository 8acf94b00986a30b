// Styles that depend on the tree's structure (first and last child, sibling
// combinators) follow insertions and removals on a shown page, also after
// earlier changes below the same parent were already taken in (the marking
// walk then skips the parts it has marked) and after style passes between
// them; moved subtrees, shadow trees and nodes shown through a slot take
// part the same way.
#include "BlankPageFixture.h"

#include "core/dom/Document.h"
#include "core/dom/ShadowRoot.h"
#include "core/style/ComputedStyle.h"

#include <string>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

const char* const kRules = "<style>"
                           "li:first-child { font-size: 20px }"
                           "li:last-child span { font-size: 25px }"
                           ".x + p { font-size: 30px }"
                           "</style>";

class StructuralRestyleTest : public VexaTest::BlankPageFixture {
protected:
    // The font size of the node after the view's passes.
    std::string size(Node* node)
    {
        view->layoutIfNeeded(false);
        const ComputedStyle* style = node ? node->computedStyle() : nullptr;
        return style ? style->fontSize().toString()->toUTF8String() : "no style";
    }
    std::string size(Document* document, const char* id) { return size(byId(document, id)); }
    Element* make(Document* document, const char* tag, const char* id)
    {
        Element* element = document->createElement(String::fromASCII(tag));
        element->setAttribute("id", String::fromASCII(id));
        return element;
    }
};

TEST_F(StructuralRestyleTest, FirstAndLastChildFollowInsertionsAndRemovals)
{
    onEngineThread([&] {
        Document* document = showPage((std::string(kRules)
            + "<ul id=list><li id=a><span id=sa>a</span></li><li id=b><span id=sb>b</span></li></ul>")
                                          .c_str());
        Element* list = byId(document, "list");
        EXPECT_EQ(size(document, "a"), "20px");
        EXPECT_EQ(size(document, "sb"), "25px");

        // Several changes below the list before one pass, then more after it.
        Element* first = make(document, "li", "n1");
        list->insertBefore(first, list->firstChild());
        list->appendChild(make(document, "li", "n2"));
        list->appendChild(make(document, "li", "n3"));
        EXPECT_EQ(size(document, "n1"), "20px");
        EXPECT_EQ(size(document, "a"), "16px");
        EXPECT_EQ(size(document, "sb"), "16px");

        Element* last = make(document, "li", "n4");
        last->appendChild(make(document, "span", "s4"));
        list->appendChild(last);
        list->insertBefore(make(document, "li", "n0"), list->firstChild());
        EXPECT_EQ(size(document, "n0"), "20px");
        EXPECT_EQ(size(document, "n1"), "16px");
        EXPECT_EQ(size(document, "s4"), "25px");

        // Removals, one after another, each with a pass and without.
        list->removeChild(byId(document, "n0"));
        list->removeChild(first);
        EXPECT_EQ(size(document, "a"), "20px");
        list->removeChild(last);
        list->removeChild(byId(document, "n3"));
        list->removeChild(byId(document, "n2"));
        EXPECT_EQ(size(document, "sb"), "25px");
        list->removeChild(byId(document, "a"));
        EXPECT_EQ(size(document, "b"), "20px");
    });
}

TEST_F(StructuralRestyleTest, SiblingRulesAndMovedSubtreesFollowChanges)
{
    onEngineThread([&] {
        Document* document = showPage((std::string(kRules)
            + "<div id=one><div class=x id=x></div><p id=p1>p</p></div>"
              "<div id=two><ul id=moved><li id=m1><span id=s1>m</span></li></ul></div>")
                                          .c_str());
        EXPECT_EQ(size(document, "p1"), "30px");
        EXPECT_EQ(size(document, "m1"), "20px");
        EXPECT_EQ(size(document, "s1"), "25px");

        // A paragraph put between the two: the old one loses the rule.
        Element* one = byId(document, "one");
        one->insertBefore(make(document, "p", "p0"), byId(document, "p1"));
        EXPECT_EQ(size(document, "p0"), "30px");
        EXPECT_EQ(size(document, "p1"), "16px");

        // A styled subtree moves under another parent; a later insertion
        // into it still restyles its structure-dependent elements.
        Element* moved = byId(document, "moved");
        one->appendChild(moved);
        EXPECT_EQ(size(document, "s1"), "25px");
        moved->insertBefore(make(document, "li", "m0"), moved->firstChild());
        moved->appendChild(make(document, "li", "m2"));
        EXPECT_EQ(size(document, "m0"), "20px");
        EXPECT_EQ(size(document, "m1"), "16px");
        EXPECT_EQ(size(document, "s1"), "16px");
    });
}

TEST_F(StructuralRestyleTest, ShadowTreesAndSlottedNodesFollowChanges)
{
    onEngineThread([&] {
        Document* document = showPage("<style>#host > li:last-child { font-size: 30px }</style>"
                                      "<div id=host><li id=light>l</li></div>");
        Element* host = byId(document, "host");
        ShadowRoot* root = host->attachShadowRoot(false);
        Element* style = document->createElement(String::fromASCII("style"));
        style->appendChild(document->createTextNode(String::fromASCII(
            "li:first-child { font-size: 20px }")));
        root->appendChild(style);
        Element* inner = make(document, "ul", "inner");
        Element* i1 = make(document, "li", "i1");
        inner->appendChild(i1);
        root->appendChild(inner);
        Element* wrapper = document->createElement(String::fromASCII("div"));
        wrapper->appendChild(document->createElement(String::fromASCII("slot")));
        root->appendChild(wrapper);
        EXPECT_EQ(size(i1), "20px");
        EXPECT_EQ(size(document, "light"), "30px");

        Element* i0 = make(document, "li", "i0");
        inner->insertBefore(i0, inner->firstChild());
        EXPECT_EQ(size(i0), "20px");
        EXPECT_EQ(size(i1), "16px");
        inner->removeChild(i0);
        EXPECT_EQ(size(i1), "20px");

        host->appendChild(make(document, "li", "light2"));
        EXPECT_EQ(size(document, "light2"), "30px");
        EXPECT_EQ(size(document, "light"), "16px");
    });
}

// Rules that read a child's place for the elements below it, in each form a
// rule can take: the descendants follow an insertion before the first child
// and its removal.
TEST_F(StructuralRestyleTest, DescendantsFollowTheirAncestorsPlaces)
{
    const struct {
        const char* rule;
        const char* before;
        const char* after;
    } cases[] = {
        { "li:first-child > b > span", "20px", "16px" },
        { "li:first-child span", "20px", "16px" },
        { ":first-child > b > span", "20px", "16px" },
        { "li:not(:first-child) span", "16px", "20px" },
        { "li:nth-child(1) span", "20px", "16px" },
        { ".k:first-child span", "20px", "16px" },
        { "#a:first-child span", "20px", "16px" },
        { "li + .k span", "16px", "20px" },
        { "li ~ #a span", "16px", "20px" },
        { "ul > li:first-child b span", "20px", "16px" },
    };
    for (const auto& entry : cases) {
        onEngineThread([&] {
            Document* document = showPage((std::string("<style>") + entry.rule + " { font-size: 20px }</style>"
                + "<ul id=list><li id=a class=k><b><span id=s>a</span></b></li><li>b</li></ul>")
                                              .c_str());
            EXPECT_EQ(size(document, "s"), entry.before) << entry.rule;
            Element* list = byId(document, "list");
            Element* added = make(document, "li", "n");
            list->insertBefore(added, list->firstChild());
            EXPECT_EQ(size(document, "s"), entry.after) << entry.rule << " after an insertion";
            list->removeChild(added);
            EXPECT_EQ(size(document, "s"), entry.before) << entry.rule << " after the removal";
        });
    }
}

// An insertion marks the children whose places changed and, below the
// others, nothing: the paragraphs deep in the body whose own places a rule
// reads are not restyled for a box added at the body's end. A sheet added
// just before an insertion, with a rule that reads the body's children's
// places and that the insertion makes match, is taken in with it.
TEST_F(StructuralRestyleTest, AnInsertionMarksBelowOnlyTheChildrenWhosePlacesAreRead)
{
    onEngineThread([&] {
        Document* document = showPage("<style>p:first-child { font-size: 20px } li:first-child > b { font-size: 30px }</style>"
                                      "<style id=extra></style>"
                                      "<div id=d><section><p id=p>p</p></section></div>"
                                      "<ul id=list><li><b id=b>b</b></li></ul>");
        EXPECT_EQ(size(document, "p"), "20px");
        EXPECT_EQ(size(document, "b"), "30px");
        Element* body = document->body();
        Element* added = make(document, "div", "added");
        body->appendChild(added);
        EXPECT_FALSE(byId(document, "p")->hasFlag(Node::NeedsStyleRecalc));
        EXPECT_EQ(size(document, "p"), "20px");
        body->removeChild(added);
        EXPECT_FALSE(byId(document, "p")->hasFlag(Node::NeedsStyleRecalc));

        byId(document, "extra")->appendChild(
            document->createTextNode(String::fromASCII("div:nth-of-type(2) p { font-size: 40px }")));
        body->insertBefore(make(document, "div", "first"), byId(document, "d"));
        EXPECT_EQ(size(document, "p"), "40px");
        body->removeChild(byId(document, "first"));
        EXPECT_EQ(size(document, "p"), "20px");
    });
}

} // namespace
