// The presentational hints of every HTML element (dir, hidden) and of the
// body, font and heading elements; the dialog's open, modal and close
// steps; the small elements' members; a template's content under deep
// cloning and adoption.
#include "core/dom/DOMTestSupport.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/DOMImplementation.h"
#include "core/dom/EventListener.h"
#include "core/dom/MutationObserver.h"
#include "core/html/HTMLDialogElement.h"
#include "core/html/HTMLFontElement.h"
#include "core/html/HTMLSmallElements.h"
#include "core/html/HTMLTemplateElement.h"

#include <string>
#include <vector>

using namespace DOMTest;

namespace {

// Helpers that read an element's hints without any style resolution: hint() sees just the
// declarations the element's own attributes produce.
class HTMLPresentationalTest : public DOMFixture {
protected:
    // The value text the element's attributes declare for property, or ""
    // for none.
    std::string hint(Element* element, const char* property)
    {
        // A fresh declaration for each call keeps hints collected earlier, before an attribute
        // changed, out of the result.
        CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(element);
        element->collectPresentationalStyle(*declaration);
        String* value = declaration->getPropertyValue(str(property));
        return value ? value->toUTF8String() : std::string();
    }
    // The document's html element, made on first use (connected).
    Element* html()
    {
        // A document takes one root element, so a second call has to return the existing one
        // instead of appending another.
        if (!document()->documentElement())
            document()->appendChild(element("html"));
        return document()->documentElement();
    }
    Element* with(const char* localName, const std::vector<std::pair<const char*, const char*>>& attributes)
    {
        Element* created = element(localName);
        for (const auto& attribute : attributes)
            created->setAttribute(attribute.first, str(attribute.second));
        return created;
    }
};

TEST_F(HTMLPresentationalTest, AttributesGiveTheirDeclarations)
{
    // In each case one property is read after all the listed attributes are set. An empty value
    // means that no declaration is expected, which is how ignored input shows up: a font size of
    // "+", a font face, or a body link colour.
    const struct {
        const char* localName;
        std::vector<std::pair<const char*, const char*>> attributes;
        const char* property;
        const char* value;
    } cases[] = {
        { "div", { { "hidden", "" } }, "display", "none" },
        { "span", { { "dir", "RTL" } }, "direction", "rtl" },
        { "span", { { "dir", "rtl" } }, "unicode-bidi", "isolate" },
        // auto (kept as written) gives direction ltr, not isolated.
        { "span", { { "dir", "auto" } }, "direction", "ltr" },
        { "span", { { "dir", "auto" } }, "unicode-bidi", "" },
        // dir wins over hidden.
        { "div", { { "hidden", "" }, { "dir", "ltr" } }, "display", "" },
        { "font", { { "color", "red" } }, "color", "red" },
        { "font", { { "size", "+2" } }, "font-size", "x-large" },
        { "font", { { "size", "-5" } }, "font-size", "x-small" },
        { "font", { { "size", " 4px" } }, "font-size", "large" },
        { "font", { { "size", "+" } }, "font-size", "" },
        { "font", { { "size", "" } }, "font-size", "" },
        { "font", { { "face", "serif" } }, "font-family", "" },
        { "h1", { { "align", "CENTER" } }, "text-align", "center" },
        { "h2", { { "align", "justify" } }, "text-align", "start" },
        { "h3", { { "align", "" } }, "text-align", "" },
        { "body", { { "bgcolor", "#00ff00" } }, "background-color", "rgb(0, 255, 0)" },
        { "body", { { "text", "red" } }, "color", "red" },
        { "body", { { "link", "red" } }, "color", "" },
        { "body", { { "background", "" } }, "background-image", "" },
        { "body", { { "leftmargin", "10" } }, "margin-right", "10px" },
    };
    for (const auto& c : cases) {
        // Only the first attribute is named in the trace, so each case needs at least one.
        SCOPED_TRACE(std::string(c.localName) + " " + c.attributes[0].first + "=" + c.attributes[0].second);
        EXPECT_EQ(hint(with(c.localName, c.attributes), c.property), c.value);
    }
    // The body's background names the image exactly as written.
    std::string image = hint(with("body", { { "background", "a \"b\".png" } }), "background-image");
    // The value is serialized as a quoted CSS string, so the quotes inside the name come back with
    // a backslash before them.
    EXPECT_NE(image.find("a \\\"b\\\".png"), std::string::npos) << image;
}

TEST_F(HTMLPresentationalTest, LegacyFontSizes)
{
    // Steps run from 1 to 7, and 0 means no size. A sign makes the number relative to 3: "+2" is
    // 5, "-5" would be -2 and is raised to 1, and "-0" is 3. Unsigned numbers are only limited, so
    // "9" is 7.
    const struct {
        const char* text;
        int32_t step;
    } cases[] = { { "+2", 5 }, { "-5", 1 }, { "9", 7 }, { " \t4px", 4 }, { "", 0 }, { "+", 0 }, { "x3", 0 },
        { "99999999999999999999", 7 }, { "-0", 3 } };
    for (const auto& c : cases)
        EXPECT_EQ(HTMLFontElement::parseLegacyFontSize(str(c.text)), c.step) << c.text;
}

// One attribute change makes one mutation record: the font element does
// not write its attribute back from its change hook.
TEST_F(HTMLPresentationalTest, FontAttributesAreWrittenOnce)
{
    Element* font = element("font");
    // The callback does nothing because the test never waits for delivery. It takes the queued
    // records straight from the observer.
    auto* observer = new MutationObserver(document()->executionContext(),
        instance().function([](const FakeCall&) { return Kestrone::ValueRef::createUndefined(); }));
    MutationObserverInit init;
    init.attributes = { true, true };
    observer->observe(font, init);
    font->setAttribute("color", str("red"));
    font->setAttribute("size", str("3"));
    font->setAttribute("color", str("blue"));
    // Three writes, three records. A write-back from the font's change hook would queue more than
    // one record for a write.
    EXPECT_EQ(observer->takeRecords().size(), 3u);
    EXPECT_EQ(hint(font, "color"), "blue");
    font->removeAttribute(str("color"));
    EXPECT_EQ(hint(font, "color"), "");
    // A null result shows that the attribute is really gone, where an empty string would mean it
    // was still set.
    EXPECT_EQ(font->getAttribute("color"), nullptr);
}

// Walks one dialog through its states in order. The expected close count and return value at each
// step depend on the steps before it, so the blocks cannot be reordered.
TEST_F(HTMLPresentationalTest, DialogOpensClosesAndReturns)
{
    auto* dialog = static_cast<HTMLDialogElement*>(element("dialog"));
    // Not connected: showModal refuses.
    try {
        dialog->showModal();
        // Reached only if showModal() returns normally, which would otherwise let the test pass
        // without checking the exception.
        ADD_FAILURE() << "no exception";
    } catch (DOMException* exception) {
        EXPECT_EQ(exception->code(), DOMException::InvalidStateError);
    }
    html()->appendChild(dialog);
    int closes = 0;
    // The listener counts into a local by reference. The counts are checked right after close(),
    // so the event has to be dispatched before close() returns.
    dialog->addEventListener(str("close"), EventListener::create(instance().function([&](const FakeCall&) {
        ++closes;
        return Kestrone::ValueRef::createUndefined();
    })),
        false);
    dialog->show();
    // A second show() on an open dialog is accepted and changes nothing, while showModal() on the
    // same open dialog throws.
    dialog->show();
    EXPECT_TRUE(dialog->open());
    EXPECT_FALSE(dialog->modal());
    // DOM exceptions are thrown as pointers, so the expected type has to be the pointer type.
    EXPECT_THROW(dialog->showModal(), DOMException*);
    dialog->close(str("done"));
    EXPECT_FALSE(dialog->open());
    EXPECT_EQ(utf8(dialog->returnValue()), "done");
    EXPECT_EQ(closes, 1);
    // A closed dialog's close fires nothing; an empty result keeps the value.
    dialog->close(String::emptyString);
    EXPECT_EQ(closes, 1);
    dialog->showModal();
    EXPECT_TRUE(dialog->isModalDialog());
    dialog->close(String::emptyString);
    // "done" comes from the earlier close. The empty result passed here must not overwrite it,
    // although this close does fire its event and clears modal().
    EXPECT_EQ(utf8(dialog->returnValue()), "done");
    EXPECT_FALSE(dialog->modal());
    EXPECT_EQ(closes, 2);
    // Closed by hand: no event, and no longer modal for the page.
    dialog->showModal();
    dialog->setOpen(false);
    // modal() still reports how the dialog was opened, since only close() resets it.
    // isModalDialog() also depends on the dialog being open, so it is already false.
    EXPECT_TRUE(dialog->modal());
    EXPECT_FALSE(dialog->isModalDialog());
    EXPECT_EQ(closes, 2);
}

// Inertness is asked of the document for one button beside the dialog and one inside it. Only the
// outer one becomes inert, and only between showModal() and close().
TEST_F(HTMLPresentationalTest, ShowModalMakesTheRestInertToFocus)
{
    Element* html = this->html();
    Element* outside = element("button");
    auto* dialog = static_cast<HTMLDialogElement*>(element("dialog"));
    Element* inside = element("button");
    html->appendChild(outside);
    html->appendChild(dialog);
    dialog->appendChild(inside);
    EXPECT_FALSE(document()->isInertForModalDialog(outside));
    dialog->showModal();
    EXPECT_TRUE(document()->isInertForModalDialog(outside));
    EXPECT_FALSE(document()->isInertForModalDialog(inside));
    dialog->close(String::emptyString);
    EXPECT_FALSE(document()->isInertForModalDialog(outside));
}

TEST_F(HTMLPresentationalTest, SmallElementsMembers)
{
    auto* quote = static_cast<HTMLQuoteElement*>(element("q"));
    EXPECT_EQ(utf8(quote->cite()), "");
    quote->setCite(str("note.html"));
    std::string base = utf8(quote->baseURI());
    // Keeps the base up to and including its last slash, the part a relative name is resolved
    // against. Without a slash, npos + 1 wraps to 0 and the directory is empty.
    std::string directory = base.substr(0, base.rfind('/') + 1);
    EXPECT_EQ(utf8(quote->cite()), directory + "note.html");
    auto* ins = static_cast<HTMLModElement*>(element("ins"));
    ins->setCite(String::emptyString);
    // An empty cite attribute resolves to the base address itself, whereas the absent one on the q
    // element above reads as an empty string.
    EXPECT_EQ(utf8(ins->cite()), base);
    ins->setDateTime(str("2020-01-01"));
    EXPECT_EQ(utf8(ins->dateTime()), "2020-01-01");
    auto* data = static_cast<HTMLDataElement*>(element("data"));
    // Setting null on an element without the attribute must not create it, not even with an empty
    // value.
    data->setValue(nullptr);
    EXPECT_EQ(data->getAttribute("value"), nullptr);
    data->setValue(str("7"));
    EXPECT_EQ(utf8(data->value()), "7");
    auto* title = static_cast<HTMLTitleElement*>(element("title"));
    title->appendChild(element("b"));
    // The text sits inside a b element, so text() has to gather from descendants and not just from
    // direct children.
    title->firstChild()->appendChild(text("old"));
    EXPECT_EQ(utf8(title->text()), "old");
    title->setText(str("new"));
    // setText() replaces all former children, the b element included, with a single text node. The
    // next checks need a first child, hence the assertion that stops the test.
    ASSERT_TRUE(title->firstChild());
    EXPECT_FALSE(title->firstChild()->isElement());
    EXPECT_EQ(title->firstChild()->nextSibling(), nullptr);
    EXPECT_EQ(utf8(title->text()), "new");
}

TEST_F(HTMLPresentationalTest, TemplateContentFollowsDeepClonesAndAdoption)
{
    auto* templ = static_cast<HTMLTemplateElement*>(element("template"));
    templ->setInnerHTML(str("<b>x</b>"));
    Element* holder = element("div");
    holder->appendChild(templ);
    // The template is cloned as a descendant of the cloned div, so its content has to be copied
    // for nested templates too, not just for the node cloneNode() is called on.
    auto* copy = static_cast<HTMLTemplateElement*>(static_cast<Element*>(holder->cloneNode(true))->firstChild());
    ASSERT_TRUE(copy && copy->isHTMLTemplateElement());
    EXPECT_EQ(utf8(copy->innerHTML()), "<b>x</b>");
    // The two contents must hold separate nodes. Equal markup alone would not reveal a shared
    // fragment.
    EXPECT_NE(copy->content()->firstChild(), templ->content()->firstChild());
    // A shallow clone still has a content fragment, but an empty one.
    auto* shallow = static_cast<HTMLTemplateElement*>(templ->cloneNode(false));
    EXPECT_EQ(shallow->content()->firstChild(), nullptr);

    Document* other = document()->implementation()->createHTMLDocument(str("other"));
    // Adoption starts at the holder. The template's content is not among its child nodes, so it
    // has to be moved to the new document by a step of its own, and its nodes with it.
    other->adoptNode(holder);
    EXPECT_EQ(templ->content()->document(), other);
    EXPECT_EQ(templ->content()->firstChild()->document(), other);
}

} // namespace
