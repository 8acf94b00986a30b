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

} // namespace
