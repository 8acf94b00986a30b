// DOMParser: HTML texts become finished HTML documents, XML texts become
// XML documents with their namespaces, and malformed or too deep XML gives
// an HTML document that shows the error as text.
#include "core/dom/DOMException.h"
#include "core/dom/DOMTestSupport.h"
#include "core/dom/Element.h"
#include "core/html/DOMParser.h"
#include "core/html/parser/HTMLTreeDump.h"
#include "core/svg/SVGElement.h"

#include <string>

using namespace Quendril;

namespace {

class DOMParserTest : public DOMTest::DOMFixture {
protected:
    // Makes a new DOMParser on the fixture's document for each call, so no parser state carries
    // over between sources.
    Document* parse(const std::string& source, const char* type)
    {
        return (new DOMParser(document()))->parseFromString(String::fromUTF8(source), str(type));
    }
};

TEST_F(DOMParserTest, TypesAreMatchedWholeAndWithoutCase)
{
    // The source "<a/>" is acceptable both as HTML and as XML, so the type string alone decides
    // the outcome.
    for (const char* type : { "text/html", "TEXT/XML", "application/xml", "image/SVG+xml" })
        EXPECT_TRUE(parse("<a/>", type)) << type;
    for (const char* type : { "text/xml; charset=utf-8", "text/plain", "" }) {
        // The engine throws exceptions as pointers, so the handler catches a pointer. Reaching
        // ADD_FAILURE means that a type was accepted which should have been refused.
        try {
            parse("<a/>", type);
            ADD_FAILURE() << type;
        } catch (DOMException* exception) {
            EXPECT_EQ(exception->code(), DOMException::ScriptTypeErrorAlternate);
            EXPECT_EQ(exception->message()->toUTF8String(),
                "Failed to execute 'parseFromString' on 'DOMParser': The provided value is not a valid enum value of "
                "type SupportedType.");
        }
    }
}

TEST_F(DOMParserTest, HTMLTextsBecomeFinishedDocuments)
{
    // The source has no html, head or body tags; the HTML tree builder supplies them. The script's
    // source stays in the tree as text.
    Document* result = parse("<!DOCTYPE html><title>t</title><script>x()</script><p>a", "text/html");
    EXPECT_TRUE(result->isHTMLDocument());
    EXPECT_NE(result, document());
    // The document is expected to rest at interactive, not complete, when parseFromString returns.
    EXPECT_EQ(result->readyState(), Document::ReadyStateInteractive);
    EXPECT_EQ(result->contentType()->toUTF8String(), "text/html");
    EXPECT_EQ(dumpTree(result),
        "| <!DOCTYPE html>\n| <html>\n|   <head>\n|     <title>\n|       \"t\"\n|     <script>\n|       \"x()\"\n"
        "|   <body>\n|     <p>\n|       \"a\"\n");
}

TEST_F(DOMParserTest, XMLTextsKeepTheirNamespacesAndText)
{
    struct Case {
        const char* source;
        const char* tree;
    };
    // Text made up of white space alone is dropped, both between elements and inside c, while " a
    // " keeps its spaces. The XML declaration leaves no node. References join the text around
    // them, so "&lt;&#65;" gives "<A", but a CDATA section stays a text of its own.
    const Case cases[] = {
        { "<?xml version=\"1.0\"?><!--c--><r> a <b/>  <c>   </c></r>",
            "| <!-- c -->\n| <r>\n|   \" a \"\n|   <b>\n|   <c>\n" },
        { "<a:b xmlns:a=\"urn:x\"><p:x/></a:b>", "| <b>\n|   xmlns:a=\"urn:x\"\n|   <x>\n" },
        { "<r>&lt;&#65;<![CDATA[<c>]]></r>", "| <r>\n|   \"<A\"\n|   \"<c>\"\n" },
    };
    for (const Case& c : cases) {
        Document* result = parse(c.source, "text/xml");
        EXPECT_TRUE(result->isXMLDocument()) << c.source;
        // The document reports application/xml although text/xml was asked for.
        EXPECT_EQ(result->contentType()->toUTF8String(), "application/xml");
        EXPECT_EQ(dumpTree(result), c.tree) << c.source;
    }
    Element* root = parse("<a:b xmlns:a=\"urn:x\"><p:x/></a:b>", "text/xml")->documentElement();
    EXPECT_EQ(root->namespaceURI()->toUTF8String(), "urn:x");
    // The prefix p is never declared; the element still parses, with its prefix removed and an
    // empty namespace.
    EXPECT_TRUE(root->firstElementChild()->namespaceURI()->isEmpty());

    // The g element has no xmlns of its own, so it is an SVG element only by inheriting the
    // default namespace.
    Element* svg = parse("<svg xmlns=\"http://www.w3.org/2000/svg\"><g/></svg>", "image/svg+xml")->documentElement();
    EXPECT_TRUE(svg->isSVGElement());
    EXPECT_TRUE(svg->firstElementChild()->isSVGElement());
}

TEST_F(DOMParserTest, XMLAttributesAreInNoNamespace)
{
    Document* result = parse("<r><a id=\"x\" class=\"k\"/></r>", "text/xml");
    Element* a = result->documentElement()->firstElementChild();
    // The namespace here is a null pointer, not an empty string.
    EXPECT_EQ(a->attributeAt(0).name().namespaceURI(), nullptr);
    EXPECT_TRUE(a->hasAttributeNS(nullptr, str("id")));
    // The id and class hooks see them.
    EXPECT_EQ(result->getElementById(str("x")), a);
    EXPECT_TRUE(a->hasClass(str("k")));
}

TEST_F(DOMParserTest, BadXMLGivesADocumentShowingTheError)
{
    struct Case {
        std::string source;
        std::string text;
    };
    // The quote in the message starts where parsing stopped. In the second source "</a" has been
    // read by then, so it begins with ">" and goes on with the rest of the input.
    const Case cases[] = {
        { "<a></b>", "invalid closing tag name where -> >" },
        // The quoted input is text, never markup.
        { "<a><b c=\"1\"></a><i>x</i>", "invalid closing tag name where -> ><i>x</i>" },
        { "<a/><b/>", "parent has an element child" },
        { [] {
              // Far more levels than the parser allows, so the nesting error comes while input is
              // still left to quote.
              std::string deep;
              for (int i = 0; i < 100000; ++i)
                  deep += "<a>";
              return deep;
          }(),
            "elements nested too deeply where -> <a><a><a><a><a><" },
    };
    for (const Case& c : cases) {
        Document* result = parse(c.source, "text/xml");
        EXPECT_TRUE(result->isHTMLDocument());
        ASSERT_TRUE(result->body());
        // Only the start of the text is compared, because the quoted input may go on after the
        // expected part.
        EXPECT_EQ(result->body()->textContent()->toUTF8String().substr(0, c.text.size()), c.text)
            << c.source.substr(0, 20);
        EXPECT_FALSE(result->body()->firstElementChild());
    }
    // 512 levels still parse.
    std::string deep;
    for (int i = 0; i < 512; ++i)
        deep += "<a>";
    for (int i = 0; i < 512; ++i)
        deep += "</a>";
    EXPECT_TRUE(parse(deep, "text/xml")->isXMLDocument());
}

} // namespace
