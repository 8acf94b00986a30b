/*
 * Checks how style sheets reach the cascade and how an element's inline declaration stays tied to
 * its style attribute. The sheet tests build a small document and add sheets through style
 * elements in the tree or directly with a resolver's addSheet. They then read back the resolver's
 * sheet list or the winning value in a resolved cascade record. A shadow root has a resolver of
 * its own, so a test there must ask the resolver whose scope it means. The inline tests need no
 * tree: they write through the declaration or the attribute and read the result from the other
 * side.
 */
#include "StyleResolverTestSupport.h"

#include "core/dom/ShadowRoot.h"
#include "core/html/HTMLStyleElement.h"
#include "core/style/StyleUtil.h"

#include <string>

using namespace StyleTest;

namespace {

using Key = CSSStyleValuePair::KeyKind;

class StyleSheetsTest : public ResolverFixture {
protected:
    void SetUp() override
    {
        ResolverFixture::SetUp();
        // Style elements get a sheet only in a document rendered in view, so without this the
        // sheet lists below would stay empty; NoSheetOutsideAShownDocument turns it off again to
        // test that.
        document()->setRenderedInView(true);
        html = add(document(), "html");
        head = add(html, "head");
        body = add(html, "body");
    }
    // Returns a detached element whose media and text are already set, so the sheet comes into
    // being when the caller inserts it into the tree.
    HTMLStyleElement* styleElement(const char* text, const char* media = nullptr)
    {
        auto* style = static_cast<HTMLStyleElement*>(element("style"));
        if (media)
            style->setAttribute("media", str(media));
        style->appendChild(DOMFixture::text(text));
        return style;
    }
    // The sheets after the user-agent sheet, by their owner's text.
    std::string sheetOrder()
    {
        std::string order;
        const CSSStyleSheetVector& sheets = resolver()->sheets();
        // Index 0 holds the user-agent sheet, so the walk starts at 1.
        for (size_t i = 1; i < sheets.size(); ++i) {
            Node* owner = sheets[i]->ownerNode();
            // The owner's text serves as the sheet's label, which is why the order test uses bare
            // letters as sheet text; a sheet added without an owner node shows as "?".
            order += owner ? DOMTest::utf8(owner->textContent()) : std::string("?");
            order += " ";
        }
        return order;
    }

    Element* html { nullptr };
    Element* head { nullptr };
    Element* body { nullptr };
};

// Insertion order differs from tree order on purpose: c goes in before b, and e before d, so a
// list that merely appended new sheets would fail.
TEST_F(StyleSheetsTest, StyleElementsTakeTheirPlaceInTreeOrder)
{
    head->appendChild(styleElement("a"));
    Node* c = head->appendChild(styleElement("c"));
    head->insertBefore(styleElement("b"), c);
    EXPECT_EQ(sheetOrder(), "a b c ");
    // The next style element lies inside a following sibling's subtree.
    Element* wrapper = add(body, "div");
    wrapper->appendChild(styleElement("e"));
    // At this point e's sheet is already listed, though its element is a child of wrapper and not
    // a sibling of d. Finding d's place therefore means looking down into wrapper.
    body->insertBefore(styleElement("d"), wrapper);
    EXPECT_EQ(sheetOrder(), "a b c d e ");
    // Removal takes the sheet out; a text change replaces it in place.
    head->removeChild(c);
    EXPECT_EQ(sheetOrder(), "a b d e ");
    // The first child is still the element labelled a, so its text becomes "a2" while its position
    // stays first.
    static_cast<Element*>(head->firstChild())->appendChild(text("2"));
    EXPECT_EQ(sheetOrder(), "a2 b d e ");
}

TEST_F(StyleSheetsTest, SheetRulesApplyAndPrintSheetsApplyNothing)
{
    Element* target = add(body, "p");
    head->appendChild(styleElement("p { color: red }"));
    EXPECT_EQ(cascaded(resolver()->resolveElementStyle(target), Key::Color), "red");
    head->appendChild(styleElement("p { color: blue }", "print"));
    EXPECT_EQ(cascaded(resolver()->resolveElementStyle(target), Key::Color), "red");
    // The z-index in the screen block proves that this sheet was read at all; without it, a color
    // that stays red could also mean the whole sheet was dropped.
    head->appendChild(styleElement("@media print { p { color: green } } @media screen { p { z-index: 2 } }"));
    CascadeRecord* record = resolver()->resolveElementStyle(target);
    EXPECT_EQ(cascaded(record, Key::Color), "red");
    EXPECT_EQ(cascaded(record, Key::ZIndex), "2");
}

// With no sheet to carry the flag, setDisabled(true) has no effect and disabled() keeps reading
// false.
TEST_F(StyleSheetsTest, NoSheetOutsideAShownDocument)
{
    document()->setRenderedInView(false);
    auto* style = styleElement("p { color: red }");
    head->appendChild(style);
    EXPECT_FALSE(style->sheet());
    EXPECT_FALSE(style->disabled());
    style->setDisabled(true);
    EXPECT_FALSE(style->disabled());
}

TEST_F(StyleSheetsTest, DocumentsShareOneUserAgentSheet)
{
    // A second document with a different address, so equal pointers below show sharing across
    // documents and not one document asked twice.
    auto* other = new HTMLDocument(nullptr, ResourceURL::create(str("http://example.com/b")));
    EXPECT_EQ(other->userAgentStyleSheet(), document()->userAgentStyleSheet());
    EXPECT_EQ(other->styleResolver()->sheets().front(), document()->styleResolver()->sheets().front());
    CSSStyleSheet* agent = document()->userAgentStyleSheet();
    ASSERT_FALSE(agent->collectedStyleRules().empty());
    for (const auto& collected : agent->collectedStyleRules())
        EXPECT_TRUE(collected.rule->isFromUserAgentSheet());
    // Since several documents use this sheet, it names none of them as its owner.
    EXPECT_FALSE(agent->ownerDocument());
}

TEST_F(StyleSheetsTest, HostRulesStayWithTheirShadowScope)
{
    Element* host = add(body, "div");
    ShadowRoot* root = host->attachShadowRoot(false);
    auto* sheet = new CSSStyleSheet(document(), str(":host { color: red } p { color: blue }"));
    // The sheet is built by hand and not by a style element, so the test parses it before handing
    // it to the resolver.
    sheet->parseIfNeeded();
    root->styleResolver()->addSheet(sheet);
    // Collecting repeatedly must rebuild the host rules from scratch: if each round appended to
    // the last, the single :host rule would be counted more than once.
    for (int rebuild = 0; rebuild < 3; ++rebuild) {
        root->styleResolver()->setSheetsChanged();
        root->styleResolver()->collectSheetsAndFonts();
    }
    EXPECT_EQ(root->styleResolver()->hostRules().size(), 1u);
    // The host is an element of the outer tree, so the document's resolver is asked, and it must
    // bring in the :host rule from the shadow scope.
    CascadeRecord* record = resolver()->resolveElementStyle(host);
    size_t colors = 0;
    // The winning value alone would hide a rule applied twice, so the applied entries are counted
    // as well.
    for (const auto& applied : record->applied)
        colors += applied.property == Key::Color;
    EXPECT_EQ(colors, 1u);
    EXPECT_EQ(cascaded(record, Key::Color), "red");
    // A removed sheet no longer applies.
    root->styleResolver()->removeSheet(sheet);
    EXPECT_EQ(cascaded(resolver()->resolveElementStyle(host), Key::Color), "");
    // The shadow tree's own rules match inside it only.
    Element* inner = add(root, "p");
    // The sheet was removed above and has to go back in before its p rule can match inside the
    // shadow tree.
    root->styleResolver()->addSheet(sheet);
    EXPECT_EQ(cascaded(root->styleResolver()->resolveElementStyle(inner), Key::Color), "blue");
}

TEST_F(StyleSheetsTest, MarkingResolversDirtyReachesNestedShadowTrees)
{
    Element* outerHost = add(body, "div");
    ShadowRoot* outer = outerHost->attachShadowRoot(false);
    Element* innerHost = add(outer, "span");
    ShadowRoot* inner = innerHost->attachShadowRoot(false);
    // Collecting clears the changed flag, so a set flag after the marking call can only come from
    // that call.
    for (ShadowRoot* root : { outer, inner })
        root->styleResolver()->collectSheetsAndFonts();
    EXPECT_FALSE(inner->styleResolver()->sheetsChanged());
    // The inner root hangs off a host that is itself inside the outer shadow tree, so the walk has
    // to enter one shadow tree to find the next.
    markStyleResolversDirtyInSubtree(document());
    EXPECT_TRUE(outer->styleResolver()->sheetsChanged());
    EXPECT_TRUE(inner->styleResolver()->sheetsChanged());
}

TEST_F(StyleSheetsTest, SheetBaseURL)
{
    // A sheet given its own address uses it as base; the style element's sheet further down falls
    // back to the document's.
    auto* own = new CSSStyleSheet(document(), str(""), str("http://h/css/a.css"));
    EXPECT_EQ(DOMTest::utf8(own->baseURL()->urlString()), "http://h/css/a.css");
    auto* style = styleElement("p {}");
    head->appendChild(style);
    ASSERT_TRUE(style->sheet());
    EXPECT_EQ(style->sheet()->ownerNode(), style);
    EXPECT_EQ(DOMTest::utf8(style->sheet()->baseURL()->urlString()), "http://example.com/");
}

class InlineStyleTest : public ResolverFixture { };

// One declaration object is fetched once and used to the end, so it must follow later attribute
// writes. setProperty rewrites the attribute from all declarations, with normalized spacing and a
// closing semicolon, whereas setCssText leaves the given text as it is: "height:1px" gains
// neither.
TEST_F(InlineStyleTest, DeclarationAndAttributeInStep)
{
    Element* div = element("div");
    InlineCSSStyleDeclaration* style = div->style();
    style->setProperty(str("color"), str("red"));
    EXPECT_EQ(DOMTest::utf8(div->getAttribute("style")), "color: red;");
    style->setProperty(str("width"), str("3px"));
    EXPECT_EQ(DOMTest::utf8(div->getAttribute("style")), "color: red; width: 3px;");

    style->setCssText(str("height:1px"));
    EXPECT_EQ(DOMTest::utf8(div->getAttribute("style")), "height:1px");
    EXPECT_EQ(DOMTest::utf8(style->getPropertyValue(str("height"))), "1px");
    EXPECT_EQ(DOMTest::utf8(style->getPropertyValue(str("color"))), "");

    div->setAttribute("style", str("color: blue"));
    EXPECT_EQ(DOMTest::utf8(style->getPropertyValue(str("color"))), "blue");
    div->removeAttribute(str("style"));
    EXPECT_EQ(style->length(), 0u);
    // A property set after the removal brings the attribute back.
    style->setProperty(str("color"), str("green"));
    EXPECT_EQ(DOMTest::utf8(div->getAttribute("style")), "color: green;");
}

// Here the attribute comes first, so style() has to pick up the existing text, and the two
// declarations give a length of 2.
TEST_F(InlineStyleTest, AttributeBeforeFirstUseOfStyle)
{
    Element* div = element("div");
    div->setAttribute("style", str("color: red; width: 2px"));
    EXPECT_EQ(div->style()->length(), 2u);
    EXPECT_EQ(DOMTest::utf8(div->style()->getPropertyValue(str("width"))), "2px");
}

} // namespace
