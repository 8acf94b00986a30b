/*
 * Checks the markup side of elements: reading and writing innerHTML and outerHTML, adjacent
 * insertion, serialization, shadow roots, custom element names and inherited dir and lang. Most
 * tests fill the fixture's body through setInnerHTML, change the tree and compare its serialized
 * children with an expected string. Tests of declarative shadow roots parse a whole new document
 * instead and look at its host or its tree dump. Failures are caught through thrownBy, and the
 * document is serialized again afterwards to show that a refused call left it unchanged.
 */
#include "core/dom/DOMTestSupport.h"

#include "core/dom/CustomElementName.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/ProcessingInstruction.h"
#include "core/dom/ShadowRoot.h"
#include "core/html/HTMLTemplateElement.h"
#include "core/html/parser/HTMLParser.h"
#include "core/html/parser/HTMLTreeDump.h"
#include "core/html/parser/MarkupSerializer.h"
#include "support/LogCapture.h"

#include <string>

using namespace DOMTest;

namespace {

class ElementMarkupTest : public DOMFixture {
public:
    void SetUp() override
    {
        DOMFixture::SetUp();
        // The tree is built by hand, so it has no head element; markup of the whole document
        // therefore reads "<html><body>...".
        html = static_cast<Element*>(document()->appendChild(element("html")));
        body = static_cast<Element*>(html->appendChild(element("body")));
    }
    Element* byId(const char* id) { return document()->getElementById(str(id)); }
    // A new document parsed from markup.
    Document* parsed(const char* markup)
    {
        auto* page = new HTMLDocument(nullptr, ResourceURL::create(str("http://example.com/")), &instance());
        parseHTMLDocument(page, str(markup));
        return page;
    }
    // Writes the children of node and not node itself, so an empty element gives an empty string.
    static std::string markup(const Node* node) { return utf8(serializeMarkup(node, false)); }

    // Both elements stay reachable through the document once they are appended to it.
    Element* html { nullptr };
    Element* body { nullptr };
};

TEST_F(ElementMarkupTest, MarkupGettersAndSetters)
{
    body->setInnerHTML(str("<div id=d>a<b>b</b></div>"));
    Element* div = byId("d");
    EXPECT_EQ(utf8(div->innerHTML()), "a<b>b</b>");
    EXPECT_EQ(utf8(div->outerHTML()), "<div id=\"d\">a<b>b</b></div>");
    div->setInnerHTML(str(""));
    EXPECT_FALSE(div->hasChildren());
    // Replaces div itself, here with two elements, so div ends up without a parent while the
    // variable still points to it.
    div->setOuterHTML(str("<i>1</i><i>2</i>"));
    EXPECT_EQ(markup(body), "<i>1</i><i>2</i>");
    EXPECT_EQ(div->parentNode(), nullptr);
    div->setOuterHTML(str("<p>ignored</p>")); // detached: nothing
    EXPECT_EQ(markup(div), "");

    // In a fragment (a shadow root too) the context is a body.
    DocumentFragment* fragment = document()->createDocumentFragment();
    Element* inFragment = static_cast<Element*>(fragment->appendChild(element("span")));
    // Parsed as the content of a body, a td tag has no place and is dropped, which leaves its text
    // "x".
    inFragment->setOuterHTML(str("<td>x</td><p>y</p>"));
    EXPECT_EQ(markup(fragment), "x<p>y</p>");

    // The template's own versions work on its content.
    auto* templ = static_cast<HTMLTemplateElement*>(element("template"));
    // The call goes through an Element pointer, so the template's own version must be reached by
    // virtual dispatch. The parsed nodes land in the template's content, and the template itself
    // stays without children.
    static_cast<Element*>(templ)->setInnerHTML(str("<p>in</p>"));
    EXPECT_FALSE(templ->hasChildren());
    EXPECT_EQ(utf8(static_cast<Element*>(templ)->innerHTML()), "<p>in</p>");
}

TEST_F(ElementMarkupTest, SerializationFollowsTheHTMLRules)
{
    struct Case {
        const char* markup;
        const char* serialized;
    };
    // Each markup is parsed into the body and written back, so a row covers the parser as well as
    // the serializer. A col outside a table is dropped by the parser and never reaches the output.
    // The content of noscript comes back as raw text, like that of style and script.
    static const Case cases[] = {
        // Void elements have no end tag, no slash and no children.
        { "<img src=a.png><br><input type=text><hr>", "<img src=\"a.png\"><br><input type=\"text\"><hr>" },
        { "<col><basefont><bgsound><wbr>", "<basefont><bgsound><wbr>" },
        // Attribute values are double-quoted: & " and U+00A0 are references.
        { "<p title='a\"b' class=\"x'y\" lang=\"&amp;&lt;&gt;&nbsp;\"></p>",
          "<p title=\"a&quot;b\" class=\"x'y\" lang=\"&amp;&lt;&gt;&nbsp;\"></p>" },
        // Text: & < > and U+00A0; raw-text parents keep theirs.
        { "<p>a &lt; b &amp;&nbsp;'\"</p>", "<p>a &lt; b &amp;&nbsp;'\"</p>" },
        { "<style>a > b {}</style><script>1 < 2 && 3</script><noscript><b>&</b></noscript>",
          "<style>a > b {}</style><script>1 < 2 && 3</script><noscript><b>&</b></noscript>" },
        // Foreign attributes keep their prefixes; SVG elements their local names.
        { "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><use xlink:href=\"#a\" xml:lang=\"en\"/></svg>",
          "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><use xlink:href=\"#a\" xml:lang=\"en\"></use></svg>" },
        { "<!--c--><template><img></template>", "<!--c--><template><img></template>" },
    };
    for (const Case& test : cases) {
        body->setInnerHTML(str(test.markup));
        EXPECT_EQ(markup(body), test.serialized) << test.markup;
    }

    // A void element's children (added through the DOM) are not written,
    // and its innerHTML is empty.
    body->setInnerHTML(str("<br>"));
    auto* br = static_cast<Element*>(body->firstChild());
    // The parser would not put a child into a br, so it is added through the DOM.
    br->appendChild(document()->createTextNode(str("x")));
    EXPECT_EQ(utf8(br->outerHTML()), "<br>");
    EXPECT_EQ(utf8(br->innerHTML()), "");
    // Processing instructions and namespaced elements outside HTML.
    body->setInnerHTML(str(""));
    body->appendChild(document()->createProcessingInstruction(str("xml-stylesheet"), str("href=\"a\"")));
    body->appendChild(document()->createElementNS(str("urn:x"), str("p:q")));
    // The instruction ends with ">" alone, as HTML writes it, not with the "?>" of XML. An element
    // outside HTML, SVG and MathML keeps its prefix in the tag.
    EXPECT_EQ(markup(body), "<?xml-stylesheet href=\"a\"><p:q></p:q>");
}

TEST_F(ElementMarkupTest, InsertAdjacent)
{
    body->setInnerHTML(str("<div id=d><i></i></div>"));
    Element* div = byId("d");
    // The digits give the final order, not the order of the calls, and the i element stands in the
    // place of 3. The position words are matched without case, as "BeforeEnd" and "beforeBEGIN"
    // show.
    div->insertAdjacentHTML(str("BeforeEnd"), str("<b>4</b>"));
    div->insertAdjacentHTML(str("afterbegin"), str("<b>2</b>"));
    div->insertAdjacentHTML(str("beforeBEGIN"), str("1"));
    div->insertAdjacentHTML(str("afterend"), str("<b>5</b>"));
    EXPECT_EQ(markup(body), "1<div id=\"d\"><b>2</b><i></i><b>4</b></div><b>5</b>");
    // The string becomes a text node and is not parsed, so it is serialized with references.
    div->insertAdjacentText(str("afterbegin"), str("<t>"));
    EXPECT_EQ(utf8(div->innerHTML()), "&lt;t&gt;<b>2</b><i></i><b>4</b>");
    // This is the b element holding 4. Inserting it elsewhere moves it, and the call returns the
    // same element.
    Element* moved = static_cast<Element*>(div->lastChild());
    EXPECT_EQ(div->insertAdjacentElement(str("beforebegin"), moved), moved);
    EXPECT_EQ(moved->nextSibling(), div);

    // A detached element: afterend gives null and moves nothing.
    Element* detached = element("span");
    Element* given = element("em");
    body->appendChild(given);
    EXPECT_EQ(detached->insertAdjacentElement(str("afterend"), given), nullptr);
    EXPECT_EQ(given->parentNode(), body);
    // The html element: the parent is the document.
    Thrown thrown = thrownBy([&] { html->insertAdjacentElement(str("beforebegin"), element("p")); });
    EXPECT_EQ(thrown.code, 3);
}

TEST_F(ElementMarkupTest, FailuresChangeNothing)
{
    body->setInnerHTML(str("<div id=d></div>"));
    Element* div = byId("d");
    Element* detached = element("div");
    Element* svg = document()->createElementNS(str("http://www.w3.org/2000/svg"), str("g"));
    const std::string position = "The first parameter is not one of 'beforeBegin', 'afterBegin', 'beforeEnd', or 'afterEnd'.";
    // The default settings ask for an open root, as a later test relies on when it passes
    // ShadowRootInit() to an open host.
    ShadowRootInit open;
    struct {
        const char* what;
        // The operations capture by reference and run later, inside the loop, so the elements they
        // use must be declared in this function and outlive it.
        std::function<void()> operation;
        int code;
        // Messages are compared whole, so a change of wording in the engine has to be made here
        // too.
        std::string message;
    } cases[] = {
        { "outerHTML under the document", [&] { html->setOuterHTML(str("<p>")); }, 7, "Parent can not be document" },
        { "insertAdjacentHTML without parent", [&] { detached->insertAdjacentHTML(str("afterend"), str("<p>")); }, 7,
            "Can not execute `insertAdjacentHTML`." },
        { "insertAdjacentHTML beside html", [&] { html->insertAdjacentHTML(str("beforebegin"), str("<p>")); }, 7,
            "Can not execute `insertAdjacentHTML`." },
        { "insertAdjacentHTML position", [&] { div->insertAdjacentHTML(str("inside"), str("<p>")); }, 12, position },
        { "insertAdjacentElement position", [&] { div->insertAdjacentElement(str(""), element("p")); }, 12, position },
        { "insertAdjacentText position", [&] { div->insertAdjacentText(str("before"), str("x")); }, 12, position },
        { "attachShadow outside HTML", [&] { svg->attachShadow(open); }, 9,
            "Invalid element to attach shadow(namespace is not HTML)" },
        { "attachShadow on img", [&] { element("img")->attachShadow(open); }, 9,
            "Invalid element to attach shadow(invalid localName)" },
        { "attachShadow on font-face", [&] { element("font-face")->attachShadow(open); }, 9,
            "Invalid element to attach shadow(invalid localName)" },
        { "attachShadow on x-Y", [&] { (new HTMLElement(document(), str("x-Y")))->attachShadow(open); }, 9,
            "Invalid element to attach shadow(invalid localName)" },
        { "attachShadow twice", [&] { div->attachShadow(open); div->attachShadow(open); }, 9, "Faild to attach shadow" },
    };
    for (auto& row : cases) {
        SCOPED_TRACE(row.what);
        // The loop makes three checks for each row: the code, the message and the untouched
        // document. In the last row the first attachShadow succeeds and the second throws; the
        // root it leaves on div does not show in the markup.
        Thrown thrown = thrownBy(row.operation);
        EXPECT_EQ(thrown.code, row.code);
        EXPECT_EQ(thrown.message, row.message);
        EXPECT_EQ(markup(document()), "<html><body><div id=\"d\"></div></body></html>");
    }
    // A refused attachShadow must not leave a root behind.
    EXPECT_EQ(svg->shadowRoot(), nullptr);
}

TEST_F(ElementMarkupTest, AttachShadow)
{
    ShadowRootInit closed;
    // Mode 1 is a closed root and slot assignment 0 is manual, as the checks below show.
    closed.mode = 1;
    closed.delegatesFocus = true;
    closed.slotAssignment = 0;
    Element* custom = element("my-el");
    ShadowRoot* root = custom->attachShadow(closed);
    EXPECT_EQ(custom->shadowRoot(), root);
    // Passing true hides a closed root. The call without an argument and the call with false both
    // return it, so engine code can still reach it.
    EXPECT_EQ(custom->shadowRoot(true), nullptr);
    EXPECT_EQ(custom->shadowRoot(false), root);
    EXPECT_TRUE(root->delegatesFocus());
    EXPECT_EQ(root->slotAssignment(), ShadowRoot::SlotAssignment::Manual);
    EXPECT_EQ(root->host(), custom);
    EXPECT_EQ(custom->assignedSlot(), nullptr);

    // A declarative root is handed back, emptied, for the same mode only.
    Document* page = parsed("<div id=h><template shadowrootmode=open><p>in</p></template></div>");
    Element* host = page->getElementById(str("h"));
    ShadowRoot* declarative = host->shadowRoot();
    ASSERT_NE(declarative, nullptr);
    EXPECT_TRUE(declarative->hasRootFlag(ShadowRoot::Declarative));
    ShadowRootInit otherMode;
    otherMode.mode = 1;
    // The host's root came from markup as open, so a request for a closed one is refused. Its
    // children must survive the refusal.
    EXPECT_EQ(thrownBy([&] { host->attachShadow(otherMode); }).message, "Faild to attach shadow");
    EXPECT_TRUE(declarative->hasChildren());
    // With the same mode no new root is made: the parsed one is returned, its children are removed
    // and its Declarative flag is cleared.
    EXPECT_EQ(host->attachShadow(ShadowRootInit()), declarative);
    EXPECT_FALSE(declarative->hasChildren());
    EXPECT_FALSE(declarative->hasRootFlag(ShadowRoot::Declarative));
}

TEST_F(ElementMarkupTest, DeclarativeShadowRoots)
{
    // A template becomes a shadow root when its mode is spelled exactly and its parent can take
    // one. "OPEN" differs in case, a button cannot be a host, and a second template finds the host
    // already has a root; in these cases an ordinary template stays in the tree with its attribute
    // and content.
    struct {
        const char* markup;
        const char* dump; // of the body
    } cases[] = {
        { "<div><template shadowrootmode=open><p>in</p></template><span>x</span></div>",
            "| <div>\n|   shadow root (open)\n|     <p>\n|       \"in\"\n|   <span>\n|     \"x\"\n" },
        { "<div id=a><template shadowrootmode=closed>c</template></div>",
            "| <div>\n|   id=\"a\"\n|   shadow root (closed)\n|     \"c\"\n" },
        { "<div><template shadowrootmode=OPEN>t</template></div>",
            "| <div>\n|   <template>\n|     shadowrootmode=\"OPEN\"\n|     content\n|       \"t\"\n" },
        { "<button><template shadowrootmode=open>t</template></button>",
            "| <button>\n|   <template>\n|     shadowrootmode=\"open\"\n|     content\n|       \"t\"\n" },
        { "<div><template shadowrootmode=open>1</template><template shadowrootmode=open>2</template></div>",
            "| <div>\n|   shadow root (open)\n|     \"1\"\n|   <template>\n|     shadowrootmode=\"open\"\n"
            "|     content\n|       \"2\"\n" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.markup);
        // A new document is parsed for each row, so no host or root is left over from the row
        // before.
        EXPECT_EQ(dumpTree(parsed(row.markup)->body()), row.dump);
    }
}

TEST_F(ElementMarkupTest, CustomElementNames)
{
    // A valid name starts with a lower-case ASCII letter, holds a hyphen, has no upper-case ASCII
    // letter and is not one of the reserved names such as font-face. "a-" shows that nothing need
    // follow the hyphen. The fourth name holds a character beyond U+FFFF, which takes two UTF-16
    // units and has to be judged as one code point.
    struct {
        const char* name;
        bool valid;
    } cases[] = {
        { "my-el", true },
        { "a-", true },
        { "x-\xC3\xA9", true },
        { "x-\xF0\x90\x80\x80", true },
        { "font-face", false },
        { "annotation-xml", false },
        { "x-Y", false },
        { "1-x", false },
        { "-x", false },
        { "xy", false },
        { "x-y z", false },
        { "x-\xC3\x97", false }, // U+00D7 lies between the ranges
        { "", false },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isValidCustomElementName(str(row.name)), row.valid);
    }
}

TEST_F(ElementMarkupTest, InheritedDirAndLang)
{
    // The document's language is the last resort for elements with no lang on themselves or above
    // them, such as b.
    document()->setContentLanguage(str("de"));
    // The empty dir and lang on p count as not given, so the search from i goes past p to the div.
    body->setInnerHTML(str("<div dir=rtl lang=fr><p dir=\"\" lang=\"\"><i id=i></i></p></div><b id=b></b>"));
    EXPECT_EQ(utf8(byId("i")->inheritedDir()), "rtl");
    EXPECT_EQ(utf8(byId("i")->inheritedLang()), "fr");
    EXPECT_EQ(utf8(byId("b")->inheritedDir()), "");
    EXPECT_EQ(utf8(byId("b")->inheritedLang()), "de");
    EXPECT_TRUE(byId("i")->matches(str(":dir(rtl):lang(fr)")));
    // With no dir anywhere inheritedDir is empty, yet the selector treats the element as left to
    // right.
    EXPECT_TRUE(byId("b")->matches(str(":dir(ltr):lang(de)")));
}

TEST_F(ElementMarkupTest, PointerCaptureOnlyWarns)
{
    // The capture must exist before the calls whose output it is to collect.
    VexaTest::LogCapture log;
    body->setPointerCapture(1);
    body->releasePointerCapture(1);
    EXPECT_FALSE(body->hasPointerCapture(1));
    // The three calls, the query among them, log one line each.
    EXPECT_EQ(log.linesContaining("UNIMPLEMENTED!").size(), 3u);
}

} // namespace
