// Focus in a shown page: the sequential focus order that Tab walks, the
// elements a modal dialog leaves focusable, the focus and blur events, and
// the active element when the focused one leaves the tree.
#include "BlankPageFixture.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/EventTarget.h"
#include "core/dom/FocusEvent.h"
#include "core/html/HTMLDialogElement.h"
#include "core/page/BrowsingContext.h"

#include <string>
#include <vector>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

std::string idOf(Node* node)
{
    if (!node || !node->isElement())
        return node ? "node" : "null";
    String* id = static_cast<Element*>(node)->getAttribute("id");
    return id ? id->toUTF8String() : static_cast<Element*>(node)->localName()->toUTF8String();
}

class FocusNavigationTest : public VexaTest::BlankPageFixture {
protected:
    std::string order(Document* document)
    {
        std::string text;
        const CollectedArray<Element*>& elements = document->sequentialFocusOrder();
        for (size_t i = 0; i < elements.size(); ++i)
            text += (i ? "," : "") + idOf(elements[i]);
        return text;
    }
    static void record(EventTarget* target, Event* event, void* data)
    {
        std::string type = event->type()->toUTF8String();
        if (!event->isFocusEvent())
            return;
        EventTarget* related = static_cast<FocusEvent*>(event)->relatedTarget();
        std::string entry = type + "#" + idOf(target->isNode() ? static_cast<Node*>(target) : nullptr);
        if (related)
            entry += "<" + idOf(static_cast<Node*>(related));
        static_cast<std::vector<std::string>*>(data)->push_back(entry);
    }
};

TEST_F(FocusNavigationTest, TheOrderTakesPositiveTabIndicesFirstAndSkipsWhatCannotTakeFocus)
{
    onEngineThread([&] {
        Document* document = showPage("<div id=a tabindex=3></div><div id=b tabindex=0></div>"
                                      "<div id=c tabindex=1></div><div id=d tabindex=0></div>"
                                      "<div id=e tabindex=2></div>");
        EXPECT_EQ(order(document), "null,c,e,a,b,d");

        document = showPage("<div id=hidden tabindex=0 style='visibility:hidden'></div>"
                            "<div id=none tabindex=0 style='display:none'></div>"
                            "<button id=disabled disabled></button><a id=plain>x</a>"
                            "<div id=negative tabindex=-1></div><span id=text>t</span>"
                            "<input id=field><a id=link href='#x'>x</a><div id=div tabindex=0></div>"
                            "<button id=button></button>");
        EXPECT_EQ(order(document), "null,field,link,div,button");
        // A tabindex change is seen at once.
        byId(document, "text")->setAttribute("tabindex", String::fromASCII("1"));
        EXPECT_EQ(order(document), "null,text,field,link,div,button");

        // While a modal dialog is open only its content takes focus.
        document = showPage("<input id=outside><dialog id=dialog open><input id=inside></dialog>");
        auto* dialog = static_cast<HTMLDialogElement*>(byId(document, "dialog"));
        EXPECT_EQ(order(document), "null,outside,inside");
        dialog->setModal(true);
        EXPECT_EQ(order(document), "null,inside");
        EXPECT_TRUE(document->isInertForModalDialog(byId(document, "outside")));
        byId(document, "outside")->focus();
        EXPECT_EQ(idOf(document->activeElement()), "body");
        dialog->setModal(false);
        EXPECT_FALSE(document->isInertForModalDialog(byId(document, "outside")));
    });
}

TEST_F(FocusNavigationTest, FocusMovesWithEventsAndTabWrapsThroughNoElement)
{
    std::vector<std::string> journal;
    onEngineThread([&] {
        Document* document = showPage("<input id=one><div id=two tabindex=0></div><div id=plain>p</div>");
        EventTarget::setDispatchObserver(&FocusNavigationTest::record, &journal);
        BrowsingContext* context = document->browsingContext();
        byId(document, "one")->focus();
        byId(document, "two")->focus();
        // Focusing an element that cannot take focus changes nothing.
        byId(document, "plain")->focus();
        EXPECT_EQ(idOf(document->activeElement()), "two");
        EXPECT_EQ(journal, (std::vector<std::string> { "focus#one", "focusin#one", "blur#one<two", "focusout#one<two",
                               "focus#two<one", "focusin#two<one" }));
        EXPECT_TRUE(byId(document, "two")->pseudoClassState() & Node::FocusState);
        EXPECT_FALSE(byId(document, "one")->pseudoClassState() & Node::FocusState);

        // Tab past the last element leaves none focused, then starts over;
        // Shift-Tab from none goes to the last.
        context->moveFocus(true);
        EXPECT_EQ(context->focusedElement(), nullptr);
        context->moveFocus(true);
        EXPECT_EQ(idOf(context->focusedElement()), "one");
        context->moveFocus(false);
        EXPECT_EQ(context->focusedElement(), nullptr);
        context->moveFocus(false);
        EXPECT_EQ(idOf(context->focusedElement()), "two");

        // The focused element leaving the tree leaves the body active,
        // without a blur event.
        journal.clear();
        Element* two = byId(document, "two");
        two->parentNode()->removeChild(two);
        EXPECT_EQ(context->focusedElement(), nullptr);
        EXPECT_EQ(idOf(document->activeElement()), "body");
        EXPECT_FALSE(two->pseudoClassState() & Node::FocusState);
        EXPECT_TRUE(journal.empty());

        // blur() of an element without focus does nothing; of the focused
        // one it fires blur and focusout.
        byId(document, "one")->focus();
        journal.clear();
        two->blur();
        EXPECT_TRUE(journal.empty());
        byId(document, "one")->blur();
        EXPECT_EQ(journal, (std::vector<std::string> { "blur#one", "focusout#one" }));
        EXPECT_EQ(idOf(document->activeElement()), "body");
        EventTarget::setDispatchObserver(nullptr, nullptr);
    });
}

} // namespace
