// The SVG presentation and interaction properties through the resolver's
// dispatch: declaration -> computed field, the fix-up of what they store,
// and declarations far larger than a page would write.
#include "core/style/PropertyApplicationTestSupport.h"

#include "core/style/WillChangeData.h"
#include "platform/text/String.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

using StyleTest::colorText;
using StyleTest::numberText;

// Gives the kind, the stored colour and then the address. The colour is printed for currentColor
// too, so an unresolved paint reads "currentcolor #00000000" and a resolved one just its colour.
std::string paintText(const SVGPaint* paint)
{
    if (!paint)
        return "null";
    std::string text = (paint->kind == SVGPaint::CurrentColor ? "currentcolor " : "") + colorText(paint->color);
    return paint->url ? text + " url " + DOMTest::utf8(paint->url) : text;
}

// A test calls build first, which leaves parentStyle and style behind, and then reads them
// directly or through field. Calling build again replaces both styles, so nothing carries over
// from the earlier pair.
class SVGAndInteractionPropertiesTest : public StyleTest::PropertyApplicationFixture {
protected:
    // A fresh parent (no shared block until it declares something) under a
    // root without one, given parentText, and a child under it given each
    // block of childBlocks in turn.
    void build(const char* parentText, const std::vector<const char*>& childBlocks)
    {
        parentStyle = new ComputedStyle;
        body->setComputedStyle(parentStyle);
        applyThroughResolver(parentText, parentStyle, new ComputedStyle);
        // Made only after the parent's declarations are applied, so the child starts from the
        // inherited values they gave.
        style = ComputedStyle::createInheriting(*parentStyle);
        div->setComputedStyle(style);
        // Each block is a separate application to the same style, which lets a later block undo an
        // earlier one, as in "fill: red" and then "fill: initial".
        for (const char* block : childBlocks)
            applyThroughResolver(block, style, parentStyle);
    }

    // One computed field of the child as text.
    std::string field(const std::string& name)
    {
        const ComputedStyle& s = *style;
        if (name == "fill")
            return paintText(s.fill());
        // Compares pointers, not colours: an inherited fill must be the parent's record itself,
        // and an equal copy would fail.
        if (name == "fill record")
            return s.fill() == parentStyle->fill() ? "the parent's" : "its own";
        if (name == "stop-color")
            return paintText(s.stopColor());
        if (name == "fill-opacity")
            return numberText(s.fillOpacity());
        if (name == "stroke-opacity")
            return numberText(s.strokeOpacity());
        if (name == "stop-opacity")
            return numberText(s.stopOpacity());
        if (name == "stroke-width")
            return StyleTest::lengthText(s.strokeWidth());
        if (name == "stroke-linejoin")
            return std::to_string(s.strokeLineJoin());
        if (name == "stroke-linecap")
            return std::to_string(s.strokeLineCap());
        // The suffix reports the mark on the parent along with the value: "x: inherit" expects
        // "auto marked", while "x: 3px" followed by "x: initial" expects a plain "0px".
        if (name == "x")
            return StyleTest::lengthText(s.svgGeometry(RareDataKind::X)) + (parentMarked() ? " marked" : "");
        if (name == "d")
            return DOMTest::utf8(s.pathData());
        if (name == "user-select")
            return std::to_string(s.userSelect());
        // Also tells whether the child still uses the parent's block. Declaring crisp-edges under
        // a crisp-edges parent keeps it, and pixelated under an undeclared parent forces a copy.
        if (name == "image-rendering")
            return std::to_string(s.imageRendering())
                + (s.sharedData() == parentStyle->sharedData() ? " block shared" : " block copied");
        if (name == "pointer-events")
            return std::to_string(s.pointerEvents());
        if (name == "will-change") {
            const WillChangeData* data = s.willChange();
            // A null result can hide a leftover entry in the rare data. The two texts keep these
            // apart, so "will-change: auto" has to remove the entry and not just empty it.
            if (!data)
                return s.findRareData(RareDataKind::WillChange) ? "empty entry" : "no entry";
            // Flags stand before the bar and listed names after it. For "transform, contents, foo"
            // that gives "transform contents | transform foo": contents is only a flag, foo only a
            // name, and transform both.
            std::string text = std::string(data->transform ? "transform " : "") + (data->opacity ? "opacity " : "")
                + (data->contents ? "contents " : "") + (data->scrollPosition ? "scroll-position " : "") + "|";
            for (uint64_t i = 0; i < data->properties.size(); ++i)
                text += " " + DOMTest::utf8(data->properties[i]);
            return text;
        }
        // The reference is a fresh child of the same parent, so inherited values do not count as
        // changes. On a difference the full dump is returned, which puts the changed style into
        // the failure message.
        if (name == "whole style")
            return dumpComputedStyle(s) == dumpComputedStyle(*ComputedStyle::createInheriting(*parentStyle))
                ? "unchanged"
                : dumpComputedStyle(s);
        // A misspelt field name in a row fails by itself, even if that row expected an empty text.
        ADD_FAILURE() << "no field " << name;
        return "";
    }
};

TEST_F(SVGAndInteractionPropertiesTest, DeclarationsGiveTheirComputedFields)
{
    struct Row {
        const char* parent;
        std::vector<const char*> child;
        const char* field;
        const char* expected;
    };
    // Rows that end in initial or auto mostly set another value first. Without it, a keyword that
    // did nothing would pass, since "stop-opacity: initial" expects the 1 that an untouched style
    // may already have. Opacities outside 0 to 1 are clamped: 1.5 gives 1 and -2 gives 0.
    const Row rows[] = {
        { "", { "fill: none" }, "fill", "#00000000" },
        // An initial fill is the black of an undeclared one, not none.
        { "", { "fill: red", "fill: initial" }, "fill", "#000000ff" },
        { "", { "fill: currentColor" }, "fill", "currentcolor #00000000" },
        { "", { "fill: url(#g)" }, "fill", "#00000000 url #g" },
        { "fill: red", { "fill: inherit" }, "fill record", "the parent's" },
        { "fill: red", { "fill: blue", "fill: inherit" }, "fill record", "the parent's" },
        // Painting scales an 8-bit alpha by the opacities.
        { "", { "fill-opacity: 1.5" }, "fill-opacity", "1" },
        { "", { "stroke-opacity: -2" }, "stroke-opacity", "0" },
        { "", { "stop-opacity: 0.5", "stop-opacity: 1" }, "stop-opacity", "1" },
        { "", { "stop-opacity: 0.25" }, "stop-opacity", "0.25" },
        { "", { "stop-opacity: 0.5", "stop-opacity: initial" }, "stop-opacity", "1" },
        { "stop-color: red", { "stop-color: inherit" }, "stop-color", "#ff0000ff" },
        { "", { "stroke-width: 5px", "stroke-width: initial" }, "stroke-width", "1px" },
        { "", { "stroke-linejoin: round", "stroke-linejoin: initial" }, "stroke-linejoin", "2" },
        // Inherited: unset takes the parent's value.
        { "stroke-linecap: round", { "stroke-linecap: unset" }, "stroke-linecap", "1" },
        { "", { "x: inherit" }, "x", "auto marked" },
        { "", { "x: 3px", "x: initial" }, "x", "0px" },
        { "", { "d: path(\"M 0 0 L 10 10\")" }, "d", "M 0 0 L 10 10" },
        { "", {}, "user-select", "4" },
        { "", { "user-select: none", "user-select: auto" }, "user-select", "4" },
        { "", { "user-select: none" }, "user-select", "0" },
        { "image-rendering: crisp-edges", { "image-rendering: crisp-edges" }, "image-rendering", "1 block shared" },
        { "", { "image-rendering: pixelated" }, "image-rendering", "2 block copied" },
        { "", { "pointer-events: inherit" }, "pointer-events", "1" },
        { "pointer-events: none", { "pointer-events: inherit" }, "pointer-events", "0" },
        { "", { "will-change: transform, contents, foo" }, "will-change", "transform contents | transform foo" },
        { "", { "will-change: opacity, scroll-position" }, "will-change", "opacity scroll-position | opacity" },
        { "", { "will-change: transform", "will-change: auto" }, "will-change", "no entry" },
        // Not inherited: unset is auto, whatever the parent has.
        { "will-change: transform", { "will-change: unset" }, "will-change", "no entry" },
        { "will-change: transform", { "will-change: inherit" }, "will-change", "transform | transform" },
        { "", { "cursor: pointer" }, "whole style", "unchanged" },
    };
    for (const Row& row : rows) {
        std::string steps;
        for (const char* block : row.child)
            steps += std::string(block) + "; ";
        // Names the row in a failure, as every row reports from the same EXPECT_EQ.
        SCOPED_TRACE(std::string(row.parent) + " / " + steps);
        build(row.parent, row.child);
        EXPECT_EQ(field(row.field), row.expected);
    }
}

TEST_F(SVGAndInteractionPropertiesTest, InheritShares)
{
    // The child takes the parent's records themselves, and a stroke
    // inherited from a parent that never declared one stays none.
    build("will-change: transform", { "will-change: inherit", "stroke: inherit" });
    // Pointer equality again: the inherited will-change data is shared, not rebuilt from the same
    // names.
    EXPECT_EQ(style->willChange(), parentStyle->willChange());
    EXPECT_TRUE(parentMarked());
    // The red declared first makes inherit do visible work, since it has to replace that colour
    // with the parent's none.
    build("", { "stroke: red", "stroke: inherit" });
    EXPECT_EQ(paintText(style->stroke()), "#00000000");
    // Declaring the value the style already reads keeps the parent's block.
    build("fill: red; fill-opacity: 0.5; stroke-linecap: round",
        { "fill: red", "fill-opacity: 0.5", "stroke-linecap: round", "fill-rule: nonzero" });
    // The parent never declares fill-rule, but nonzero is what the child already reads, so this
    // declaration must not cause a copy either.
    EXPECT_EQ(style->sharedData(), parentStyle->sharedData());
    EXPECT_FALSE(style->ownsSharedData());
}

TEST_F(SVGAndInteractionPropertiesTest, TheFixUpResolvesCurrentColorAndRelativeGeometry)
{
    // The font size comes last in the block although r and x1 depend on it. Their em lengths must
    // therefore wait for the fix-up, where 2em of 10px gives 20px and 1em gives 10px.
    build("", { "color: green; stop-color: currentColor; fill: currentColor; r: 2em; x1: 1em; font-size: 10px" });
    // Replaces currentColor by the style's own colour, after which paintText no longer prints the
    // "currentcolor" prefix.
    style->arrangeStyleValues(parentStyle, div);
    EXPECT_EQ(paintText(style->stopColor()), "#008000ff");
    EXPECT_EQ(paintText(style->fill()), "#008000ff");
    EXPECT_EQ(StyleTest::lengthText(style->svgGeometry(RareDataKind::R)), "20px");
    EXPECT_EQ(StyleTest::lengthText(style->svgGeometry(RareDataKind::X1)), "10px");
}

TEST_F(SVGAndInteractionPropertiesTest, HugeDeclarationsApplyWhole)
{
    // A 1 MB address is kept as written; 10,000 will-change names are all
    // listed, in order.
    std::string address(1 << 20, 'a');
    // The joined string is a temporary that lives until the end of this full expression, so its
    // c_str() stays valid throughout build but not beyond it.
    build("", { ("fill: url(#" + address + ")").c_str() });
    ASSERT_TRUE(style->fill()->url);
    // The extra character is the "#" in front of the name: 1,048,576 + 1 = 1,048,577.
    EXPECT_EQ(style->fill()->url->length(), address.size() + 1);

    std::string names = "will-change: ";
    // The first name goes without a comma, so the list reads "n0, n1" and ends in n9999.
    for (int i = 0; i < 10000; ++i)
        names += (i ? ", n" : "n") + std::to_string(i);
    build("", { names.c_str() });
    const WillChangeData* data = style->willChange();
    ASSERT_TRUE(data);
    // Has to stop the test on a shorter list, because index 9999 is read next.
    ASSERT_EQ(data->properties.size(), 10000u);
    EXPECT_EQ(DOMTest::utf8(data->properties[9999]), "n9999");
    // None of the made-up names may count as a reason for a layer, however many there are.
    EXPECT_FALSE(data->requestsLayer());
}

} // namespace
