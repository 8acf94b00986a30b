// Form controls laid out: the text inputs show (value, placeholder,
// password mask, check mark), its vertical centring, the caret and the
// scrolling that keeps it in view; buttons centring their content; selects
// laid out as list boxes, which options take room (the options'
// selectedness, and the disabled, size and multiple attributes) and the
// labels they show, the selected option's drop-down arrow, and the sizes
// the size, cols and rows attributes give.
// An option laid out takes at least its user-agent min-height; one left out
// takes none.
#include "LayoutTestSupport.h"

#include "core/html/FormControlAttributes.h"
#include "core/html/HTMLOptionElement.h"
#include "core/html/HTMLSelectElement.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/layout/replaced/FormControlText.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/CanvasCairo.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace LayoutTest;

namespace {

class FormControlLayoutTest : public LayoutFixture {
protected:
    static void SetUpTestSuite() { setenv("FONTCONFIG_FILE", VEXA_TEST_FONTCONFIG_FILE, 1); }

    void loadPage(const std::string& body)
    {
        measuresText = true;
        load("<!DOCTYPE html><style>body{margin:0;font:10px 'Vexa Box'}"
             "input,textarea,button{font:10px 'Vexa Box'}</style><body>"
            + body);
    }
    // The text a control or option shows, "(no frame)" or "(no text)".
    std::string shownText(const char* id)
    {
        Frame* frame = byId(id)->frame();
        if (!frame)
            return "(no frame)";
        FrameText* text = FormControlText::find(static_cast<FrameBlockBox*>(frame));
        return text ? text->text()->toUTF8String() : "(no text)";
    }
    FrameBlockBox* blockOf(const char* id) { return static_cast<FrameBlockBox*>(byId(id)->frame()); }
    // Style, frames and layout only where something asked for them, as the
    // view's rendering does.
    void updateAsTheViewWould() { context->layoutIfNeeded(); }
    double firstLineY(const char* id) { return pixels(blockOf(id)->lineBoxAt(0)->y()); }
    // "1" for each option of ids that takes room, "0" for one that does not.
    std::string shown(const char* ids)
    {
        std::string result;
        for (const char* id = ids; *id; ++id) {
            char name[2] = { *id, 0 };
            result += box(name).height > 0 ? '1' : '0';
        }
        return result;
    }
};

TEST_F(FormControlLayoutTest, ASelectLaysOutAsManyOptionsAsItShows)
{
    struct Case {
        const char* name;
        const char* body;
        const char* shown;
    };
    const Case cases[] = {
        { "a drop-down select shows its selected option",
            "<select id=s><option id=a>a<option id=b selected>b<option id=c>c</select>", "010" },
        { "a drop-down select with nothing selected shows its first option",
            "<select id=s><option id=a>a<option id=b>b<option id=c>c</select>", "100" },
        { "size 3 shows the first three", "<select id=s size=3><option id=a>a<option id=b>b<option id=c>c"
                                          "<option id=d>d<option id=e>e</select>",
            "11100" },
        { "multiple shows four", "<select id=s multiple><option id=a>a<option id=b>b<option id=c>c"
                                 "<option id=d>d<option id=e>e</select>",
            "11110" },
        { "disabled options are neither shown nor counted",
            "<select id=s size=2><option id=a disabled>a<optgroup id=g disabled><option id=b>b</optgroup>"
            "<option id=c>c<option id=d>d<option id=e>e</select>",
            "00110" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadPage(c.body);
        EXPECT_EQ(shown(std::string("abcde").substr(0, std::string(c.shown).size()).c_str()), c.shown);
    }
}

TEST_F(FormControlLayoutTest, AnOptionLeftOutAfterTheSelectionMovesTakesNoRoom)
{
    loadPage("<select id=s><option id=a>a<option id=b selected>b<option id=c>c</select>");
    double oneLine = box("s").height;
    EXPECT_EQ(shown("abc"), "010");
    byId("b")->removeAttribute(Quendril::String::fromASCII("selected"));
    byId("c")->setAttribute("selected", Quendril::String::fromASCII(""));
    relayout();
    EXPECT_EQ(shown("abc"), "001");
    EXPECT_EQ(box("s").height, oneLine);
    EXPECT_EQ(box("b").width, 0);
}

TEST_F(FormControlLayoutTest, ControlsShowTheirValuePlaceholderMaskOrMark)
{
    struct Case {
        const char* body;
        const char* shown;
    };
    const Case cases[] = {
        { "<input id=c value=abc>", "abc" },
        { "<input id=c>", "\xE2\x80\xAF" },
        { "<input id=c placeholder=hint>", "hint" },
        { "<input id=c placeholder=hint value=v>", "v" },
        { "<input id=c type=password value=abc>", "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F" },
        { "<input id=c type=checkbox checked>", "\xE2\x9C\x94" },
        { "<input id=c type=checkbox>", "\xE2\x80\xAF" },
        { "<input id=c type=submit>", "submit" },
        { "<input id=c type=reset>", "Reset" },
        { "<input id=c type=reset value=Clear>", "Clear" },
        // Without its own look a checkbox drops its check mark.
        { "<input id=c type=checkbox checked style='appearance:none'>", "\xE2\x80\xAF" },
        { "<input id=c type=email placeholder=e>", "e" },
        { "<textarea id=c></textarea>", "" },
        { "<textarea id=c placeholder=p></textarea>", "p" },
        { "<textarea id=c>one</textarea>", "one" },
        { "<input id=c type=radio>", "(no text)" },
        { "<input id=c type=range>", "(no text)" },
        { "<input id=c type=HIDDEN>", "(no frame)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        loadPage(c.body);
        EXPECT_EQ(shownText("c"), c.shown);
    }

    // A new value shows at the next layout; an empty one falls back.
    loadPage("<input id=c value=abc>");
    byId("c")->setAttribute("value", str("xyz"));
    relayout();
    EXPECT_EQ(shownText("c"), "xyz");
    byId("c")->setAttribute("value", str(""));
    relayout(true);
    EXPECT_EQ(shownText("c"), "\xE2\x80\xAF");
}

TEST_F(FormControlLayoutTest, SingleLineControlsAndButtonsCentreTheirContent)
{
    // A 30 px content box holds a 10 px line: 10 px free above it, then
    // the padding and border.
    loadPage("<input id=c value=x style='height:30px;padding:1px;border:2px solid'>");
    EXPECT_EQ(firstLineY("c"), 13);
    // Email inputs and text areas keep their text at the top.
    loadPage("<input id=c type=email value=x style='height:30px;padding:1px;border:2px solid'>");
    EXPECT_EQ(firstLineY("c"), 3);

    // A 40 px button: its line, or its block child, 15 px down.
    loadPage("<button id=b style='height:40px;padding:0;border:0;box-sizing:content-box'>x</button>");
    EXPECT_EQ(firstLineY("b"), 15);
    loadPage("<button id=b style='height:40px;padding:0 0 0 0;border:0;box-sizing:content-box'>"
             "<div id=d style='height:10px'></div></button>");
    EXPECT_EQ(box("d").y - box("b").y, 15);
    // So does a block-level svg or image, also in a button a flex line
    // stretches.
    loadPage("<button id=b style='height:40px;padding:0;border:0;box-sizing:content-box'>"
             "<svg id=d style='display:block' width=10 height=10></svg></button>");
    EXPECT_EQ(box("d").y - box("b").y, 15);
    loadPage("<div style='display:flex;height:40px'><button id=b style='padding:0;border:0'>"
             "<img id=d style='display:block;width:10px;height:10px'></button></div>");
    EXPECT_EQ(box("d").y - box("b").y, 15);
    // A line with a float is left where it is.
    loadPage("<button id=b style='height:40px;padding:0;border:0;box-sizing:content-box'>"
             "<span style='float:left'>f</span>x</button>");
    EXPECT_EQ(firstLineY("b"), 0);
}

TEST_F(FormControlLayoutTest, ACheckboxMarkIsAsLargeAsTheBox)
{
    loadPage("<input id=c type=checkbox style='width:20px;height:13px'>"
             "<input id=d type=checkbox style='width:20px;height:auto'>");
    EXPECT_EQ(byId("c")->computedStyle()->fontSize().value(), 13);
    EXPECT_EQ(byId("d")->computedStyle()->fontSize().value(), 16);
}

TEST_F(FormControlLayoutTest, TheCaretStaysInViewAndScrollsBackWithIt)
{
    // 26 letters of 10 px in a 50 px wide control.
    loadPage("<input id=c value=abcdefghijklmnopqrstuvwxyz style='width:50px;height:10px;padding:0;border:0'>");
    Element* input = byId("c");
    // At offset 0 the caret stands at the content edge, centred on the
    // font's line.
    LayoutPoint caret = FormControlAttributes::caretPoint(input);
    EXPECT_EQ(pixels(caret.x), 0);
    EXPECT_EQ(pixels(caret.y), 0);
    EXPECT_EQ(input->scrollLeft(false), 0);

    FormControlAttributes::setCaret(input, 26, true);
    relayout();
    EXPECT_EQ(pixels(FormControlAttributes::caretPoint(input).x), 260);
    double scrolled = input->scrollLeft(false);
    EXPECT_GE(scrolled, 200);

    // Back near the start: the control scrolls back so the caret shows.
    FormControlAttributes::setCaret(input, 1, true);
    relayout();
    EXPECT_EQ(pixels(FormControlAttributes::caretPoint(input).x), 10);
    EXPECT_EQ(input->scrollLeft(false), 10);

    // Cleared, with the caret at 0: back to 0.
    FormControlAttributes::setCaret(input, 26, true);
    relayout();
    input->setAttribute("value", str(""));
    FormControlAttributes::setCaret(input, 0, true);
    relayout(true);
    EXPECT_EQ(input->scrollLeft(false), 0);

    // A text area scrolls down to a caret on its last line.
    loadPage("<textarea id=t style='width:50px;height:20px;padding:0;border:0'>a\nb\nc\nd</textarea>");
    Element* area = byId("t");
    FormControlAttributes::setCaret(area, 7, true);
    relayout();
    EXPECT_EQ(pixels(FormControlAttributes::caretPoint(area).y), 30);
    EXPECT_EQ(area->scrollTop(false), 20);
    FormControlAttributes::setCaret(area, 1, true);
    relayout();
    EXPECT_EQ(area->scrollTop(false), 0);
}

TEST_F(FormControlLayoutTest, OnlyAVisibleCaretIsPainted)
{
    // The caret after "a" (10 px cells) covers x 10 and 11 of the line.
    loadPage("<input id=c value=ab style='width:50px;height:10px;padding:0;border:0;caret-color:red'>");
    auto paint = [&](bool visible) {
        FormControlAttributes::setCaret(byId("c"), 1, visible);
        relayout();
        std::vector<uint32_t> pixels(60 * 20, 0);
        CanvasCairo* canvas = CanvasCairo::createForBuffer(reinterpret_cast<uint8_t*>(pixels.data()), 60, 20, 60 * 4, 1);
        canvas->setVisible(true);
        blockOf("c")->paintLineBoxes(*canvas);
        canvas->flush();
        Canvas::destroy(canvas);
        return std::vector<uint32_t> { pixels[5 * 60 + 9], pixels[5 * 60 + 10], pixels[5 * 60 + 11], pixels[5 * 60 + 12],
            pixels[15 * 60 + 10] };
    };
    EXPECT_EQ(paint(false), (std::vector<uint32_t> { 0, 0, 0, 0, 0 }));
    EXPECT_EQ(paint(true), (std::vector<uint32_t> { 0, 0xffff0000u, 0xffff0000u, 0, 0 }));
}

TEST_F(FormControlLayoutTest, ALiveChangeOfTheShownTextAsksForALayout)
{
    struct Case {
        const char* body;
        std::function<void(Element*)> change;
        const char* shown;
    };
    auto setAttribute = [](const char* name, const char* value) {
        return [=](Element* element) { element->setAttribute(name, Quendril::String::fromUTF8(value)); };
    };
    const Case cases[] = {
        { "<input id=c value=abc>", setAttribute("value", "xyz"), "xyz" },
        { "<input id=c placeholder=a>", setAttribute("placeholder", "b"), "b" },
        { "<input id=c value=ab>", setAttribute("type", "password"), "\xE2\x97\x8F\xE2\x97\x8F" },
        { "<input id=c type=checkbox>", setAttribute("checked", ""), "\xE2\x9C\x94" },
        { "<textarea id=c>one</textarea>",
            [](Element* element) { element->firstChild()->setTextContent(Quendril::String::fromASCII("two")); }, "two" },
        { "<textarea id=c>one</textarea>",
            [](Element* element) { element->removeChild(element->firstChild()); }, "" },
        { "<select><option id=c selected>a</select>",
            [](Element* element) { element->firstChild()->setTextContent(Quendril::String::fromASCII("b")); }, "b" },
        { "<select><option id=c selected>a</select>", setAttribute("label", "L"), "L" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        loadPage(c.body);
        c.change(byId("c"));
        updateAsTheViewWould();
        EXPECT_EQ(shownText("c"), c.shown);
    }

    // The selection moves: the select's one line shows the new option.
    loadPage("<select id=s><option id=a>a<option id=b selected>b<option id=c>c</select>");
    byId("b")->removeAttribute(Quendril::String::fromASCII("selected"));
    byId("c")->setAttribute("selected", Quendril::String::fromASCII(""));
    updateAsTheViewWould();
    EXPECT_EQ(shown("abc"), "001");

    // The select shows more options, then a group of them is disabled.
    byId("s")->setAttribute("size", str("3"));
    updateAsTheViewWould();
    EXPECT_EQ(shown("abc"), "111");
    loadPage("<select id=s size=3><option id=a>a<optgroup id=g><option id=b>b<option id=c>c</optgroup></select>");
    byId("g")->setAttribute("disabled", str(""));
    updateAsTheViewWould();
    EXPECT_EQ(shown("abc"), "100");
}

TEST_F(FormControlLayoutTest, FocusPutsTheCaretAtTheEndAndBlinksItUntilBlur)
{
    loadPage("<input id=c value=abc style='width:50px;height:10px;padding:0;border:0'>"
             "<input id=p placeholder=hint><input id=d disabled value=x><input id=k type=checkbox checked>"
             "<textarea id=t>ab</textarea>");
    Element* input = byId("c");
    input->setPseudoClassState(Quendril::Node::FocusState, true);
    updateAsTheViewWould();
    EXPECT_EQ(FormControlAttributes::caretPositionOf(input), 3u);
    EXPECT_EQ(pixels(FormControlAttributes::caretPoint(input).x), 30);
    // Each turn of the blink timer flips the caret.
    EXPECT_FALSE(FormControlAttributes::isCaretVisible(input));
    FormControlAttributes::blinkCaret(input);
    EXPECT_TRUE(FormControlAttributes::isCaretVisible(input));
    FormControlAttributes::blinkCaret(input);
    EXPECT_FALSE(FormControlAttributes::isCaretVisible(input));
    FormControlAttributes::blinkCaret(input);
    // Blur hides it, also after the control was disabled while focused.
    input->setAttribute("disabled", str(""));
    input->setPseudoClassState(Quendril::Node::FocusState, false);
    EXPECT_FALSE(FormControlAttributes::isCaretVisible(input));

    // A shown placeholder, a disabled control and a checkbox keep the caret
    // at 0; a text area takes it to its end.
    const std::pair<const char*, uint32_t> others[] = { { "p", 0 }, { "d", 0 }, { "k", 0 }, { "t", 2 } };
    for (const auto& other : others) {
        SCOPED_TRACE(other.first);
        byId(other.first)->setPseudoClassState(Quendril::Node::FocusState, true);
        EXPECT_EQ(FormControlAttributes::caretPositionOf(byId(other.first)), other.second);
    }
}

TEST_F(FormControlLayoutTest, AppearanceNoneKeepsTheControlsBox)
{
    // inherit and unset take the parent's value; without a declaration it
    // is auto, whatever the parent says.
    loadPage("<div style='appearance:none'><input id=a style='appearance:inherit'>"
             "<input id=b style='appearance:unset'><input id=c></div><input id=d style='appearance:none'>");
    std::string values;
    for (const char* id : { "a", "b", "c", "d" })
        values += std::to_string(byId(id)->computedStyle()->appearance());
    EXPECT_EQ(values, "1101");

    // Background, text and caret of a 50x10 control, with appearance auto
    // and none: the count of painted pixels. Without its own look the
    // control still paints its CSS box.
    auto paintedPixels = [&](const char* appearance) {
        loadPage(std::string("<input id=c value=ab style='width:50px;height:10px;padding:0;border:0;"
                             "background:red;caret-color:blue;appearance:")
            + appearance + "'>");
        FormControlAttributes::setCaret(byId("c"), 1, true);
        relayout();
        std::vector<uint32_t> pixels(60 * 20, 0);
        CanvasCairo* canvas = CanvasCairo::createForBuffer(reinterpret_cast<uint8_t*>(pixels.data()), 60, 20, 60 * 4, 1);
        canvas->setVisible(true);
        blockOf("c")->paintBackgroundAndBorders(*canvas);
        blockOf("c")->paintLineBoxes(*canvas);
        canvas->flush();
        Canvas::destroy(canvas);
        return std::count_if(pixels.begin(), pixels.end(), [](uint32_t pixel) { return pixel != 0; });
    };
    EXPECT_EQ(paintedPixels("auto"), 50 * 10);
    EXPECT_EQ(paintedPixels("none"), 50 * 10);
}

TEST_F(FormControlLayoutTest, OptionsShowTheirLabels)
{
    loadPage("<select id=s><option id=a>alpha<option id=b selected label=Bee>b<option id=c label=''>"
             "</select>");
    EXPECT_EQ(shownText("a"), "alpha");
    EXPECT_EQ(shownText("b"), "Bee");
    EXPECT_EQ(shownText("c"), "(no text)");
    // The selected option's one line holds its label.
    ASSERT_EQ(blockOf("b")->lineBoxCount(), 1u);
    EXPECT_EQ(pixels(blockOf("b")->lineBoxAt(0)->width()) > 0, true);
    EXPECT_EQ(blockOf("a")->lineBoxCount(), 0u);

    // A changed text shows after the frames are built again.
    byId("a")->firstChild()->setTextContent(str("apple"));
    relayout(true);
    EXPECT_EQ(shownText("a"), "apple");
}

TEST_F(FormControlLayoutTest, TheSelectedOptionFloatsItsArrowToTheRight)
{
    loadPage("<select id=s style='width:100px'><option id=a>a<option id=b selected>b</select>");
    auto arrowOf = [&](const char* id) -> FrameBox* {
        Element* arrow = static_cast<Quendril::HTMLOptionElement*>(byId(id))->arrowElement();
        Frame* frame = arrow ? arrow->frame() : nullptr;
        return frame && frame->isFrameBox() ? static_cast<FrameBox*>(frame) : nullptr;
    };
    FrameBox* arrow = arrowOf("b");
    ASSERT_TRUE(arrow);
    // 1em square, at the right end of the option's content box (its right
    // padding is 2px), on the label's line.
    Box option = box("b");
    EXPECT_EQ(pixels(arrow->width()), 10);
    EXPECT_EQ(pixels(arrow->height()), 10);
    EXPECT_EQ(pixels(sumXUpTo(arrow, document()->frame())) + 10, option.x + option.width - 2);
    EXPECT_EQ(shownText("b"), "b");

    static_cast<Quendril::HTMLSelectElement*>(byId("s"))->setSelectedIndex(0);
    relayout(true);
    EXPECT_TRUE(arrowOf("a"));
    EXPECT_FALSE(arrowOf("b"));
}

TEST_F(FormControlLayoutTest, SizeColsAndRowsGiveTheControlsTheirSize)
{
    // Inputs: 2px borders and 1px paddings around size em; text areas: 1px
    // borders and 2px paddings around cols em by rows + 0.5 em.
    struct Case {
        const char* markup;
        double width;
        double height;
    };
    const Case cases[] = {
        { "<input id=c size=5>", 56, -1 },
        { "<input id=c>", 206, -1 },
        { "<input id=c type=number size=3>", 36, -1 },
        { "<input id=c type=search size=0>", 206, -1 },
        { "<input id=c size=5 style='width:30px'>", 36, -1 },
        { "<input id=c type=checkbox size=5>", 14, -1 },
        { "<textarea id=c cols=7 rows=3></textarea>", 76, 41 },
        { "<textarea id=c></textarea>", 206, 31 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        loadPage(c.markup);
        EXPECT_EQ(box("c").width, c.width);
        if (c.height >= 0) {
            EXPECT_EQ(box("c").height, c.height);
        }
    }
    // A changed attribute takes effect at the next style update.
    loadPage("<input id=c size=5>");
    byId("c")->setAttribute("size", str("10"));
    relayout();
    EXPECT_EQ(box("c").width, 106);
}

} // namespace
