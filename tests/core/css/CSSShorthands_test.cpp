/*
 * Checks the CSS shorthands: which longhands a value stores and in what order, the text read back,
 * and what removing or replacing does. Text goes through parsed(), which builds a declaration;
 * pairs() lists what it stores and get() reads a property through its getter. A true second
 * argument to parsed() makes the style inline rather than a rule's, which changes how var() values
 * are kept. Some checks call below that level, with setPropertyInternal, the shorthand table, and
 * the folding and one-side functions.
 */
#include "DeclarationTestSupport.h"
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/parser/CSSParser.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSShorthands.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quendril;
using namespace DeclarationTest;

namespace {

using KeyKind = CSSStyleValuePair::KeyKind;

class CSSShorthandsTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

} // namespace

// Each shorthand value: the longhands it stores (in order) and the text it
// reads back; a refused value stores nothing.
TEST_F(CSSShorthandsTest, SettingStoresLonghandsAndReadsBack)
{
    // One to four words go to top, right, bottom and left. A missing right or bottom repeats top,
    // and a missing left repeats right, so margin: 1px 2px 3px stores a left of 2px. border-radius
    // fills each side of the slash alike: 10px 20px / 5px stores 10px 5px, 20px 5px, 10px 5px and
    // 20px 5px. Parts left out of border-top or outline are stored as initial.
    struct Case {
        const char* property;
        const char* value;
        // pairs() lists the longhands in stored order, so the order is part of what is tested:
        // border-top: solid red 2px still stores width, style, color.
        const char* stored; // "" when refused
        // The shortest text for the stored longhands, not the input: 1px 2px 1px 2px reads back as
        // 1px 2px, and 0 as 0px. A refused value reads back as "".
        const char* readBack;
    } cases[] = {
        { "margin", "1px", "margin-top: 1px; margin-right: 1px; margin-bottom: 1px; margin-left: 1px", "1px" },
        { "margin", "1px 2px", "margin-top: 1px; margin-right: 2px; margin-bottom: 1px; margin-left: 2px", "1px 2px" },
        { "margin", "1px 2px 3px", "margin-top: 1px; margin-right: 2px; margin-bottom: 3px; margin-left: 2px",
            "1px 2px 3px" },
        { "margin", "1px 2px 3px 4px", "margin-top: 1px; margin-right: 2px; margin-bottom: 3px; margin-left: 4px",
            "1px 2px 3px 4px" },
        { "margin", "1px 2px 1px 2px", "margin-top: 1px; margin-right: 2px; margin-bottom: 1px; margin-left: 2px",
            "1px 2px" },
        { "margin", "-5px 10% auto", "margin-top: -5px; margin-right: 10%; margin-bottom: auto; margin-left: 10%",
            "-5px 10% auto" },
        { "margin", "1px 2px 3px 4px 5px", "", "" },
        { "margin", "1px red", "", "" },
        { "padding", "10%", "padding-top: 10%; padding-right: 10%; padding-bottom: 10%; padding-left: 10%", "10%" },
        { "padding", "-5px", "", "" },
        { "padding", "auto", "", "" },
        { "inset", "auto 0", "top: auto; right: 0px; bottom: auto; left: 0px", "auto 0px" },
        { "border-color", "red currentcolor",
            "border-top-color: red; border-right-color: currentColor; border-bottom-color: red; "
            "border-left-color: currentColor",
            "red currentColor" },
        { "border-style", "solid dashed dotted",
            "border-top-style: solid; border-right-style: dashed; border-bottom-style: dotted; "
            "border-left-style: dashed",
            "solid dashed dotted" },
        { "border-width", "thin 2px",
            "border-top-width: thin; border-right-width: 2px; border-bottom-width: thin; border-left-width: 2px",
            "thin 2px" },
        { "margin", "inherit", "margin-top: inherit; margin-right: inherit; margin-bottom: inherit; margin-left: inherit",
            "inherit" },
        { "border-top", "2px", "border-top-width: 2px; border-top-style: initial; border-top-color: initial", "2px" },
        { "border-top", "solid red 2px", "border-top-width: 2px; border-top-style: solid; border-top-color: red",
            "2px solid red" },
        { "border-top", "red blue", "", "" },
        { "border-top", "1px 2px", "", "" },
        { "border-block-start", "inherit",
            "border-block-start-width: inherit; border-block-start-style: inherit; border-block-start-color: inherit",
            "inherit" },
        { "outline", "thin dotted", "outline-width: thin; outline-style: dotted; outline-color: initial",
            "thin dotted" },
        { "margin-block", "1px", "margin-block-start: 1px; margin-block-end: 1px", "1px" },
        { "margin-block", "1px 2px", "margin-block-start: 1px; margin-block-end: 2px", "1px 2px" },
        { "margin-block", "1px 2px 3px", "", "" },
        { "margin-inline", "auto -1px", "margin-inline-start: auto; margin-inline-end: -1px", "auto -1px" },
        { "padding-inline", "-1px", "", "" },
        { "padding-inline", "1px -1px", "", "" },
        // The one-word form of padding-block is the padding-block longhand
        // parser: no negative values, no auto.
        { "padding-block", "-1px", "", "" },
        { "padding-block", "auto", "", "" },
        { "padding-block", "auto auto", "", "" },
        { "padding-block", "5%", "padding-block-start: 5%; padding-block-end: 5%", "5%" },
        { "gap", "normal", "row-gap: normal; column-gap: normal", "normal" },
        { "gap", "normal 10px", "", "" },
        { "gap", "10px 20%", "row-gap: 10px; column-gap: 20%", "10px 20%" },
        { "border-radius", "10px 20px / 5px",
            "border-top-left-radius: 10px 5px; border-top-right-radius: 20px 5px; "
            "border-bottom-right-radius: 10px 5px; border-bottom-left-radius: 20px 5px",
            "10px 20px / 5px" },
        { "border-radius", "10px",
            "border-top-left-radius: 10px; border-top-right-radius: 10px; border-bottom-right-radius: 10px; "
            "border-bottom-left-radius: 10px",
            "10px" },
        { "border-radius", "1px 2px 3px / 4px 5px",
            "border-top-left-radius: 1px 4px; border-top-right-radius: 2px 5px; border-bottom-right-radius: 3px 4px; "
            "border-bottom-left-radius: 2px 5px",
            "1px 2px 3px / 4px 5px" },
        { "border-radius", "inherit",
            "border-top-left-radius: inherit; border-top-right-radius: inherit; "
            "border-bottom-right-radius: inherit; border-bottom-left-radius: inherit",
            "inherit" },
        { "border-radius", "/ 10px", "", "" },
        { "border-radius", "10px / / 5px", "", "" },
        { "border-radius", "10px /", "", "" },
        { "border-radius", "1px 2px 3px 4px 5px", "", "" },
        { "border-radius", "unset", "", "" },
        { "border-radius", "-1px", "", "" },
        { "border", "red",
            "border-top-width: initial; border-top-style: initial; border-top-color: red; "
            "border-right-width: initial; border-right-style: initial; border-right-color: red; "
            "border-bottom-width: initial; border-bottom-style: initial; border-bottom-color: red; "
            "border-left-width: initial; border-left-style: initial; border-left-color: red",
            "red" },
        { "border", "red blue", "", "" },
    };
    for (const Case& c : cases) {
        std::string where = std::string(c.property) + ": " + c.value;
        CSSStyleDeclaration* declaration = parsed(where);
        EXPECT_EQ(pairs(declaration), c.stored) << where;
        EXPECT_EQ(get(declaration, c.property), c.readBack) << where;
        // What was read back sets the same longhands again.
        if (*c.stored) {
            // Refused rows have no text to set again. For the others the shortened text must store
            // the same longhands, so red currentColor must do the same as red currentcolor.
            CSSStyleDeclaration* again = parsed(std::string(c.property) + ": " + c.readBack);
            EXPECT_EQ(pairs(again), c.stored) << where;
        }
    }
}

TEST_F(CSSShorthandsTest, BorderFamily)
{
    CSSStyleDeclaration* declaration = parsed("border: 1px solid red; border-top-width: 2px");
    // Only the top width differs, so border leaves the width out and writes just what all four
    // sides share.
    EXPECT_EQ(get(declaration, "border"), "solid red");
    // The sides are 2px 1px 1px 1px. Left equals right and is dropped, but bottom differs from
    // top, so three words stay.
    EXPECT_EQ(get(declaration, "border-width"), "2px 1px 1px");
    EXPECT_EQ(get(declaration, "border-top"), "2px solid red");
    EXPECT_EQ(get(parsed("border: inherit"), "border"), "inherit");
    EXPECT_EQ(get(parsed("border: 2px dashed"), "border"), "2px dashed");

    // Setting border drops earlier logical side longhands.
    declaration = parsed("border-inline-start: 1px solid blue; color: red; border: thin");
    EXPECT_FALSE(declaration->hasProperty(KeyKind::BorderInlineStartWidth));
    EXPECT_FALSE(declaration->hasProperty(KeyKind::BorderInlineStartColor));
    EXPECT_EQ(utf8(declaration->item(0)), "color");
    // border stores twelve longhands, width, style and color for each of four sides; with color
    // that makes thirteen, and none of the three from border-inline-start are left.
    EXPECT_EQ(declaration->length(), 13u);

    // A physical side moves behind an earlier logical counterpart.
    declaration = parsed("border-top-color: red; border-block-start-color: blue; border-top: 1px");
    // border-top-color was stored first, but the logical color may name the same side, where the
    // later one wins. Setting border-top therefore moves it behind border-block-start-color.
    EXPECT_EQ(utf8(declaration->item(0)), "border-block-start-color");

    // Removing border takes the physical sides only, so the logical color stays.
    declaration->removeProperty(str("border"));
    EXPECT_EQ(pairs(declaration), "border-block-start-color: blue");
}

TEST_F(CSSShorthandsTest, RemovingAndEmptyValues)
{
    CSSStyleDeclaration* declaration
        = parsed("inset: 1px; margin: 2px; inset: var(--x)", true);
    // At this point inset has two forms in the inline style, the four 1px longhands and the kept
    // var() text, and the text is what is read. Setting an empty value has to remove both, or the
    // longhands would show again.
    EXPECT_EQ(get(declaration, "inset"), "var(--x)");
    declaration->setProperty(str("inset"), str(""));
    EXPECT_EQ(pairs(declaration), "margin-top: 2px; margin-right: 2px; margin-bottom: 2px; margin-left: 2px");
    EXPECT_EQ(utf8(declaration->removeProperty(str("margin"))), "2px");
    EXPECT_EQ(declaration->length(), 0u);

    // Shorthands from several families. inherit first fills all their longhands, so any that the
    // removal misses would show beside color.
    for (const char* property : { "border", "border-top", "outline", "gap", "margin-inline", "border-radius",
             "padding", "border-block-end" }) {
        declaration = parsed(std::string(property) + ": inherit; color: red");
        declaration->setProperty(str(property), str(""));
        EXPECT_EQ(pairs(declaration), "color: red") << property;
    }
    // margin-block moves both longhands behind a physical margin.
    declaration = parsed("margin-block-end: 1px; margin-top: 2px; margin-block: 3px");
    EXPECT_EQ(pairs(declaration), "margin-top: 2px; margin-block-start: 3px; margin-block-end: 3px");
}

TEST_F(CSSShorthandsTest, VariableValuesAreKeptWhole)
{
    // Inline: the text as written under the shorthand itself; the
    // longhands are untouched.
    CSSStyleDeclaration* declaration = parsed("margin: 1px; margin: var(--M) 2px", true);
    EXPECT_EQ(get(declaration, "margin"), "var(--M) 2px");
    EXPECT_EQ(get(declaration, "margin-top"), "1px");
    // A later plain value replaces it.
    declaration->setProperty(str("margin"), str("3px"));
    EXPECT_EQ(get(declaration, "margin"), "3px");
    // The kept text sat under the shorthand's own key. It has to go when a plain value is set,
    // because the getter would prefer it to the new longhands.
    EXPECT_FALSE(declaration->hasProperty(KeyKind::Margin));

    for (const char* property : { "border", "border-top", "gap", "border-radius", "outline", "padding-inline" }) {
        declaration = parsed(std::string(property) + ": var(--a)", true);
        EXPECT_EQ(get(declaration, property), "var(--a)") << property;
        declaration->setProperty(str(property), str("inherit"));
        EXPECT_EQ(get(declaration, property), "inherit") << property;
    }
    // A rule reads the longhands.
    declaration = parsed("margin: 1px; margin: var(--m)");
    // parsed() is called without true here, so this is a rule: its getter does not show the var()
    // text and finds the four 1px longhands of the first declaration.
    EXPECT_EQ(get(declaration, "margin"), "1px");
    // Ten border-radius words are ignored even with var().
    declaration = parsed("border-radius: var(--a) 1px 1px 1px 1px 1px 1px 1px 1px 1px", true);
    EXPECT_EQ(declaration->length(), 0u);
}

TEST_F(CSSShorthandsTest, ShorthandsWithoutGetters)
{
    VexaTest::LogCapture log;
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    // border-image has a setter but no getter: read as "".
    EXPECT_TRUE(declaration->setPropertyInternal(KeyKind::BorderImage, "url(a.png) 10", 13, false));
    EXPECT_EQ(declaration->length(), 5u);
    EXPECT_EQ(get(declaration, "border-image"), "");
    EXPECT_EQ(log.linesContaining("UNIMPLEMENTED! ").size(), 1u);
    // Clears the five longhands, so the length of 0 after mask shows that mask stored nothing.
    declaration->removeProperty(str("border-image"));
    // mask is not supported: accepted, nothing stored, read as "".
    EXPECT_TRUE(declaration->setPropertyInternal(KeyKind::Mask, "none", 4, false));
    EXPECT_EQ(declaration->length(), 0u);
    EXPECT_EQ(get(declaration, "mask"), "");
    // Counted over both the write and the read of mask, which together may log it once only.
    EXPECT_EQ(log.linesContaining("Unsupported css property: mask").size(), 1u);
    // Removing one still removes its longhands.
    declaration = parsed("background-color: red; background-image: none; color: red");
    // Only two of the shorthand's longhands are set; removal takes those that are there and leaves
    // color alone.
    declaration->removeProperty(str("background"));
    EXPECT_EQ(pairs(declaration), "color: red");

    // The table covers every shorthand; storing and removing orders name
    // the same longhands.
    for (uint32_t number = CSSStyleValuePair::firstShorthand; number <= CSSStyleValuePair::lastShorthand; ++number) {
        // The loop walks the key numbers, so the shorthand keys must lie together between
        // firstShorthand and lastShorthand, with a row for each.
        const ShorthandRow* row = shorthandRow(static_cast<KeyKind>(number));
        ASSERT_NE(row, nullptr) << number;
        // A row without longhands is allowed for the mask family alone, and that family must have
        // none.
        EXPECT_EQ(row->count == 0, row->family == ShorthandRow::Mask) << number;
    }
    EXPECT_EQ(shorthandRow(KeyKind::Color), nullptr);
    // margin-inline stores its start before its end but removes the end first, so the two orders
    // are separate lists. Entries are compared as single bytes, so the key numbers must fit in
    // one.
    EXPECT_EQ(shorthandRow(KeyKind::MarginInline)->removeOrder[0], static_cast<uint8_t>(KeyKind::MarginInlineEnd));
}

TEST_F(CSSShorthandsTest, FoldingAndSideParsers)
{
    // Sides are top, right, bottom, left. a b a c keeps all four words: left differs from right,
    // and it cannot be written without bottom, although bottom equals top.
    struct Fold {
        const char* sides[4];
        const char* folded;
        bool moreThanOne;
    } folds[] = {
        { { "a", "a", "a", "a" }, "a", false },
        { { "a", "b", "a", "b" }, "a b", true },
        { { "a", "b", "c", "b" }, "a b c", true },
        { { "a", "b", "a", "c" }, "a b a c", true },
    };
    for (const Fold& f : folds) {
        // Starts as the opposite of the expected answer, so a call that left the flag unwritten
        // would fail.
        bool more = !f.moreThanOne;
        EXPECT_EQ(foldFourSides(f.sides[0], f.sides[1], f.sides[2], f.sides[3], &more), f.folded);
        EXPECT_EQ(more, f.moreThanOne) << f.folded;
    }
    EXPECT_EQ(serializeBorderSide("", false, "", false, "", false), "");
    // Neither initial nor the part whose flag is true is written, which leaves the width alone.
    EXPECT_EQ(serializeBorderSide("1px", false, "initial", false, "red", true), "1px");

    // The same word can pass for one shorthand and fail for another: -5px and auto suit margin but
    // not padding.
    struct Side {
        KeyKind shorthand;
        const char* word;
        bool accepted;
    } sides[] = {
        { KeyKind::Margin, "-5px", true },
        { KeyKind::Margin, "10%", true },
        { KeyKind::Margin, "auto", true },
        { KeyKind::Padding, "10%", true },
        { KeyKind::Padding, "-5px", false },
        { KeyKind::Padding, "auto", false },
        { KeyKind::BorderColor, "red", true },
        { KeyKind::BorderColor, "currentcolor", true },
        { KeyKind::BorderColor, "1px", false },
        { KeyKind::BorderStyle, "groove", true },
        { KeyKind::BorderWidth, "thick", true },
        { KeyKind::BorderWidth, "-1px", false },
        { KeyKind::Inset, "calc(1px + 2%)", true },
    };
    for (const Side& s : sides) {
        CSSStyleValuePair pair;
        EXPECT_EQ(updateValueUnitFourSidedShorthandProperty(pair, s.shorthand, s.word), s.accepted) << s.word;
    }
}
