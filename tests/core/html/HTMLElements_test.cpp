// The element factory and the HTMLElement base: classes by name, unknown
// names with their log line, inline handlers, dir and hidden, contentEditable,
// innerText and click.
#include "core/dom/DOMTestSupport.h"

#include "core/dom/EventListener.h"
#include "core/dom/Namespaces.h"
#include "core/html/HTMLElementClasses.h"
#include "core/html/HTMLElementFactory.h"
#include "platform/stubs/engine/plume_print.h"

#include <functional>

namespace {

using namespace DOMTest;

// These tests build elements by local name on the fixture's document and check them through the
// is-a predicates, stored attributes, node flags or the child list. Most run a table of inputs
// through one loop and print the input when a check fails. Scripted behaviour comes from native
// lambdas wrapped by the fixture's instance(), so a handler's effect shows up in a local counter.
// The log test routes output through a process-wide sink, which has to be installed before the
// elements are made and removed afterwards.
class HTMLElementsTest : public DOMFixture {
public:
    HTMLElement* make(const char* name) { return createHTMLElement(document(), name); }
    // Renders the direct children as one comparable string: elements by local name, the rest as
    // quoted data, separated by a space. Text "a" followed by a br gives "a" br, with the quotes
    // kept, so an empty text node still shows as "". A child that is not an element is cast to
    // CharacterData unchecked, so only pass nodes whose children are elements or character data.
    static std::string children(Node* node)
    {
        std::string out;
        for (Node* child = node->firstChild(); child; child = child->nextSibling()) {
            out += out.empty() ? "" : " ";
            out += child->isElement()
                ? utf8(child->localName())
                : "\"" + utf8(static_cast<CharacterData*>(child)->data()) + "\"";
        }
        return out;
    }
};

TEST_F(HTMLElementsTest, TheFactoryPicksTheClassByLocalName)
{
    using Brand = bool (ScriptWrappable::*)() const;
    // Pairs a name with the predicate its element must answer true to. The "image" row expects the
    // unknown class, so that name is not treated as an alias of another element.
    struct {
        const char* name;
        Brand brand;
    } cases[] = {
        { "html", &ScriptWrappable::isHTMLHtmlElement },
        { "h4", &ScriptWrappable::isHTMLHeadingElement },
        { "del", &ScriptWrappable::isHTMLModElement },
        { "blockquote", &ScriptWrappable::isHTMLQuoteElement },
        { "td", &ScriptWrappable::isHTMLTableCellElement },
        { "th", &ScriptWrappable::isHTMLTHElement },
        { "thead", &ScriptWrappable::isHTMLTableSectionElement },
        { "tfoot", &ScriptWrappable::isHTMLTFootElement },
        { "colgroup", &ScriptWrappable::isHTMLTableColElement },
        { "table", &ScriptWrappable::isHTMLTableElement },
        { "canvas", &ScriptWrappable::isHTMLCanvasElement },
        { "image", &ScriptWrappable::isHTMLUnknownElement },
    };
    for (const auto& entry : cases) {
        HTMLElement* element = make(entry.name);
        EXPECT_TRUE((element->*entry.brand)()) << entry.name;
        EXPECT_EQ(utf8(element->localName()), entry.name);
    }
    // These names have no class of their own to test for, yet they are known: they must be HTML
    // elements without falling into the unknown class.
    for (const char* known : { "section", "nav", "b", "dd" }) {
        EXPECT_FALSE(make(known)->isHTMLUnknownElement()) << known;
        EXPECT_TRUE(make(known)->isHTMLElement()) << known;
    }
    EXPECT_TRUE(make("tbody")->isTableBody());
    EXPECT_FALSE(make("thead")->isTableBody());
    // The predicate is wider than its name: a col element counts too, while span shows that it is
    // not true of everything.
    EXPECT_TRUE(make("col")->isTableSectionOrCell());
    EXPECT_FALSE(make("span")->isTableSectionOrCell());
    // Whether a value compares case-sensitively depends on the attribute: type does not, href
    // does.
    EXPECT_FALSE(isCaseSensitiveAttributeValue(QualifiedName(nullptr, nullptr, str("type"))));
    EXPECT_TRUE(isCaseSensitiveAttributeValue(QualifiedName(nullptr, nullptr, str("href"))));

    // A name held in 32-bit storage finds its class too.
    Element* div = createHTMLElement(document(),
        QualifiedName(nullptr, htmlNamespaceURI(), String::fromUTF32StdString(U"div")));
    EXPECT_TRUE(div->isHTMLDivElement());
}

// The sink is a plain function pointer and cannot capture, so it reaches the test's vector through
// this pointer. It must be set before the sink is installed, and it refers to a local of the test,
// so it may be used only while that test runs.
std::vector<std::string>* capturedLines;

// Puts the priority in front of the message, so that one string carries both for the checks.
void captureLine(int priority, const char*, const char* message, void*)
{
    capturedLines->push_back(std::to_string(priority) + " " + message);
}

TEST_F(HTMLElementsTest, UnknownNamesLogOneLineEach)
{
    std::vector<std::string> lines;
    capturedLines = &lines;
    plume_set_sink(captureLine, nullptr);
    HTMLElement* blink = make("blink");
    make("blink");
    make("div");
    // Taken out before the checks, because a failing ASSERT_EQ returns at once and would leave the
    // sink writing to a vector that no longer exists.
    plume_set_sink(nullptr, nullptr);
    EXPECT_TRUE(blink->isHTMLUnknownElement());
    // Two lines for the two blink elements and none for div: the log is written per creation, not
    // once per name.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 2), "4 ");
    std::string text = "HTMLDocument: invalid (or unsupported) element: blink";
    // Compares only the end of the line, so whatever stands between the priority and this text
    // does not matter.
    EXPECT_EQ(lines[0].substr(lines[0].size() - text.size()), text);
}

TEST_F(HTMLElementsTest, InnerTextSplitsAtEachLineBreak)
{
    // A carriage return and a line feed each make a break of their own. "a\r\nb" therefore becomes
    // text a, br, an empty text, br, text b, and a lone "\r" leaves an empty text on both sides of
    // its br. The empty value leaves no child at all.
    struct {
        const char* value;
        const char* children;
    } cases[] = {
        { "a\r\nb", "\"a\" br \"\" br \"b\"" },
        { "a\nb", "\"a\" br \"b\"" },
        { "\r", "\"\" br \"\"" },
        { "", "" },
    };
    for (const auto& entry : cases) {
        HTMLElement* element = make("div");
        // Gives the setter something to remove; without it the empty case would pass even if old
        // children were kept.
        element->appendChild(make("span"));
        element->setInnerText(str(entry.value));
        EXPECT_EQ(children(element), entry.children) << entry.value;
    }
    HTMLElement* element = make("p");
    element->setInnerText(str("x"));
    EXPECT_EQ(utf8(element->innerText()), "x");
}

TEST_F(HTMLElementsTest, ContentEditableUsesTheLowerCaseAttribute)
{
    HTMLElement* outer = make("div");
    HTMLElement* inner = static_cast<HTMLElement*>(outer->appendChild(make("span")));
    // With no attribute present the getter answers "inherit".
    EXPECT_EQ(utf8(outer->contentEditable()), "inherit");
    outer->setContentEditable(str("TRUE"));
    EXPECT_EQ(utf8(outer->getAttribute("contenteditable")), "true");
    EXPECT_TRUE(outer->isContentEditable());
    // The span has no attribute of its own and takes its state from its parent.
    EXPECT_TRUE(inner->isContentEditable());
    inner->setContentEditable(str("false"));
    EXPECT_FALSE(inner->isContentEditable());
    // Setting inherit, in any case, removes the attribute instead of storing the word, so the span
    // follows its editable parent again.
    inner->setContentEditable(str("Inherit"));
    EXPECT_FALSE(inner->hasAttribute(str("contenteditable")));
    EXPECT_TRUE(inner->isContentEditable());
    // A word outside true, false and inherit throws.
    EXPECT_EQ(thrownBy([&] { inner->setContentEditable(str("yes")); }).code, 12);

    // Markup writes the attribute lower-cased; it is the one that counts.
    HTMLElement* parsed = make("div");
    parsed->setAttribute(str("contentEditable"), str("true"));
    EXPECT_EQ(utf8(parsed->contentEditable()), "true");
}

TEST_F(HTMLElementsTest, DirAndHiddenAttributes)
{
    struct {
        const char* value;
        const char* stored;
        const char* dir;
    } cases[]
        // The attribute keeps what was set; the getter gives the known
        // values lower-cased.
        = { { "RTL", "RTL", "rtl" }, { "ltr", "ltr", "ltr" }, { "Auto", "Auto", "auto" }, { "x", "x", "" } };
    for (const auto& entry : cases) {
        HTMLElement* element = make("div");
        element->setDir(str(entry.value));
        EXPECT_EQ(utf8(element->getAttribute("dir")), entry.stored) << entry.value;
        EXPECT_EQ(utf8(element->dir()), entry.dir) << entry.value;
        // The flag follows the presence of the attribute, not its validity: it is set for "x" as
        // well, although dir() reads empty there.
        EXPECT_TRUE(element->hasFlag(HTMLElement::HasDirAttribute));
        element->removeAttribute(str("dir"));
        EXPECT_FALSE(element->hasFlag(HTMLElement::HasDirAttribute));
    }
    HTMLElement* element = make("div");
    element->setHidden(true);
    EXPECT_TRUE(element->hidden());
    EXPECT_TRUE(element->hasFlag(Node::HiddenAttribute));
    element->setHidden(false);
    EXPECT_FALSE(element->hasFlag(Node::HiddenAttribute));
}

TEST_F(HTMLElementsTest, HandlerAttributesInstallTheirListeners)
{
    int clicks = 0;
    // Ties the handler text "count()" to a native function, so an attribute with that text runs
    // the lambda. The lambda captures clicks by reference.
    instance().defineHandlerSource("count()", [&](const FakeCall&) {
        ++clicks;
        return Kestrone::ValueRef::createUndefined();
    });
    HTMLElement* button = make("span");
    button->setAttribute(str("onclick"), str("count()"));
    button->setAttribute(str("onkeyup"), str("count()"));
    button->click();
    EXPECT_EQ(clicks, 1);
    // The onkeyup attribute was set with the same text, yet no listener is installed for it. Not
    // every on-name is a handler attribute.
    EXPECT_EQ(button->attributeEventListener(str("keyup")), nullptr);

    EventListener* listener = EventListener::create(
        instance().function([](const FakeCall&) { return Kestrone::ValueRef::createUndefined(); }), true);
    button->setOnload(listener);
    EXPECT_EQ(button->onload(), listener);
    // The property and the lookup by event name share one slot; the lookup takes the name without
    // "on".
    EXPECT_EQ(button->eventHandler(str("load")), listener);
    button->setOnload(nullptr);
    EXPECT_EQ(button->onload(), nullptr);
}

TEST_F(HTMLElementsTest, ClickDoesNotReenter)
{
    int clicks = 0;
    HTMLElement* element = make("div");
    // The listener clicks its own element while the first click is still being dispatched. Without
    // a guard in click() this would recurse without end; with it the inner call does nothing and
    // the count stays at 1.
    element->addEventListener(str("click"),
        EventListener::create(instance().function([&](const FakeCall&) {
            ++clicks;
            element->click();
            return Kestrone::ValueRef::createUndefined();
        })),
        false);
    element->click();
    EXPECT_EQ(clicks, 1);
    // A second click from outside must count again, which shows that the guard is released when
    // the first click ends.
    element->click();
    EXPECT_EQ(clicks, 2);
}

} // namespace
