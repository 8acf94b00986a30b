// Declarations applied one by one to a style under a parent style: the
// CSS-wide keywords, the explicit-inheritance mark and the values of the box,
// text and font properties as they are stored before the fix-up.
#include "core/style/PropertyApplicationTestSupport.h"
#include "core/style/StyleResolverTestSupport.h"

#include "core/css/values/CSSStyleValueList.h"
#include "core/dom/Element.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleDump.h"

#include <cstdio>
#include <string>

using namespace Quendril;

namespace {

using StyleTest::colorText;
using StyleTest::numberText;

// Goes through the length's own text form, so the expected strings in the tables use its spelling:
// percentages times 100, "(num)" after plain numbers, and "auto" for an unset length.
std::string lengthText(const Length& length) { return DOMTest::utf8(length.toString()); }

// Takes width bits starting at bit shift from the packed flags; shift 8 and width 3 gives (flags
// >> 8) & 7. A style without shared data reads 0, the same as a stored 0. The width must stay
// below 32 for the mask to be valid.
uint32_t sharedFlags(const ComputedStyle& style, unsigned shift, unsigned width)
{
    return style.sharedData() ? (style.sharedData()->m_flags >> shift) & ((1u << width) - 1) : 0;
}

// An absent entry reads as all ones, so it can be told from a stored 0; callers that cast the word
// to a signed type print it as -1.
uint64_t rareWord(const ComputedStyle& style, RareDataKind kind)
{
    const ComputedStyleRareDataEntry* entry = style.findRareData(kind);
    return entry ? entry->payload.payloadWord() : ~uint64_t(0);
}

// The flexible box fields and the gaps; absent rare entries read "none".
std::string flexField(const ComputedStyle& style, const std::string& name)
{
    if (name == "flex-direction")
        return std::to_string(style.flexDirection());
    if (name == "flex-wrap")
        return std::to_string(style.flexWrap());
    if (name == "justify-content")
        return std::to_string(style.justifyContent());
    if (name == "align-items")
        return std::to_string(style.alignItems());
    if (name == "align-content")
        return std::to_string(style.alignContent());
    // The flag and the value are shown apart because clearing the flag leaves the old value in
    // place: center followed by auto reads "auto 3".
    if (name == "align-self")
        return (style.alignSelfSet() ? "set " : "auto ") + std::to_string(style.alignSelf());
    // The payload word is unsigned and 64 bits wide; narrowing it to int32_t brings back the sign
    // of an order such as -3.
    if (name == "order") {
        const ComputedStyleRareDataEntry* entry = style.findRareData(RareDataKind::Order);
        return entry ? std::to_string(static_cast<int32_t>(entry->payload.payloadWord())) : "none";
    }
    // Both factors are kept as floats in rare data. Absence is reported as "none" so that a test
    // can tell a missing entry from a stored default such as 1.
    if (name == "flex-grow" || name == "flex-shrink") {
        RareDataKind kind = name == "flex-grow" ? RareDataKind::FlexGrow : RareDataKind::FlexShrink;
        const ComputedStyleRareDataEntry* entry = style.findRareData(kind);
        return entry ? numberText(entry->payload.value()) : "none";
    }
    if (name == "flex-basis") {
        auto* basis = style.rareRecord<FlexBasisData>(RareDataKind::FlexBasis);
        return basis ? std::to_string(basis->form) + " " + lengthText(basis->length) : "none";
    }
    // Presence is checked first, because the text of rareLength by itself would not show whether a
    // gap was ever stored.
    if (name == "column-gap" || name == "row-gap") {
        RareDataKind kind = name == "column-gap" ? RareDataKind::ColumnGap : RareDataKind::RowGap;
        return style.findRareData(kind) ? lengthText(style.rareLength(kind)) : "none";
    }
    // A misspelt field name in a table fails here, instead of comparing an empty string with the
    // expected one and leaving the cause unclear.
    ADD_FAILURE() << "no field " << name;
    return "";
}

// One computed field of a style as text.
std::string field(const ComputedStyle& style, const std::string& name)
{
    // The suffix exposes a flag kept beside the size. The flag outlives the viewport length that
    // set it: 5vw followed by 12px reads "12px viewport".
    if (name == "font-size")
        return lengthText(style.fontSize()) + (style.fontSizeUsesViewportUnits() ? " viewport" : "");
    if (name == "font-weight")
        return std::to_string(style.fontWeight());
    if (name == "font-style")
        return std::to_string(style.fontStyle());
    if (name == "font-kerning")
        return std::to_string(sharedFlags(style, 4, 2));
    // The null check sits in the loop condition, so a style without a family list gives an empty
    // string.
    if (name == "font-family") {
        std::string out;
        for (uint64_t i = 0; style.fontFamily() && i < style.fontFamily()->count; ++i)
            out += (i ? "," : "") + DOMTest::utf8(style.fontFamily()->families[i]);
        return out;
    }
    // The suffix shows whether the colour came from an explicit inherit; setting an ordinary
    // colour afterwards removes it.
    if (name == "color")
        return colorText(style.color()) + (style.colorInheritedExplicitly() ? " inherited" : "");
    if (name == "direction")
        return std::to_string(style.direction()) + " " + std::to_string(style.unicodeBidi());
    if (name == "display")
        return std::to_string(style.display());
    if (name == "position")
        return std::to_string(style.position());
    if (name == "overflow")
        return std::to_string(style.overflowX()) + "/" + std::to_string(style.overflowY());
    // An auto z-index still has a number, 0, so the flag is what separates it from a stored 0.
    if (name == "z-index")
        return std::to_string(style.zIndex()) + (style.hasZIndex() ? " set" : " auto");
    if (name == "visibility")
        return std::to_string(style.visibility());
    if (name == "word-wrap")
        return std::to_string(style.wordWrap());
    // The keyword and the length live in different places and are reported together. Going back to
    // initial changes the keyword and leaves the length entry, hence "0 3px" in the table.
    if (name == "vertical-align") {
        std::string out = std::to_string(style.verticalAlign());
        if (style.findRareData(RareDataKind::VerticalAlignLength))
            out += " " + lengthText(style.rareLength(RareDataKind::VerticalAlignLength));
        return out;
    }
    // Width and height are read without a presence check, unlike the minimum and maximum sizes
    // below, which report "none" when no entry exists.
    if (name == "width")
        return lengthText(style.rareLength(RareDataKind::Width));
    if (name == "height")
        return lengthText(style.rareLength(RareDataKind::Height));
    if (name == "min-width")
        return style.findRareData(RareDataKind::MinWidth) ? lengthText(style.rareLength(RareDataKind::MinWidth)) : "none";
    if (name == "max-width")
        return style.findRareData(RareDataKind::MaxWidth) ? lengthText(style.rareLength(RareDataKind::MaxWidth)) : "none";
    if (name == "min-height")
        return style.findRareData(RareDataKind::MinHeight) ? lengthText(style.rareLength(RareDataKind::MinHeight)) : "none";
    if (name == "top")
        return lengthText(style.insetTop());
    if (name == "margin-left")
        return lengthText(style.marginSide(BoxLengths::Left));
    if (name == "margin-top")
        return lengthText(style.marginSide(BoxLengths::Top));
    if (name == "padding-left")
        return lengthText(style.paddingSide(BoxLengths::Left));
    if (name == "padding-block-start") {
        auto* logical = style.rareRecord<LogicalLengthData>(RareDataKind::PaddingBlockStart);
        return logical ? std::to_string(logical->isSet) + " " + lengthText(logical->value) : "none";
    }
    if (name == "border-block-start") {
        auto* side = style.rareRecord<LogicalBorderSide>(RareDataKind::BorderBlockStart);
        return side ? "color given " + std::to_string(side->colorSpecified) : "none";
    }
    if (name == "line-height")
        return lengthText(style.lineHeight());
    if (name == "white-space")
        return std::to_string(style.whiteSpace());
    if (name == "word-spacing")
        return lengthText(style.wordSpacing());
    if (name == "letter-spacing")
        return lengthText(style.letterSpacing());
    if (name == "text-align")
        return std::to_string(style.textAlign());
    if (name == "text-transform")
        return std::to_string(style.textTransform());
    // Hyphens is a single bit of the shared flags, just below the two bits of font-kerning;
    // word-break uses the three bits from bit 8.
    if (name == "hyphens")
        return std::to_string(sharedFlags(style, 3, 1));
    if (name == "word-break")
        return std::to_string(sharedFlags(style, 8, 3));
    // The signed cast makes a missing entry print as -1 rather than as a 20-digit number;
    // line-break does the same.
    if (name == "line-clamp")
        return std::to_string(static_cast<int64_t>(rareWord(style, RareDataKind::LineClamp)));
    if (name == "line-break")
        return std::to_string(static_cast<int64_t>(rareWord(style, RareDataKind::LineBreak)));
    if (name == "text-decoration-color")
        return colorText(style.textDecorationColor());
    // Both a missing entry and an entry with a null record read "none", so this text alone does
    // not tell which of the two a reset leaves behind.
    if (name == "text-decoration-line") {
        const ComputedStyleRareDataEntry* entry = style.findRareData(RareDataKind::TextDecorationLine);
        auto* list = entry ? static_cast<CSSStyleValueList*>(entry->record()) : nullptr;
        return list ? DOMTest::utf8(list->toString()) : "none";
    }
    if (name == "caret-color")
        return colorText(style.caretColor());
    // Shadows are listed in stored order, and a shadow without a colour of its own says so instead
    // of printing whatever its colour member holds.
    if (name == "text-shadow") {
        std::string out;
        for (size_t i = 0; i < style.textShadowCount(); ++i) {
            const ShadowData& shadow = *style.textShadowAt(i);
            out += (i ? "; " : "") + lengthText(shadow.offsetX) + " " + lengthText(shadow.offsetY) + " "
                + lengthText(shadow.blur) + " " + lengthText(shadow.spread) + " "
                + (shadow.hasColor ? colorText(shadow.color) : std::string("element colour"))
                + (shadow.inset ? " inset" : "");
        }
        return out;
    }
    // Names not handled above are passed on, and flexField reports those it does not know either.
    return flexField(style, name);
}

class PropertyApplicationTest : public StyleTest::ResolverFixture {
protected:
    // The declarations of a style attribute text.
    CSSStyleDeclaration* declarations(const char* text)
    {
        // Setting the style attribute on a fresh element lets the inline style parser build the
        // declarations, so shorthands are expanded and invalid values dropped as for real content.
        Element* holder = element("div");
        holder->setAttribute("style", str(text));
        return holder->inlineStyle();
    }
    // Applies the declarations of text, in order, to style; each
    // semicolon-separated part is a declaration block of its own, so that a
    // property may be applied twice.
    void apply(Element* target, const std::string& text, ComputedStyle* style, ComputedStyle* parentStyle)
    {
        // The text is cut at every semicolon without regard to quotes or brackets, so table values
        // must not contain one. For "z-index: 3; z-index: auto" the first part ends at 10 and the
        // next starts at 11.
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(';', start);
            if (end == std::string::npos)
                end = text.size();
            // Separate blocks matter because a single block could merge two declarations of one
            // property, and a test such as "width: 10px; width: max-content" would no longer show
            // what the second does to the first.
            CSSStyleDeclaration* declared = declarations(text.substr(start, end - start).c_str());
            // The loop tolerates a missing block. No base URL is passed, so the tables should stay
            // clear of values that need one to resolve relative addresses.
            for (uint32_t i = 0; declared && i < declared->length(); ++i)
                resolver()->applyProperty(target, declared->pairAt(i), nullptr, style, parentStyle, false);
            // For the last part end is the text's size, so start moves past it and the loop ends.
            start = end + 1;
        }
    }
    // A parent style made of the document style and the parent text, and a
    // child style under it made of the child text.
    ComputedStyle* childStyle(const char* parentText, const char* childText)
    {
        // The order matters. The parent's declarations have to be applied before the child is
        // created from it, or inherited values such as colour would be taken from the bare parent.
        // The parent style is also installed on its element, because the explicit-inheritance mark
        // is looked up there. The child's style is just returned and not set on childElement. Both
        // styles are new on each call, so nothing carries over from one table row to the next.
        ComputedStyle* parent = ComputedStyle::createInheriting(*document()->computedStyle());
        apply(parentElement, parentText, parent, document()->computedStyle());
        parentElement->setComputedStyle(parent);
        ComputedStyle* child = ComputedStyle::createInheriting(*parent);
        apply(childElement, childText, child, parent);
        return child;
    }
    // The base fixture has to run first, since the document the elements are added to comes from
    // it.
    void SetUp() override
    {
        ResolverFixture::SetUp();
        parentElement = add(document(), "div");
        childElement = add(parentElement, "p");
    }

    Element* parentElement { nullptr };
    Element* childElement { nullptr };
};

TEST_F(PropertyApplicationTest, StoredValues)
{
    // An empty parent text leaves the parent with what it inherits from the document style. The
    // numbers in expected are stored codes and not CSS values.
    struct Case {
        const char* parent;
        const char* child;
        const char* field;
        const char* expected;
    };
    // Relative sizes multiply the parent's by 1.2 and keep its unit, so 2em becomes 2.4em. Weights
    // are stored as codes: 400 is 0 and 700 is 1. The initial line height is a percentage of -100
    // held as a fraction, written as -10000%. A second declaration that is not accepted leaves the
    // first in place: max-content after 10px still reads 10px, though fit-content is accepted for
    // width. The colour and font-size rows with two declarations check which flags survive a later
    // value.
    const Case cases[] = {
        // Fonts (default size 16).
        { "", "font-size: xx-large", "font-size", "32px" },
        { "", "font-size: medium", "font-size", "16px" },
        { "", "font-size: initial", "font-size", "16px" },
        { "", "font-size: small", "font-size", "13px" },
        { "font-size: 2em", "font-size: larger", "font-size", "2.4em" },
        { "font-size: 20px", "font-size: larger", "font-size", "24px" },
        { "font-size: 20px", "font-size: inherit", "font-size", "20px" },
        { "", "font-size: 5vw; font-size: 12px", "font-size", "12px viewport" },
        { "", "font-weight: 400", "font-weight", "0" },
        { "", "font-weight: 700", "font-weight", "1" },
        { "", "font-weight: 600", "font-weight", "9" },
        { "font-weight: 600", "font-weight: bolder", "font-weight", "12" },
        { "font-weight: 500", "font-weight: lighter", "font-weight", "4" },
        { "font-weight: bold", "font-weight: unset", "font-weight", "1" },
        { "font-style: italic", "font-style: initial", "font-style", "0" },
        { "", "font-kerning: none", "font-kerning", "2" },
        { "font-kerning: normal", "font-kerning: inherit", "font-kerning", "1" },
        { "", "font-family: Arial, serif", "font-family", "Arial,serif" },
        { "font-family: Courier", "font-family: inherit", "font-family", "Courier" },
        // Text.
        { "color: red", "color: currentColor", "color", "#ff0000ff" },
        { "color: red", "color: inherit", "color", "#ff0000ff inherited" },
        { "color: red", "color: inherit; color: blue", "color", "#0000ffff" },
        { "", "line-height: 1.5", "line-height", "1.5(num)" },
        { "", "line-height: calc(1 + 0.5)", "line-height", "1.5(num)" },
        { "", "line-height: 20px", "line-height", "20px" },
        { "line-height: 3", "line-height: initial", "line-height", "-10000%" },
        { "", "word-spacing: 10%", "word-spacing", "0px" },
        { "word-spacing: 3px; letter-spacing: 1px", "letter-spacing: inherit", "letter-spacing", "1px" },
        { "text-align: -webkit-center", "text-align: inherit", "text-align", "4" },
        { "text-transform: uppercase", "text-transform: unset", "text-transform", "0" },
        { "text-transform: uppercase", "text-transform: inherit", "text-transform", "2" },
        { "", "hyphens: auto", "hyphens", "0" },
        { "", "word-break: keep-all", "word-break", "2" },
        { "", "line-break: auto", "line-break", "1" },
        { "", "text-decoration-line: underline", "text-decoration-line", "underline" },
        { "", "text-decoration-line: underline; text-decoration-line: initial", "text-decoration-line", "none" },
        { "text-decoration-color: green", "text-decoration-color: currentColor", "text-decoration-color",
            "#008000ff" },
        { "color: red", "caret-color: inherit", "caret-color", "#ff0000ff" },
        { "", "text-shadow: 1px 2px red, blue 3px 3px 3px", "text-shadow",
            "1px 2px 0px 0px #ff0000ff; 3px 3px 3px 0px #0000ffff" },
        { "text-shadow: 1px 1px green", "text-shadow: inherit", "text-shadow", "1px 1px 0px 0px #008000ff" },
        { "", "direction: rtl; unicode-bidi: embed", "direction", "1 1" },
        // Box.
        { "", "width: fit-content", "width", "fit-content" },
        { "", "width: 10px; width: max-content", "width", "10px" },
        { "", "height: 5px; height: min-content", "height", "5px" },
        { "", "min-width: 5px; min-width: max-content", "min-width", "5px" },
        { "", "max-width: 7px; max-width: fit-content", "max-width", "7px" },
        { "", "min-height: min-content", "min-height", "auto" },
        { "", "max-width: none", "max-width", "auto" },
        { "", "max-width: 3px; max-width: initial", "max-width", "auto" },
        { "", "margin-left: auto", "margin-left", "auto" },
        { "", "top: 10%", "top", "10%" },
        { "padding-left: 4px", "padding-left: inherit", "padding-left", "4px" },
        { "", "padding-block-start: initial", "padding-block-start", "1 0px" },
        { "z-index: 5", "z-index: inherit", "z-index", "5 set" },
        { "", "z-index: 3; z-index: auto", "z-index", "0 auto" },
        { "visibility: collapse", "visibility: inherit", "visibility", "2" },
        { "", "vertical-align: 3px", "vertical-align", "8 3px" },
        { "", "vertical-align: 3px; vertical-align: initial", "vertical-align", "0 3px" },
        { "vertical-align: 2px", "vertical-align: inherit", "vertical-align", "8 2px" },
        { "word-wrap: break-word", "word-wrap: unset", "word-wrap", "1" },
        { "position: absolute", "position: unset", "position", "0" },
        { "display: block", "display: inherit", "display", "1" },
        { "", "display: none", "display", "21" },
        // all leaves direction and unicode-bidi alone.
        { "font-size: 20px", "direction: rtl; unicode-bidi: embed; font-size: 30px; all: initial", "direction",
            "1 1" },
        { "font-size: 20px", "font-size: 30px; all: initial", "font-size", "16px" },
        { "font-size: 20px", "font-size: 30px; all: inherit", "font-size", "20px" },
        { "z-index: 4", "all: inherit", "z-index", "4 set" },
    };
    for (const Case& c : cases) {
        // Names the row in the failure message, since every row fails at the same statement.
        SCOPED_TRACE(std::string(c.parent) + " / " + c.child);
        EXPECT_EQ(field(*childStyle(c.parent, c.child), c.field), c.expected);
    }
}

TEST_F(PropertyApplicationTest, FlexibleBoxValues)
{
    // Same layout as the table above, but the fields are resolved by flexField, where a value that
    // was never stored reads "none".
    struct Case {
        const char* parent;
        const char* child;
        const char* field;
        const char* expected;
    };
    // The flex shorthand is checked through its parts: "flex: 1" gives a grow factor of 1 and a
    // basis of 0%, which counts as a set length, while "flex: auto" leaves the basis in its unset
    // form. That differs from "flex-basis: auto", which is a set length that happens to be auto.
    // Column-gap: normal does store a value, 0px, whereas unset after 10px leaves the 10px
    // standing.
    const Case cases[] = {
        // The keyword fields: initial is stretch for align-items and
        // align-content, normal for justify-content.
        { "", "align-items: center; align-items: initial", "align-items", "6" },
        { "", "align-content: center; align-content: initial", "align-content", "5" },
        { "", "justify-content: center; justify-content: initial", "justify-content", "0" },
        { "", "justify-content: space-around", "justify-content", "7" },
        { "", "flex-direction: column-reverse", "flex-direction", "3" },
        { "flex-wrap: wrap-reverse", "flex-wrap: inherit", "flex-wrap", "2" },
        { "flex-direction: column", "flex-direction: unset", "flex-direction", "0" },
        // auto clears only the set flag; inherit takes the parent's computed
        // align-self, auto staying auto.
        { "", "align-self: center; align-self: auto", "align-self", "auto 3" },
        { "align-self: flex-end", "align-self: inherit", "align-self", "set 1" },
        { "", "align-self: inherit", "align-self", "auto 6" },
        // Numbers are stored as given.
        { "", "flex-grow: 2.5", "flex-grow", "2.5" },
        { "", "flex-grow: 1e30", "flex-grow", "1e+30" },
        { "", "flex-shrink: 3; flex-shrink: initial", "flex-shrink", "1" },
        { "", "order: -3", "order", "-3" },
        { "", "order: 2147483647", "order", "2147483647" },
        { "order: 4", "order: inherit", "order", "4" },
        // flex-basis: 0 unset, 1 content, 2 a set length (auto included).
        { "", "flex-basis: content", "flex-basis", "1 auto" },
        { "", "flex-basis: auto", "flex-basis", "2 auto" },
        { "", "flex-basis: 30%", "flex-basis", "2 30%" },
        { "", "flex-basis: 10px; flex-basis: initial", "flex-basis", "0 auto" },
        { "flex-basis: 7px", "flex-basis: inherit", "flex-basis", "2 7px" },
        { "", "flex: 1", "flex-basis", "2 0%" },
        { "", "flex: 1", "flex-grow", "1" },
        { "", "flex: auto", "flex-basis", "0 auto" },
        // Gaps: unset stores nothing, inherit under a parent without a gap
        // is auto.
        { "", "column-gap: 10px; column-gap: unset", "column-gap", "10px" },
        { "", "column-gap: inherit", "column-gap", "auto" },
        { "column-gap: 4px", "column-gap: inherit", "column-gap", "4px" },
        { "", "column-gap: 3px; column-gap: normal", "column-gap", "0px" },
        { "", "row-gap: 5%", "row-gap", "5%" },
        { "", "column-gap: 1e9px", "column-gap", "1000000000px" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parent) + " / " + c.child);
        // childStyle builds a new parent and child for the row, and the field is then read from
        // the child.
        EXPECT_EQ(field(*childStyle(c.parent, c.child), c.field), c.expected);
    }
}

// The parent is red so that a colour resolved too early would be visible: the shadow would then
// end in #ff0000ff instead of the marker for a shadow without its own colour.
TEST_F(PropertyApplicationTest, CurrentColorShadowsKeepNoColourOfTheirOwn)
{
    // currentColor in a shadow is the element's colour where it is painted.
    EXPECT_EQ(field(*childStyle("color: red", "text-shadow: 1px 2px currentColor"), "text-shadow"),
        "1px 2px 0px 0px element colour");
}

TEST_F(PropertyApplicationTest, InheritOfANonInheritedPropertyMarksTheParentNodesStyle)
{
    // Properties that inherit by default, such as color, font-size and text-transform, need no
    // mark, since their values reach the child anyway. For margin-top, unset means initial, so it
    // does not mark either. "all: inherit" marks because it covers properties that are not
    // inherited by default.
    struct Case {
        const char* child;
        bool marks;
    };
    const Case cases[] = {
        { "margin-top: inherit", true },
        { "overflow-x: inherit", true },
        { "overflow-y: inherit", true },
        { "z-index: inherit", true },
        { "unicode-bidi: inherit", true },
        { "all: inherit", true },
        { "margin-top: initial", false },
        { "margin-top: unset", false },
        { "color: inherit", false },
        { "font-size: inherit", false },
        { "text-transform: inherit", false },
        { "all: initial", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.child);
        // The returned child is not needed; the effect looked for is on the parent. As the call
        // installs a new parent style, a mark from an earlier row cannot leak into this one.
        childStyle("", c.child);
        // The style has to be fetched from the element again, because the previous row's parent
        // style has been replaced.
        EXPECT_EQ(parentElement->computedStyle()->childHasExplicitInheritance(), c.marks);
    }
}

TEST_F(PropertyApplicationTest, LogicalBorderShorthandsOnlyMarkTheSidesColourAsGiven)
{
    using K = CSSStyleValuePair::KeyKind;
    // Pairs each shorthand's key with the rare-data entry it should create, so a key wired to the
    // wrong side fails on the record lookup.
    const std::pair<K, RareDataKind> sides[] = {
        { K::BorderBlockStart, RareDataKind::BorderBlockStart },
        { K::BorderBlockEnd, RareDataKind::BorderBlockEnd },
        { K::BorderInlineStart, RareDataKind::BorderInlineStart },
        { K::BorderInlineEnd, RareDataKind::BorderInlineEnd },
    };
    // Called just to install a plain parent style on parentElement; the child it returns is
    // dropped.
    childStyle("", "");
    ComputedStyle* parent = parentElement->computedStyle();
    for (const auto& side : sides) {
        // Three unlike kinds of value, one of them a length with no value filled in, must have the
        // same effect, which shows that the value is not looked at.
        for (uint8_t kind : { CSSStyleValuePair::kInitial, CSSStyleValuePair::kInherit, CSSStyleValuePair::kLength }) {
            // A new style per pair keeps the entry count below meaningful: it must be exactly the
            // one entry made by this key.
            ComputedStyle* style = ComputedStyle::createInheriting(*parent);
            // The pair is made by hand because these keys are to be tested with kinds of value
            // that parsed text might not produce for them.
            CSSStyleValuePair pair;
            pair.setKey(side.first);
            pair.valueKind = kind;
            resolver()->applyProperty(childElement, pair, nullptr, style, parent, false);
            ASSERT_EQ(style->rareDataCount(), 1u);
            // The record is checked for null before use, as a missing entry would otherwise crash
            // the test instead of failing it.
            auto* record = style->rareRecord<LogicalBorderSide>(side.second);
            ASSERT_TRUE(record);
            EXPECT_EQ(record->colorSpecified, 1);
            // The side itself stays untouched, with its style still 0; just the note that a colour
            // was given is recorded.
            EXPECT_EQ(record->side.style(), 0);
            // Even inherit leaves the parent unmarked here. The parent is shared by all twelve
            // combinations, so a mark set by one of them would also fail those that follow.
            EXPECT_FALSE(parent->childHasExplicitInheritance());
        }
    }
}

TEST_F(PropertyApplicationTest, KeysWithoutEffectChangeNothing)
{
    using K = CSSStyleValuePair::KeyKind;
    // cursor, src, fx, fy, fr, the border shorthands, key 0 and the keys
    // past the logical border shorthands, with any value.
    const K keys[] = { K::Cursor, K::Src, K::Fx, K::Fy, K::Fr, K::Border, K::BorderTop, K::BorderRight,
        K::BorderBottom, K::BorderLeft, K::BorderImage, K::BorderStyle, K::BorderWidth, K::BorderColor,
        K::BorderRadius, K::None, K::Background, K::Margin, K::Font, K::Custom };
    // Inherit is the telling one among the four kinds, since it could also mark the parent, which
    // the style's dump would not show.
    const uint8_t kinds[] = { CSSStyleValuePair::kInitial, CSSStyleValuePair::kInherit, CSSStyleValuePair::kUnset,
        CSSStyleValuePair::kAuto };
    childStyle("", "");
    ComputedStyle* parent = parentElement->computedStyle();
    // The reference is an inheriting style to which nothing was applied. Comparing whole dumps
    // covers every field the dump writes without naming them one by one.
    std::string untouched = dumpComputedStyle(*ComputedStyle::createInheriting(*parent));
    for (K key : keys) {
        // Twenty keys with four kinds make 80 combinations, so the trace gives the key's number
        // and the kind to identify a failure.
        for (uint8_t kind : kinds) {
            SCOPED_TRACE(std::to_string(static_cast<uint32_t>(key)) + " kind " + std::to_string(kind));
            // Starting from a new style each time ties a difference in the dump to this key and
            // kind, not to one applied earlier.
            ComputedStyle* style = ComputedStyle::createInheriting(*parent);
            CSSStyleValuePair pair;
            pair.setKey(key);
            pair.valueKind = kind;
            resolver()->applyProperty(childElement, pair, nullptr, style, parent, false);
            EXPECT_EQ(dumpComputedStyle(*style), untouched);
            // Checked separately because the mark is set on the parent and not on the style that
            // was dumped.
            EXPECT_FALSE(parent->childHasExplicitInheritance());
        }
    }
}

} // namespace
