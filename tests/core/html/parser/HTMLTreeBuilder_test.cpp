#include "core/dom/Document.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/Element.h"
#include "core/dom/Namespaces.h"
#include "core/dom/Text.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/HTMLTemplateElement.h"
#include "core/html/parser/HTMLParser.h"
#include "core/html/parser/HTMLTreeBuilder.h"
#include "core/html/parser/HTMLTreeDump.h"
#include "core/html/parser/MarkupSerializer.h"
#include "core/util/AtomicString.h"
#include "core/util/AtomicStringTable.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

using namespace Quendril;

namespace {

struct Roots {
    Document* document;
};

class TreeBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VexaTest::initializeCollectorForTests();
        roots = static_cast<Roots*>(GC_MALLOC_UNCOLLECTABLE(sizeof(Roots)));
        roots->document = newDocument();
    }
    void TearDown() override { GC_FREE(roots); }

    static Document* newDocument()
    {
        return new HTMLDocument(
            nullptr, ResourceURL::create(String::fromASCII("http://example.com/")));
    }
    Document* document() { return roots->document; }
    static String* str(const std::string& text)
    {
        return String::fromUTF8(text.data(), text.size());
    }
    static std::string utf8(const String* text) { return text->toUTF8String(); }

    // Parses markup as a whole document and returns the document's markup.
    std::string parseDocument(const std::string& markup)
    {
        parseHTMLDocument(document(), str(markup));
        return utf8(serializeMarkup(document(), false));
    }
    std::string bodyMarkup(const std::string& markup)
    {
        parseHTMLDocument(document(), str(markup));
        return utf8(serializeMarkup(document()->body(), false));
    }
    DocumentFragment* fragment(const std::string& markup, const char* context = "div")
    {
        return parseHTMLFragment(document(), str(markup), createHTMLElement(document(), context));
    }

    // The ways a document's input can reach the parser: routes 0 and 1 are
    // the whole input, 8-bit and 32-bit; 2 to 4, pieces of one to three
    // characters; route 5 + k, two pieces cut after character k.
    static size_t routeCount(const String* whole) { return 5 + whole->length(); }
    // Parses whole into a new document by the route.
    void parseByRoute(String* whole, size_t route)
    {
        roots->document = newDocument();
        size_t length = whole->length();
        if (route == 0) {
            parseHTMLDocument(document(), whole);
            return;
        }
        if (route == 1) {
            std::u32string codePoints;
            for (size_t i = 0; i < length; ++i)
                codePoints.push_back(whole->charAt(i));
            parseHTMLDocument(document(), String::fromUTF32StdString(codePoints));
            return;
        }
        std::vector<size_t> cuts;
        if (route < 5) {
            for (size_t i = route - 1; i < length; i += route - 1)
                cuts.push_back(i);
        } else {
            cuts.push_back(route - 4);
        }
        cuts.push_back(length);
        auto* parser = new HTMLParser(document());
        size_t start = 0;
        for (size_t cut : cuts) {
            if (cut > length || cut <= start)
                continue;
            parser->input().append(whole->substring(start, cut - start)->toNonViewString());
            parser->parse();
            start = cut;
        }
        parser->closeInput();
        parser->parse();
    }
    // Markup inside a body and the body's markup it must come out as.
    struct BodyCase {
        std::string markup;
        std::string serialized;
    };
    // Parses the case by every route, expecting its markup, then runs
    // check (if any) on each document.
    void expectByEveryRoute(const BodyCase& test, const std::function<void()>& check = nullptr)
    {
        SCOPED_TRACE(test.markup);
        String* whole = str(test.markup);
        for (size_t route = 0; route < routeCount(whole); ++route) {
            SCOPED_TRACE(route);
            parseByRoute(whole, route);
            EXPECT_EQ(utf8(serializeMarkup(document()->body(), false)), test.serialized);
            if (check)
                check();
        }
    }

    Roots* roots { nullptr };
};

TEST_F(TreeBuilderTest, DocumentsAreCompletedAroundTheirMarkup)
{
    struct Case {
        const char* markup;
        const char* expected;
        Document::CompatibilityMode mode;
    } cases[] = {
        { "x", "<html><head></head><body>x</body></html>", Document::QuirksMode },
        { "<!DOCTYPE html>x", "<!DOCTYPE html><html><head></head><body>x</body></html>",
            Document::NoQuirksMode },
        { "<title>x</title>", "<html><head><title>x</title></head><body></body></html>",
            Document::QuirksMode },
        { "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
            "<!DOCTYPE html><html><head></head><body></body></html>", Document::QuirksMode },
        { "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
          "\"http://www.w3.org/TR/html4/loose.dtd\">",
            "<!DOCTYPE html><html><head></head><body></body></html>", Document::LimitedQuirksMode },
        { "<!DOCTYPE html><p>a<table><p>b",
            "<!DOCTYPE html><html><head></head><body><p>a</p><p>b</p><table></table></body></html>",
            Document::NoQuirksMode },
        { "<p>a<table><p>b",
            "<html><head></head><body><p>a<p>b</p><table></table></p></body></html>",
            Document::QuirksMode },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.markup);
        roots->document = newDocument();
        EXPECT_EQ(parseDocument(test.markup), test.expected);
        EXPECT_EQ(document()->compatibilityMode(), test.mode);
    }
}

TEST_F(TreeBuilderTest, DocumentsServedAsXMLHaveNoRawText)
{
    // XML syntax: no raw-text elements (CDATA sections and references are
    // read in a script), "<x/>" is empty, and the XML declaration is no node.
    // The same markup as HTML keeps the script's text as it is written.
    const std::string markup = "<?xml version=\"1.0\"?><html><head><script><![CDATA[a < b && c]]> &amp;</script>"
                               "<script src=\"s.js\"/><title>t</title></head><body><p/>x<div><![CDATA[<i>]]></div></body></html>";
    roots->document = newDocument();
    document()->setContentType(str("application/xhtml+xml"));
    EXPECT_EQ(parseDocument(markup),
        "<html><head><script>a < b && c &</script><script src=\"s.js\"></script><title>t</title></head>"
        "<body><p></p>x<div>&lt;i&gt;</div></body></html>");
    roots->document = newDocument();
    EXPECT_EQ(parseDocument(markup),
        "<!--?xml version=\"1.0\"?--><html><head><script><![CDATA[a < b && c]]> &amp;</script>"
        "<script src=\"s.js\"><title>t</title></head><body><p/>x<div><![CDATA[<i>]]></div></body></html>"
        "</script></head><body></body></html>");
}

TEST_F(TreeBuilderTest, MisnestedAndMisplacedMarkupIsRepaired)
{
    struct Case {
        const char* markup;
        const char* body;
    } cases[] = {
        { "<b>1<p>2</b>3", "<b>1</b><p><b>2</b>3</p>" },
        { "<table>x<tr><td>y</table>", "x<table><tbody><tr><td>y</td></tr></tbody></table>" },
        { "<svg viewbox=\"0 0 1 1\"><p>", "<svg viewBox=\"0 0 1 1\"></svg><p></p>" },
        { "<svg><lineargradient gradienttransform=a /><marker markerunits=b /><clippath "
          "clippathunits=c /><animate attributename=d />",
            "<svg><lineargradient gradientTransform=\"a\"></lineargradient><marker "
            "markerUnits=\"b\"></marker>"
            "<clippath clipPathUnits=\"c\"></clippath><animate "
            "attributename=\"d\"></animate></svg>" },
        // The three-entry limit: only three of the four b elements are
        // reopened after the paragraph.
        { "<p><b><b><b><b>x</p>y", "<p><b><b><b><b>x</b></b></b></b></p><b><b><b>y</b></b></b>" },
        { "<a>1<a>2", "<a>1</a><a>2</a>" },
        { "<ul><li>a<li>b</ul>", "<ul><li>a</li><li>b</li></ul>" },
        { "<table><tr><td>a<td>b</table>",
            "<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>" },
        { "<select><option>a<option>b</select>",
            "<select><option>a</option><option>b</option></select>" },
        { "x</p>", "x<p></p>" },
        { "<image src=a>", "<img src=\"a\">" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.markup);
        roots->document = newDocument();
        EXPECT_EQ(bodyMarkup(test.markup), test.body);
    }
}

// The records of closed elements are reused for later ones: the head, the
// formatting elements and their copies must keep theirs while they are
// referred to, whatever was closed in between.
TEST_F(TreeBuilderTest, ClosedElementRecordsAreReusedOnlyWhenFree)
{
    std::string spans;
    for (int i = 0; i < 300; ++i)
        spans += "<span></span>";
    struct Case {
        std::string markup;
        std::string document;
    } cases[] = {
        // The head is pushed again for the style after the template in it
        // was closed.
        { "<head></head><template></template><style>b</style><p>x",
            "<html><head><template></template><style>b</style></head><body><p>x</p></body></html>" },
        { "<head></head><template><i></i></template><!--c--><title>t</title>",
            "<html><head><template><i></i></template><title>t</title></head><!--c--><body></body>"
            "</html>" },
        // Formatting elements opened before hundreds of closed elements are
        // adopted and reopened after them.
        { "<a>1<div>" + spans + "2</a>3",
            "<html><head></head><body><a>1</a><div><a>" + spans + "2</a>3</div></body></html>" },
        // Closed formatting elements give their records back; the next
        // ones are adopted as usual.
        { "<b>1</b><i>2</i><u>3<b>4</u>5<p>6</b>7",
            "<html><head></head><body><b>1</b><i>2</i><u>3<b>4</b></u><b>5</b><p><b>6</b>7</p>"
            "</body></html>" },
        { "<b><i>" + spans + "<p>x</b>y",
            "<html><head></head><body><b><i>" + spans + "</i></b><i><p><b>x</b>y</p></i></body>"
            "</html>" },
        // A closed link's copy of its attributes is taken by the next
        // formatting elements with as many or fewer: each reopened element
        // gets its own attributes and no leftover of a longer list.
        { "<a href=1 title=t class=c>1</a><p><b id=x><i lang=l>2<p>3</i>4</b>5<a href=2>6</a><p>7"
          "<s title=s2 dir=ltr>8<p>9",
            "<html><head></head><body><a href=\"1\" title=\"t\" class=\"c\">1</a><p><b id=\"x\">"
            "<i lang=\"l\">2</i></b></p><p><b id=\"x\"><i lang=\"l\">3</i>4</b>5<a href=\"2\">6</a>"
            "</p><p>7<s title=\"s2\" dir=\"ltr\">8</s></p><p><s title=\"s2\" dir=\"ltr\">9</s></p>"
            "</body></html>" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.markup.substr(0, 60));
        roots->document = newDocument();
        EXPECT_EQ(parseDocument(test.markup), test.document);
        // The document is still whole after a collection.
        GC_gcollect();
        EXPECT_EQ(utf8(serializeMarkup(document(), false)), test.document);
    }
}

TEST_F(TreeBuilderTest, LaterHtmlAndBodyTagsOnlyAddMissingAttributes)
{
    parseDocument("<html a=1><body a=1><html a=2 c=3><body a=2 b=3>");
    Element* body = document()->body();
    EXPECT_EQ(utf8(body->getAttribute("a")), "1");
    EXPECT_EQ(utf8(body->getAttribute("b")), "3");
    Element* html = document()->documentElement();
    EXPECT_EQ(utf8(html->getAttribute("a")), "1");
    EXPECT_EQ(utf8(html->getAttribute("c")), "3");
}

// Equal short texts and attribute values may share one string: changing or
// merging one node's text, or one element's class, leaves the others as
// they were.
TEST_F(TreeBuilderTest, EqualTextsAndValuesStayIndependent)
{
    bodyMarkup("<p class=c>ab</p><p class=c>ab</p><table>ab<tr><td>x</td></tr>ab</table>");
    Node* first = document()->body()->firstChild();
    Node* second = first->nextSibling();
    // The two runs around the table row are foster-parented into one node.
    Node* fostered = second->nextSibling();
    ASSERT_TRUE(first && second && fostered && fostered->isText());
    EXPECT_EQ(utf8(static_cast<Text*>(fostered)->data()), "abab");
    auto* firstText = static_cast<Text*>(first->firstChild());
    auto* secondText = static_cast<Text*>(second->firstChild());
    firstText->appendData(str("c"));
    EXPECT_EQ(utf8(firstText->data()), "abc");
    EXPECT_EQ(utf8(secondText->data()), "ab");
    static_cast<Element*>(first)->setAttribute("class", str("d e"));
    EXPECT_EQ(utf8(static_cast<Element*>(second)->getAttribute("class")), "c");
    EXPECT_TRUE(static_cast<Element*>(second)->hasClass(str("c")));
    EXPECT_FALSE(static_cast<Element*>(second)->hasClass(str("d")));
}

// Text gathered for one node from several runs (a stray end tag ends a run
// without a node between; text around a table row is foster-parented into
// one node) keeps every character and takes the narrowest
// storage, whether the text turns non-ASCII at its start, in its middle or
// in a later run, and whether it is short (shared) or long.
TEST_F(TreeBuilderTest, TextOfSeveralRunsKeepsItsCharactersAndNarrowestStorage)
{
    const std::string longASCII(70, 'w');
    struct Case {
        std::string markup; // inside the body
        std::string text; // of the body's first child
        int charKind;
    } cases[] = {
        { "ab&amp;cd", "ab&cd", CharKind8 },
        { "ab&eacute;cd", "ab\xc3\xa9" "cd", CharKind16 },
        { "ab</x>&eacute;</x>cd", "ab\xc3\xa9" "cd", CharKind16 },
        { "&eacute;" + longASCII, "\xc3\xa9" + longASCII, CharKind16 },
        { longASCII + "&eacute;", longASCII + "\xc3\xa9", CharKind16 },
        { longASCII + "</x>&#x1F600;</x>x", longASCII + "\xf0\x9f\x98\x80" "x", CharKind32 },
        { "ab&#x1F600;&eacute;cd", "ab\xf0\x9f\x98\x80\xc3\xa9" "cd", CharKind32 },
        { longASCII + "</x>&lt;</x>" + longASCII, longASCII + "<" + longASCII, CharKind8 },
        { "item 12345&amp;", "item 12345&", CharKind8 },
        { "<table>x&eacute;<tr><td>1</td></tr>y</table>", "x\xc3\xa9y", CharKind16 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.markup);
        roots->document = newDocument();
        bodyMarkup(test.markup);
        Node* first = document()->body()->firstChild();
        ASSERT_TRUE(first && first->isText());
        String* data = static_cast<Text*>(first)->data();
        EXPECT_EQ(utf8(data), test.text);
        EXPECT_EQ(data->bufferAccessData().charKind, test.charKind);
    }
}

// Every rule that reads a character run (white space split off before and
// after the body, in the head, a column group and a frameset; table text
// kept whole or foster-parented; U+0000 dropped in the body and replaced in
// foreign content and text elements; a newline dropped after pre and
// textarea; non-ASCII and astral text) builds the same tree whether the run
// arrives as the bytes of 8-bit input, as the code points of 32-bit input,
// or in pieces of one to three characters, and every text node takes the
// narrowest storage for its characters.
TEST_F(TreeBuilderTest, TextRunsFollowEveryRuleInAnyStorageAndAnySplit)
{
    const std::string head = "| <html>\n|   <head>\n";
    struct Case {
        std::string markup; // "\\0" stands for U+0000
        std::string tree; // after the html element's head tag line
    } cases[] = {
        { "<table> <tr><td>a</td></tr>\n</table>",
            "|   <body>\n|     <table>\n|       \" \"\n|       <tbody>\n|         <tr>\n"
            "|           <td>\n|             \"a\"\n|         \"\n\"\n" },
        { "<table>x <tr><td>a</td></tr>y&eacute;</table>",
            "|   <body>\n|     \"x y\xc3\xa9\"\n|     <table>\n|       <tbody>\n|         <tr>\n"
            "|           <td>\n|             \"a\"\n" },
        { "<table>&nbsp;<tr><td>a</td></tr></table>",
            "|   <body>\n|     \"\xc2\xa0\"\n|     <table>\n|       <tbody>\n|         <tr>\n"
            "|           <td>\n|             \"a\"\n" },
        { "<table><tr>a\xc3\xa9<td>b</td></tr></table>",
            "|   <body>\n|     \"a\xc3\xa9\"\n|     <table>\n|       <tbody>\n|         <tr>\n"
            "|           <td>\n|             \"b\"\n" },
        { "<table><colgroup> x<col></colgroup></table>",
            "|   <body>\n|     \"x\"\n|     <table>\n|       <colgroup>\n|         \" \"\n"
            "|       <colgroup>\n|         <col>\n" },
        { "<p>a\\0b</p>", "|   <body>\n|     <p>\n|       \"ab\"\n" },
        { "<svg>a\\0b</svg><p>c",
            "|   <body>\n|     <svg svg>\n|       \"a\xef\xbf\xbd" "b\"\n|     <p>\n|       \"c\"\n" },
        { "<textarea>a\\0b</textarea>", "|   <body>\n|     <textarea>\n|       \"a\xef\xbf\xbd" "b\"\n" },
        { "<svg> </svg><frameset><frame></frameset>", "|   <frameset>\n|     <frame>\n" },
        { "<svg>\\0</svg><frameset><frame></frameset>", "|   <frameset>\n|     <frame>\n" },
        { "<svg>x</svg><frameset><frame></frameset>", "|   <body>\n|     <svg svg>\n|       \"x\"\n" },
        { "<math><mi>a&lt;b</mi></math>", "|   <body>\n|     <math math>\n|       <math mi>\n|         \"a<b\"\n" },
        { "<frameset> a b <frame></frameset> c d", "|   <frameset>\n|     \"   \"\n|     <frame>\n|   \"  \"\n" },
        { "<body>a</body> \n b", "|   <body>\n|     \"a \n b\"\n" },
        { "<pre>\nx</pre><pre>\n\ny</pre><textarea>\nz</textarea>",
            "|   <body>\n|     <pre>\n|       \"x\"\n|     <pre>\n|       \"\ny\"\n|     <textarea>\n|       \"z\"\n" },
        { " \n x", "|   <body>\n|     \"x\"\n" },
        { "<head> <title>t</title> x</head>",
            "|     \" \"\n|     <title>\n|       \"t\"\n|     \" \"\n|   <body>\n|     \"x\"\n" },
        { "<p>caf&eacute; na\xc3\xafve &#x1F600;</p>",
            "|   <body>\n|     <p>\n|       \"caf\xc3\xa9 na\xc3\xafve \xf0\x9f\x98\x80\"\n" },
        { "<select>a<option>b</select>", "|   <body>\n|     <select>\n|       \"a\"\n|       <option>\n|         \"b\"\n" },
        // The same rules on runs that are not ASCII.
        { "<frameset> a\xc3\xa9 b <frame></frameset> c\xc3\xa9 d",
            "|   <frameset>\n|     \"   \"\n|     <frame>\n|   \"  \"\n" },
        { "<head> \xc3\xa9</head>", "|     \" \"\n|   <body>\n|     \"\xc3\xa9\"\n" },
        { " \n \xc3\xa9x", "|   <body>\n|     \"\xc3\xa9x\"\n" },
        { "<table><colgroup> \xc3\xa9<col></colgroup></table>",
            "|   <body>\n|     \"\xc3\xa9\"\n|     <table>\n|       <colgroup>\n|         \" \"\n"
            "|       <colgroup>\n|         <col>\n" },
        { "<body>a</body> \n \xc3\xa9", "|   <body>\n|     \"a \n \xc3\xa9\"\n" },
        { "<table> \xc3\xa9<tr><td>a</td></tr></table>",
            "|   <body>\n|     \" \xc3\xa9\"\n|     <table>\n|       <tbody>\n|         <tr>\n"
            "|           <td>\n|             \"a\"\n" },
        { "<table> <tr><td>a</td></tr>\n</table>\xc3\xa9",
            "|   <body>\n|     <table>\n|       \" \"\n|       <tbody>\n|         <tr>\n"
            "|           <td>\n|             \"a\"\n|         \"\n\"\n|     \"\xc3\xa9\"\n" },
        { "<pre>\n\xc3\xa9</pre>", "|   <body>\n|     <pre>\n|       \"\xc3\xa9\"\n" },
        { "<svg> \xc3\xa9</svg><frameset><frame></frameset>",
            "|   <body>\n|     <svg svg>\n|       \" \xc3\xa9\"\n" },
    };
    auto decode = [](const std::string& markup) {
        std::u32string out;
        for (size_t i = 0; i < markup.size();) {
            auto byte = static_cast<unsigned char>(markup[i]);
            if (byte == '\\' && i + 1 < markup.size() && markup[i + 1] == '0') {
                out.push_back(0);
                i += 2;
                continue;
            }
            size_t count = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            char32_t c = count == 1 ? byte : byte & (0x7F >> count);
            for (size_t k = 1; k < count; ++k)
                c = (c << 6) | (static_cast<unsigned char>(markup[i + k]) & 0x3F);
            out.push_back(c);
            i += count;
        }
        return out;
    };
    // Every text node's storage is 8-bit exactly when its text is ASCII.
    auto checkStorage = [](Node* node, auto& self) -> void {
        for (Node* child = node->firstChild(); child; child = child->nextSibling()) {
            if (child->isText()) {
                String* data = static_cast<Text*>(child)->data();
                bool ascii = true;
                for (size_t i = 0; i < data->length(); ++i)
                    ascii = ascii && data->charAt(i) < 0x80;
                EXPECT_EQ(data->bufferAccessData().charKind == CharKind8, ascii) << utf8(data);
            }
            self(child, self);
        }
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.markup);
        std::u32string codePoints = decode(test.markup);
        std::string expected = head + test.tree;
        // One piece, 8-bit where the markup is ASCII; one piece of 32-bit
        // code points; pieces of one to three code points.
        for (int route = 0; route < 5; ++route) {
            SCOPED_TRACE(route);
            roots->document = newDocument();
            if (route == 0) {
                parseHTMLDocument(document(), String::fromUTF32Units(codePoints));
            } else if (route == 1) {
                parseHTMLDocument(document(), String::fromUTF32StdString(codePoints));
            } else {
                auto* parser = new HTMLParser(document());
                size_t piece = static_cast<size_t>(route - 1);
                for (size_t i = 0; i < codePoints.size(); i += piece) {
                    parser->input().append(String::fromUTF32Units(codePoints.substr(i, piece)));
                    parser->parse();
                }
                parser->closeInput();
                parser->parse();
                EXPECT_TRUE(parser->isFinished());
            }
            EXPECT_EQ(dumpTree(document()), expected);
            checkStorage(document(), checkStorage);
        }
    }
}

// One parse meets every known tag and many other short names, each three
// times in changing order and case (more names than the parse keeps recent
// ones for): every element gets the atom of its lower-cased name and the
// factory's class for it.
TEST_F(TreeBuilderTest, TagNamesMetAgainKeepTheirAtomAndClass)
{
    std::vector<std::string> names;
    for (uint32_t tag = 1; tag <= htmlTreeTagCount; ++tag) {
        std::string name = htmlTreeTagNames[tag];
        // The rest of the page would be text after these.
        if (name != "plaintext" && name != "image")
            names.push_back(name);
    }
    for (int i = 0; i < 60; ++i)
        names.push_back((i % 2 ? "q" : "x-") + std::to_string(i));
    std::string markup = "<template>";
    for (size_t round = 0; round < 3; ++round) {
        for (size_t i = 0; i < names.size(); ++i) {
            std::string name = names[(i * 7 + round * 13) % names.size()];
            if (round == 1) {
                for (char& c : name)
                    c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
            } else if (round == 2) {
                name[0] = static_cast<char>(name[0] - 0x20);
            }
            markup += "<" + name + "></" + name + ">";
        }
    }
    DocumentFragment* parsed = fragment(markup + "</template>");
    auto* holder = static_cast<HTMLTemplateElement*>(parsed->firstChild());
    ASSERT_TRUE(holder);
    AtomicStringTable& table = AtomicStringTable::current();
    std::map<std::string, size_t> seen;
    Node* content = holder->content();
    for (Node* node = content->firstChild(); node; node = node->traverseNext(content)) {
        if (!node->isElement())
            continue;
        auto* element = static_cast<Element*>(node);
        std::string name = utf8(element->localName());
        SCOPED_TRACE(name);
        ++seen[name];
        EXPECT_EQ(element->localName(), AtomicString::createAtomicString(table, name.c_str()));
        if (element->namespaceURI() != htmlNamespaceURI())
            continue;
        HTMLElement* expected = createHTMLElement(document(), name.c_str());
        EXPECT_EQ(typeid(*element), typeid(*expected));
    }
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(seen[(i % 2 ? "q" : "x-") + std::to_string(i)], 3u) << i;
    EXPECT_EQ(seen["optgroup"], 3u);
}

// A tag near the end of the input has fewer than eight bytes left from its
// name's start: its name is read without looking past them, in any case.
TEST_F(TreeBuilderTest, TagNamesNearTheEndOfTheInputKeepTheirAtomAndClass)
{
    AtomicStringTable& table = AtomicStringTable::current();
    for (const char* tag : { "<B>", "<eM>", "<Span>", "<q/>", "<SMALL>", "<NoScript>", "<XMP>" }) {
        SCOPED_TRACE(tag);
        DocumentFragment* parsed = fragment(std::string("x") + tag + "y");
        auto* element = static_cast<Element*>(parsed->firstChild()->nextSibling());
        ASSERT_TRUE(element && element->isElement());
        std::string name(tag + 1, std::strcspn(tag + 1, "/>"));
        for (char& c : name)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
        EXPECT_EQ(element->localName(), AtomicString::createAtomicString(table, name.c_str()));
        HTMLElement* expected = createHTMLElement(document(), name.c_str());
        EXPECT_EQ(typeid(*element), typeid(*expected));
    }
}

// The first of duplicate attributes wins, in small tags and in tags large
// enough to be checked through a set; names differing in ASCII case are
// duplicates.
TEST_F(TreeBuilderTest, TheFirstOfDuplicateAttributesWins)
{
    for (int extra : { 0, 40 }) {
        std::string markup = "<div id=first";
        for (int i = 0; i < extra; ++i)
            markup += " a" + std::to_string(i) + "=" + std::to_string(i);
        markup += " ID=second a3=again Id=third b>";
        Document* page = newDocument();
        parseHTMLDocument(page, str(markup));
        auto* div = static_cast<Element*>(page->body()->firstChild());
        ASSERT_TRUE(div);
        // id, the extra ones (a3 among them, or a3 itself) and b.
        EXPECT_EQ(div->attributeCount(), static_cast<size_t>(extra ? extra + 2 : 3)) << extra;
        EXPECT_EQ(utf8(div->getAttribute("id")), "first") << extra;
        EXPECT_EQ(utf8(div->getAttribute("b")), "") << extra;
        if (extra) {
            EXPECT_EQ(utf8(div->getAttribute("a3")), "3");
        }
    }
}

// Attribute names come out lower-cased and whole however the tag was read:
// in one stretch of 8-bit input (short names then travel as one word), from
// 32-bit input, in pieces of one to three characters, or in two pieces cut
// anywhere (a name cut short by the end of a piece goes on in the next),
// with unquoted values handing the tag to the state machine after a name
// was taken, and with the records of an earlier tag's attributes reused.
TEST_F(TreeBuilderTest, AttributeNamesAreWholeHoweverTheTagWasRead)
{
    const BodyCase cases[] = {
        { "<p title=\"x\" lang=\"y\"></p><p id=b class=c></p>",
            "<p title=\"x\" lang=\"y\"></p><p id=\"b\" class=\"c\"></p>" },
        { "<a HREF=\"/x\" Data-Long-Name=\"1\" CLASS=\"k\">t</a>",
            "<a href=\"/x\" data-long-name=\"1\" class=\"k\">t</a>" },
        { "<div a=\"1\" abcdefgh=\"2\" abcdefghi=\"3\" ABCDEFGH=\"4\"></div>",
            "<div a=\"1\" abcdefgh=\"2\" abcdefghi=\"3\"></div>" },
        { "<p title=\"x\" titles=\"y\" TITLE=\"z\" t=\"w\"></p>", "<p title=\"x\" titles=\"y\" t=\"w\"></p>" },
        { "<p a\xc3\xa9=\"1\" b=\"2\"></p>", "<p a\xc3\xa9=\"1\" b=\"2\"></p>" },
    };
    for (const BodyCase& test : cases)
        expectByEveryRoute(test);
}

// Attribute values come out whole however the tag was read (the routes
// above), quoted either way or unquoted, with character references, ASCII
// or not (a value turns wide at its first non-ASCII character, from the
// input or from a reference, and a reused record starts narrow again), and
// the first of duplicates wins whatever either's width. Every value's
// storage is 8-bit exactly when it is ASCII.
TEST_F(TreeBuilderTest, AttributeValuesAreWholeInAnyWidthHoweverTheTagWasRead)
{
    const BodyCase cases[] = {
        { "<p title=\"plain\" lang='en' dir=ltr data-n=\"item12345\" e=\"\"></p>",
            "<p title=\"plain\" lang=\"en\" dir=\"ltr\" data-n=\"item12345\" e=\"\"></p>" },
        { "<p title=\"caf\xc3\xa9 au lait\" lang='\xe2\x82\xac" "5' rel=\xf0\x9f\x98\x80" "x data-d=\xf0\x9f\x98\x80" "x></p>",
            "<p title=\"caf\xc3\xa9 au lait\" lang=\"\xe2\x82\xac" "5\" rel=\"\xf0\x9f\x98\x80" "x\" data-d=\"\xf0\x9f\x98\x80" "x\"></p>" },
        { "<p a=\"x&amp;y\" b='&#65;&#x42;c' c=d&lt;e f=\"&eacute;t&eacute;\" g=\"&#x1F600;!\" h=\"&notit;\"></p>",
            "<p a=\"x&amp;y\" b=\"ABc\" c=\"d&lt;e\" f=\"\xc3\xa9t\xc3\xa9\" g=\"\xf0\x9f\x98\x80!\" h=\"&amp;notit;\"></p>" },
        { "<p a=\"\xc3\xa9\"></p><p a=\"plain\" b=\"\xc3\xa9\"></p><p a=\"again\" b=\"narrow\"></p>",
            "<p a=\"\xc3\xa9\"></p><p a=\"plain\" b=\"\xc3\xa9\"></p><p a=\"again\" b=\"narrow\"></p>" },
        { "<p x=\"\xc3\xa9\" X=\"y\" z=\"w\" Z=\"\xc3\xa9\"></p>", "<p x=\"\xc3\xa9\" z=\"w\"></p>" },
        { "<p class=\"k\"></p><p class=\"k\xc3\xa9\"></p><p class=\"a b\"></p>",
            "<p class=\"k\"></p><p class=\"k\xc3\xa9\"></p><p class=\"a b\"></p>" },
        { "<p title=\"a value longer than the thirty-two bytes of the cache\"></p>",
            "<p title=\"a value longer than the thirty-two bytes of the cache\"></p>" },
    };
    auto checkStorage = [this]() {
        for (Node* child = document()->body()->firstChild(); child; child = child->nextSibling()) {
            if (!child->isElement())
                continue;
            auto* element = static_cast<Element*>(child);
            for (size_t i = 0; i < element->attributeCount(); ++i) {
                String* value = element->attributeValueAt(i);
                bool ascii = true;
                for (size_t k = 0; k < value->length(); ++k)
                    ascii = ascii && value->charAt(k) < 0x80;
                EXPECT_EQ(value->bufferAccessData().charKind == CharKind8, ascii) << utf8(value);
            }
        }
    };
    for (const BodyCase& test : cases)
        expectByEveryRoute(test, checkStorage);
}

TEST_F(TreeBuilderTest, DeepNestingStopsAtTheDepthLimit)
{
    // Every path that opens elements stops at the limit: plain nesting,
    // formatting elements moved by the adoption agency, template contents
    // (a content counts as a level), foreign content, reconstruction. No
    // element is lost on the way.
    auto repeat = [](const std::string& unit, int count, const std::string& tail = "") {
        std::string markup;
        for (int i = 0; i < count; ++i)
            markup += unit;
        return markup + tail;
    };
    struct Case {
        std::string markup;
        const char* name;
        size_t count;
    } cases[] = {
        { repeat("<div>", 1000), "div", 1000 },
        { repeat("<a><div>", 2000), "div", 2000 },
        { repeat("<template>", 2000), "template", 2000 },
        { repeat("<template>", 8000, "x"), "template", 8000 },
        { repeat("<b><div>", 1000, repeat("</b>", 1000)), "div", 1000 },
        { repeat("<table><tr><td>", 600), "td", 600 },
        { "<svg>" + repeat("<g>", 1000), "g", 1000 },
    };
    for (const Case& c : cases) {
        Document* page = newDocument();
        parseHTMLDocument(page, str(c.markup));
        size_t count = 0;
        std::vector<const Node*> pending { page };
        while (!pending.empty()) {
            const Node* node = pending.back();
            pending.pop_back();
            if (node->isElement()) {
                auto* element = static_cast<const Element*>(node);
                count += element->localName()->equals(c.name);
                if (element->localName()->equals("template"))
                    pending.push_back(static_cast<const HTMLTemplateElement*>(element)->content());
            }
            for (const Node* child = node->firstChild(); child; child = child->nextSibling())
                pending.push_back(child);
        }
        std::string source = c.markup.substr(0, 40);
        EXPECT_EQ(count, c.count) << source;
        size_t depth = treeDepth(page);
        EXPECT_LE(depth, HTMLTreeBuilder::maximumTreeDepth + 2) << source;
        EXPECT_GE(depth, HTMLTreeBuilder::maximumTreeDepth - 12) << source;
    }
}

// Past the limit each new element closes the current one and opens beside
// it, so text at the end lands in the last element opened.
TEST_F(TreeBuilderTest, TextPastTheLimitLandsInTheLastElement)
{
    std::string markup;
    for (int i = 0; i < 20000; ++i)
        markup += "<div>";
    markup += "<span>x";
    parseHTMLDocument(document(), str(markup));
    Node* deepest = document()->body();
    while (deepest->lastChild() && deepest->lastChild()->isElement())
        deepest = deepest->lastChild();
    ASSERT_TRUE(deepest->isElement());
    EXPECT_EQ(utf8(static_cast<Element*>(deepest)->localName()), "span");
    ASSERT_TRUE(deepest->firstChild());
    EXPECT_EQ(utf8(static_cast<Text*>(deepest->firstChild())->data()), "x");
}

TEST_F(TreeBuilderTest, WholeTextFragmentsReachTheirEnd)
{
    DocumentFragment* result = fragment("AT&T");
    ASSERT_TRUE(result->firstChild());
    EXPECT_EQ(utf8(static_cast<Text*>(result->firstChild())->data()), "AT&T");
    EXPECT_EQ(utf8(serializeMarkup(fragment("<td>a", "tr"), false)), "<td>a</td>");
    EXPECT_EQ(
        utf8(serializeMarkup(fragment("a</textarea>b", "textarea"), false)), "a&lt;/textarea&gt;b");
}

// Fragment parses share one cache of names and texts. Each fragment's
// element names are the atoms of the table current while it is parsed,
// when an engine's table comes and goes between parses (a new one at the
// address of the last), and the names and texts earlier fragments left in
// the cache are whole after a collection and new garbage.
TEST_F(TreeBuilderTest, FragmentsParsedInTurnNameTheirElementsWithTheCurrentTablesAtoms)
{
    const std::string markup = "<b class=c>some text</b><i title=t>x</i><custom-tag>y</custom-tag><p>z";
    const std::string serialized
        = "<b class=\"c\">some text</b><i title=\"t\">x</i><custom-tag>y</custom-tag><p>z</p>";
    auto parseAndCheck = [&](AtomicStringTable& table) {
        DocumentFragment* parsed = fragment(markup);
        EXPECT_EQ(utf8(serializeMarkup(parsed, false)), serialized);
        size_t elements = 0;
        for (Node* node = parsed->firstChild(); node; node = node->traverseNext(parsed)) {
            if (!node->isElement())
                continue;
            ++elements;
            auto* element = static_cast<Element*>(node);
            std::string name = utf8(element->localName());
            EXPECT_EQ(element->localName(), AtomicString::createAtomicString(table, name.c_str())) << name;
        }
        EXPECT_EQ(elements, 4u);
    };
    AtomicStringTable& processTable = AtomicStringTable::current();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        parseAndCheck(processTable);
        GC_gcollect();
        for (int i = 0; i < 20000; ++i)
            str("some text " + std::to_string(i));
        parseAndCheck(processTable);
        AtomicStringTable instanceTable;
        AtomicStringTable::setCurrent(&instanceTable);
        parseAndCheck(instanceTable);
        parseAndCheck(instanceTable);
        AtomicStringTable::setCurrent(nullptr);
    }
}

TEST_F(TreeBuilderTest, SerializerQuotesAndEscapes)
{
    struct Case {
        const char* markup;
        const char* expected;
    } cases[] = {
        { "<div t='a\"b&apos;c'></div>", "<div t=\"a&quot;b'c\"></div>" },
        { "<div t=\"a&amp;b<c\"></div>", "<div t=\"a&amp;b&lt;c\"></div>" },
        { "<p>a &lt; b &amp; c</p>", "<p>a &lt; b &amp; c</p>" },
        { "<br><img src=x><colgroup><col>", "<br><img src=\"x\">" },
        { "<script>if (a < b && c) x();</script><style>p > a {}</style>",
            "<script>if (a < b && c) x();</script><style>p > a {}</style>" },
        { "<!--c-->", "<!--c-->" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.markup);
        EXPECT_EQ(utf8(serializeMarkup(fragment(test.markup), false)), test.expected);
    }
}

TEST_F(TreeBuilderTest, TextMarkupDoesNotBecomeElementsOnARoundTrip)
{
    Element* source = createHTMLElement(document(), "div");
    source->parserAppendChild(document()->createTextNode(str("<img src=x onerror=f()>")));
    String* markup = serializeMarkup(source, false);
    DocumentFragment* copy = fragment(utf8(markup));
    ASSERT_TRUE(copy->firstChild());
    EXPECT_EQ(copy->firstChild()->nodeType(), Node::TextNode);
    EXPECT_FALSE(copy->firstChild()->nextSibling());
    EXPECT_EQ(utf8(static_cast<Text*>(copy->firstChild())->data()), "<img src=x onerror=f()>");
}

TEST_F(TreeBuilderTest, TemplatesKeepTheirChildrenInTheirContent)
{
    parseDocument("<template>a</x>b<template><td>c</td></template></template>");
    auto* outer = static_cast<HTMLTemplateElement*>(document()->head()->firstChild());
    ASSERT_TRUE(outer);
    EXPECT_FALSE(outer->firstChild());
    Node* text = outer->content()->firstChild();
    ASSERT_EQ(text->nodeType(), Node::TextNode);
    EXPECT_EQ(utf8(static_cast<Text*>(text)->data()), "ab");
    EXPECT_EQ(utf8(outer->innerHTML()), "ab<template><td>c</td></template>");
    EXPECT_EQ(utf8(serializeMarkup(document()->head(), false)),
        "<template>ab<template><td>c</td></template></template>");

    outer->setInnerHTML(str("<tr><td>1"));
    EXPECT_FALSE(outer->firstChild());
    EXPECT_EQ(utf8(outer->innerHTML()), "<tr><td>1</td></tr>");
}

// Every node the parser puts into the document is connected and told so
// (its parser mark cleared), whether it went in alone, ahead of a table
// (foster parenting) or with its subtree (nodes moved by the misnested
// formatting repair); a template's content stays disconnected.
TEST_F(TreeBuilderTest, ParsedNodesAreConnectedExactlyInTheDocument)
{
    parseDocument("<p>a<b>b<i>c</b>d</i></p><table>x<tr><td>e</td></tr></table>"
                  "<a>f<div>g<span>h</span></a>i</div><template><em>t</em>u</template>");
    size_t count = 0;
    HTMLTemplateElement* templateElement = nullptr;
    for (Node* node = document(); node; node = node->traverseNext(nullptr)) {
        ++count;
        EXPECT_TRUE(node->isConnected()) << utf8(node->nodeName());
        EXPECT_FALSE(node->hasFlag(Node::CreatedByParser)) << utf8(node->nodeName());
        EXPECT_EQ(node->ownerDocument(), node == document() ? nullptr : document());
        if (node->isElement() && utf8(node->nodeName()) == "TEMPLATE")
            templateElement = static_cast<HTMLTemplateElement*>(node);
    }
    EXPECT_GT(count, 20u);
    ASSERT_TRUE(templateElement);
    Node* content = templateElement->content();
    ASSERT_TRUE(content->firstChild());
    for (Node* node = content->firstChild(); node; node = node->traverseNext(content))
        EXPECT_FALSE(node->isConnected()) << utf8(node->nodeName());
}
// The process's atom table holds its atoms until the process ends: texts
// and attribute values a page does not repeat stay out of it, so parsing
// page after page does not grow it (names do go in, once each).
TEST_F(TreeBuilderTest, UniqueTextsAndValuesStayOutOfTheAtomTable)
{
    std::string markup;
    for (int i = 0; i < 2000; ++i) {
        std::string n = std::to_string(i);
        markup += "<p data-n=unique-value-" + n + " title='unique title " + n + "'>unique text " + n
            + "</p>";
    }
    AtomicStringTable& table = AtomicStringTable::current();
    size_t before = table.size();
    parseDocument(markup);
    EXPECT_LT(table.size() - before, 50u);
    Element* last = static_cast<Element*>(document()->body()->lastChild());
    EXPECT_EQ(utf8(last->getAttribute("title")), "unique title 1999");
    EXPECT_EQ(utf8(static_cast<Text*>(last->firstChild())->data()), "unique text 1999");
}

// A short text that repeats shares one string; a text of more than three
// characters with a digit (a counter, a date) gets a string of its own each
// time, so that a page of numbered texts does not push the common ones out
// of the parse's cache, and so does a text too long for the cache. Only the
// text's own characters count: each text follows a longer one whose digits
// are still in the parser's buffer past its end.
TEST_F(TreeBuilderTest, OnlyATextsOwnDigitsKeepItFromBeingShared)
{
    const std::string before(40, '7');
    struct Case {
        std::string text;
        bool shared;
    } cases[] = {
        { "a", true },
        { "a1", true },
        { "a12", true },
        { "ab12", false },
        { "abcd", true },
        { "abcdefg1", false },
        { "abcdefgh", true },
        { "abcdefgh9", false },
        { "abcdefghijk", true },
        { "1bcdefghijklmnop", false },
        { "abcdefghijklmnopqrstuvwxyz0", false },
        { std::string(31, 'x') + "7", false },
        { std::string(32, 'x'), true },
        { std::string(33, 'x'), false },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        roots->document = newDocument();
        bodyMarkup("<p>" + before + "</p><p>" + test.text + "</p><p>" + test.text + "</p>");
        Node* first = document()->body()->firstChild()->nextSibling();
        Node* second = first->nextSibling();
        String* firstData = static_cast<Text*>(first->firstChild())->data();
        String* secondData = static_cast<Text*>(second->firstChild())->data();
        EXPECT_EQ(utf8(secondData), test.text);
        EXPECT_EQ(firstData == secondData, test.shared);
    }
}

// Every tag the tree builder knows makes an element of the class the
// element factory gives its name (the builder keeps the class per tag).
TEST_F(TreeBuilderTest, KnownTagsMakeTheFactorysClasses)
{
    size_t checked = 0;
    for (uint32_t tag = 1; tag <= htmlTreeTagCount; ++tag) {
        std::string name = htmlTreeTagNames[tag];
        SCOPED_TRACE(name);
        // Template content takes any tag, cells and rows included.
        DocumentFragment* parsed = fragment("<template><" + name + "></template>");
        auto* holder = static_cast<HTMLTemplateElement*>(parsed->firstChild());
        ASSERT_TRUE(holder);
        Node* made = holder->content()->firstChild();
        if (!made || !made->isElement())
            continue; // html, head, body and the like are dropped there
        auto* element = static_cast<Element*>(made);
        if (element->namespaceURI() != htmlNamespaceURI())
            continue; // svg and math
        HTMLElement* expected
            = createHTMLElement(document(), element->localName()->toUTF8String().c_str());
        EXPECT_EQ(typeid(*element), typeid(*expected)) << utf8(element->localName());
        ++checked;
    }
    EXPECT_GT(checked, htmlTreeTagCount * 3 / 4);
}

TEST_F(TreeBuilderTest, VeryDeepTreesSerialize)
{
    // Every insertion walks the new node's ancestors, so the tree is kept to
    // a depth that builds quickly; the walk itself keeps its path on the heap.
    Element* root = createHTMLElement(document(), "div");
    Element* parent = root;
    constexpr int depth = 2000;
    for (int i = 0; i < depth; ++i) {
        Element* child = createHTMLElement(document(), "b");
        parent->parserAppendChild(child);
        parent = child;
    }
    std::string markup = utf8(serializeMarkup(root, false));
    EXPECT_EQ(markup.size(), static_cast<size_t>(depth) * 7);
    EXPECT_EQ(markup.substr(0, 6), "<b><b>");
}

} // namespace
