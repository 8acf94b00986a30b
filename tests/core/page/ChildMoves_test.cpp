// Children of a shown parent moved, removed and inserted many at a time
// before the next layout: the parent's children are made again once, and
// every child (moved, new, or one that took a moved node's place) has its
// box in the order of the tree afterwards.
#include "BlankPageFixture.h"

#include "core/dom/DOMRect.h"
#include "core/dom/Document.h"

#include <string>
#include <vector>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

class ChildMovesTest : public VexaTest::BlankPageFixture {
protected:
    // The ids of the list's children in the order of their boxes' tops,
    // after the view's passes; "?" for a child without a box.
    std::string order(Element* list)
    {
        view->layoutIfNeeded(false);
        std::string text;
        double last = -1;
        for (Node* child = list->firstChild(); child; child = child->nextSibling()) {
            auto* element = static_cast<Element*>(child);
            if (!element->frame())
                return text + "?";
            double top = element->getBoundingClientRect(false)->top();
            if (top <= last)
                return text + "!";
            last = top;
            text += element->getAttribute("id")->toUTF8String();
        }
        return text;
    }
};

TEST_F(ChildMovesTest, MovedAndInsertedChildrenAllGetTheirBoxes)
{
    onEngineThread([&] {
        Document* document = showPage("<div id=list><div id=a style='height:10px'></div><div id=b style='height:10px'>"
                                      "</div><div id=c style='height:10px'></div><div id=d style='height:10px'></div></div>");
        Element* list = byId(document, "list");
        EXPECT_EQ(order(list), "abcd");

        // Every child moved to the end, in order: the same order again.
        std::vector<Node*> children;
        for (Node* child = list->firstChild(); child; child = child->nextSibling())
            children.push_back(child);
        for (Node* child : children)
            list->appendChild(child);
        EXPECT_EQ(order(list), "abcd");

        // Reversed, with a new child and a removal among the moves.
        for (Node* child : children)
            list->insertBefore(child, list->firstChild());
        Element* made = document->createElement(String::fromASCII("div"));
        made->setAttribute("id", String::fromASCII("e"));
        made->setAttribute("style", String::fromASCII("height:10px"));
        list->insertBefore(made, byId(document, "b"));
        list->removeChild(byId(document, "c"));
        list->appendChild(byId(document, "d"));
        EXPECT_EQ(order(list), "ebad");
    });
}

} // namespace
