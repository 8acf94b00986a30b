// The document as a node factory, DOMImplementation, the tree queries
// (head, body, title, ids, named items) and the user-agent rules.
#include "DOMTestSupport.h"

#include "core/css/om/CSSStyleSheet.h"
#include "core/dom/Attr.h"
#include "core/dom/DOMImplementation.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/DocumentType.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/HTMLCollection.h"
#include "core/dom/Namespaces.h"
#include "core/dom/ProcessingInstruction.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/UserAgentStyleSheet.h"
#include "core/page/Window.h"

#include <gc.h>
#include <gc/gc_allocator.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace DOMTest;

// Adds to the common fixture a short way to make XML documents and a text form of a tree, so that
// a whole structure can be compared in one expectation.
class DocumentFactoriesTest : public DOMFixture {
public:
    // A null namespace is passed on as null, not as an empty string. With the default empty name
    // the document gets no root element.
    XMLDocument* xmlDocument(const char* namespaceURI = nullptr, const char* name = "")
    {
        return document()->implementation()->createDocument(
            namespaceURI ? str(namespaceURI) : nullptr, str(name), nullptr);
    }
    // The children of a node as "name(children) name ...".
    static std::string outline(Node* node)
    {
        // A new HTML document reads as "html HTML(HEAD BODY)": the first "html" is the doctype,
        // the second the root element with its upper-cased name.
        std::string out;
        for (Node* child = node->firstChild(); child; child = child->nextSibling()) {
            if (!out.empty())
                out += " ";
            out += utf8(child->nodeName());
            if (child->isCharacterData())
                out += "\"" + utf8(static_cast<CharacterData*>(child)->data()) + "\"";
            // Parentheses appear only around actual children, so an empty body is "BODY" and not
            // "BODY()".
            if (child->firstChild())
                out += "(" + outline(child) + ")";
        }
        return out;
    }
};

TEST_F(DocumentFactoriesTest, FactoriesCheckNamesWithTheirMessages)
{
    // Some checks depend on the kind of document: creating a CDATA section is refused outright in
    // the HTML document, while here it gets as far as the check of its text.
    XMLDocument* xml = xmlDocument();
    const char* wrongNamespace = "Provided namespace is wrong";
    struct {
        const char* what;
        std::function<void()> operation;
        // -1 stands for an operation that must not throw. In the rows below, a namespace that does
        // not fit the name gives 14 and a malformed name or text gives 5.
        int code;
        const char* message; // null: the code's default
    } cases[] = {
        { "createElementNS null a:b", [&] { document()->createElementNS(nullptr, str("a:b")); }, 14,
            wrongNamespace },
        { "createElementNS xmlns x",
            [&] { document()->createElementNS(str("http://www.w3.org/2000/xmlns/"), str("x")); },
            14, wrongNamespace },
        { "createElementNS xmlns xmlns",
            [&] {
                // The counterpart of the row above: in this namespace the name "xmlns" itself is
                // accepted, where "x" is refused.
                document()->createElementNS(str("http://www.w3.org/2000/xmlns/"), str("xmlns"));
            },
            -1, nullptr },
        { "createElementNS a::b", [&] { document()->createElementNS(str("urn:x"), str("a::b")); },
            5, nullptr },
        { "createElement 1a", [&] { document()->createElement(str("1a")); }, 5, nullptr },
        { "createElement empty in XML", [&] { xml->createElement(str("")); }, 5, nullptr },
        { "CDATA in HTML", [&] { document()->createCDATASection(str("]]>")); }, 9,
            "This operation is not supported for HTML documents." },
        { "CDATA end in XML", [&] { xml->createCDATASection(str("a]]>")); }, 5,
            "String cannot contain ']]>' since that is the end delimiter of a CData section." },
        { "PI with ?>", [&] { xml->createProcessingInstruction(str("t"), str("?>")); }, 5,
            nullptr },
        { "PI bad target", [&] { xml->createProcessingInstruction(str("1"), str("")); }, 5,
            nullptr },
        { "importNode document", [&] { document()->importNode(xml, false); }, 9, nullptr },
        { "adoptNode document", [&] { document()->adoptNode(xml); }, 9, nullptr },
        { "doctype bad name",
            [&] { document()->implementation()->createDocumentType(str("a b"), str(""), str("")); },
            5, nullptr },
    };
    for (const auto& entry : cases) {
        Thrown thrown = thrownBy(entry.operation);
        EXPECT_EQ(thrown.code, entry.code) << entry.what;
        // Rows without a message compare the code alone.
        if (entry.message) {
            EXPECT_EQ(thrown.message, entry.message) << entry.what;
        }
    }
}

TEST_F(DocumentFactoriesTest, ElementsGetTheirClassFromTheDocumentKind)
{
    // An HTML document lower-cases the name before it picks the class, so "DIV" gives a div
    // element.
    Element* div = document()->createElement(str("DIV"));
    EXPECT_TRUE(div->isHTMLDivElement());
    EXPECT_EQ(utf8(div->localName()), "div");

    XMLDocument* xml = xmlDocument();
    // A plain XML document keeps the case and assigns no namespace, so the same text does not make
    // an HTML element.
    Element* named = xml->createElement(str("DIV"));
    EXPECT_FALSE(named->isHTMLElement());
    EXPECT_EQ(utf8(named->localName()), "DIV");
    EXPECT_EQ(named->namespaceURI(), nullptr);

    // The root's namespace decides the kind of document: with the XHTML one, both the content type
    // and the namespace that createElement assigns follow from it.
    XMLDocument* xhtml = xmlDocument("http://www.w3.org/1999/xhtml", "html");
    EXPECT_EQ(utf8(xhtml->contentType()), "application/xhtml+xml");
    EXPECT_EQ(xhtml->createElement(str("p"))->namespaceURI(), htmlNamespaceURI());

    Element* prefixed
        = document()->createElementNS(str("http://www.w3.org/1999/xhtml"), str("h:td"));
    // The class is chosen by namespace and local name; the prefix "h" plays no part in it.
    EXPECT_TRUE(prefixed->isHTMLTableCellElement());
    EXPECT_EQ(utf8(prefixed->prefix()), "h");
    // An empty namespace string counts as no namespace and reads back as null.
    EXPECT_EQ(document()->createElementNS(str(""), str("n"))->namespaceURI(), nullptr);

    // createAttribute follows the same rule as createElement: lower case in an HTML document, as
    // written in an XML one.
    EXPECT_EQ(utf8(document()->createAttribute(str("ID"))->nodeName()), "id");
    EXPECT_EQ(utf8(xml->createAttribute(str("ID"))->nodeName()), "ID");
    Attr* namespaced = document()->createAttributeNS(str("urn:x"), str("p:q"));
    EXPECT_EQ(utf8(namespaced->nodeName()), "p:q");
    ProcessingInstruction* instruction = xml->createProcessingInstruction(str("t"), str("d"));
    EXPECT_EQ(utf8(instruction->nodeName()), "t");
}

// Records are compared by address, not by content: two elements of one name in one document must
// refer to the very same QualifiedName.
TEST_F(DocumentFactoriesTest, ElementsOfOneNameShareOneNameRecord)
{
    Element* div = document()->createElement(str("div"));
    // "DIV" is lower-cased before the lookup, so it finds the record made for "div".
    EXPECT_EQ(&div->tagQName(), &document()->createElement(str("DIV"))->tagQName());
    EXPECT_NE(&div->tagQName(), &document()->createElement(str("span"))->tagQName());

    // Prefix, namespace and local name each tell records apart, through
    // growth of the table past its first size.
    struct Made {
        // Keeps the parts as plain strings beside the element, so the checks after the collection
        // do not rely on the strings being tested.
        Element* element;
        std::string prefix, namespaceURI, localName;
    };
    // Scanned storage: the elements are in no tree.
    std::vector<Made, gc_allocator<Made>> made;
    // The moduli mix the parts: i = 1 gives "p1:n1" in "urn:1", and i = 3 gives "n3" without a
    // prefix in "urn:3". 231 is a multiple of 3, 7 and 11, so i = 231 repeats the name of i = 0;
    // the 300 elements carry 277 different names, and the repeats must share a record.
    for (int i = 0; i < 300; ++i) {
        std::string prefix = i % 3 ? "p" + std::to_string(i % 5) : "";
        std::string namespaceURI = "urn:" + std::to_string(i % 7);
        std::string localName = "n" + std::to_string(i % 11);
        std::string qualified = prefix.empty() ? localName : prefix + ":" + localName;
        made.push_back({ document()->createElementNS(str(namespaceURI.c_str()), str(qualified.c_str())),
            prefix, namespaceURI, localName });
    }
    // Collects before reading, so that a name or record kept alive by nothing the collector scans
    // would show up as a wrong answer below.
    GC_gcollect();
    for (const Made& one : made) {
        Element* element = one.element;
        // An element without a prefix has a null one, which utf8 prints as "(null)".
        EXPECT_EQ(one.prefix.empty() ? "(null)" : one.prefix, utf8(element->prefix()));
        EXPECT_EQ(one.namespaceURI, utf8(element->namespaceURI()));
        EXPECT_EQ(one.localName, utf8(element->localName()));
        // tagName can serve as the qualified name because these elements are not HTML ones and so
        // are not upper-cased.
        Element* again = document()->createElementNS(element->namespaceURI(), element->tagName());
        EXPECT_EQ(&element->tagQName(), &again->tagQName()) << utf8(element->tagName());
    }

    // An element keeps its name in another document; a clone made there
    // shares that document's record.
    HTMLDocument* other = document()->implementation()->createHTMLDocument(nullptr);
    // The last element made, for i = 299: "p4:n2" in "urn:5".
    Element* moved = made.back().element;
    other->adoptNode(moved);
    EXPECT_EQ(made.back().localName, utf8(moved->localName()));
    auto* clone = static_cast<Element*>(moved->cloneNode(false));
    // Compared by value, because the moved element need not refer to the other document's record;
    // the clone must, which the address comparison after it checks.
    EXPECT_EQ(clone->tagQName(), moved->tagQName());
    EXPECT_EQ(&clone->tagQName(),
        &other->createElementNS(moved->namespaceURI(), moved->tagName())->tagQName());
}

// tagName (and nodeName) upper-cases in ASCII only an HTML element's name in
// an HTML document; every other element answers its qualified name as
// written. The upper-cased form is kept per name record, so each case is read
// twice, and an element moved between kinds of documents answers for its new
// document.
TEST_F(DocumentFactoriesTest, TagNameUpperCasesOnlyHTMLElementsOfHTMLDocuments)
{
    struct Case {
        const char* namespaceURI;
        const char* qualifiedName;
        // The expected tagName in an HTML document; inXML is the one in an XML document.
        const char* inHTML;
        const char* inXML;
    };
    const Case cases[] = {
        { "http://www.w3.org/1999/xhtml", "div", "DIV", "div" },
        { "http://www.w3.org/1999/xhtml", "Div", "DIV", "Div" },
        { "http://www.w3.org/1999/xhtml", "x:span", "X:SPAN", "x:span" },
        // Non-ASCII letters keep their case: "\u0131" (dotless i), "\u00df".
        { "http://www.w3.org/1999/xhtml", "d\u0131v", "D\u0131V", "d\u0131v" },
        { "http://www.w3.org/1999/xhtml", "stra\u00dfe", "STRA\u00dfE", "stra\u00dfe" },
        { "http://www.w3.org/2000/svg", "foreignObject", "foreignObject", "foreignObject" },
        { "http://www.w3.org/2000/svg", "s:rect", "s:rect", "s:rect" },
        { "http://www.w3.org/1998/Math/MathML", "math", "math", "math" },
        { "urn:x", "x:thing", "x:thing", "x:thing" },
        { nullptr, "plain", "plain", "plain" },
    };
    XMLDocument* xml = document()->implementation()->createDocument(nullptr, nullptr, nullptr);
    HTMLDocument* otherHTML = document()->implementation()->createHTMLDocument(nullptr);
    for (const Case& one : cases) {
        String* namespaceURI = one.namespaceURI ? str(one.namespaceURI) : nullptr;
        std::string name = one.qualifiedName;
        // createElementNS keeps the case it is given, so "Div" stays "Div" as the stored name and
        // differs from "DIV" only in what tagName returns.
        Element* inHTML = document()->createElementNS(namespaceURI, str(one.qualifiedName));
        Element* inXML = xml->createElementNS(namespaceURI, str(one.qualifiedName));
        // The first read may build the upper-cased form and the second may find it kept; both must
        // agree.
        for (int read = 0; read < 2; ++read) {
            EXPECT_EQ(utf8(inHTML->tagName()), one.inHTML) << name;
            EXPECT_EQ(utf8(inHTML->nodeName()), one.inHTML) << name;
            EXPECT_EQ(utf8(inXML->tagName()), one.inXML) << name;
        }
        // Moved: the XML document's element into an HTML document and back.
        otherHTML->adoptNode(inXML);
        // The name itself has not changed, only the document that decides how it is shown.
        EXPECT_EQ(utf8(inXML->tagName()), one.inHTML) << name;
        xml->adoptNode(inXML);
        // Back in the XML document the written form must return, even though the upper-cased one
        // has been asked for in between.
        EXPECT_EQ(utf8(inXML->tagName()), one.inXML) << name;
    }
    // createElement in an HTML document lower-cases the name first.
    EXPECT_EQ(utf8(document()->createElement(str("TaBle"))->tagName()), "TABLE");
    // The XML document's createElement skips the lower-casing, so the mixed case survives.
    EXPECT_EQ(utf8(xml->createElement(str("TaBle"))->tagName()), "TaBle");
}

// Documents made through the implementation have their own tree and state but take the security
// origin of the document that made them.
TEST_F(DocumentFactoriesTest, ImplementationMakesDetachedDocuments)
{
    HTMLDocument* html = document()->implementation()->createHTMLDocument(str("t"));
    EXPECT_EQ(outline(html), "html HTML(HEAD(TITLE(#text\"t\")) BODY)");
    EXPECT_EQ(utf8(html->URL()), "about:blank");
    EXPECT_EQ(utf8(html->contentType()), "text/html");
    EXPECT_EQ(utf8(html->title()), "t");
    EXPECT_FALSE(html->isRenderedInView());
    EXPECT_EQ(html->compatibilityMode(), Document::NoQuirksMode);
    EXPECT_EQ(html->readyState(), 0);
    EXPECT_EQ(html->visibilityState(), 1);
    EXPECT_EQ(html->securityOrigin(), document()->securityOrigin());
    // Asking twice gives the same object, not a new one per call.
    EXPECT_EQ(document()->implementation(), document()->implementation());

    // A null title means no title element at all, where a given string makes one with a text
    // child.
    HTMLDocument* untitled = document()->implementation()->createHTMLDocument(nullptr);
    EXPECT_EQ(outline(untitled), "html HTML(HEAD BODY)");

    // The content type follows from the namespace passed in: SVG here, and the general XML type
    // when there is none.
    XMLDocument* svg = xmlDocument("http://www.w3.org/2000/svg", "svg");
    EXPECT_EQ(utf8(svg->contentType()), "image/svg+xml");
    EXPECT_TRUE(svg->documentElement()->isSVGElement());
    XMLDocument* empty = xmlDocument();
    EXPECT_EQ(utf8(empty->contentType()), "application/xml");
    EXPECT_EQ(empty->firstChild(), nullptr);

    DocumentType* doctype
        = document()->implementation()->createDocumentType(str("x"), str("p"), str("s"));
    XMLDocument* withDoctype
        = document()->implementation()->createDocument(str("urn:x"), str("r"), doctype);
    EXPECT_EQ(outline(withDoctype), "x r");
    // Passing a doctype to createDocument moves it: it now belongs to the new document and stands
    // before the root element.
    EXPECT_EQ(doctype->document(), withDoctype);

    // A shallow clone keeps the kind, URL and content type but none of the children.
    auto* clone = static_cast<Document*>(html->cloneNode(false));
    EXPECT_TRUE(clone->isHTMLDocument());
    EXPECT_EQ(clone->firstChild(), nullptr);
    EXPECT_EQ(utf8(clone->URL()), "about:blank");
    EXPECT_EQ(utf8(clone->contentType()), "text/html");
}

TEST_F(DocumentFactoriesTest, BodyAndTitleSetters)
{
    HTMLDocument* page = document()->implementation()->createHTMLDocument(nullptr);
    Element* body = page->body();
    Element* html = page->htmlElement();
    // The children are now head, body, p, so the next step can show whether the body moves.
    html->appendChild(page->createElement(str("p")));
    // Setting the element that is already the body still re-appends it: the order becomes head, p,
    // body.
    page->setBody(body);
    EXPECT_EQ(html->lastChild(), body);

    // The type of the new element is checked first, and the message names the two kinds that are
    // accepted.
    Thrown notBody = thrownBy([&] { page->setBody(page->createElement(str("div"))); });
    EXPECT_EQ(notBody.code, 3);
    EXPECT_EQ(notBody.message,
        "Failed to set the 'body' property on 'Document': parameter 1 ('body') must be either a "
        "'HTMLBodyElement' or 'HTMLFrameSetElement' element.");

    // The page was made without a title element, so this call has to create one; the parent check
    // further down shows that it lands in the head.
    page->setTitle(str("two  \n words"));
    EXPECT_EQ(utf8(page->title()), "two words");
    // Reading the title strips white space at both ends and turns each inner run into one space;
    // tab, newline and form feed count as white space too.
    for (const char* spaced : { " \t two  words \n ", "  two words  ", "\ntwo\f\fwords " }) {
        page->setTitle(str(spaced));
        EXPECT_EQ(utf8(page->title()), "two words") << spaced;
    }
    EXPECT_EQ(page->titleElement()->parentNode(), page->head());

    // Without an html element there is nothing to hold a body.
    HTMLDocument* bare = document()->implementation()->createHTMLDocument(nullptr);
    // The html element is replaced by a div as root, which leaves setBody no place to put even a
    // valid body element.
    bare->removeChild(bare->htmlElement());
    Element* root = bare->createElement(str("div"));
    bare->appendChild(root);
    Element* newBody = bare->createElement(str("body"));
    EXPECT_EQ(thrownBy([&] { bare->setBody(newBody); }).code, 3);
    // The refused body must stay unattached, so the failure leaves no half-done insertion behind.
    EXPECT_EQ(newBody->parentNode(), nullptr);

    // Without a document element titles are left alone.
    Element* stray = bare->createElement(str("title"));
    // The root is a div with a title inside and no head; title() stays empty after the setter has
    // run.
    root->appendChild(stray);
    bare->setTitle(str("x"));
    EXPECT_EQ(utf8(bare->title()), "");

    // A title without a head changes its text in place.
    HTMLDocument* headless = document()->implementation()->createHTMLDocument(nullptr);
    // With the head gone, the title element in the body is the one that is found, and it keeps its
    // place there.
    headless->htmlElement()->removeChild(headless->head());
    Element* title = headless->createElement(str("title"));
    headless->body()->appendChild(title);
    headless->setTitle(str("x"));
    EXPECT_EQ(utf8(headless->title()), "x");
    EXPECT_EQ(title->parentNode(), headless->body());
    // Neither head nor title: nothing happens.
    headless->body()->removeChild(title);
    headless->setTitle(str("y"));
    // The setter does not make a title element when there is no head to hold it.
    EXPECT_EQ(headless->titleElement(), nullptr);
}

// The first two elements share the key "pic", one by its name and the other by its id, which
// separates lookups by id from lookups by either.
TEST_F(DocumentFactoriesTest, IdsAndNamedItems)
{
    Element* html = document()->createElement(str("html"));
    document()->appendChild(html);
    Element* first = document()->createElement(str("img"));
    first->setAttribute(str("name"), str("pic"));
    Element* second = document()->createElement(str("div"));
    second->setAttribute(str("id"), str("pic"));
    Element* unnamed = document()->createElement(str("div"));
    // An empty id is present on purpose: the lookups for "" below must miss it, not match it.
    unnamed->setAttribute(str("id"), str(""));
    html->appendChild(first);
    html->appendChild(second);
    html->appendChild(unnamed);

    // The img comes earlier in the tree but carries "pic" as its name, which getElementById
    // ignores.
    EXPECT_EQ(document()->getElementById(str("pic")), second);
    EXPECT_EQ(document()->getElementById(str("")), nullptr);
    // With two matches namedItem answers with the collection itself, and the same collection
    // object each time.
    EXPECT_EQ(document()->namedItem(str("pic")), document()->namedItemCollection(str("pic")));
    EXPECT_EQ(document()->namedItemCollection(str("pic"))->length(), 2u);
    first->removeAttribute(str("name"));
    // With one match left, the answer is the element and no longer a collection.
    EXPECT_EQ(document()->namedItem(str("pic")), second);
    EXPECT_EQ(document()->namedItem(str("never")), nullptr);
    // Names are counted in a filter; one that no element has used must not be reported as possibly
    // there.
    EXPECT_FALSE(document()->namedItemFilterMayContain(str("never")));
    EXPECT_EQ(document()->images()->length(), 1u);

    HTMLCollection* children = html->children();
    // The children collection also finds an element by its id, here the only "pic" left.
    EXPECT_EQ(children->namedItem(str("pic")), second);
    unnamed->setAttribute(str("name"), str(""));
    EXPECT_EQ(children->namedItem(str("")), nullptr);
    // The largest 32-bit index must simply be out of range and not wrap round to a real child.
    EXPECT_EQ(children->item(4294967295u), nullptr);
    first->setAttribute(str("name"), str("pic"));
    // An id does not outrank a name: the img matches by name and comes first in tree order.
    EXPECT_EQ(children->namedItem(str("pic")), first);

    DocumentFragment* fragment = document()->createDocumentFragment();
    Element* inFragment = document()->createElement(str("map"));
    inFragment->setAttribute(str("id"), str("m"));
    inFragment->setAttribute(str("name"), str("m"));
    fragment->appendChild(inFragment);
    // A fragment answers id lookups for its own subtree while the document does not see that
    // element yet.
    EXPECT_EQ(fragment->getElementById(str("m")), inFragment);
    EXPECT_EQ(fragment->getElementById(str("")), nullptr);
    EXPECT_EQ(document()->mapElementForUseMap(str("#m")), nullptr);
    // Inserting a fragment moves its children into the tree, and from then on the map can be
    // found.
    html->appendChild(fragment);
    EXPECT_EQ(document()->mapElementForUseMap(str("#m")), inFragment);
    // The reference needs its leading "#"; the bare name finds nothing.
    EXPECT_EQ(document()->mapElementForUseMap(str("m")), nullptr);
}

// getElementById keeps answering with the first element in tree order
// while the elements that carry the id come, go, move and change.
TEST_F(DocumentFactoriesTest, IdLookupsFollowEveryChangeOfTheTree)
{
    Element* html = document()->createElement(str("html"));
    document()->appendChild(html);
    // Makes a detached div, so that the moment of insertion is left to the test.
    auto withId = [&](const char* id) {
        Element* element = document()->createElement(str("div"));
        element->setAttribute(str("id"), str(id));
        return element;
    };
    // appendChild only has to succeed here; the new element is then picked up as the last child.
    Element* later = html->appendChild(withId("x")) ? static_cast<Element*>(html->lastChild()) : nullptr;
    EXPECT_EQ(document()->getElementById(str("x")), later);
    EXPECT_EQ(document()->getElementById(str("y")), nullptr);

    // An earlier element with the same id, then one deep inside a subtree
    // that is inserted whole, then one that takes the id by a change.
    Element* earlier = withId("x");
    // Inserted before the current answer, so the lookup must switch although the first element
    // still carries the id.
    html->insertBefore(earlier, later);
    EXPECT_EQ(document()->getElementById(str("x")), earlier);
    Element* wrapper = document()->createElement(str("section"));
    Element* deep = wrapper->appendChild(document()->createElement(str("p")))->isElement()
        ? static_cast<Element*>(wrapper->firstChild())
        : nullptr;
    // The id is set while the section is still detached, so the document must not answer with it
    // until the section is inserted.
    deep->setAttribute(str("id"), str("y"));
    EXPECT_EQ(document()->getElementById(str("y")), nullptr);
    html->insertBefore(wrapper, earlier);
    EXPECT_EQ(document()->getElementById(str("y")), deep);
    Element* renamed = withId("z");
    html->insertBefore(renamed, wrapper);
    EXPECT_EQ(document()->getElementById(str("z")), renamed);
    // The children are now renamed, wrapper, earlier, later. The change has to drop "z" and make
    // the first of them the answer for "x".
    renamed->setAttribute(str("id"), str("x"));
    EXPECT_EQ(document()->getElementById(str("x")), renamed);
    EXPECT_EQ(document()->getElementById(str("z")), nullptr);

    // Removal of the first, of an ancestor of one, and a move to the end.
    html->removeChild(renamed);
    EXPECT_EQ(document()->getElementById(str("x")), earlier);
    // The id sits on a descendant of the removed node, so removal has to look through the whole
    // subtree.
    html->removeChild(wrapper);
    EXPECT_EQ(document()->getElementById(str("y")), nullptr);
    // A move, not a second insertion: the order turns from earlier, later into later, earlier, and
    // the answer changes with it.
    html->appendChild(earlier);
    EXPECT_EQ(document()->getElementById(str("x")), later);
    earlier->removeAttribute(str("id"));
    // Both carriers of "x" lose it in different ways, one by removal of the attribute and one by a
    // new value, and no stale answer may remain.
    later->setAttribute(str("id"), str("w"));
    EXPECT_EQ(document()->getElementById(str("x")), nullptr);
    EXPECT_EQ(document()->getElementById(str("w")), later);
    // An element detached from the tree is no answer, with its id or not.
    html->removeChild(later);
    EXPECT_EQ(document()->getElementById(str("w")), nullptr);
}

// Named items follow an element into the document it moves to, whether it
// is imported, adopted or inserted.
TEST_F(DocumentFactoriesTest, NameCountsMoveWithTheElement)
{
    HTMLDocument* other = document()->implementation()->createHTMLDocument(nullptr);
    struct {
        const char* how;
        // Returns the element to insert: a copy for the import, the same element for the other
        // two.
        std::function<Element*(Element*)> move;
    } cases[] = {
        { "import",
            [&](Element* e) { return static_cast<Element*>(document()->importNode(e, true)); } },
        { "adopt", [&](Element* e) { return static_cast<Element*>(document()->adoptNode(e)); } },
        { "insert", [&](Element* e) { return e; } },
    };
    if (!document()->documentElement())
        document()->appendChild(document()->createElement(str("html")));
    // Earlier rows stay in the document, so each row uses its own names, such as "fimport" and
    // "fimport-img".
    for (const auto& entry : cases) {
        Element* form = other->createElement(str("form"));
        std::string name = std::string("f") + entry.how;
        form->setAttribute(str("name"), str(name.c_str()));
        Element* inner = other->createElement(str("img"));
        inner->setAttribute(str("id"), str((name + "-img").c_str()));
        form->appendChild(inner);
        // The form is placed in the other document's tree first, so its names are already in use
        // there before it moves.
        other->body()->appendChild(form);
        Element* moved = entry.move(form);
        document()->documentElement()->appendChild(moved);
        EXPECT_EQ(document()->namedItem(str(name.c_str())), moved) << entry.how;
        // Compared with the moved form's child and not with inner, because an import puts a copy
        // in the document.
        EXPECT_EQ(document()->namedItem(str((name + "-img").c_str())), moved->firstChild())
            << entry.how;
        EXPECT_EQ(moved->document(), document());
    }
    Element* withAttr = other->createElement(str("p"));
    withAttr->setAttribute(str("title"), str("t"));
    // The Attr node is fetched before the move: adopting the element must take along a node that
    // already exists.
    Attr* attr = withAttr->getAttributeNode(str("title"));
    document()->adoptNode(withAttr);
    EXPECT_EQ(attr->document(), document());
}

// Four documents are compared: the window's own, one from its implementation, its clone, and one
// built directly with the window; the first alone may report a run.
TEST_F(DocumentFactoriesTest, OnlyTheWindowsPageDocumentRunsThePolyfill)
{
    auto* window = new Window(nullptr, ResourceURL::create(str("http://example.com/")));
    EXPECT_TRUE(window->document()->ranBuiltinPolyfill());
    HTMLDocument* made = window->document()->implementation()->createHTMLDocument(str("x"));
    EXPECT_FALSE(made->ranBuiltinPolyfill());
    EXPECT_FALSE(
        static_cast<Document*>(window->document()->cloneNode(false))->ranBuiltinPolyfill());
    // Being given the same window is not enough; this document is not the one the window made for
    // itself.
    EXPECT_FALSE((new HTMLDocument(window, ResourceURL::create(str("http://example.com/"))))
                     ->ranBuiltinPolyfill());
}

// Checks the shape of the text and then what the parser makes of it, so a change to the rules has
// to update the counts here as well.
TEST_F(DocumentFactoriesTest, UserAgentRulesAreOneLine)
{
    std::string text = utf8(Document::userAgentStyleSheetText());
    EXPECT_EQ(userAgentStyleSheetRuleCount, 102u);
    // Counting closing braces gives the number of rules, which has to agree with the declared
    // constant.
    EXPECT_EQ(std::count(text.begin(), text.end(), '}'), 102);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // rfind from position 0 can match only at the start, so this tests the beginning of the text.
    EXPECT_EQ(text.rfind("html {    display: block;}", 0), 0u);
    EXPECT_NE(text.find("hr {   display: block;"), std::string::npos);
    std::string last = "svg:not(:root) {    overflow: hidden;}";
    // Compares the tail, so a text cut short would be noticed.
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    // The engine parses them once for every document; the parser keeps
    // every one of the 173 selectors of the 102 rules' selector lists as a
    // rule.
    CSSStyleSheet* sheet = document()->userAgentStyleSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isParsed());
    // Larger than 102 because a rule with several selectors counts once for each of them.
    EXPECT_EQ(sheet->ruleCount(), 173u);
    // A document made later gets the same sheet object, not a parsed copy.
    EXPECT_EQ(document()->implementation()->createHTMLDocument(nullptr)->userAgentStyleSheet(), sheet);
}

} // namespace

namespace {

using namespace DOMTest;

// Needs nothing beyond the common fixture; it gives these tests a suite name of their own.
class DocumentBaseURLTest : public DOMFixture { };

TEST_F(DocumentBaseURLTest, BaseElementsSetTheBaseURLWhileTheyAreInTheTree)
{
    Document* page = document();
    Element* html = page->createElement(str("html"));
    page->appendChild(html);
    // Asks the execution context anew at each call, so it shows the base URL in force after the
    // latest change.
    auto baseText = [&] { return utf8(page->executionContext()->baseURL()->urlString()); };
    EXPECT_EQ(baseText(), "http://example.com/");

    Element* head = page->createElement(str("head"));
    Element* base = page->createElement(str("base"));
    base->setAttribute(str("href"), str("sub/"));
    // The head is still outside the tree here; the base takes effect once the head is appended to
    // html.
    head->appendChild(base);
    html->appendChild(head);
    // The relative "sub/" is resolved against the document's own URL.
    EXPECT_EQ(baseText(), "http://example.com/sub/");

    Element* dataBase = page->createElement(str("base"));
    dataBase->setAttribute(str("href"), str("data:text/plain,x"));
    // The first base in tree order decides. Its data: URL is not accepted as a base, and the
    // result is the document's URL, not the second base's.
    head->insertBefore(dataBase, base);
    EXPECT_EQ(baseText(), "http://example.com/");
    head->removeChild(dataBase);
    EXPECT_EQ(baseText(), "http://example.com/sub/");
    // The base leaves the tree together with its parent, which must reset the base URL just as
    // removing the base itself would.
    html->removeChild(head);
    EXPECT_EQ(baseText(), "http://example.com/");
    EXPECT_EQ(page->baseElementURL(), nullptr);
}

} // namespace
