/*
 * Checks shorthand values that set several longhands at once, together with the value lists, style
 * text and layer lengths they rely on. The table tests give a declaration list to the parser and
 * then ask the resulting declaration for the text of the shorthand or its longhands, so one row
 * covers splitting, storing and joining. An empty string read back can mean a refused value, but
 * also longhands that do not join into one text. Later tests call list building, keyword printing,
 * length conversion and the shadow root walk directly, without the parser.
 */
#include "DeclarationTestSupport.h"
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/parser/CSSParser.h"
#include "core/css/values/CSSShorthandParsers.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/dom/DOMTestSupport.h"
#include "core/dom/ShadowRoot.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/GradientData.h"
#include "core/style/StyleUtil.h"
#include "core/style/TimingFunction.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quendril;
using DeclarationTest::get;
using DeclarationTest::pairs;
using DeclarationTest::str;
using DeclarationTest::utf8;

namespace {

using KeyKind = CSSStyleValuePair::KeyKind;

class CSSCompositeShorthandsTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// The composite values are set on a style attribute unless a test says.
CSSStyleDeclaration* parsed(const std::string& text, bool isInline = true)
{
    return DeclarationTest::parsed(text, isInline);
}

} // namespace

// Each declaration list, then the text read back for each named property
// ("" for a refused value that left nothing).
TEST_F(CSSCompositeShorthandsTest, ValuesReadBack)
{
    // Parts that a shorthand does not name read as initial, and each getter treats them in its own
    // way. After list-style: square the position reads initial but the shorthand reads just
    // square, whereas transition: none prints every part, as none initial initial initial. A
    // longhand that was never set is different again: with only flex-grow: 2 stored, flex reads as
    // 2 followed by two blanks, the separators of the two absent parts.
    struct Case {
        // Where values of the same type can fill several parts, their position decides. In
        // transition: opacity 1s 2s ease the first time is the duration and the second the delay.
        // In border-image: 10 / / 3px the place between the slashes belongs to the width, which
        // stays initial when empty, so 3px goes to the outset. A slash without a slice before it,
        // as in url(a.png) / 2px, refuses the whole value.
        const char* declarations;
        // Shorter lists are filled up, not repeated: two transition properties with a single
        // duration of 1s read as opacity 1s initial initial, color initial initial initial. In
        // grid-template a row string without a size after it gets auto, so "a b" 10px "c d" gives
        // the rows 10px auto, and "a" "b" 10px gives auto 10px.
        std::vector<std::pair<const char*, const char*>> reads;
    } cases[] = {
        { "flex: auto", { { "flex", "1 1 auto" } } },
        { "flex: NONE 3", { { "flex", "0 0 auto" } } },
        { "flex: 2", { { "flex-grow", "2" }, { "flex-shrink", "1" }, { "flex-basis", "0%" } } },
        { "flex: 2 3 10px", { { "flex", "2 3 10px" } } },
        { "flex: 10px", { { "flex", "initial 1 10px" } } },
        { "flex: inherit", { { "flex", "inherit inherit inherit" } } },
        { "flex-grow: 2", { { "flex", "2  " } } },
        { "flex-flow: wrap row", { { "flex-direction", "initial" }, { "flex-wrap", "wrap" } } },
        { "flex-flow: row wrap", { { "flex-flow", "row wrap" } } },
        { "font: italic bold 12px/1.5 Arial",
            { { "font", "italic bold 12px/1.5" }, { "font-family", "Arial" }, { "line-height", "1.5" } } },
        { "font: 12px \"Times New\", Serif", { { "font-family", "\"Times New\", Serif" } } },
        // Unquoted words up to a comma are one family, as in font-family.
        { "font: 12px Times New Roman, serif", { { "font-family", "\"Times New Roman\", serif" } } },
        { "font: 12px Times New Roman", { { "font-family", "Times New Roman" } } },
        { "font-family: Times New Roman, serif", { { "font-family", "\"Times New Roman\", serif" } } },
        { "font: Arial", { { "font", "" }, { "font-family", "" } } },
        { "font: 12px", { { "font-size", "" } } },
        { "font: inherit", { { "font", "inherit" } } },
        { "font: initial", { { "font", "initial" } } },
        { "font-style: normal; font-weight: normal; line-height: normal; font-size: 12px", { { "font", "12px" } } },
        { "list-style: square", { { "list-style", "square" }, { "list-style-position", "initial" } } },
        { "list-style: square inside", { { "list-style", "inside square" } } },
        { "list-style: none", { { "list-style-type", "none" }, { "list-style-image", "none" } } },
        { "list-style: none inside", { { "list-style-image", "none" }, { "list-style-type", "initial" } } },
        { "list-style: none none inside", { { "list-style", "inside none none" } } },
        { "list-style: none none none", { { "list-style", "" } } },
        { "list-style: square circle", { { "list-style", "" } } },
        { "list-style: inherit", { { "list-style", "inherit" } } },
        { "overflow: hidden scroll", { { "overflow-x", "hidden" }, { "overflow-y", "hidden" } } },
        { "overflow-x: hidden; overflow-y: scroll", { { "overflow", "auto" } } },
        { "text-decoration: underline red", { { "text-decoration-line", "underline" },
                                                  { "text-decoration-color", "red" } } },
        { "text-decoration-style: solid; text-decoration: red underline",
            { { "text-decoration", "solid red underline" } } },
        { "text-decoration: underline line-through solid",
            { { "text-decoration-line", "underline line-through" }, { "text-decoration-style", "solid" } } },
        { "grid-template: \"a b\" 10px \"c d\" / 1fr 1fr",
            { { "grid-template-rows", "10px auto" }, { "grid-template-columns", "1fr 1fr" },
                { "grid-template-areas", "\"a b\" \"c d\"" } } },
        { "grid-template: 100px / 50px", { { "grid-template", "100px / 50px / none" } } },
        { "grid-template: \"a\" \"b\" 10px", { { "grid-template-rows", "auto 10px" } } },
        { "grid-template: none", { { "grid-template", "none / none / none" } } },
        { "grid-template: / 10px", { { "grid-template", "" } } },
        { "grid-template: 10px / 20px / 30px", { { "grid-template", "" } } },
        { "grid-template: 10px /", { { "grid-template-columns", "none" } } },
        { "border-image: url(a.png) 10 / 2px round",
            { { "border-image-source", "url(\"a.png\")" }, { "border-image-slice", "10" },
                { "border-image-width", "2px" }, { "border-image-outset", "initial" },
                { "border-image-repeat", "round" } } },
        { "border-image: 10 / / 3px", { { "border-image-width", "initial" }, { "border-image-outset", "3px" } } },
        { "border-image: url(a.png) / 2px", { { "border-image-source", "" } } },
        { "transition-property: opacity, color; transition-duration: 1s",
            { { "transition", "opacity 1s initial initial, color initial initial initial" } } },
        { "transition: opacity 1s, color 2s ease-in",
            { { "transition", "opacity 1s initial initial, color 2s ease-in initial" },
                { "transition-duration", "1s, 2s" } } },
        { "transition: opacity 1s 2s ease", { { "transition-delay", "2s" },
                                                 { "transition-timing-function", "ease" } } },
        // A property no transition applies to is stored as none.
        { "transition: none", { { "transition", "none initial initial initial" } } },
        { "transition-property: none, width, no-such-property",
            { { "transition-property", "none, width, none" } } },
        // A negative delay starts partway through; a negative duration is refused.
        { "transition: opacity 1s -2s", { { "transition-delay", "-2s" }, { "transition-duration", "1s" } } },
        { "transition: opacity -1s 2s", { { "transition", "" } } },
        { "transition: opacity 1s,", { { "transition", "" } } },
        { "animation: spin 2s", { { "animation", "\"spin\" 2s initial initial initial initial initial" },
                                      { "animation-fill-mode", "initial" } } },
        { "animation: Spin 1s -2s infinite both", { { "animation-name", "\"Spin\"" },
                                                      { "animation-delay", "-2s" },
                                                      { "animation-iteration-count", "infinite" },
                                                      { "animation-fill-mode", "both" } } },
        { "transition-duration: 1s, 2s", { { "transition-duration", "1s, 2s" } } },
        { "transition-duration: inherit", { { "transition-duration", "inherit" } } },
        { "transition-duration: var(--d)", { { "transition-duration", "var(--d)" } } },
        { "animation-duration: var(--d)", { { "animation-duration", "" } } },
        { "animation-name: FadeIn; transition-property: Opacity",
            { { "animation-name", "\"FadeIn\"" }, { "transition-property", "opacity" } } },
        { "d: path(\"M 0 0 L 10 10\")", { { "d", "path(\"M 0 0 L 10 10\")" } } },
        { "d: path(M 0 0 L 10 10)", { { "d", "" } } },
        { "d: path(\"M 0 0\") x", { { "d", "" } } },
        { "d: inherit", { { "d", "inherit" } } },
        { "d: initial", { { "d", "" } } },
        { "font-family: Arial,", { { "font-family", "" } } },
        { "font-family: Arial, serif", { { "font-family", "Arial, serif" } } },
        // Every item is a quoted string or identifiers: anything else makes
        // the declaration invalid, and the earlier valid value stays.
        { "font-family: monospace; font-family: &quot", { { "font-family", "monospace" } } },
        { "font-family: serif; font-family: 3D, serif", { { "font-family", "serif" } } },
        { "font-family: serif; font-family: a (b)", { { "font-family", "serif" } } },
        { "font-family: -x-Font Two, _y, \"&quot\"", { { "font-family", "\"-x-Font Two\", _y, \"&quot\"" } } },
        { "font: 12px serif; font: 12px &amp", { { "font-family", "serif" } } },
    };
    for (const Case& c : cases) {
        // One parse serves all reads of a row, so the shorthand and its longhands are seen in the
        // same state.
        CSSStyleDeclaration* declaration = parsed(c.declarations);
        for (const auto& read : c.reads)
            EXPECT_EQ(get(declaration, read.first), read.second) << c.declarations << " -> " << read.first;
    }
}

// Layers of background: one entry per layer in the per-layer longhands,
// read back whole; an invalid value changes nothing.
TEST_F(CSSCompositeShorthandsTest, BackgroundLayers)
{
    struct Case {
        // Layers are split at commas outside brackets and quotes, so radial-gradient(circle, red,
        // blue) and url("b,c.png") each stay whole. A colour may stand only in the last layer:
        // url(a.png) no-repeat, url(b.png) red is kept, while url(a.png) red, url(b.png) is
        // refused. An empty layer at the start, in the middle or at the end refuses the whole
        // value. A size needs a position before its slash, so red / 10px fails.
        const char* value;
        // The text comes back in a fixed order and completed, not as it was written: top left
        // padding-box content-box fixed becomes left top fixed padding-box content-box, and a lone
        // left gains center for the other axis.
        const char* readBack; // "" when refused
    } cases[] = {
        { "red", "red" },
        { "url(a.png) no-repeat, url(b.png) red", "url(\"a.png\") no-repeat, url(\"b.png\") red" },
        { "url(a.png) red, url(b.png)", "" },
        { "10px 20px / 50% auto", "10px 20px  / 50% auto" },
        { "10px 20px /", "10px 20px" },
        { "red / 10px", "" },
        { "red,, blue", "" },
        { "url(a.png),", "" },
        { ", url(a.png)", "" },
        { "repeat-x", "repeat-x" },
        { "top left padding-box content-box fixed", "left top fixed padding-box content-box" },
        { "linear-gradient(red, blue), radial-gradient(circle, red, blue)",
            "linear-gradient(red, blue), radial-gradient(circle, red, blue)" },
        { "url(a.png) left, url(\"b,c.png\") right 10%", "url(\"a.png\") left center, url(\"b,c.png\") right 10%" },
        { "inherit", "inherit" },
    };
    for (const Case& c : cases) {
        CSSStyleDeclaration* declaration = parsed(std::string("background: ") + c.value);
        EXPECT_EQ(get(declaration, "background"), c.readBack) << c.value;
        // A refused value must leave no longhand behind, which an empty shorthand text alone would
        // not prove. There is then no text to parse a second time.
        if (!*c.readBack) {
            EXPECT_EQ(declaration->length(), 0u) << c.value;
            continue;
        }
        // The text sets the same longhands again.
        std::string stored = pairs(declaration);
        // Comparing the stored pairs is stricter than comparing the shorthand text, where a
        // difference in a longhand that the getter leaves out would go unnoticed.
        EXPECT_EQ(pairs(parsed(std::string("background: ") + c.readBack)), stored) << c.value;
    }
    CSSStyleDeclaration* declaration = parsed("background: url(a.png) no-repeat, url(b.png) red");
    // The list keeps one entry for each layer so that positions match across longhands: the first
    // layer says no-repeat, the second says nothing and is held as initial.
    EXPECT_EQ(get(declaration, "background-repeat-y"), "no-repeat, initial");
    // The colour is a single value and not a list, since only the last layer can carry one.
    EXPECT_EQ(get(declaration, "background-color"), "red");
    // Removing the shorthand has to remove every longhand it set, so nothing may be left to count.
    declaration->removeProperty(str("background"));
    EXPECT_EQ(declaration->length(), 0u);
}

TEST_F(CSSCompositeShorthandsTest, PositionAndRepeatPairs)
{
    struct Case {
        const char* declarations;
        // Reading the shorthand needs both axis longhands. With background-position-x alone the
        // result is empty, and so it is when one axis is initial and the other 10px, because no
        // single text sets that pair; initial on both axes joins to one initial.
        const char* property;
        // Keywords are put on their own axis, so top left reads as left top, and two offsets on
        // the same axis (right 10px right 20px) are refused. Repeat words fold where a short form
        // exists: no-repeat repeat means no repetition across and repetition down, which is
        // repeat-y.
        const char* readBack;
    } cases[] = {
        { "background-position: right 10px bottom 20px", "background-position-x", "right 10px" },
        { "background-position: right 10px right 20px", "background-position", "" },
        { "background-position: top left", "background-position", "left top" },
        { "background-position: left, 10px 20%", "background-position", "left center, 10px 20%" },
        { "background-position: left,", "background-position", "" },
        { "background-position-x: left; background-position-y: top", "background-position", "left top" },
        { "background-position-x: initial; background-position-y: initial", "background-position", "initial" },
        { "background-position-x: initial; background-position-y: 10px", "background-position", "" },
        { "background-position-x: left", "background-position", "" },
        { "background-repeat: repeat-x", "background-repeat", "repeat-x" },
        { "background-repeat: repeat-y, no-repeat", "background-repeat", "repeat-y, no-repeat" },
        { "background-repeat: no-repeat repeat", "background-repeat", "repeat-y" },
        { "background-repeat-x: repeat; background-repeat-y: inherit", "background-repeat", "" },
        { "mask-position: right 10px bottom 20px", "mask-position", "right 10px bottom 20px" },
        { "mask-repeat: repeat-y", "mask-repeat", "repeat-y" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(get(parsed(c.declarations), c.property), c.readBack) << c.declarations;
    // path() is matched in lower case only; INHERIT is no keyword for d.
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    for (const char* value : { "PATH(\"M 0 0\")", "INHERIT" }) {
        // The setter is called directly because the parser rewrites function names in lower case,
        // so PATH( would never reach it in this spelling. Nothing is stored by either value, which
        // lets one declaration serve both.
        declaration->setPropertyInternal(KeyKind::D, value, std::strlen(value), false);
        EXPECT_EQ(declaration->length(), 0u) << value;
    }
    // The length is that of the text without its terminator, 13 characters here, and the last
    // argument is the important flag checked below. The single quotes come back as double quotes.
    declaration->setPropertyInternal(KeyKind::D, "path('M 0 0')", 13, true);
    EXPECT_EQ(pairs(declaration), "d: path(\"M 0 0\")");
    EXPECT_EQ(get(declaration, "d"), "path(\"M 0 0\")");
    EXPECT_TRUE(declaration->pairAt(0).important);

    declaration = parsed("background-position: left top; color: red");
    // Setting the empty string acts as a removal and goes through the shorthand: both axis
    // longhands disappear while the unrelated color stays.
    declaration->setProperty(str("background-position"), str(""));
    EXPECT_EQ(pairs(declaration), "color: red");
}

// An unknown word removes the three text-decoration longhands, also those
// stored earlier by the same value; a value that names fewer keeps the rest.
TEST_F(CSSCompositeShorthandsTest, TextDecorationWords)
{
    // In each value it is the last word that cannot be taken: overline is separated from underline
    // by the colour, underline is repeated, and dotted is a second style.
    for (const char* value : { "underline red overline", "underline underline", "solid dotted" }) {
        // The colour stored first makes the clearing visible. Without it a length of 0 would only
        // show that the refused value had stored nothing.
        CSSStyleDeclaration* declaration
            = parsed(std::string("text-decoration-color: blue; text-decoration: ") + value);
        EXPECT_EQ(declaration->length(), 0u) << value;
    }
    CSSStyleDeclaration* declaration = parsed("text-decoration-color: blue; text-decoration: underline");
    // The parts join in the order style, colour, line. The style was never set and is skipped
    // without leaving a blank, unlike the parts of flex.
    EXPECT_EQ(get(declaration, "text-decoration"), "blue underline");
}

// A var() value is kept whole under the shorthand; a rule reads it back
// for transition only, whose getter looks for its own pair.
TEST_F(CSSCompositeShorthandsTest, VariableValues)
{
    // The false makes this the declaration list of a rule instead of a style attribute, and the
    // two differ in which getters return the whole var() text.
    CSSStyleDeclaration* rule = parsed("transition: var(--t); animation: var(--a)", false);
    EXPECT_EQ(get(rule, "transition"), "var(--t)");
    EXPECT_EQ(get(rule, "animation"), "");
    // The text with var() is stored beside the longhands of the earlier flex: 1 and does not
    // replace them. That is why flex reads as var(--f) 2 while flex-grow still reads 1.
    CSSStyleDeclaration* inlined = parsed("flex: 1; flex: var(--f) 2; font: var(--f); background: var(--b), red");
    EXPECT_EQ(get(inlined, "flex"), "var(--f) 2");
    EXPECT_EQ(get(inlined, "flex-grow"), "1");
    EXPECT_EQ(get(inlined, "font"), "var(--f)");
    EXPECT_EQ(get(inlined, "background"), "var(--b), red");
    // A later plain value must displace the pending var() text, or the getter would go on
    // returning it. The single number 3 expands to 3 1 0%.
    inlined->setProperty(str("flex"), str("3"));
    EXPECT_EQ(get(inlined, "flex"), "3 1 0%");
    // The transition item holding var() takes the whole value.
    inlined = parsed("transition: opacity 1s, color var(--e)");
    EXPECT_EQ(get(inlined, "transition"), "opacity 1s, color var(--e)");
    // No longhand is stored even for the first item, which is complete in itself: splitting off
    // opacity 1s would separate it from a list whose other entries are not known yet.
    EXPECT_FALSE(inlined->hasProperty(KeyKind::TransitionProperty));
    EXPECT_EQ(get(parsed("border-image: var(--b) 10"), "border-image"), "var(--b) 10");
}

// The old value that appending makes the first entry is registered with the
// list like the appended one, so its objects live as long as the list.
TEST_F(CSSCompositeShorthandsTest, AppendingToAValueList)
{
    // A pair holds its object as a plain integer, so the kind must be set to match the object
    // before the value is used.
    CSSStyleValuePair pair;
    pair.valueKind = CSSStyleValuePair::kPlainString;
    String* first = str("first");
    pair.value = reinterpret_cast<uintptr_t>(first);
    pair.important = true;
    // The copy is taken before the value changes, so both pairs start out important with the same
    // kind and differ only in the string they point to.
    CSSStyleValuePair next = pair;
    String* second = str("second");
    next.value = reinterpret_cast<uintptr_t>(second);
    // The first argument is rewritten in place: it held a plain string and now holds a list made
    // of that string and the new one.
    appendToValueList(pair, next);
    // This check is fatal because the cast below is valid only when the value really points to a
    // list.
    ASSERT_EQ(pair.valueKind, CSSStyleValuePair::kValueList);
    EXPECT_TRUE(pair.important);
    const CSSStyleValueList* list = reinterpret_cast<const CSSStyleValueList*>(pair.value);
    EXPECT_EQ(utf8(list->toString()), "first, second");
    // Importance belongs to the declaration as a whole, so it stays on the outer pair and is
    // cleared on the entry that was moved into the list.
    EXPECT_FALSE(list->at(0).important);
    EXPECT_TRUE(list->heapPointers().contains(first));
    EXPECT_TRUE(list->heapPointers().contains(second));

    CSSStyleValueList* values = CSSStyleValueList::create(CSSStyleValueList::Space);
    // Adding a bare value takes a different route from appending a pair, so its registration of
    // the heap pointer is checked separately.
    values->appendValue(CSSStyleValuePair::kPlainString, reinterpret_cast<uintptr_t>(first), 0);
    EXPECT_TRUE(values->heapPointers().contains(first));
    EXPECT_EQ(values->at(0).keyKind, 0u);

    std::vector<std::string> items;
    // A comma counts only outside brackets and quotes, and the blanks around an item are trimmed:
    // of the four commas in this text two split it, giving three items.
    splitAtTopLevelCommas("a(1, 2), 'b,c' , d", items);
    EXPECT_EQ(items, (std::vector<std::string> { "a(1, 2)", "'b,c'", "d" }));
    // Blank text has no item and a doubled comma encloses an empty one. Both make the split fail
    // instead of returning an empty string as an item.
    EXPECT_FALSE(splitCSSValueList(" ", 1, items));
    EXPECT_FALSE(splitCSSValueList("a,,b", 4, items));
}

TEST_F(CSSCompositeShorthandsTest, StyleTextAndTimingOperations)
{
    struct Case {
        String* (*operation)(uint32_t);
        // The weight codes cover keywords first and numbers after them: 4 stands for 100 and 12
        // for 900, which fits (code - 3) * 100 at both ends.
        uint32_t code;
        const char* text;
    } cases[] = {
        { fontWeightToString, 0, "normal" },
        { fontWeightToString, 2, "bolder" },
        { fontWeightToString, 3, "lighter" },
        { fontWeightToString, 4, "100" },
        { fontWeightToString, 12, "900" },
        { fontStyleToString, 2, "oblique" },
        { textTransformToString, 0, "none" },
        { textTransformToString, 3, "lowercase" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(c.operation(c.code)), c.text) << c.code;
    // The pointers are compared here, not the text: every call must hand out a new String.
    EXPECT_NE(fontStyleToString(1), fontStyleToString(1));
    // Code 13 is one past the last weight and must stop the process. gtest runs the statement in a
    // child process, so the test itself goes on.
    EXPECT_DEATH(fontWeightToString(13), "RELEASE_ASSERT_NOT_REACHED");

    TimingFunction* a = defaultTimingFunction();
    TimingFunction* b = defaultTimingFunction();
    // Two callers must get separate objects that describe the same curve, so the pointers differ
    // while the text agrees.
    EXPECT_NE(a, b);
    EXPECT_EQ(utf8(a->toString()), utf8(b->toString()));
    EXPECT_EQ(a->evaluate(0.5), createCubicBezier(1)->evaluate(0.5));
}

// An image layer converts its size and positions; a gradient converts only
// its own lengths, the layer's positions stay as they are.
TEST_F(CSSCompositeShorthandsTest, LayerRelativeLengths)
{
    FontRelativeConversion conversion;
    // With a font size of 10 a length of 2em becomes 2 * 10 = 20 fixed, the value expected
    // wherever a conversion takes place.
    conversion.fontSize = Length(10, Length::Fixed);
    Length em(2, Length::Em);
    Length fixed(20, Length::Fixed);
    // The layer keeps only a pointer to this object. The conversion writes through it, which is
    // why the result is read from size itself, and the object has to outlive the layer's use of
    // it.
    LengthSize size { em, em };

    BackgroundLayer image;
    image.image = StyleImageValue::createURL(str("a.png"));
    image.size = &size;
    image.positionX = image.positionY = em;
    image.resolveRelativeLengths(conversion);
    EXPECT_EQ(image.positionX, fixed);
    EXPECT_EQ(image.positionY, fixed);
    EXPECT_EQ(size.width, fixed);

    auto* radial = new RadialGradientData();
    // The gradient's centre and the layer's position start out equal, so the checks tell apart
    // which of the two was converted.
    radial->centreX = em;
    BackgroundLayer gradient;
    gradient.image = StyleImageValue::createGradient(radial);
    gradient.positionX = em;
    gradient.resolveRelativeLengths(conversion);
    EXPECT_EQ(radial->centreX, fixed);
    EXPECT_EQ(gradient.positionX, em);

    // A layer without an image is left alone altogether, even though its position is relative.
    BackgroundLayer none;
    none.positionX = em;
    none.resolveRelativeLengths(conversion);
    EXPECT_EQ(none.positionX, em);
}

// The fixture supplies the element() factory that the test builds its tree with.
class StyleTreeWalkTest : public DOMTest::DOMFixture { };

// Every shadow root of the subtree is visited once, the node itself first
// when it is one, in a tree far deeper than a call stack would allow.
TEST_F(StyleTreeWalkTest, ShadowRootsOfADeepSubtree)
{
    // Built from the bottom up, so each insertion is cheap.
    Element* bottom = element("div");
    // bottom keeps the innermost element while top climbs by one parent in each round, ending
    // 200000 levels above it.
    Element* top = bottom;
    for (int i = 0; i < 200000; ++i) {
        Element* parent = element("div");
        parent->appendChild(top);
        top = parent;
    }
    // The roots are placed at both ends of the chain, with one nested inside another: deep hangs
    // on bottom, nested on the span within deep, and shallow on top.
    ShadowRoot* deep = bottom->attachShadowRoot(false);
    Element* inner = static_cast<Element*>(deep->appendChild(element("span")));
    ShadowRoot* nested = inner->attachShadowRoot(false);
    ShadowRoot* shallow = top->attachShadowRoot(false);
    std::vector<ShadowRoot*> seen;
    // The lambda captures nothing so that it can convert to a plain function pointer; the vector
    // therefore travels through the context argument and is cast back here.
    auto collect = [](ShadowRoot* root, void* context) {
        static_cast<std::vector<ShadowRoot*>*>(context)->push_back(root);
    };
    forEachShadowRootInSubtree(top, collect, &seen);
    // The children's subtree first, then the element's own shadow root.
    EXPECT_EQ(seen, (std::vector<ShadowRoot*> { deep, nested, shallow }));
    // The callback only appends, so the results of the first walk have to be cleared before the
    // second.
    seen.clear();
    // Started at a shadow root, the walk reports that root and what lies below it. It does not
    // climb to the host, so shallow is absent.
    forEachShadowRootInSubtree(deep, collect, &seen);
    EXPECT_EQ(seen, (std::vector<ShadowRoot*> { deep, nested }));

    // The parent of inner is the shadow root, which is not an element, so the relation ends there
    // instead of crossing to the host.
    EXPECT_EQ(parentElementForRelation(inner), nullptr);
    EXPECT_EQ(parentElementForRelation(top->firstChild()), top);
    EXPECT_EQ(parentElementForRelation(top), nullptr);
}
