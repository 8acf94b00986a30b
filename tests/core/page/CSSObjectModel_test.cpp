// The rule and sheet objects scripts edit, on pages loaded from the
// loopback server: rule insertion and deletion restyle the page, rule
// declarations write back into their rules, wrappers keep their identity
// and refuse edits once their rule left the sheet, and document.styleSheets
// follows the style and link elements in tree order.
#include "LoopbackPageFixture.h"

#include "core/css/media/MediaList.h"
#include "core/css/om/CSSRule.h"
#include "core/css/om/CSSRuleList.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/css/om/ComputedStyleCSSStyleDeclaration.h"
#include "core/css/om/StyleSheetList.h"
#include "core/dom/DOMException.h"

#include <functional>

using namespace VexaTest;
using namespace Quendril;

namespace {

// The helpers use document objects, so the tests call them inside onEngineThread blocks. Files are
// written and loads are started from the test thread.
class CSSObjectModelTest : public LoopbackPageFixture {
protected:
    // Reads the colour from a new computed style object on each call. The tests call it straight
    // after an edit with no layout in between, so a right answer also shows that the edit made the
    // old style stale. The id must exist in the page.
    std::string color(const char* id)
    {
        auto* style = byId(id)->createComputedStyleDeclaration();
        return style->getPropertyValue(String::fromASCII("color"))->toUTF8String();
    }
    // The code and message of the DOMException that call throws; 0 and ""
    // when it throws none.
    static std::pair<uint16_t, std::string> thrown(const std::function<void()>& call)
    {
        try {
            // The exception is caught as a pointer, which is how the engine throws it. An
            // exception of another type passes through and fails the test.
            call();
        } catch (DOMException* exception) {
            // A null message is reported as an empty string, since a std::string must not be built
            // from null.
            return { exception->code(), exception->message() ? exception->message()->toUTF8String() : "" };
        }
        return { 0, "" };
    }
    static String* text(const char* ascii) { return String::fromUTF8(ascii); }
};

// The steps share one sheet and build on each other: each index below counts on the insertions and
// deletions before it.
TEST_F(CSSObjectModelTest, RuleEditsRestyleThePage)
{
    HostCallbacksScope callbacks(this);
    // At first no rule matches the i element, and its border names no colour, so the border
    // follows whatever text colour a rule gives it later.
    writeFile("page.html",
        "<!DOCTYPE html><style>b { color: red } p { color: black } @media screen { u { color: red } }</style>"
        "<body style='margin:0'><i id=i style='display:block;width:40px;height:20px;border:10px solid'></i>"
        "<b id=b>b</b><p id=p>p</p><u id=u>u</u>");
    // The target has to be there before the load, because the last step reads pixels.
    onEngineThread([&] { giveTarget(); });
    ASSERT_TRUE(load(fileURL("page.html")));
    onEngineThread([&] {
        CSSStyleSheet* sheet = document()->styleSheets()->item(0);
        ASSERT_TRUE(sheet);
        CSSRuleList* rules = sheet->cssRules();
        ASSERT_EQ(rules->length(), 3u);
        CSSRule* bRule = rules->item(0);
        EXPECT_EQ(rules->item(0), bRule);

        // Inserting at 0 moves the others up by one: b from 0 to 1, p from 1 to 2 and the media
        // rule from 2 to 3. The list fetched earlier is live and shows this without being fetched
        // again.
        EXPECT_EQ(sheet->insertRule(text("i { color: green }"), 0), 0u);
        EXPECT_EQ(rules->length(), 4u);
        // Wrappers keep their identity across the insertion.
        EXPECT_EQ(rules->item(1), bRule);
        EXPECT_EQ(color("i"), "rgb(0, 128, 0)");

        // A rule's declaration writes back into the rule.
        static_cast<CSSStyleRule*>(bRule)->style()->setNamedProperty(text("color"), text("blue"));
        EXPECT_EQ(color("b"), "rgb(0, 0, 255)");
        // The new value takes the place of red; it is not added as a second declaration.
        EXPECT_EQ(bRule->cssText()->toUTF8String(), "b { color: blue; }");

        // An invalid selector changes nothing.
        auto* styleRule = static_cast<CSSStyleRule*>(bRule);
        styleRule->setSelectorText(text("%%"));
        EXPECT_EQ(styleRule->selectorText()->toUTF8String(), "b");
        // The blue rule now matches by id, so it beats the later p { color: black } by
        // specificity. No rule matches b any more, and it falls back to the initial black.
        styleRule->setSelectorText(text("#p"));
        EXPECT_EQ(color("p"), "rgb(0, 0, 255)");
        EXPECT_EQ(color("b"), "rgb(0, 0, 0)");

        // The cast itself checks nothing; the assertion on the type stops the test before the
        // wrapper is used as the wrong class.
        auto* media = static_cast<CSSMediaRule*>(rules->item(3));
        ASSERT_EQ(media->type(), CSSRule::MediaRuleType);
        EXPECT_EQ(media->media()->mediaText()->toUTF8String(), "screen");
        EXPECT_EQ(media->cssRules()->length(), 1u);
        // An index equal to the length appends. Both u rules have the same specificity, so the
        // later, green one wins.
        EXPECT_EQ(media->insertRule(text("u { color: green }"), 1), 1u);
        EXPECT_EQ(color("u"), "rgb(0, 128, 0)");
        // A nested rule names its group as the parent rule, yet its sheet is the outer sheet.
        EXPECT_EQ(media->cssRules()->item(1)->parentRule(), media);
        EXPECT_EQ(media->cssRules()->item(1)->parentStyleSheet(), sheet);

        // At this point the sheet holds 4 rules and the group 2. Deleting accepts indexes 0 to 3
        // but inserting 0 to 4, as one may insert at the end, hence the different maximum in the
        // first two messages.
        const struct {
            const char* label;
            std::function<void()> call;
            uint16_t code;
            const char* message;
        } failures[] = {
            { "delete past the end", [&] { sheet->deleteRule(9); }, DOMException::IndexSizeError,
                "The index provided (9) is larger than the maximum index (3)." },
            { "insert past the end", [&] { sheet->insertRule(text("a {}"), 5); }, DOMException::IndexSizeError,
                "The index provided (5) is larger than the maximum index (4)." },
            { "two rules", [&] { sheet->insertRule(text("a {} b {}"), 0); }, DOMException::SyntaxError,
                "Failed to parse the rule 'a {} b {}'." },
            { "import after rules", [&] { sheet->insertRule(text("@import 'x.css';"), 2); },
                DOMException::HierarchyRequestError, "Failed to insert the rule." },
            { "import in a group", [&] { media->insertRule(text("@import 'x.css';"), 0); },
                DOMException::HierarchyRequestError, "'@import' rules cannot be inserted inside a group rule." },
            { "group delete at the end", [&] { media->deleteRule(2); }, DOMException::IndexSizeError,
                "the index 2 is greater than the length of the rule list." },
        };
        for (const auto& failure : failures) {
            auto result = thrown(failure.call);
            EXPECT_EQ(result.first, failure.code) << failure.label;
            EXPECT_EQ(result.second, failure.message) << failure.label;
        }
        // None of the refused calls on the sheet left a rule behind or took one away.
        EXPECT_EQ(rules->length(), 4u);

        // A deleted rule's wrapper reads its last state and refuses edits.
        sheet->deleteRule(1);
        // With the #p rule gone, the sheet's own p { color: black } applies again.
        EXPECT_EQ(color("p"), "rgb(0, 0, 0)");
        EXPECT_EQ(styleRule->parentStyleSheet(), nullptr);
        EXPECT_EQ(styleRule->cssText()->toUTF8String(), "#p { color: blue; }");
        EXPECT_EQ(thrown([&] { styleRule->setSelectorText(text("b")); }).first, DOMException::InvalidStateError);

        // The page shows the inserted rule: the border takes the text colour.
        view->setNeedsFullRepainting();
        view->rendering(true);
        // The i element sits at the page's top left with a 10px border, so pixel (5, 5) lies
        // inside the border. The value is opaque green, the same colour as rgb(0, 128, 0).
        EXPECT_EQ(pixels[5 * kWidth + 5], 0xFF008000u);
    });
}

// Both sheets style #p with equal specificity, so the colour tells which enabled sheet comes last
// in the tree.
TEST_F(CSSObjectModelTest, StyleSheetsFollowTheTreeAndTheirFlags)
{
    HostCallbacksScope callbacks(this);
    writeFile("a.css", "#p { color: green }");
    writeFile("page.html",
        "<!DOCTYPE html><style id=s title=first media=screen>#p { color: red }</style>"
        "<link id=l rel=stylesheet href=a.css><p id=p>p</p>");
    ASSERT_TRUE(load(fileURL("page.html")));
    onEngineThread([&] {
        view->layoutIfNeeded(false);
        StyleSheetList* list = document()->styleSheets();
        ASSERT_EQ(list->length(), 2u);
        EXPECT_EQ(list->item(0)->ownerNode(), byId("s"));
        EXPECT_EQ(list->item(1)->ownerNode(), byId("l"));
        // An index past the end gives null and does not throw.
        EXPECT_EQ(list->item(2), nullptr);
        CSSStyleSheet* styleSheet = list->item(0);
        EXPECT_EQ(styleSheet->title()->toUTF8String(), "first");
        EXPECT_EQ(styleSheet->media()->mediaText()->toUTF8String(), "screen");
        EXPECT_EQ(styleSheet->type()->toUTF8String(), "text/css");
        // An inline sheet has an empty href, while the linked one has its full address, of which
        // only the file name is checked.
        EXPECT_EQ(styleSheet->href()->toUTF8String(), "");
        EXPECT_NE(list->item(1)->href()->toUTF8String().find("/a.css"), std::string::npos);
        EXPECT_EQ(color("p"), "rgb(0, 128, 0)");

        // Disabling takes the sheet out of the cascade but not out of the list, so the red of the
        // style element shows.
        list->item(1)->setDisabled(true);
        EXPECT_EQ(color("p"), "rgb(255, 0, 0)");
        // The @import is dropped from the replacement text, leaving one rule. Blue shows because
        // the linked sheet is still disabled.
        styleSheet->replaceSync(text("#p { color: blue } @import 'x.css';"));
        EXPECT_EQ(styleSheet->cssRules()->length(), 1u);
        EXPECT_EQ(color("p"), "rgb(0, 0, 255)");

        // The list fetched before the removal follows it, and the disabled link sheet moves to
        // index 0.
        byId("s")->remove();
        ASSERT_EQ(list->length(), 1u);
        EXPECT_EQ(list->item(0)->ownerNode(), byId("l"));
    });
}

// The sheet holds one rule of each of five kinds, and their order in the markup gives the indexes
// used below.
TEST_F(CSSObjectModelTest, AtRuleWrappersReadAndEditTheirRules)
{
    HostCallbacksScope callbacks(this);
    writeFile("imported.css", "#p { color: green }");
    writeFile("page.html",
        "<!DOCTYPE html><style>@import 'imported.css' screen; @namespace svg url(http://www.w3.org/2000/svg);"
        "@supports (foo: bar) { #p { color: blue } } @keyframes spin { from { opacity: 0 } to { opacity: 1 } }"
        "@font-face { font-family: f; src: url(f.ttf) }</style><p id=p>p</p>");
    ASSERT_TRUE(load(fileURL("page.html")));
    // The imported sheet may arrive after the page itself. Polling from the test thread leaves the
    // engine thread free between checks to go on with the load.
    ASSERT_TRUE(waitUntil([&] {
        bool loaded = false;
        onEngineThread([&] {
            auto* import = static_cast<CSSImportRule*>(document()->styleSheets()->item(0)->cssRules()->item(0));
            // The import rule has no sheet until its file has loaded.
            loaded = import->styleSheet();
        });
        return loaded;
    }));
    onEngineThread([&] {
        CSSStyleSheet* sheet = document()->styleSheets()->item(0);
        CSSRuleList* rules = sheet->cssRules();
        ASSERT_EQ(rules->length(), 5u);
        const uint16_t types[] = { CSSRule::ImportRuleType, CSSRule::NamespaceRuleType, CSSRule::SupportsRuleType,
            CSSRule::KeyframesRuleType, CSSRule::FontFaceRuleType };
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(rules->item(i)->type(), types[i]) << i;

        auto* import = static_cast<CSSImportRule*>(rules->item(0));
        EXPECT_EQ(import->href()->toUTF8String(), "imported.css");
        EXPECT_EQ(import->media()->mediaText()->toUTF8String(), "screen");
        CSSStyleSheet* imported = import->styleSheet();
        EXPECT_EQ(imported->ownerRule(), import);
        EXPECT_EQ(imported->parentStyleSheet(), sheet);
        // The imported green applies, since the @supports condition does not hold yet.
        EXPECT_EQ(color("p"), "rgb(0, 128, 0)");

        auto* ns = static_cast<CSSNamespaceRule*>(rules->item(1));
        EXPECT_EQ(ns->prefix()->toUTF8String(), "svg");
        EXPECT_EQ(ns->namespaceURI()->toUTF8String(), "http://www.w3.org/2000/svg");

        // Only a condition that holds replaces the text, and its rules apply.
        auto* supports = static_cast<CSSSupportsRule*>(rules->item(2));
        supports->setConditionText(text("(bar: baz)"));
        EXPECT_EQ(supports->conditionText()->toUTF8String(), "(foo: bar)");
        // Once the condition holds, its blue rule wins over the imported green: specificity is
        // equal, and imported rules come before the importing sheet's own.
        supports->setConditionText(text("(display: block)"));
        EXPECT_EQ(supports->conditionText()->toUTF8String(), "(display: block)");
        EXPECT_EQ(color("p"), "rgb(0, 0, 255)");

        auto* keyframes = static_cast<CSSKeyframesRule*>(rules->item(3));
        EXPECT_EQ(keyframes->name()->toUTF8String(), "spin");
        keyframes->appendRule(text("50% { opacity: 0.5 }"));
        // Text that is no keyframe is ignored without an exception, so the count goes from 2 to 3
        // and not to 4.
        keyframes->appendRule(text("not a keyframe"));
        ASSERT_EQ(keyframes->cssRules()->length(), 3u);
        CSSKeyframeRule* half = keyframes->findRule(text("50%"));
        ASSERT_TRUE(half);
        // The new keyframe stands at the end of the list, not between from and to where its offset
        // would put it.
        EXPECT_EQ(half, keyframes->cssRules()->item(2));
        // A bad key throws, unlike a bad selector text on a style rule, which is ignored.
        EXPECT_EQ(thrown([&] { half->setKeyText(text("nowhere")); }).first, DOMException::IndexSizeError);
        half->setKeyText(text("60%"));
        EXPECT_EQ(half->keyText()->toUTF8String(), "60%");
        // Deletion looks the keyframe up by its current key, here the one just set, and detaches
        // the wrapper held in half.
        keyframes->deleteRule(text("60%"));
        EXPECT_EQ(keyframes->cssRules()->length(), 2u);
        EXPECT_EQ(half->parentStyleSheet(), nullptr);

        auto* fontFace = static_cast<CSSFontFaceRule*>(rules->item(4));
        EXPECT_EQ(fontFace->style()->getPropertyValue(text("font-family"))->toUTF8String(), "f");
    });
}

} // namespace
