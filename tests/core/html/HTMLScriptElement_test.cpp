// The script element's own decisions that need no page: which type,
// language, event/for and nomodule attributes make a runnable classic
// script, the accepted response types, the text it runs, and that a script
// outside a shown document never starts.
#include "core/dom/DOMTestSupport.h"

#include "core/html/HTMLScriptElement.h"

namespace {

using namespace DOMTest;

// Builds script elements that are not inserted anywhere, so a test can question an element about
// its attributes without any attempt to run it.
class HTMLScriptElementTest : public DOMFixture {
public:
    // Attributes are set in the order listed, and an empty list gives a bare script element.
    HTMLScriptElement* script(std::initializer_list<std::pair<const char*, const char*>> attributes)
    {
        auto* element = static_cast<HTMLScriptElement*>(createHTMLElement(document(), "script"));
        for (const auto& attribute : attributes)
            element->setAttribute(str(attribute.first), str(attribute.second));
        return element;
    }
};

TEST_F(HTMLScriptElementTest, TypeAndLanguageDecideWhetherItIsAClassicScript)
{
    // The type is matched as a whole, without regard to case and after trimming, so a charset
    // parameter or a trailing "x" rules it out. An empty type counts as JavaScript and still hides
    // the language, but a type of one space does not. The language attribute is not trimmed, so "
    // javascript" fails. A module is never classic as well.
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> attributes;
        bool classic;
        bool module;
    } cases[] = {
        { {}, true, false },
        { { { "type", "text/javascript" } }, true, false },
        { { { "type", "TEXT/JAVASCRIPT" } }, true, false },
        { { { "type", "application/ecmascript" } }, true, false },
        { { { "type", "text/javascript1.5" } }, true, false },
        { { { "type", "" } }, true, false },
        { { { "type", "" }, { "language", "vbscript" } }, true, false },
        { { { "type", "text/javascript; charset=utf-8" } }, false, false },
        { { { "type", " text/javascript\f" } }, true, false },
        { { { "type", "text/x-ecmascript" } }, true, false },
        { { { "type", " " } }, false, false },
        { { { "type", "text/javascript1.6" } }, false, false },
        { { { "type", "application/javascriptx" } }, false, false },
        { { { "type", "text/html" } }, false, false },
        { { { "type", "text/plain" } }, false, false },
        { { { "type", "text/css" } }, false, false },
        { { { "type", "text/x-template" } }, false, false },
        { { { "type", "module" } }, false, true },
        { { { "type", "Module" } }, false, true },
        { { { "language", "" } }, true, false },
        { { { "language", "JavaScript" } }, true, false },
        { { { "language", "vbscript" } }, false, false },
        { { { "language", "livescript" } }, true, false },
        { { { "language", " javascript" } }, false, false },
        // A type attribute wins over the language.
        { { { "type", "text/javascript" }, { "language", "vbscript" } }, true, false },
    };
    for (const Case& c : cases) {
        HTMLScriptElement* element = script(c.attributes);
        // The label names the first attribute only, and the size check keeps the empty list from
        // being dereferenced.
        std::string label = c.attributes.size() ? std::string(c.attributes.begin()->first) + "=\""
                + c.attributes.begin()->second + "\""
                                                : std::string("no attributes");
        EXPECT_EQ(element->isClassicScriptType(), c.classic) << label;
        EXPECT_EQ(element->isModuleScript(), c.module) << label;
    }
}

TEST_F(HTMLScriptElementTest, EventAndForOnlyAllowTheWindowLoad)
{
    // Both values are trimmed and compared without regard to case, and the event may carry "()".
    // The pair matches only as window plus onload. If either value is empty the restriction is
    // dropped, which is why "onclick" with an empty for still matches.
    struct Case {
        const char* event;
        const char* forValue;
        bool matches;
    } cases[] = {
        { "onload()", " WINDOW ", true },
        { "ONLOAD", "window", true },
        { "onclick", "window", false },
        { "onload", "document", false },
        { "onclick", "", true },
        { "", "document", true },
    };
    for (const Case& c : cases) {
        HTMLScriptElement* element = script({ { "event", c.event }, { "for", c.forValue } });
        EXPECT_EQ(element->matchesEventAndFor(), c.matches) << c.event << " / " << c.forValue;
    }
    // Module scripts ignore both.
    EXPECT_TRUE(script({ { "type", "module" }, { "event", "onclick" }, { "for", "window" } })->matchesEventAndFor());
}

TEST_F(HTMLScriptElementTest, AcceptedResponseTypesArePrefixes)
{
    // This check is looser than the one on the type attribute. Matching by prefix lets
    // "text/javascriptx" through, and an empty type, plain text and HTML are accepted as well,
    // while CSS, images and JSON are refused.
    struct Case {
        const char* type;
        bool accepted;
    } cases[] = {
        { "", true },
        { "text/javascript", true },
        { "application/x-javascript", true },
        { "application/octet-stream", true },
        { "text/plain", true },
        { "text/html", true },
        { "text/javascriptx", true },
        { "text/css", false },
        { "image/png", false },
        { "application/json", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSupportedJavaScriptMIMEType(c.type), c.accepted) << c.type;
}

TEST_F(HTMLScriptElementTest, TextIsTheDirectTextChildren)
{
    // The span between the two text nodes shows that its own text is skipped and that the direct
    // texts on both sides are joined in order, giving "ab".
    HTMLScriptElement* made = script({});
    made->appendChild(text("a"));
    HTMLElement* span = element("span");
    span->appendChild(text("ignored"));
    made->appendChild(span);
    made->appendChild(text("b"));
    EXPECT_EQ(utf8(made->childText()), "ab");
}

TEST_F(HTMLScriptElementTest, OutsideAShownDocumentNothingStarts)
{
    // The fixture's document is not shown in a view.
    HTMLElement* root = element("html");
    // With a root in place the scripts below are connected and have something to run, so being
    // disconnected or empty cannot be the reason they do not start.
    document()->appendChild(root);
    HTMLScriptElement* inline_ = script({});
    inline_->appendChild(text("throw 1"));
    root->appendChild(inline_);
    EXPECT_FALSE(inline_->prepareScript(false, false));
    // The refusal must leave AlreadyStarted unset, so the element is not marked as used up by an
    // attempt that ran nothing.
    EXPECT_FALSE(inline_->hasScriptFlag(HTMLScriptElement::AlreadyStarted));
    // For the external script, insertion alone is the trigger: prepareScript() is not called by
    // hand.
    HTMLScriptElement* external = script({ { "src", "a.js" } });
    root->appendChild(external);
    EXPECT_FALSE(external->hasScriptFlag(HTMLScriptElement::AlreadyStarted));
}

} // namespace
