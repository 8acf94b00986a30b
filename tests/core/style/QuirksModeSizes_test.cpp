// The document's compatibility mode reaches the value parsers: in quirks
// mode a bare number is a pixel width or height, in a sheet's rules and in a
// style attribute alike; limited-quirks and no-quirks documents refuse it,
// and min-width never takes one. The computed sizes follow.
#include "core/dom/DOMTestSupport.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/css/om/StyleRule.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/HTMLCollection.h"
#include "core/html/DOMParser.h"
#include "core/style/ComputedStyle.h"
#include "core/style/StyleResolver.h"

#include <string>

using namespace Quendril;

namespace {

// parse() gives a document whose compatibility mode comes from the doctype at the start of the
// source, and firstRuleOf() hands such a document to a sheet as its owner. One page's mode is thus
// seen on both routes to the value parser, sheet rule and inline style. The fixture's own
// document() serves here only to construct the parser.
class QuirksModeSizesTest : public DOMTest::DOMFixture {
protected:
    Document* parse(const std::string& source)
    {
        return (new DOMParser(document()))->parseFromString(String::fromUTF8(source), str("text/html"));
    }
    // The text of a declared property, "" when it was refused.
    std::string declared(CSSStyleDeclaration* declaration, const char* name)
    {
        return DOMTest::utf8(declaration->getPropertyValue(str(name)));
    }
    // Rules of other types are skipped. With no style rule at all the failure is recorded but the
    // test keeps running, so null comes back and callers stop with ASSERT_TRUE before they read a
    // property. The owner may be null, as in the last test.
    CSSStyleDeclaration* firstRuleOf(Document* owner, const char* text)
    {
        auto* sheet = new CSSStyleSheet(owner, str(text));
        sheet->parseIfNeeded();
        for (StyleRuleBase* base : sheet->rules()) {
            if (base->type() == StyleRuleBase::kStyleRule)
                return static_cast<StyleRule*>(base)->declaration();
        }
        ADD_FAILURE() << "no style rule in " << text;
        return nullptr;
    }
};

TEST_F(QuirksModeSizesTest, BareNumbersArePixelsOnlyInQuirksMode)
{
    struct Case {
        const char* doctype;
        Document::CompatibilityMode mode;
        const char* width;
        const char* height;
    };
    const Case cases[] = {
        { "", Document::QuirksMode, "100px", "50px" },
        { "<!DOCTYPE html>", Document::NoQuirksMode, "", "" },
        { "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
          "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
            Document::LimitedQuirksMode, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doctype);
        Document* page = parse(std::string(c.doctype) + "<p style=\"height: 50; min-height: 50\">x</p>");
        // Asserted before any size is read, so that a wrong mode stops the test here instead of
        // showing up as puzzling sizes below.
        ASSERT_EQ(page->compatibilityMode(), c.mode);

        CSSStyleDeclaration* rule = firstRuleOf(page, "div { width: 100; min-width: 100 }");
        ASSERT_TRUE(rule);
        EXPECT_EQ(declared(rule, "width"), c.width);
        EXPECT_EQ(declared(rule, "min-width"), "");

        // The static_cast checks nothing by itself; isElement() in the next assertion confirms
        // that the body starts with the paragraph and not with text.
        Element* paragraph = static_cast<Element*>(page->body()->firstChild());
        ASSERT_TRUE(paragraph && paragraph->isElement());
        EXPECT_EQ(declared(paragraph->style(), "height"), c.height);
        EXPECT_EQ(declared(paragraph->style(), "min-height"), "");

        // A script's change of the inline style reads the same mode.
        paragraph->style()->setProperty(str("width"), str("7"));
        // *c.width is the first character of the expected width: the '1' of "100px" in quirks
        // mode, so "7px" is expected, and the terminating zero of "" in the other two modes, where
        // the refused value leaves the paragraph without a width.
        EXPECT_EQ(declared(paragraph->style(), "width"), *c.width ? "7px" : "");
    }
}

TEST_F(QuirksModeSizesTest, ComputedSizesFollowTheMode)
{
    struct Case {
        const char* doctype;
        const char* width;
        const char* height;
    };
    const Case cases[] = {
        { "", "100px", "50px" },
        { "<!DOCTYPE html>", "auto", "auto" },
        { "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
          "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
            "auto", "auto" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doctype);
        Document* page = parse(std::string(c.doctype) + "<div></div><p style=\"height: 50\">x</p>");
        // A parsed document shows no page, so its style elements make no
        // sheets: the sheet is the page's own.
        auto* sheet = new CSSStyleSheet(page, str("div { width: 100 } div { min-width: 100 }"));
        sheet->parseIfNeeded();
        page->styleResolver()->addSheet(sheet);
        // The sheet must be parsed and added before this call, because the computed styles read
        // below come from the rules known at this point.
        page->styleResolver()->resolveDOMStyle(page, true);
        Element* division = page->getElementsByTagName(str("div"))->item(0);
        Element* paragraph = page->getElementsByTagName(str("p"))->item(0);
        ASSERT_TRUE(division && division->computedStyle());
        ASSERT_TRUE(paragraph && paragraph->computedStyle());
        EXPECT_EQ(DOMTest::utf8(division->computedStyle()->rareLength(RareDataKind::Width).toString()), c.width);
        // The entry is looked up, not read as a length, because its absence is what counts: a
        // refused min-width stores nothing, in quirks mode too.
        EXPECT_FALSE(division->computedStyle()->findRareData(RareDataKind::MinWidth));
        EXPECT_EQ(DOMTest::utf8(paragraph->computedStyle()->rareLength(RareDataKind::Height).toString()), c.height);
    }
}

TEST_F(QuirksModeSizesTest, NoDocumentCountsAsNoQuirks)
{
    // The 2px height shows that the rule is still parsed without an owner, and that only the bare
    // 100 is dropped.
    CSSStyleDeclaration* rule = firstRuleOf(nullptr, "div { width: 100; height: 2px }");
    ASSERT_TRUE(rule);
    EXPECT_EQ(declared(rule, "width"), "");
    EXPECT_EQ(declared(rule, "height"), "2px");
}

} // namespace
