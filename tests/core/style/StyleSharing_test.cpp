// Style sharing in the style pass: like siblings take one record, which
// reads exactly as the records they get with sharing off; siblings that a
// selector, an attribute, an inline style, a state, generated content,
// an image or grid layout could tell apart keep records of their own; and
// a later change to one sharer stays with it.
#include "core/style/StyleResolverTestSupport.h"

#include "core/dom/Element.h"
#include "core/dom/Text.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleDump.h"
#include "core/style/StyleResolveContext.h"
#include "core/style/StyleSharing.h"

#include <string>
#include <vector>

using namespace Quendril;

namespace {

class StyleSharingTest : public StyleTest::StyledDocumentFixture {
protected:
    // Every node's style, one dump per node in tree order.
    std::vector<std::string> dumpAll()
    {
        std::vector<std::string> out;
        for (Node* node = document(); node; node = node->traverseNext(nullptr)) {
            ComputedStyle* style = node->computedStyle();
            out.push_back(style ? dumpComputedStyle(*style) : "no style");
        }
        return out;
    }
    // Whole passes without and with sharing: every node's style reads the
    // same in both.
    void resolveSharedAsUnshared()
    {
        resolver()->setStyleSharingEnabled(false);
        resolveAll();
        std::vector<std::string> unshared = dumpAll();
        resolver()->setStyleSharingEnabled(true);
        resolveAll();
        EXPECT_EQ(dumpAll(), unshared);
    }
    StyleSharing::Counts counts() const
    {
        return const_cast<StyleSharingTest*>(this)->resolver()->styleSharingCounts();
    }
};

TEST_F(StyleSharingTest, LikeSiblingsShareARecordThatReadsAsTheirOwn)
{
    addSheet("ul { color: navy; font-size: 14px } li { margin: 2px; padding-left: 1em; line-height: 1.5 }"
             " li.x { font-weight: bold; border-left: 2px solid green } a { color: red } a:link { text-decoration: underline }"
             " p { text-indent: 2em } p span { letter-spacing: 1px } td { padding: 3px } .c td { color: teal }");
    Element* list = add(body, "ul");
    std::vector<Element*> items;
    for (int i = 0; i < 12; ++i) {
        std::string href = "/page/" + std::to_string(i);
        std::string id = "item" + std::to_string(i);
        Element* item = i % 3 ? add(list, "li") : add(list, "li", { { "class", "x" } });
        item->appendChild(text("entry "));
        // Links differ in their address and id only: no selector reads them.
        Element* link = add(item, "a", { { "href", href.c_str() }, { "id", id.c_str() } });
        link->appendChild(text("link"));
        items.push_back(item);
    }
    for (int i = 0; i < 4; ++i) {
        Element* paragraph = add(body, "p");
        paragraph->appendChild(text("words "));
        add(paragraph, "span")->appendChild(text("more"));
    }
    Element* table = add(body, "table", { { "class", "c" } });
    Element* row = add(add(table, "tbody"), "tr");
    for (int i = 0; i < 3; ++i)
        add(row, "td")->appendChild(text("cell"));

    resolver()->setStyleSharingEnabled(false);
    resolveAll();
    std::vector<std::string> unshared = dumpAll();
    EXPECT_EQ(counts().shared, 0u);
    EXPECT_NE(items[1]->computedStyle(), items[2]->computedStyle());

    resolver()->setStyleSharingEnabled(true);
    resolveAll();
    EXPECT_EQ(dumpAll(), unshared);
    // The plain items share one record, the class x items another; their
    // links and the links' text too.
    EXPECT_EQ(items[1]->computedStyle(), items[2]->computedStyle());
    EXPECT_EQ(items[1]->computedStyle(), items[11]->computedStyle());
    EXPECT_EQ(items[0]->computedStyle(), items[3]->computedStyle());
    EXPECT_NE(items[0]->computedStyle(), items[1]->computedStyle());
    EXPECT_TRUE(items[1]->computedStyle()->isShared());
    EXPECT_EQ(items[1]->firstChild()->computedStyle(), items[2]->firstChild()->computedStyle());
    Element* firstLink = static_cast<Element*>(items[1]->lastChild());
    Element* secondLink = static_cast<Element*>(items[2]->lastChild());
    EXPECT_NE(firstLink->computedStyle(), nullptr);
    EXPECT_EQ(firstLink->computedStyle(), secondLink->computedStyle()) << "cousins under one shared style";
    // Text takes the style made for an earlier parent of its parent's
    // style once that style is shared (from the second link on).
    Element* thirdLink = static_cast<Element*>(items[4]->lastChild());
    EXPECT_EQ(secondLink->firstChild()->computedStyle(), thirdLink->firstChild()->computedStyle());
    EXPECT_GE(counts().shared, 10u + 3u + 2u);
    EXPECT_GE(counts().sharedText, 10u);

    // An incremental pass over the shared records changes nothing.
    resolveDirty();
    EXPECT_EQ(dumpAll(), unshared);
}

TEST_F(StyleSharingTest, SiblingsThatCouldMatchDifferentlyKeepTheirOwnRecords)
{
    struct Case {
        const char* name;
        const char* sheet;
        const char* tag;
        std::vector<std::pair<const char*, const char*>> first;
        std::vector<std::pair<const char*, const char*>> second;
        // The second sibling's state bits (hover is 4), 0 for none.
        uint32_t secondState;
        uint32_t refusal;
    };
    const Case cases[] = {
        { "sibling rule", "li + li { color: red }", "li", {}, {}, 0, StyleSharing::Structure },
        { ":nth-child", "li:nth-child(2n) { color: red }", "li", {}, {}, 0, StyleSharing::Structure },
        { "attribute selector", "li[data-k='1'] { color: red }", "li", { { "data-k", "1" } }, { { "data-k", "2" } }, 0,
            StyleSharing::Attributes },
        { "a read address", "a[href$='.pdf'] { color: red }", "a", { { "href", "a.html" } }, { { "href", "b.pdf" } }, 0,
            StyleSharing::Attributes },
        { "class", ".b { color: red }", "li", { { "class", "a" } }, { { "class", "b" } }, 0, StyleSharing::Attributes },
        { "id rule", "#b { color: red }", "li", { { "id", "a" } }, { { "id", "b" } }, 0, StyleSharing::Attributes },
        { "id attribute selector", "[id=b] { color: red }", "li", { { "id", "a" } }, { { "id", "b" } }, 0,
            StyleSharing::Attributes },
        { "presentational attribute", "", "td", { { "align", "left" } }, { { "align", "right" } }, 0,
            StyleSharing::Attributes },
        { "inline style", "", "li", {}, { { "style", "color: red" } }, 0, StyleSharing::InlineStyle },
        { "hover", "li:hover { color: red }", "li", {}, {}, 4, StyleSharing::State },
        { "generated content", "li::before { content: 'x' }", "li", {}, {}, 0, StyleSharing::PseudoElements },
        { "background image", "li { background-image: url(dot.png) }", "li", {}, {}, 0, StyleSharing::Images },
        { "grid items", "ul { display: grid }", "li", {}, {}, 0, StyleSharing::Layout },
        { "form control", "", "input", {}, {}, 0, StyleSharing::ElementKind },
        { "transition", "li { transition: color 1s }", "li", {}, {}, 0, StyleSharing::Animations },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CSSStyleSheet* sheet = *test.sheet ? addSheet(test.sheet) : nullptr;
        // A parent of its own (no cousins from the other cases).
        Element* parent = add(body, std::string(test.tag) == "td" ? "tr" : "ul", { { "data-case", test.name } });
        Element* first = add(parent, test.tag);
        Element* second = add(parent, test.tag);
        for (const auto& attribute : test.first)
            first->setAttribute(attribute.first, str(attribute.second));
        for (const auto& attribute : test.second)
            second->setAttribute(attribute.first, str(attribute.second));
        if (test.secondState)
            second->setPseudoClassState(test.secondState, true);
        StyleSharing::Counts before = counts();
        resolveAll();
        ASSERT_TRUE(first->computedStyle());
        ASSERT_TRUE(second->computedStyle());
        EXPECT_NE(first->computedStyle(), second->computedStyle());
        EXPECT_GT(counts().refusals[test.refusal], before.refusals[test.refusal])
            << StyleSharing::refusalName(test.refusal);
        EXPECT_EQ(first->computedStyle()->isShared(), false);
        if (sheet)
            resolver()->removeSheet(sheet);
    }
}

TEST_F(StyleSharingTest, StructuralRulesLetSiblingsThatAnswerAlikeShare)
{
    // Each case: a sheet whose rules test a structural pseudo-class, the
    // children of one parent (a tag, "+" after it for a child with text),
    // and which children take an earlier child's record: the index of the
    // child each one shares with, -1 for a record of its own.
    struct Case {
        const char* name;
        const char* sheet;
        std::vector<const char*> children;
        std::vector<int> sharesWith;
    };
    const Case cases[] = {
        { "first and last child", "div > :first-child { margin-top: 0 } div > :last-child { margin-bottom: 0 }",
            { "p", "p", "p", "p", "p" }, { -1, -1, 1, 1, -1 } },
        { "only child", "div > :only-child { color: red }", { "p" }, { -1 } },
        { "of type", "p:first-of-type { color: red } p:last-of-type { color: blue }",
            { "p", "p", "span", "p", "span", "p" }, { -1, -1, -1, 1, 2, -1 } },
        { "only of type", "span:only-of-type { color: red }", { "p", "span", "p" }, { -1, -1, 0 } },
        { "empty", "span:empty { color: red }", { "span", "span+", "span+", "span" }, { -1, -1, 1, 0 } },
        { "under a not", "li:not(:first-child) { color: red }", { "li", "li", "li" }, { -1, -1, 1 } },
        { "sibling rule", "p + p { color: red }", { "p", "p", "p" }, { -1, -1, -1 } },
        { "nth", "p:nth-child(odd) { color: red }", { "p", "p", "p" }, { -1, -1, -1 } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CSSStyleSheet* sheet = addSheet(test.sheet);
        Element* parent = add(body, "div", { { "data-case", test.name } });
        std::vector<Element*> children;
        for (const char* child : test.children) {
            std::string tag = child;
            bool withText = tag.back() == '+';
            if (withText)
                tag.pop_back();
            children.push_back(add(parent, tag.c_str()));
            if (withText)
                children.back()->appendChild(text("x"));
        }
        resolveSharedAsUnshared();
        for (size_t i = 0; i < children.size(); ++i) {
            SCOPED_TRACE(i);
            int with = test.sharesWith[i];
            if (with >= 0) {
                EXPECT_EQ(children[i]->computedStyle(), children[with]->computedStyle());
                continue;
            }
            for (size_t j = 0; j < i; ++j)
                EXPECT_NE(children[i]->computedStyle(), children[j]->computedStyle()) << j;
        }
        resolver()->removeSheet(sheet);
    }
}

TEST_F(StyleSharingTest, CousinsKeepTheirOwnRecordsWhenRulesReadTheirParentsPlaces)
{
    // The items share one record (no rule tests an item's own place), but
    // the paragraphs below them do not: only the first item's matches the
    // rule.
    document()->setRenderedInView(true);
    addSheet("li { margin: 2px } li:first-child > p { color: red } p { margin: 0 }");
    Element* list = add(body, "ul");
    std::vector<Element*> paragraphs;
    for (int i = 0; i < 3; ++i) {
        Element* item = add(list, "li");
        paragraphs.push_back(add(item, "p"));
        paragraphs.back()->appendChild(text("x"));
    }
    resolveSharedAsUnshared();
    EXPECT_EQ(paragraphs[0]->computedStyle()->color(), Color(255, 0, 0, 255));
    EXPECT_NE(paragraphs[1]->computedStyle()->color(), Color(255, 0, 0, 255));
    EXPECT_EQ(paragraphs[0]->parentNode()->computedStyle(), paragraphs[1]->parentNode()->computedStyle());
    EXPECT_NE(paragraphs[0]->computedStyle(), paragraphs[1]->computedStyle());

    // An item inserted before the first takes the rule from it; an
    // incremental pass then reads as a whole pass without sharing.
    list->insertBefore(element("li"), list->firstChild());
    resolveDirty();
    std::vector<std::string> incremental = dumpAll();
    EXPECT_NE(paragraphs[0]->computedStyle()->color(), Color(255, 0, 0, 255));
    resolver()->setStyleSharingEnabled(false);
    resolveAll();
    EXPECT_EQ(incremental, dumpAll());
}

TEST_F(StyleSharingTest, AChangeToOneSharerStaysWithIt)
{
    document()->setRenderedInView(true);
    addSheet("li { color: green; margin-left: 4px } .moved { color: blue } li.big { font-size: 30px }");
    Element* list = add(body, "ul");
    Element* items[3];
    for (Element*& item : items) {
        item = add(list, "li");
        item->appendChild(text("x"));
    }
    resolveAll();
    ASSERT_EQ(items[0]->computedStyle(), items[1]->computedStyle());
    ASSERT_EQ(items[0]->computedStyle(), items[2]->computedStyle());
    ComputedStyle* shared = items[1]->computedStyle();
    std::string sharedText = dumpComputedStyle(*shared);
    std::string childText = dumpComputedStyle(*items[1]->firstChild()->computedStyle());

    // A class on the first, an inline style on the third: each pass leaves
    // the middle one's record where it was and as it was (a replaced
    // shared record is not recycled into another element's style).
    items[0]->setAttribute("class", str("moved big"));
    resolveDirty();
    EXPECT_EQ(items[0]->computedStyle()->color(), Color(0, 0, 255, 255));
    EXPECT_EQ(items[0]->firstChild()->computedStyle()->fontSize().value(), 30.0f);
    items[2]->setAttribute("style", str("margin-left: 9px"));
    resolveDirty();
    EXPECT_EQ(DOMTest::utf8(items[2]->computedStyle()->marginSide(BoxLengths::Left).toString()), "9px");
    EXPECT_EQ(items[1]->computedStyle(), shared);
    EXPECT_EQ(dumpComputedStyle(*items[1]->computedStyle()), sharedText);
    EXPECT_EQ(dumpComputedStyle(*items[1]->firstChild()->computedStyle()), childText);
    EXPECT_EQ(items[1]->computedStyle()->color(), Color(0, 128, 0, 255));
    StyleResolveContext context(resolver());
    context.recycleReplacedStyle(items[0], shared);
    EXPECT_EQ(context.pool()->size(), 0u) << "a shared record is never recycled";

    // Taking a record of its own (before an in-place write) leaves the
    // other sharer's record alone and reads the same.
    items[0]->removeAttribute(str("class"));
    items[2]->removeAttribute(str("style"));
    resolveAll();
    ASSERT_EQ(items[0]->computedStyle(), items[1]->computedStyle());
    ComputedStyle* own = StyleSharing::unshare(items[0]);
    EXPECT_NE(own, items[1]->computedStyle());
    EXPECT_FALSE(own->isShared());
    EXPECT_EQ(dumpComputedStyle(*own), dumpComputedStyle(*items[1]->computedStyle()));
    EXPECT_EQ(StyleSharing::unshare(items[0]), own);
}

} // namespace
