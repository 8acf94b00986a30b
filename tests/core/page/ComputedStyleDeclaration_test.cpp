// The declaration getComputedStyle returns, on pages loaded from the
// loopback server: each property read as text from the element's computed
// style or laid-out box, the read-only rules, and reads that change nothing
// on the element.
#include "LoopbackPageFixture.h"

#include "core/css/om/ComputedStyleCSSStyleDeclaration.h"
#include "core/dom/DOMException.h"
#include "core/page/Window.h"
#include "support/LogCapture.h"

using namespace VexaTest;
using namespace Quendril;

namespace {

// Shared steps of the tests below: loadBody puts a page on the server and lays it out, then the
// test enters the engine thread, where computed gets an element's declaration and read turns one
// property into text. Call loadBody from the test body, since it does its own switch to the engine
// thread, and keep computed and read inside an onEngineThread block, as the tests do.
class ComputedStyleDeclarationTest : public LoopbackPageFixture {
protected:
    // Loads body (inside a standard page) and lays it out.
    void loadBody(const std::string& body)
    {
        // The body text is pasted in unescaped, so a test can pass a style block along with its
        // elements. The zero margin keeps the default body margin out of the layout.
        writeFile("page.html", "<!DOCTYPE html><html><body style='margin:0'>" + body + "</body></html>");
        // On a failed load this returns before layout is attempted. A fatal assertion needs a
        // function returning void, so loadBody cannot hand back a value.
        ASSERT_TRUE(load(fileURL("page.html")));
        onEngineThread([&] { view->layoutIfNeeded(false); });
    }
    static std::string read(CSSStyleDeclaration* declaration, const char* name)
    {
        // Converting to a std::string makes the expectations compare characters rather than String
        // pointers, and lets a failure print both texts.
        return declaration->getPropertyValue(String::fromUTF8(name))->toUTF8String();
    }
    ComputedStyleCSSStyleDeclaration* computed(const char* id)
    {
        return document()->window()->getComputedStyle(byId(id));
    }
};

TEST_F(ComputedStyleDeclarationTest, PropertiesReadAsComputedTextWithoutTouchingTheElement)
{
    HostCallbacksScope callbacks(this);
    // Most of these declarations read back differently from how they were written. --x takes 4px
    // through --y, --c refers to itself and so forms a cycle, and --f falls back to 9px because
    // --c has no value.
    loadBody("<div id=d style=\"width:30px;margin:1px 2px;color:red;transform:translate(5px,6px);"
             "background:linear-gradient(red,blue),url(a.png) no-repeat;--y: 4px;--x: var(--y);"
             "--c: var(--c) var(--c);--f: var(--c, 9px);"
             "vertical-align:3px;text-align:-webkit-center;visibility:collapse;z-index:5;"
             "box-shadow:inset 1px 2px 3px red;font-family:serif\">x</div>");
    onEngineThread([&] {
        Element* element = byId("d");
        // The attribute count and the style text are taken before the first read, so the checks at
        // the end have an untouched state to compare with.
        size_t attributes = element->attributeCount();
        String* styleText = element->getAttribute(String::fromASCII("style"));
        ComputedStyleCSSStyleDeclaration* style = computed("d");
        // The expected texts are computed forms: translate(5px,6px) ends up in the last two
        // numbers of the matrix, margin-left is the second value of the margin shorthand, and the
        // shadow gets its colour first, a 0px spread that was not written, and inset last.
        // background-repeat-x lists one value per layer, the gradient repeating by default.
        // z-index keeps its 5 although the element is static.
        const struct {
            const char* name;
            const char* text;
        } rows[] = {
            { "width", "30px" },
            { "margin", "1px 2px" },
            { "margin-left", "2px" },
            { "color", "rgb(255, 0, 0)" },
            { "transform", "matrix(1, 0, 0, 1, 5, 6)" },
            { "--x", "4px" },
            // A property in a reference cycle reads as nothing.
            { "--c", "" },
            { "--f", "9px" },
            { "vertical-align", "3px" },
            { "text-align", "center" },
            { "visibility", "hidden" },
            { "z-index", "5" },
            { "position", "static" },
            { "left", "auto" },
            { "box-shadow", "rgb(255, 0, 0) 1px 2px 3px 0px inset" },
            { "background-repeat-x", "repeat, no-repeat" },
            { "background-color", "rgba(0, 0, 0, 0)" },
            { "font-family", "serif" },
            { "--undeclared", "" },
        };
        for (const auto& row : rows)
            EXPECT_EQ(read(style, row.name), row.text) << row.name;
        // The URL is resolved against the server's address, so only the text before and after the
        // address is compared.
        std::string image = read(style, "background-image");
        // Searching backwards from position 0 can match at the very start only, which makes this a
        // prefix test.
        EXPECT_EQ(image.rfind("linear-gradient(rgb(255, 0, 0), rgb(0, 0, 255)), url(\"http://", 0), 0u) << image;
        // The expected ending is eight characters long, the same number that substr takes from the
        // end. Change both together.
        EXPECT_EQ(image.substr(image.size() - 8), "/a.png\")") << image;
        // line-clamp has no script name; its value still has a text.
        CSSStyleValuePair clamp;
        // The static computeValue is asked by key instead of by name, with the element, its style
        // and its frame passed in, and fills clamp for toString below.
        ASSERT_TRUE(ComputedStyleCSSStyleDeclaration::computeValue(
            CSSStyleValuePair::KeyKind::LineClamp, element, *element->computedStyle(), element->frame(), clamp));
        EXPECT_EQ(CSSStyleValuePair::toString(clamp)->toUTF8String(), "none");
        // Reads stored nothing on the element.
        EXPECT_EQ(element->attributeCount(), attributes);
        EXPECT_EQ(element->getAttribute(String::fromASCII("style"))->toUTF8String(), styleText->toUTF8String());
    });
}

TEST_F(ComputedStyleDeclarationTest, PercentagesAndAutoReadTheLaidOutBox)
{
    HostCallbacksScope callbacks(this);
    // Worked sizes: p is 50% of 200px, so 100px wide, and takes its 17px height from its child.
    // For a, the containing block is 200px by 100px, while 10px top, 200px height and 20px bottom
    // add up to 230px, more than fits vertically.
    loadBody("<div style='width:200px'><div id=p style='width:50%'><div style='height:17px'></div></div></div>"
             "<div id=r style='position:relative;top:10px;width:40px'></div>"
             "<div id=g style='display:grid;grid-template-columns:100px 100px 100px;width:300px'>"
             "<i></i><i></i><i></i></div><div id=n style='display:none;margin-left:10%'></div>"
             "<p>a <span id=s style='padding-left:5px;margin-right:7px;border-left:3px solid'>b</span></p>"
             "<p style='direction:rtl'><span id=t style='padding-right:4px'>c</span></p>"
             "<div style='position:relative;width:200px;height:100px'>"
             "<div id=a style='position:absolute;top:10%;bottom:20px;height:200px;left:5px;width:30px'></div></div>");
    onEngineThread([&] {
        ComputedStyleCSSStyleDeclaration* style = computed("p");
        EXPECT_EQ(read(style, "width"), "100px");
        EXPECT_EQ(read(style, "height"), "17px");
        // p is not positioned, so its inset stays auto instead of turning into a length.
        EXPECT_EQ(read(style, "left"), "auto");
        ComputedStyleCSSStyleDeclaration* relative = computed("r");
        EXPECT_EQ(read(relative, "top"), "10px");
        // A relatively positioned box moved down by 10px reads the opposite offset at its bottom
        // edge. With left and right both auto there is no shift, hence 0px for left.
        EXPECT_EQ(read(relative, "bottom"), "-10px");
        EXPECT_EQ(read(relative, "left"), "0px");
        // Absolutely positioned: a declared inset reads as declared (a
        // percentage of the containing block), also when the box
        // overconstrains it; an auto one is what the others leave.
        ComputedStyleCSSStyleDeclaration* absolute = computed("a");
        // 10% of the containing block's 100px height.
        EXPECT_EQ(read(absolute, "top"), "10px");
        EXPECT_EQ(read(absolute, "bottom"), "20px");
        EXPECT_EQ(read(absolute, "left"), "5px");
        // right is not declared, so it is what remains of the width: 200 - 5 - 30 = 165.
        EXPECT_EQ(read(absolute, "right"), "165px");
        EXPECT_EQ(read(computed("g"), "grid-template-columns"), "100px 100px 100px");
        // With display:none there is no box to resolve the 10% against, and the expected text is
        // auto rather than a length or the percentage.
        EXPECT_EQ(read(computed("n"), "margin-left"), "auto");
        // An inline element answers through its first fragment on a line;
        // the inline start follows its direction.
        ComputedStyleCSSStyleDeclaration* span = computed("s");
        // In left-to-right text the inline start is the left side and the inline end the right, so
        // these three read padding-left, margin-right and border-left.
        EXPECT_EQ(read(span, "padding-inline-start"), "5px");
        EXPECT_EQ(read(span, "margin-inline-end"), "7px");
        EXPECT_EQ(read(span, "border-inline-start-width"), "3px");
        // Under direction:rtl the start side is the right one, so padding-right answers.
        EXPECT_EQ(read(computed("t"), "padding-inline-start"), "4px");
        {
            // The capture covers just the two cursor reads. Don't read cursor on this page earlier
            // in the test: that would use up the one logged line and the count below would be 0.
            VexaTest::LogCapture log;
            EXPECT_EQ(read(span, "cursor"), "auto");
            EXPECT_EQ(read(span, "cursor"), "auto");
            // A page logs each warning once and counts the repeats.
            EXPECT_EQ(log.linesContaining("UNIMPLEMENTED! ").size(), 1u);
        }

        // A change is seen by the next read: style and layout are brought
        // up to date first.
        byId("p")->setAttribute("style", String::fromASCII("width:25%"));
        // 25% of the 200px parent. The declaration was obtained before the attribute changed, so
        // this also shows that it is live and not a snapshot.
        EXPECT_EQ(read(style, "width"), "50px");
    });
}

TEST_F(ComputedStyleDeclarationTest, ReadsFillTheStoreInFirstReadOrderAndWritesAreRefused)
{
    HostCallbacksScope callbacks(this);
    loadBody("<div id=d style='color:green;display:block'></div>");
    onEngineThread([&] {
        ComputedStyleCSSStyleDeclaration* style = computed("d");
        // A new declaration lists nothing, even though the element has styles. Names enter the
        // list as they are read.
        EXPECT_EQ(style->length(), 0u);
        EXPECT_EQ(style->cssText()->toUTF8String(), "");
        read(style, "color");
        read(style, "display");
        // The repeated read must not add a second entry, so the length below is 2 and not 3.
        read(style, "color");
        EXPECT_EQ(style->length(), 2u);
        EXPECT_EQ(style->item(0)->toUTF8String(), "color");
        EXPECT_EQ(style->item(1)->toUTF8String(), "display");
        // Index 2 is one past the last entry and gives an empty string, not an exception.
        EXPECT_EQ(style->item(2)->toUTF8String(), "");
        EXPECT_EQ(style->getPropertyPriority(String::fromASCII("color"))->toUTF8String(), "");

        // One row for each way of writing. Setting cssText has its own message, while the three
        // writes to a single property share another.
        const struct {
            const char* label;
            std::function<void()> write;
            const char* message;
        } writes[] = {
            { "cssText", [&] { style->setCssText(String::fromASCII("color: blue")); },
                "These styles are computed, and therefore read-only." },
            { "setProperty", [&] { style->setProperty(String::fromASCII("color"), String::fromASCII("blue")); },
                "Computed property is read-only" },
            { "removeProperty", [&] { style->removeProperty(String::fromASCII("color")); },
                "Computed property is read-only" },
            { "named", [&] { style->setNamedProperty(String::fromASCII("color"), String::fromASCII("blue")); },
                "Computed property is read-only" },
        };
        for (const auto& write : writes) {
            // Both are reset for each row. If a write throws nothing, the code stays 0 and the
            // message empty, so the two checks below fail instead of passing on the previous row's
            // values.
            uint16_t code = 0;
            std::string message;
            try {
                write.write();
            } catch (DOMException* exception) {
                // The engine throws a pointer to the exception object, so the handler has to catch
                // a pointer as well.
                code = exception->code();
                message = exception->message()->toUTF8String();
            }
            EXPECT_EQ(code, DOMException::NoModificationAllowedError) << write.label;
            EXPECT_EQ(message, write.message) << write.label;
        }
        // The colour is still the green from the page, so none of the attempts with blue took
        // hold. Reading it again leaves the length at 2, as color was already listed.
        EXPECT_EQ(read(style, "color"), "rgb(0, 128, 0)");
        EXPECT_EQ(style->length(), 2u);
        EXPECT_FALSE(byId("d")->hasFlag(Node::InlineStyleDirty));
    });
}

TEST_F(ComputedStyleDeclarationTest, EveryPropertyNameReadsOnAnElementAPseudoElementAndADetachedElement)
{
    HostCallbacksScope callbacks(this);
    // The styles give many properties a value other than their initial one, including shorthands,
    // lists and images, so the loop passes through varied text conversions. The content
    // declaration is what makes ::before generate a box.
    loadBody("<style>#d::before { content: 'a' counter(c) open-quote; border: 1px solid }</style>"
             "<div id=d style='counter-reset: c 2; transition: color 1s; animation: spin 2s infinite; "
             "border-radius: 10px 5px; outline: 1px solid; filter: blur(2px); grid-row: 1 / 3; "
             "will-change: transform; mask: url(m.png); border-image: url(b.png) 10 fill'>x</div>");
    onEngineThread([&] {
        Element* element = byId("d");
        // Created but never inserted into the document, so it stays detached for the whole test.
        Element* detached = document()->createElement(String::fromASCII("div"));
        StringVector names;
        // The names come from the declaration class itself, so the loop follows its list without a
        // copy kept here.
        CSSStyleDeclaration::collectPropertyNames(names);
        ASSERT_FALSE(names.empty());
        ComputedStyleCSSStyleDeclaration* own = element->createComputedStyleDeclaration();
        ComputedStyleCSSStyleDeclaration* before
            = element->createComputedStyleDeclaration(String::fromASCII("::before"));
        ComputedStyleCSSStyleDeclaration* loose = detached->createComputedStyleDeclaration();
        size_t nonEmpty = 0;
        size_t named = 0;
        for (String* name : names) {
            // The list also holds a few names scripts cannot reach as named
            // properties: they read nothing anywhere.
            String* value = own->getNamedProperty(name);
            // Null means that scripts cannot reach the name, while an empty string means a
            // reachable property without text. Only the second kind is counted as named.
            if (!value)
                continue;
            ++named;
            if (!value->isEmpty())
                ++nonEmpty;
            // The result is dropped on purpose: the read only has to complete for each name on a
            // pseudo-element.
            before->getNamedProperty(name);
            // The result is used without a null check because whether a name is reachable depends
            // on the name, which own has just answered, and not on the element.
            EXPECT_EQ(loose->getNamedProperty(name)->toUTF8String(), "") << name->toUTF8String();
        }
        // These two bounds keep the loop from passing while it checks almost nothing: over half of
        // the names must be reachable, and over half of those must have text on the styled
        // element.
        EXPECT_GT(named, names.size() / 2);
        EXPECT_GT(nonEmpty, named / 2);
        EXPECT_EQ(read(own, "counter-reset"), "c 2");
        // The transition shorthand is read back through its longhands, as is animation below.
        EXPECT_EQ(read(own, "transition-property"), "color");
        EXPECT_EQ(read(own, "transition-duration"), "1s");
        EXPECT_EQ(read(own, "animation-iteration-count"), "infinite");
        // With two radii the first applies to the top-left and bottom-right corners, so 10px is
        // expected and not 5px.
        EXPECT_EQ(read(own, "border-top-left-radius"), "10px");
        EXPECT_EQ(read(own, "grid-row"), "\"1\" / \"3\"");
        EXPECT_EQ(read(before, "display"), "inline");
    });
}

TEST_F(ComputedStyleDeclarationTest, APseudoElementArgumentDescribesThatPseudoElement)
{
    HostCallbacksScope callbacks(this);
    loadBody("<style>#a { color: rgb(7, 8, 9) } #a::before { content: 'b'; color: rgb(1, 2, 3); width: 10px }"
             "#a::after { content: 'c' } #a::first-line { color: rgb(4, 5, 6) } #a::first-letter { font-size: 30px }"
             "#n::before { color: rgb(9, 9, 9) }</style>"
             "<div id=a>text</div><div id=b>x</div><div id=n>y</div>");
    onEngineThread([&] {
        // The rows fall into groups. One or two colons, upper case and a bare "before" all reach
        // the pseudo-element. An empty argument, or an unknown one without a colon such as
        // "after-all", reads the element itself. An unknown one that starts with a colon reads as
        // empty text, which includes a trailing space and ":marker" with a single colon. The last
        // rows show that a pseudo-element without content still has a style to read.
        const struct {
            const char* id;
            const char* pseudo;
            const char* property;
            const char* text;
        } rows[] = {
            { "a", "::before", "content", "\"b\"" },
            { "a", "::before", "color", "rgb(1, 2, 3)" },
            { "a", ":before", "color", "rgb(1, 2, 3)" },
            { "a", "::BEFORE", "color", "rgb(1, 2, 3)" },
            { "a", "before", "color", "rgb(1, 2, 3)" },
            { "a", "::before", "width", "10px" },
            { "a", "::before", "display", "inline" },
            { "a", "::after", "content", "\"c\"" },
            { "a", "::first-line", "color", "rgb(4, 5, 6)" },
            { "a", ":first-line", "color", "rgb(4, 5, 6)" },
            { "a", "::first-letter", "font-size", "30px" },
            // Styled only by what it inherits.
            { "a", "::marker", "color", "rgb(7, 8, 9)" },
            { "a", "", "color", "rgb(7, 8, 9)" },
            { "a", "after-all", "color", "rgb(7, 8, 9)" },
            // No selector knows these: nothing is read.
            { "a", "::foo", "color", "" },
            { "a", "::before ", "color", "" },
            { "a", ":marker", "color", "" },
            // Rules without content, and no rules at all.
            { "n", "::before", "color", "rgb(9, 9, 9)" },
            { "n", "::before", "content", "none" },
            { "b", "::before", "content", "none" },
            { "b", "::before", "color", "rgb(0, 0, 0)" },
            { "b", "::before", "display", "inline" },
            { "b", "::after", "width", "auto" },
        };
        // Each row gets its own declaration, and the failure message names the id, argument and
        // property, since many rows expect the same text.
        for (const auto& row : rows) {
            ComputedStyleCSSStyleDeclaration* style
                = document()->window()->getComputedStyle(byId(row.id), String::fromUTF8(row.pseudo));
            EXPECT_EQ(read(style, row.property), row.text) << row.id << " " << row.pseudo << " " << row.property;
        }
        ComputedStyleCSSStyleDeclaration* none
            = document()->window()->getComputedStyle(byId("a"), String::fromASCII("::foo"));
        // Unlike a read of a known property, this one must not add its name to the list, so the
        // length stays 0.
        read(none, "color");
        EXPECT_EQ(none->length(), 0u);
    });
}

} // namespace
